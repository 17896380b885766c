# Cross builds with Debian's cross compilers, GoogleTest built for each
# target from Debian's googletest sources, and the suite run under
# qemu-user (see ci/cross-build.sh):
#   cross-armhf  the Raspberry Pi's 32-bit ARM with VFPv4 and NEON
#   cross-arm64  64-bit ARM, today's default Raspberry Pi OS
#   cross-s390x  big-endian
# The suite includes the Linux board's tests, its programs run with the
# target's fake kernel given to the guest only (qemu -E LD_PRELOAD=...).
# The emulated runs leave out tests named like CROSS_SKIP or labelled like
# CROSS_SKIP_LABELS (long soaks, fuzzing).
CROSS_SKIP ?= Soak|Fuzz
CROSS_SKIP_LABELS ?= soak|fuzz
GTEST_SOURCE ?= /usr/src/googletest
CROSS_ENV = JOBS=$(JOBS) GTEST_SOURCE=$(GTEST_SOURCE) \
            CROSS_SKIP='$(CROSS_SKIP)' CROSS_SKIP_LABELS='$(CROSS_SKIP_LABELS)'

CI_PACKAGES += googletest qemu-user \
               g++-arm-linux-gnueabihf g++-aarch64-linux-gnu g++-s390x-linux-gnu
CI_STAGES += cross-armhf cross-arm64 cross-s390x

.PHONY: cross-armhf cross-arm64 cross-s390x
cross-armhf:
	$(CROSS_ENV) ci/cross-build.sh armhf build-armhf test
cross-arm64:
	$(CROSS_ENV) ci/cross-build.sh arm64 build-arm64 test
cross-s390x:
	$(CROSS_ENV) ci/cross-build.sh s390x build-s390x test
