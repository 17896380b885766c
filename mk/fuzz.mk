# Fuzzing with libFuzzer, in a build folder of its own made with clang: the
# BMP loader and the images component's PNG, JPEG, BMP, GIF and WebP
# decoders here,
# the targets of other parts where they are defined.
#   make fuzz-ci                  FUZZ_CI_BUDGET seconds for all targets (a CI stage)
#   make fuzz FUZZ_SECONDS=3600   as long as one likes
# The corpus grows in $(FUZZ_BUILD)/fuzz-corpus and is kept between runs;
# crashing inputs are written to $(FUZZ_BUILD)/fuzz-crashes.

FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 600
# The CI stage's one budget, shared out evenly among the targets: each
# part's mk file adds its target's name to FUZZ_TARGETS and makes fuzz-ci
# depend on its run of FUZZ_CI_SECONDS.
FUZZ_CI_BUDGET ?= 120
FUZZ_TARGETS += bmp png jpeg bmp_images gif webp
FUZZ_CI_SECONDS = $(shell expr $(FUZZ_CI_BUDGET) / $(words $(FUZZ_TARGETS)))
# Further libFuzzer options, e.g. FUZZ_FLAGS=-jobs=4
FUZZ_FLAGS ?=

CI_PACKAGES += clang libclang-rt-14-dev libstb-dev libgif-dev libwebp-dev
CI_STAGES += fuzz-ci

# Each input is written to a file for the loader to open: in memory it runs
# several times faster than on a disk.
FUZZ_TMPDIR ?= $(if $(wildcard /dev/shm),/dev/shm,/tmp)

FUZZER := $(FUZZ_BUILD)/bin/bmp_fuzzer
FUZZ_RUN = mkdir -p $(FUZZ_BUILD)/fuzz-corpus $(FUZZ_BUILD)/fuzz-crashes && \
	TMPDIR=$(FUZZ_TMPDIR) $(FUZZER) -artifact_prefix=$(FUZZ_BUILD)/fuzz-crashes/ -max_len=8192 \
	  -print_final_stats=1 $(FUZZ_FLAGS) \
	  $(FUZZ_BUILD)/fuzz-corpus $(FUZZ_BUILD)/fuzz-seeds

# The images component's fuzzers, each with its corpus in
# fuzz-corpus-<name>: PNG and JPEG from the seeds of the project's picture
# generator (one set for all), BMP (in memory, through the component)
# from the loader's; GIF and WebP from the generator's too, each taking
# the pictures of its kind as they come.
IMAGE_FUZZERS := png jpeg bmp_images gif webp
IMAGE_FUZZ_RUN = for name in $(IMAGE_FUZZERS); do \
	  seeds=$(FUZZ_BUILD)/fuzz-seeds-images; [ $$name = bmp_images ] && seeds=$(FUZZ_BUILD)/fuzz-seeds; \
	  mkdir -p $(FUZZ_BUILD)/fuzz-corpus-$$name && \
	  TMPDIR=$(FUZZ_TMPDIR) $(FUZZ_BUILD)/bin/$${name}_fuzzer \
	    -artifact_prefix=$(FUZZ_BUILD)/fuzz-crashes/$$name- -max_len=16384 -print_final_stats=1 \
	    $(FUZZ_FLAGS) -max_total_time=$(1) \
	    $(FUZZ_BUILD)/fuzz-corpus-$$name $$seeds || exit 1; \
	done

.PHONY: fuzz fuzz-ci fuzz-build
fuzz-build:
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -DLCD_FUZZ=ON -DLCD_BENCH=OFF -DLCD_TOOLS=OFF
	cmake --build $(FUZZ_BUILD) --target bmp_fuzzer bmp_seed_corpus png_fuzzer jpeg_fuzzer bmp_images_fuzzer \
	  gif_fuzzer webp_fuzzer make_pictures -j $(JOBS)
	rm -rf $(FUZZ_BUILD)/fuzz-seeds && mkdir -p $(FUZZ_BUILD)/fuzz-seeds
	$(FUZZ_BUILD)/bin/bmp_seed_corpus $(FUZZ_BUILD)/fuzz-seeds
	rm -rf $(FUZZ_BUILD)/fuzz-seeds-images && mkdir -p $(FUZZ_BUILD)/fuzz-seeds-images
	$(FUZZ_BUILD)/bin/make_pictures seeds $(FUZZ_BUILD)/fuzz-seeds-images

fuzz-ci: fuzz-build
	$(FUZZ_RUN) -max_total_time=$(FUZZ_CI_SECONDS)
	$(call IMAGE_FUZZ_RUN,$(FUZZ_CI_SECONDS))

fuzz: fuzz-build
	$(FUZZ_RUN) -max_total_time=$(FUZZ_SECONDS)
	$(call IMAGE_FUZZ_RUN,$(FUZZ_SECONDS))
