# The two commands of the README, and the CI stages.
#   make run    build the demo and run it (on the emulated panel off a Pi)
#   make test   build and run every test
# Each mk/*.mk adds its own targets, the Debian packages it needs
# (CI_PACKAGES) and the CI stages it contributes (CI_STAGES).

BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=

CI_PACKAGES := cmake make g++ pkg-config googletest libgtest-dev libgmock-dev \
               libbenchmark-dev libpng-dev
CI_STAGES :=

# What `make run` and `make test` make sure of before they configure, in one
# quick query (mk/need-packages.sh): the build, the suite, the pictures and
# the window. Cross compilers, fuzzing, the capture tools and the
# benchmarks' libraries stay with `make deps` and .ci/run. On a Raspberry
# Pi the demo drives the real panel: no picture or window there.
BUILD_PACKAGES := cmake make g++
SUITE_PACKAGES := libgtest-dev libpng-dev libjpeg62-turbo-dev
WINDOW_PACKAGES := libsdl2-dev
ON_A_PI := $(shell grep -qs 'Raspberry Pi' /proc/device-tree/model && echo yes)
ifeq ($(ON_A_PI),yes)
RUN_PACKAGES := $(BUILD_PACKAGES)
TEST_PACKAGES := $(BUILD_PACKAGES) $(SUITE_PACKAGES)
else
RUN_PACKAGES := $(BUILD_PACKAGES) $(SUITE_PACKAGES) $(WINDOW_PACKAGES)
TEST_PACKAGES := $(RUN_PACKAGES)
endif
NEED_PACKAGES := sh mk/need-packages.sh

.PHONY: all build run test run-packages test-packages deps ci-packages ci-stages clean
all: build

CONFIGURE_AND_BUILD = cmake -S . -B $(BUILD) $(CMAKE_FLAGS) && cmake --build $(BUILD) -j $(JOBS)

build:
	$(CONFIGURE_AND_BUILD)

run-packages:
	@$(NEED_PACKAGES) $(RUN_PACKAGES)

test-packages:
	@$(NEED_PACKAGES) $(TEST_PACKAGES)

run: run-packages
	$(CONFIGURE_AND_BUILD)
	cd $(BUILD) && LCDSIM_WINDOW=auto LCDSIM_PACE=1 ./lcd_demo

test: test-packages
	$(CONFIGURE_AND_BUILD)
	cd $(BUILD) && ctest --output-on-failure --no-tests=error -j $(JOBS)

clean:
	rm -rf $(BUILD)

-include $(sort $(wildcard mk/*.mk))

# Installs every Debian package that the build, the tests and the CI stages
# use (needs root).
deps:
	apt-get update
	DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $(CI_PACKAGES)

ci-packages:
	@echo $(CI_PACKAGES)

ci-stages:
	@echo $(CI_STAGES)
