# The images component (images/) and the lcd2inch command: libpng and
# libjpeg-turbo for the build and the suite (SUITE_PACKAGES in the
# Makefile names them for `make test` too), and the thumbnailers its
# benchmarks measure against (vipsthumbnail; ImageMagick's convert comes
# with mk/install.mk).
CI_PACKAGES += libpng-dev libjpeg62-turbo-dev libvips-tools
