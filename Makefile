# The two commands of the README, and the CI stages.
#   make run    build the demo and run it (on the emulated panel off a Pi)
#   make test   build and run every test
# (./run and ./test first install make itself where it is missing.)
# Each mk/*.mk adds its own targets, the Debian packages it needs
# (CI_PACKAGES) and the CI stages it contributes (CI_STAGES).

BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=

CI_PACKAGES := cmake make g++ pkg-config googletest libgtest-dev libgmock-dev \
               libbenchmark-dev libpng-dev
CI_STAGES :=

# What `make run` and `make test` make sure of before they configure, in one
# quick query (mk/need-packages.sh); the lists are in mk/packages.sh, which
# ./run and ./test read as well. ON_A_PI=yes or no instead of the device tree.
PACKAGES = ON_A_PI='$(ON_A_PI)' sh mk/packages.sh
NEED_PACKAGES := sh mk/need-packages.sh

.PHONY: all build run test run-packages test-packages deps ci-packages ci-stages clean
all: build

CONFIGURE = cmake -S . -B $(BUILD) $(CMAKE_FLAGS)
CONFIGURE_AND_BUILD = $(CONFIGURE) && cmake --build $(BUILD) -j $(JOBS)

build:
	$(CONFIGURE_AND_BUILD)

run-packages:
	@$(NEED_PACKAGES) $$($(PACKAGES) run)

test-packages:
	@$(NEED_PACKAGES) $$($(PACKAGES) test)

# The demo and the copy of its picture alone: the suite waits for `make test`.
# The window and the wire's pace are the defaults here, not the rule.
run: run-packages
	$(CONFIGURE) && cmake --build $(BUILD) -j $(JOBS) --target lcd_demo demo_picture
	@echo "The programs the build makes are in $(BUILD)/bin/ (lcd_demo, and lcd2inch, the command, once"
	@echo "./test or make has built everything); the demo starts now, its glass in $(BUILD)/bin/panel.png."
	cd $(BUILD)/bin && LCDSIM_WINDOW=$${LCDSIM_WINDOW-auto} LCDSIM_PACE=$${LCDSIM_PACE-1} ./lcd_demo

# ctest's status is the target's; the skipped tests' reasons follow its summary.
test: test-packages
	$(CONFIGURE_AND_BUILD)
	cd $(BUILD) && { ctest --output-on-failure --no-tests=error -j $(JOBS); status=$$?; \
	  sh $(CURDIR)/mk/skipped.sh .; exit $$status; }

clean:
	rm -rf $(BUILD)

-include $(sort $(wildcard mk/*.mk))

# Installs every Debian package that the build, the tests and the CI stages
# use (needs root); a name:ARCHITECTURE's architecture is added to dpkg's
# first.
FOREIGN_ARCHITECTURES = $(sort $(foreach p,$(CI_PACKAGES),$(if $(findstring :,$(p)),$(lastword $(subst :, ,$(p))))))
deps:
	for architecture in $(FOREIGN_ARCHITECTURES); do dpkg --add-architecture $$architecture; done
	apt-get update
	DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $(CI_PACKAGES)

ci-packages:
	@echo $(CI_PACKAGES)

ci-stages:
	@echo $(CI_STAGES)
