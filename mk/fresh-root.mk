# The README's two commands on a fresh Debian root (see ci/fresh-root.sh):
# debootstrap, then `make test` and a bounded `make run` inside it, the
# panel's picture held against the golden one. Needs root and the Debian
# mirror; about 2 minutes on 15 cores, 3 on 2, most of it downloading and
# unpacking packages. The root (1.4 GB) stays in $(FRESH_ROOT) for a look
# afterwards and is made anew by the next run.
FRESH_ROOT ?= build-fresh-root

CI_PACKAGES += debootstrap imagemagick
CI_STAGES += fresh-root

.PHONY: fresh-root
fresh-root:
	ci/fresh-root.sh $(FRESH_ROOT)
