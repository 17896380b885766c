# The panel as a Linux display: the firmware that the kernel's
# panel-mipi-dbi driver sends to power the panel up, made from the driver's
# own power-up table.
#   make mipi-dbi-firmware   rebuild tools/mipi_dbi and write firmware/lcd-2inch.bin
# Not a CI stage: the committed file is checked by the board tests, which
# also compare it with what the built tool writes.
MIPI_DBI := $(BUILD)/tools/mipi_dbi/mipi_dbi
MIPI_DBI_FIRMWARE := firmware/lcd-2inch.bin

.PHONY: mipi-dbi-firmware
mipi-dbi-firmware:
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)
	cmake --build $(BUILD) --target mipi_dbi -j $(JOBS)
	$(MIPI_DBI) $(MIPI_DBI_FIRMWARE)
