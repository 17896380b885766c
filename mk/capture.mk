# The stand-in's live window and logic capture, tested in the normal suite:
# SDL2 and the X11 headers to build them; Xvfb, ImageMagick's import and
# x11-utils to see the window, xdotool to type and click in it; sigrok-cli
# to decode the capture. Each test skips, naming its package, when its
# tool is missing.
CI_PACKAGES += libsdl2-dev libx11-dev xvfb imagemagick x11-utils xdotool sigrok-cli
