# The panel as a Linux display: the firmware that the kernel's
# panel-mipi-dbi driver sends to power the panel up, made from the driver's
# own power-up table, and the file of every row of the table that the
# driver can take.
#   make mipi-dbi-firmware   rebuild tools/mipi_dbi and write firmware/lcd-2inch.bin
#                            and firmware/<row>.bin
# Not a CI stage: the committed files are checked by the board tests, which
# also compare them with what the built tool writes.
MIPI_DBI := $(BUILD)/bin/mipi_dbi
MIPI_DBI_FIRMWARE := firmware/lcd-2inch.bin

.PHONY: mipi-dbi-firmware
mipi-dbi-firmware:
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)
	cmake --build $(BUILD) --target mipi_dbi -j $(JOBS)
	$(MIPI_DBI) $(MIPI_DBI_FIRMWARE)
	rows=$$($(MIPI_DBI) --list) && for row in $$rows; do \
	  $(MIPI_DBI) --panel $$row firmware/$$row.bin || exit 1; done
