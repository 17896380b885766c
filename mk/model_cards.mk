# The glass pictures of docs/models.md, made again from the stand-in's
# emulation of each row of the table of modules:
#   make model-cards   rebuild tools/model_cards and write docs/models/<row>.png
# Not a CI stage: the face tests hold the committed pictures against the
# glass the emulation shows.
MODEL_CARDS := $(BUILD)/bin/model_cards

.PHONY: model-cards
model-cards:
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)
	cmake --build $(BUILD) --target model_cards -j $(JOBS)
	mkdir -p docs/models
	$(MODEL_CARDS) docs/models
