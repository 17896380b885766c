# The images component (images/) and the lcd2inch command: libpng,
# libjpeg-turbo, giflib and libwebp for the build and the suite (without them the build has no
# lcd_images and its tests are left out), and the thumbnailer its
# benchmarks measure against (vipsthumbnail; ImageMagick's convert comes
# with mk/install.mk).
CI_PACKAGES += libpng-dev libjpeg62-turbo-dev libgif-dev libwebp-dev libvips-tools
