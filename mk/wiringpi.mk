# The real-board configuration: the demo linked against a libwiringPi that
# has only wiringPi's own C names (built from the stand-in's sources).
WPI_BUILD ?= build-wpi

CI_PACKAGES += binutils
CI_STAGES += wiringpi-check

.PHONY: wiringpi-check
wiringpi-check:
	JOBS=$(JOBS) ci/check-wiringpi.sh $(WPI_BUILD)
