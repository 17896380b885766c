# The project against a real Linux kernel under qemu-system (see
# ci/real-kernel/run.sh): Debian's linux-source-6.1 built for the guest once
# and kept outside the clone (ci/real-kernel/kernel.sh; REAL_KERNEL_CACHE),
# booted with the Raspberry Pi's SPI0 on simulated GPIO lines, the wire
# read from the kernel's own trace and checked on the host through the
# stand-in's panel model: a 64-bit guest (today's Raspberry Pi OS) and a
# 32-bit one (the Pi's armhf userland).
REAL_KERNEL_WORK ?= $(BUILD)/real-kernel

CI_PACKAGES += linux-source-6.1 qemu-system-arm gcc-aarch64-linux-gnu g++-aarch64-linux-gnu \
               gcc-arm-linux-gnueabihf g++-arm-linux-gnueabihf flex bison bc \
               device-tree-compiler cpio xz-utils libssl-dev libelf-dev
CI_STAGES += real-kernel
# The 64-bit guest's command links these, Debian's arm64 packages, which
# ci/real-kernel/guest-root.sh unpacks with their dependencies into a folder
# of its own (never installed: the machine's dpkg keeps no foreign
# architecture). Cairo is left out: the command draws nothing with it.
REAL_KERNEL_GUEST_PACKAGES = libpng-dev libjpeg62-turbo-dev libgif-dev libwebp-dev libfreetype-dev \
                             libharfbuzz-dev libfontconfig-dev libevdev-dev libstdc++6

.PHONY: real-kernel-guest-packages
real-kernel-guest-packages:
	@echo $(REAL_KERNEL_GUEST_PACKAGES)

.PHONY: real-kernel
real-kernel:
	$(CONFIGURE) && cmake --build $(BUILD) -j $(JOBS) --target realkernel_check realkernel_ioctl_table input_events_linux fakekernel lcd2inch
	JOBS=$(JOBS) REAL_KERNEL_GUEST_PACKAGES="$(REAL_KERNEL_GUEST_PACKAGES)" ci/real-kernel/run.sh arm64 $(REAL_KERNEL_WORK)-arm64 $(BUILD)
	JOBS=$(JOBS) ci/real-kernel/run.sh armhf $(REAL_KERNEL_WORK)-armhf $(BUILD)
