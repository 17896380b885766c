# Installing the library, the boards that were built and the demo, and the
# check of the installed package from a user's side.
#   make install PREFIX=/usr/local   build, then install (DESTDIR works too)
#   make examples-check              install into a temporary prefix, build
#                                    examples/ against it with the CMake
#                                    package and with pkg-config, run the
#                                    examples and the demo, compare frames
#                                    (a CI stage)
#   make examples-golden             take the examples' golden frames again
PREFIX ?= /usr/local
EXAMPLES_BUILD ?= build-examples

CI_PACKAGES += pkg-config imagemagick
CI_STAGES += examples-check

.PHONY: install examples-check examples-golden
install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

examples-check:
	JOBS=$(JOBS) ci/check-examples.sh $(EXAMPLES_BUILD)

examples-golden:
	JOBS=$(JOBS) ci/check-examples.sh $(EXAMPLES_BUILD) golden
