# The demo over many cycles with virtual time: frames against the golden
# ones, heap in use and open descriptors unchanged from cycle 10 on, nothing
# printed beyond each cycle's lines; with the picture present, missing, cut
# short and too large. `make test` runs them with 20 cycles.
#   make soak      10,000 cycles
#   make soak-ci   1,000 cycles (a CI stage)
SOAK_TESTS := $(BUILD)/bin/soak_tests

CI_STAGES += soak-ci

.PHONY: soak soak-ci
soak: build
	cd $(BUILD)/tests/soak && LCD_SOAK_CYCLES=10000 $(CURDIR)/$(SOAK_TESTS) --gtest_filter='Soak.*'
soak-ci: build
	cd $(BUILD)/tests/soak && LCD_SOAK_CYCLES=1000 $(CURDIR)/$(SOAK_TESTS) --gtest_filter='Soak.*'
