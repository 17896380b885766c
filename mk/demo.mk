# The golden frames: the demo's two screens as the panel model's glass shows
# them, which the demo tests compare every pushed frame with.
#   make golden   run the built demo for one cycle and take both screens
# Look at tests/golden/*.png before committing new ones.
GOLDEN_RUN := $(BUILD)/golden-run

.PHONY: golden
golden: build
	rm -rf $(GOLDEN_RUN) && mkdir -p $(GOLDEN_RUN)
	cp pictures/fruits8.bmp $(GOLDEN_RUN)/
	cd $(GOLDEN_RUN) && LCDSIM_VIRTUAL_TIME=1 LCDSIM_STOP_AFTER=2 LCDSIM_PNG=off \
	  LCDSIM_FRAMES=frames $(CURDIR)/$(BUILD)/bin/lcd_demo > /dev/null
	cp $(GOLDEN_RUN)/frames/frame-0001.png tests/golden/scene.png
	cp $(GOLDEN_RUN)/frames/frame-0002.png tests/golden/picture.png
