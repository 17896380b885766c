# The text library (text/) and its tests: FreeType, HarfBuzz and fontconfig
# to build it, DejaVu Sans for the tests (fonts-dejavu-core, a few MB) and
# the default chain's Chinese (fonts-wqy-microhei, 1.6 MB to download: the
# smallest font that has GB2312, found by the language zh-cn).
# Noto Sans CJK (fonts-noto-cjk, 56 MB to download) is CI's only: the tests
# that need it (the Han fallback, the cache's bound, the golden frames)
# skip where it is not installed, naming it.
# TEXT_PACKAGES belong in the `test` list of mk/packages.sh (make test and
# ./test), on a Pi and off it; `run` needs none of them.
TEXT_PACKAGES := libfreetype-dev libharfbuzz-dev libfontconfig-dev fonts-dejavu-core fonts-wqy-microhei

CI_PACKAGES += $(TEXT_PACKAGES) fonts-noto-cjk

# Its fuzz target (tests/fuzz/text_fuzzer.cpp) in the fuzz stage's build
# (mk/fuzz.mk): random bytes through the UTF-8 decoder, the layout and the
# drawing, from a few seed strings.
FUZZ_TARGETS += text
TEXT_FUZZ = $(FUZZ_BUILD)/fuzz-text
TEXT_FUZZ_RUN = mkdir -p $(TEXT_FUZZ)/corpus $(TEXT_FUZZ)/crashes $(TEXT_FUZZ)/seeds && \
	printf '\030\200\001Gr\303\274\303\237e, \316\232\316\261\316\273\316\267, \344\275\240\345\245\275\n\340\200\257\355\240\200\364\220\200\200' \
	  > $(TEXT_FUZZ)/seeds/mixed && \
	printf '\010\060\002the quick brown fox jumps over the lazy dog' > $(TEXT_FUZZ)/seeds/latin && \
	$(FUZZ_BUILD)/bin/text_fuzzer -artifact_prefix=$(TEXT_FUZZ)/crashes/ -max_len=1024 \
	  -print_final_stats=1 $(FUZZ_FLAGS) $(TEXT_FUZZ)/corpus $(TEXT_FUZZ)/seeds

.PHONY: fuzz-text-build fuzz-text-ci fuzz-text
fuzz-text-build: fuzz-build
	cmake --build $(FUZZ_BUILD) --target text_fuzzer -j $(JOBS)

fuzz-text-ci: fuzz-text-build
	$(TEXT_FUZZ_RUN) -max_total_time=$(FUZZ_CI_SECONDS)

fuzz-text: fuzz-text-build
	$(TEXT_FUZZ_RUN) -max_total_time=$(FUZZ_SECONDS)

fuzz-ci: fuzz-text-ci
fuzz: fuzz-text
