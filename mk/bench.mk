# The benchmarks side by side in one run: every bench_* program in turn,
# pinned to one core, with the medians of several repetitions. Each
# program measures its yardsticks in the same run, its repetitions
# interleaved in random order so that a slow spell of a shared machine
# falls on both sides of a ratio: the ratios hold on a busy machine too;
# the times themselves do not.
#   make bench [BENCH_CORE=10] [BENCH_REPETITIONS=5]
# stb_image and gdk-pixbuf are the picture loader's yardsticks.
CI_PACKAGES += libstb-dev libgdk-pixbuf-2.0-dev
BENCH_CORE ?= 10
BENCH_REPETITIONS ?= 5

.PHONY: bench bench-report
bench: build
	@for program in $(BUILD)/bin/bench_*; do \
	  echo "== $${program##*/}"; \
	  taskset -c $(BENCH_CORE) $$program --benchmark_repetitions=$(BENCH_REPETITIONS) \
	    --benchmark_report_aggregates_only=true --benchmark_enable_random_interleaving=true || exit 1; \
	done

# The same run, written into docs/performance.md below its prose, each
# figure with its date, the machine's cores and load, and its command.
#   make bench-report [BENCH_CORE=10] [BENCH_REPETITIONS=5]
bench-report: build
	sh mk/bench-report.sh $(BUILD) $(BENCH_CORE) $(BENCH_REPETITIONS) docs/performance.md
