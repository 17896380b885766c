#!/usr/bin/env bash
# Boots a real Linux kernel under qemu with the Raspberry Pi's SPI0 on
# simulated GPIO lines and checks the project against the kernel's own
# drivers: the kernel (cached, kernel.sh), the guest's programs cross-built
# statically, an initramfs with the project's own /init
# (tests/realkernel/init.cpp), the device tree (guest.dts.in), one boot;
# then the host decodes the trace the guest hands back on a virtio disk and
# checks it (tests/realkernel/check.cpp).
#   ci/real-kernel/run.sh arm64|armhf WORK_DIR HOST_BUILD_DIR
# HOST_BUILD_DIR holds the host's realkernel_check; JOBS the builds' jobs;
# REAL_KERNEL_TIMEOUT bounds a hung guest (seconds, default 900: a bound
# for hangs only, far above a run's time); REAL_KERNEL_ALL_FIRMWARE=1 adds
# every module's firmware file (below).
set -euo pipefail

arch=$1
work=$2
host_build=$3
root=$(cd "$(dirname "$0")/../.." && pwd)
here=$root/ci/real-kernel
jobs=${JOBS:-2}
timeout=${REAL_KERNEL_TIMEOUT:-900}
# The input step's keys (NAME=LINE, lines of the simulated bank no other
# part of the guest takes) and its session (tests/realkernel/input-session.txt).
input_keys="up=6 down=19 press=5"
input_session=$root/tests/realkernel/input-session.txt
touch_session=$root/tests/realkernel/touch-session.txt
touch_unplug=$root/tests/realkernel/touch-unplug.txt

case $arch in
  arm64)
    cross=aarch64-linux-gnu-
    # spidev's alignment: ARCH_KMALLOC_MINALIGN, arm64's ARCH_DMA_MINALIGN
    align=128
    qemu=(qemu-system-aarch64 -M virt,gic-version=3 -cpu cortex-a57)
    ;;
  armhf)
    cross=arm-linux-gnueabihf-
    # L1_CACHE_BYTES of ARMv7 (CONFIG_ARM_L1_CACHE_SHIFT=6)
    align=64
    qemu=(qemu-system-arm -M virt,highmem=off -cpu cortex-a15)
    ;;
  *) echo "run.sh: no architecture $arch (arm64 or armhf)" >&2; exit 2 ;;
esac
qemu+=(-smp 2 -m 1024 -nographic -no-reboot -nic none)

# Each tool with the Debian package that brings it (mk/real-kernel.mk
# lists them for CI).
missing=""
for need in "${qemu[0]}:qemu-system-arm" "${cross}g++:g++-${cross%-}" dtc:device-tree-compiler \
            cpio:cpio flex:flex bison:bison bc:bc xz:xz-utils; do
  command -v "${need%%:*}" >/dev/null || missing="$missing ${need#*:}"
done
if [ -n "$missing" ]; then
  echo "run.sh: missing the Debian packages:$missing" >&2
  exit 2
fi

mkdir -p "$work"
work=$(cd "$work" && pwd)
host_build=$(cd "$host_build" && pwd)

start=$(date +%s)
kernel=$("$here/kernel.sh" "$arch")
echo "real-kernel: the $arch kernel ready in $(( $(date +%s) - start )) s ($kernel)" >&2

start=$(date +%s)
# The guest's programs: the demo on the Linux board as the project builds
# it and the input's events program, static; /init and the table's
# program beside them.
guest=$work/guest-build
# (GCC's note on armhf's parameter passing since GCC 7.1 concerns code of
# older compilers, none here: CXXFLAGS adds to the toolchain's flags.)
CXXFLAGS=-Wno-psabi cmake -S "$root" -B "$guest" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/$arch.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DLCD_BOARD=STANDIN -DLCD_TESTS=OFF -DLCD_BENCH=OFF -DLCD_TOOLS=OFF \
  -DLCD_WERROR=ON -DCMAKE_EXE_LINKER_FLAGS=-static >/dev/null
cmake --build "$guest" -j "$jobs" --target lcd_demo_linux input_events_linux -- --no-print-directory >/dev/null

initramfs=$work/initramfs
rm -rf "$initramfs"
mkdir -p "$initramfs"/{proc,sys,dev,demo,modeset,table,input,lib/firmware}
guest_cxx() { "${cross}g++" -std=c++17 -O2 -Wall -Wextra -Werror -Wno-psabi -static -I "$root/tests" "$@"; }
guest_cxx -o "$initramfs/init" "$root/tests/realkernel/init.cpp"
guest_cxx -o "$initramfs/table/realkernel_ioctl_table" "$root/tests/realkernel/ioctl_table.cpp"
guest_cxx -o "$initramfs/modeset/realkernel_modeset" "$root/tests/realkernel/modeset.cpp"
cp "$guest/bin/lcd_demo_linux" "$initramfs/demo/"
cp "$root/pictures/fruits8.bmp" "$initramfs/demo/"
cp "$root/firmware/lcd-2inch.bin" "$initramfs/lib/firmware/"
cp "$guest/bin/input_events_linux" "$initramfs/input/"
cp "$input_session" "$initramfs/input/session.txt"
echo "$input_keys" >"$initramfs/input/keys.txt"

# With REAL_KERNEL_ALL_FIRMWARE=1, on the 64-bit guest every 16-bit
# module's firmware file besides, each on a chip select of its own ("CS
# NAME WIDTH HEIGHT X Y CS_LINE DC RESET"): some minutes more, for a
# developer's run, not CI's.
if [ "$arch" = arm64 ] && [ "${REAL_KERNEL_ALL_FIRMWARE:-0}" = 1 ]; then
  "$host_build/bin/realkernel_check" --panels "$root/firmware" >"$work/panels.txt"
else
  : >"$work/panels.txt"
fi
extra_selects=""
extra_panels=$work/extra-panels.dtsi
: >"$extra_panels"
# The driver requires a physical size; the wire does not depend on it.
while read -r cs name width height x y cs_line dc reset; do
  cp "$root/firmware/$name.bin" "$initramfs/lib/firmware/"
  extra_selects="$extra_selects, <\&sim $cs_line 1>"
  cat >>"$extra_panels" <<PANEL
		display@$cs {
			compatible = "$name", "panel-mipi-dbi-spi";
			reg = <$cs>;
			spi-max-frequency = <32000000>;
			dc-gpios = <&sim $dc 0>;
			reset-gpios = <&sim $reset 0>;
			write-only;
			width-mm = <$(( width / 8 ))>;
			height-mm = <$(( height / 8 ))>;
			panel-timing {
				hactive = <$width>;
				vactive = <$height>;
				hback-porch = <$x>;
				vback-porch = <$y>;
				clock-frequency = <0>;
				hfront-porch = <0>;
				hsync-len = <0>;
				vfront-porch = <0>;
				vsync-len = <0>;
			};
		};
PANEL
done <"$work/panels.txt"
selects=$(( 2 + $(wc -l <"$work/panels.txt") ))

# The 64-bit guest runs the command too, linked dynamically against
# Debian's arm64 libraries (guest-root.sh): it, the libraries it needs and
# theirs, one font with a fontconfig configuration that knows it, the
# pictures and the steps file. The host runs the same steps on its own
# command (the stand-in) with the same font, for the glass the runs whose
# steps say "host" must show.
command_steps=$root/tests/realkernel/command-steps.txt
check_steps=()
if [ "$arch" = arm64 ]; then
  start_command=$(date +%s)
  triple=aarch64-linux-gnu
  # shellcheck disable=SC2086 # a list of package names, split on purpose
  guest_root=$("$here/guest-root.sh" ${REAL_KERNEL_GUEST_PACKAGES:-$(make -s -C "$root" real-kernel-guest-packages)})
  command_build=$work/command-build
  # Debian's HarfBuzz CMake package names absolute /usr paths, which the
  # guest root cannot re-root; its pkg-config file is taken instead.
  LCD_TARGET_ROOT=$guest_root CXXFLAGS=-Wno-psabi cmake -S "$root" -B "$command_build" \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/$arch.cmake" -DCMAKE_BUILD_TYPE=Release -DLCD_BOARD=LINUX \
    -DLCD_TESTS=OFF -DLCD_BENCH=OFF -DLCD_TOOLS=OFF -DLCD_WERROR=ON -DCMAKE_DISABLE_FIND_PACKAGE_harfbuzz=ON >/dev/null
  cmake --build "$command_build" -j "$jobs" --target lcd2inch input_events_linux -- --no-print-directory >/dev/null
  libraries=$initramfs/lib/$triple
  mkdir -p "$initramfs"/{command,run,tmp,etc/fonts,usr/share/fonts,var/cache/fontconfig} "$libraries"
  cp "$command_build/bin/lcd2inch" "$initramfs/command/"
  # A program's libraries, and theirs, from the guest root.
  copy_needed() {
    local lib
    for lib in $("${cross}readelf" -d "$1" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
      [ -e "$libraries/$lib" ] && continue
      cp -L "$guest_root/usr/lib/$triple/$lib" "$libraries/"
      copy_needed "$libraries/$lib"
    done
  }
  copy_needed "$initramfs/command/lcd2inch"
  # The events program with touch (libevdev) in place of the static one,
  # and the touches the input step plays on a uinput screen
  # (kernel-arm64.config has uinput).
  cp "$command_build/bin/input_events_linux" "$initramfs/input/"
  copy_needed "$initramfs/input/input_events_linux"
  cp "$touch_session" "$initramfs/input/touch.txt"
  cp "$touch_unplug" "$initramfs/input/touch-unplug.txt"
  interpreter=$("${cross}readelf" -l "$initramfs/command/lcd2inch" | sed -n 's/.*interpreter: \(.*\)\]/\1/p')
  cp -L "$guest_root$interpreter" "$initramfs$interpreter"
  font=$guest_root/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
  cp "$font" "$initramfs/usr/share/fonts/"
  fonts_conf() {
    printf '<?xml version="1.0"?>\n<fontconfig>\n  <dir>%s</dir>\n  <cachedir>%s</cachedir>\n</fontconfig>\n' "$1" "$2"
  }
  fonts_conf /usr/share/fonts /var/cache/fontconfig >"$initramfs/etc/fonts/fonts.conf"
  pictures=$work/pictures
  rm -rf "$pictures" "$work/host-state" "$work/host-fonts" "$work/host-runs.log" "$work/host-glass.png"
  mkdir -p "$pictures" "$work/host-fonts"
  mkdir -m 0700 "$work/host-state"
  "$host_build/bin/realkernel_check" --pictures "$pictures"
  cp "$pictures"/* "$initramfs/command/"
  cp "$command_steps" "$initramfs/command/steps.txt"
  cp "$font" "$work/host-fonts/"
  fonts_conf "$work/host-fonts" "$work/host-fonts/cache" >"$work/host-fonts.conf"
  # One picture path for every run: on the stand-in it is the panel's
  # name, under which the kept frame is found again.
  while IFS=$'\t' read -r -a fields; do
    if [ "${#fields[@]}" -lt 3 ] || [ "${fields[0]:0:1}" = "#" ]; then continue; fi
    (cd "$pictures" && LCD2INCH_STATE_DIR="$work/host-state" LCDSIM_PNG="$work/host-glass.png" \
       LCDSIM_VIRTUAL_TIME=1 FONTCONFIG_FILE="$work/host-fonts.conf" "$host_build/bin/lcd2inch" "${fields[@]:2}" \
       2>>"$work/host-runs.log") || {
      echo "real-kernel: the host's run of \"lcd2inch ${fields[*]:2}\" failed:" >&2
      cat "$work/host-runs.log" >&2
      exit 1
    }
    cp "$work/host-glass.png" "$work/host-${fields[0]}.png"
  done <"$command_steps"
  check_steps=("$command_steps")
  echo "real-kernel: the command for the $arch guest and the host's runs ready in $(( $(date +%s) - start_command )) s" >&2
fi
(cd "$initramfs" && find . | LC_ALL=C sort | cpio -o -H newc -R 0:0 --quiet) | gzip -1 >"$work/initramfs.cpio.gz"

# qemu's own machine, its device tree with the guest's devices merged on.
names=$(seq 0 53 | sed 's/.*/"GPIO&"/' | paste -sd, -)
"${qemu[@]}" -machine dumpdtb="$work/virt.dtb" >/dev/null 2>&1
{
  dtc -q -I dtb -O dts "$work/virt.dtb"
  sed -e "s/@LINE_NAMES@/$names/" -e 's/@PANEL_COMPATIBLE@/"lcd-2inch"/' \
      -e 's/@PANEL_WIDTH@/240/' -e 's/@PANEL_HEIGHT@/320/' \
      -e "s/@EXTRA_SELECTS@/$extra_selects/" -e "s/@SELECTS@/$selects/" \
      -e "/@EXTRA_PANELS@/{r $extra_panels" -e 'd}' "$here/guest.dts.in"
} >"$work/guest.dts"
dtc -q -I dts -O dtb -o "$work/guest.dtb" "$work/guest.dts"

echo "real-kernel: the $arch guest's programs, initramfs and device tree ready in $(( $(date +%s) - start )) s" >&2
rm -f "$work/records.img"
truncate -s "$(( 2 + 2 * $(wc -l <"$work/panels.txt") ))G" "$work/records.img"
start=$(date +%s)
status=0
timeout "$timeout" "${qemu[@]}" -kernel "$kernel" -dtb "$work/guest.dtb" -initrd "$work/initramfs.cpio.gz" \
  -append "console=ttyAMA0 panic=-1 rdinit=/init" \
  -drive file="$work/records.img",format=raw,if=none,id=records -device virtio-blk-device,drive=records \
  </dev/null >"$work/console.log" 2>&1 || status=$?
echo "real-kernel: the $arch guest ran for $(( $(date +%s) - start )) s" >&2
if [ "$status" -ne 0 ]; then
  echo "real-kernel: qemu ended with status $status (124: no power-off within $timeout s); the guest's log:" >&2
  cat "$work/console.log" >&2
  exit 1
fi
# The same table on the host against the fake kernel, once for each of its
# controllers; spi-gpio's with mainline's released lines is the guest's.
for controller in spi-gpio bcm2835 designware; do
  released=keep
  [ "$controller" = spi-gpio ] && released=input
  (cd "$work" && LD_PRELOAD="$host_build/tests/fakekernel/libfakekernel.so" LCDSIM_PNG=off \
     FAKEKERNEL_CHIPS=lcd2inch-sim:54 FAKEKERNEL_SPI_CONTROLLER=$controller FAKEKERNEL_RELEASED=$released \
     FAKEKERNEL_SPIDEV_ALIGN=$align \
     "$host_build/bin/realkernel_ioctl_table" >"fake-table-$controller.txt")
done
# The input step's session on the fake kernel's lines.
# shellcheck disable=SC2086 # the keys are words
(cd "$work" && LD_PRELOAD="$host_build/tests/fakekernel/libfakekernel.so" LCDSIM_PNG=off \
   FAKEKERNEL_CHIPS=lcd2inch-sim:54 FAKEKERNEL_EVENTS="$input_session" LCD_GPIO_CHIP=lcd2inch-sim \
   "$host_build/bin/input_events_linux" --timeout 2000 $input_keys >fake-input.txt 2>fake-input-errors.txt)
rm -f "$work"/fake-touch-rotation-* "$work"/fake-touch-unplug*
if [ "$arch" = arm64 ]; then
  for rotation in 0 1 2 3; do
    (cd "$work" && LD_PRELOAD="$host_build/tests/fakekernel/libfakekernel.so" LCDSIM_PNG=off \
       FAKEKERNEL_TOUCH="$touch_session" \
       "$host_build/bin/input_events_linux" --timeout 2000 --touch /dev/input/event0 --rotation $rotation \
       >"fake-touch-rotation-$rotation.txt" 2>"fake-touch-rotation-$rotation-errors.txt")
  done
  (cd "$work" && LD_PRELOAD="$host_build/tests/fakekernel/libfakekernel.so" LCDSIM_PNG=off \
     FAKEKERNEL_TOUCH="$touch_unplug" \
     "$host_build/bin/input_events_linux" --timeout 2000 --touch /dev/input/event0 \
     >fake-touch-unplug.txt 2>fake-touch-unplug-errors.txt)
fi
"$host_build/bin/realkernel_check" "$work/records.img" "$work/console.log" "$work" \
  "$root/tests/realkernel/linux-6.1-$arch.table" "${check_steps[@]}"
