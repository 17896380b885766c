# The anti-aliased shapes (antialias/): Cairo renders their coverage and is
# the yardstick of their tests and benchmarks. Without it the build has no
# lcd_antialias, the face draws the plain forms and the antialias tests are
# left out. ANTIALIAS_PACKAGES belong in the `test` list of mk/packages.sh,
# on a Pi and off it; `run` (the demo) needs none.
ANTIALIAS_PACKAGES := libcairo2-dev

CI_PACKAGES += $(ANTIALIAS_PACKAGES)
