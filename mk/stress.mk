# The suite on a machine as busy as a shared CI host: one busy shell loop a
# core and one loop writing and syncing files in the build's file system,
# while ctest runs the suite with a job a core, STRESS_RUNS times. Each run's
# result is said as it ends (the failing tests by name), then the count; the
# logs stay in $(BUILD)/stress/. A test that fails here depends on the
# machine's load: mend it. Not a CI stage (it takes some minutes a run).
#   make stress-suite                 20 runs
#   make stress-suite STRESS_RUNS=5
# The soak, fuzz and capture labels are left out: long by design, or a
# display's timing.
STRESS_RUNS ?= 20
STRESS_LEFT_OUT := ^(soak|fuzz|capture)$$

.PHONY: stress-suite
stress-suite: build
	@set -u; cd $(BUILD) || exit 1; mkdir -p stress; cores=$$(nproc); loops=""; \
	trap 'kill $$loops 2>/dev/null; rm -f stress/disk-*' EXIT; trap 'exit 130' INT TERM; \
	for i in $$(seq $$cores); do sh -c 'while :; do :; done' & loops="$$loops $$!"; done; \
	sh -c 'while :; do dd if=/dev/zero of=stress/disk-$$$$ bs=1M count=16 conv=fsync 2>/dev/null; \
	       rm -f stress/disk-$$$$; done' & loops="$$loops $$!"; \
	echo "stress-suite: $$cores busy loops and a disk loop beside ctest -j $$cores, $(STRESS_RUNS) runs"; \
	failed=0; \
	for run in $$(seq $(STRESS_RUNS)); do \
	  log=stress/run-$$run.log; \
	  if ctest --no-tests=error -j $$cores -LE '$(STRESS_LEFT_OUT)' >$$log 2>&1; then \
	    echo "run $$run: passed ($$(grep -o '[0-9]* tests failed out of [0-9]*' $$log))"; \
	  else \
	    failed=$$((failed + 1)); \
	    echo "run $$run: FAILED ($$(grep -o '[0-9]* tests failed out of [0-9]*' $$log)), see $(BUILD)/$$log:"; \
	    sed -n '/The following tests FAILED/,$$p' $$log | grep -E '^[[:space:]]*[0-9]+ - ' || tail -n 5 $$log; \
	  fi; \
	done; \
	echo "stress-suite: $$failed of $(STRESS_RUNS) runs failed"; \
	test $$failed -eq 0
