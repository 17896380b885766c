# The README's two commands on a fresh Debian root (see ci/fresh-root.sh):
# debootstrap, then `make test` and a bounded `make run` inside it, the
# panel's picture held against the golden one. Needs root and the Debian
# mirror; about FRESH_ROOT_MINUTES minutes.
FRESH_ROOT ?= build-fresh-root

CI_PACKAGES += debootstrap imagemagick
CI_STAGES += fresh-root

.PHONY: fresh-root
fresh-root:
	ci/fresh-root.sh $(FRESH_ROOT)
