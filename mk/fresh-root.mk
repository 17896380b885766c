# The README's two commands on a bare Debian root (see ci/fresh-root.sh):
# debootstrap minbase with git and ca-certificates alone, then `./test` and
# a bounded `./run` inside it, the panel's picture held against the golden
# one, and the README's figures for that machine said. Needs root and the
# Debian mirror; most of its time is downloading and unpacking packages.
# FRESH_CPUS=0,1 runs the commands in the root on those two CPUs alone (the
# README's figures are for two cores); FRESH_FIRST=run types ./run first,
# for the figures of a newcomer who wants the demo alone. The root (1.4 GB)
# stays in $(FRESH_ROOT) for a look afterwards and is made anew by the next
# run.
FRESH_ROOT ?= build-fresh-root
FRESH_CPUS ?=
FRESH_FIRST ?=

CI_PACKAGES += debootstrap imagemagick
CI_STAGES += fresh-root

.PHONY: fresh-root
fresh-root:
	FRESH_CPUS='$(FRESH_CPUS)' FRESH_FIRST='$(FRESH_FIRST)' ci/fresh-root.sh $(FRESH_ROOT)
