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

.PHONY: all build run test deps ci-packages ci-stages clean
all: build

build:
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)

run: build
	cd $(BUILD) && LCDSIM_WINDOW=auto LCDSIM_PACE=1 ./lcd_demo

test: build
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
