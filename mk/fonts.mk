# The two bitmap fonts and their picture.
#   make fonts    rebuild tools/fontgen and regenerate src/font24.cpp and
#                 src/font24x24_cn.cpp from the Debian font packages
#   make glyphs   draw the built fonts into docs/glyphs.png
# Neither runs in CI: the generated sources are committed, and building the
# program needs neither FreeType nor the fonts. `make fonts` needs the
# Debian packages libfreetype-dev, fonts-courier-prime and fonts-noto-cjk.
FONTGEN := $(BUILD)/bin/fontgen
GLYPHSHEET := $(BUILD)/bin/glyphsheet

.PHONY: fonts glyphs
fonts:
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)
	cmake --build $(BUILD) --target fontgen -j $(JOBS)
	$(FONTGEN) ascii src/font24.cpp
	$(FONTGEN) cjk src/font24x24_cn.cpp

glyphs:
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)
	cmake --build $(BUILD) --target glyphsheet -j $(JOBS)
	mkdir -p docs
	$(GLYPHSHEET) docs/glyphs.png
