# The tests of threads under ThreadSanitizer, in a build of their own (it
# cannot share the AddressSanitizer one): canvases and panels drawn and
# pushed from two threads, the stand-in's two modules driven from two
# threads, and the two panels' example. A data race stops the program that
# has it, so that its test fails.
TSAN_BUILD ?= build-tsan
TSAN_FLAGS := -fsanitize=thread -fno-omit-frame-pointer
TSAN_ENV := TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
TSAN_TARGETS := face_tests board_tests example_tests example_two_panels lcd_demo
TSAN_TESTS := ^(CanvasObjects|PanelObjects|FacePanel|TwoModules|TwoModulesStopAfter|Examples\.TwoPanels)

CI_STAGES += thread-sanitize

.PHONY: thread-sanitize
thread-sanitize:
	cmake -S . -B $(TSAN_BUILD) -DLCD_WERROR=ON -DLCD_BENCH=OFF -DLCD_TOOLS=OFF \
	  -DCMAKE_C_FLAGS="$(TSAN_FLAGS)" -DCMAKE_CXX_FLAGS="$(TSAN_FLAGS)" \
	  -DCMAKE_EXE_LINKER_FLAGS="$(TSAN_FLAGS)" \
	  -DCMAKE_SHARED_LINKER_FLAGS="$(TSAN_FLAGS)"
	cmake --build $(TSAN_BUILD) -j $(JOBS) --target $(TSAN_TARGETS)
	cd $(TSAN_BUILD) && $(TSAN_ENV) ctest --output-on-failure --no-tests=error -j $(JOBS) \
	  -R '$(TSAN_TESTS)'
