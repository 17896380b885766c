#!/usr/bin/env bash
# Builds the guest's kernel for one architecture from Debian's
# linux-source-6.1, once: the result is kept outside the clone, keyed by the
# source package's version and the configuration fragments' hash, so a second
# run takes it as it is. Prints the kernel image's path.
#   ci/real-kernel/kernel.sh arm64|armhf
# REAL_KERNEL_CACHE chooses the cache (default $XDG_CACHE_HOME, ~/.cache or
# without a home /var/cache, then lcd2inch-real-kernel); JOBS the kernel
# build's jobs.
set -euo pipefail

arch=$1
here=$(cd "$(dirname "$0")" && pwd)
jobs=${JOBS:-2}
user_cache=${XDG_CACHE_HOME:-${HOME:+$HOME/.cache}}
cache=${REAL_KERNEL_CACHE:-${user_cache:-/var/cache}/lcd2inch-real-kernel}
tarball=/usr/src/linux-source-6.1.tar.xz

case $arch in
  arm64) karch=arm64; cross=aarch64-linux-gnu-; image=arch/arm64/boot/Image ;;
  armhf) karch=arm; cross=arm-linux-gnueabihf-; image=arch/arm/boot/zImage ;;
  *) echo "kernel.sh: no architecture $arch (arm64 or armhf)" >&2; exit 2 ;;
esac

[ -f "$tarball" ] || { echo "kernel.sh: no $tarball (Debian package linux-source-6.1)" >&2; exit 2; }
version=$(dpkg-query -W -f='${Version}' linux-source-6.1)
fragments=("$here/kernel.config" "$here/kernel-$arch.config")
key=$(cat "${fragments[@]}" | sha256sum | cut -c1-16)
out=$cache/$arch-$version-$key
if [ -f "$out/done" ]; then
  echo "$out/$image"
  exit 0
fi

# The source, unpacked once per package version and shared by both
# architectures; written whole or not at all.
src=$cache/source-$version
if [ ! -f "$src/done" ]; then
  rm -rf "$src" "$src.part"
  mkdir -p "$src.part"
  echo "kernel.sh: unpacking $tarball" >&2
  tar -xJf "$tarball" -C "$src.part" --strip-components=1
  touch "$src.part/done"
  mv "$src.part" "$src"
fi

rm -rf "$out"
mkdir -p "$out"
kmake() { make -s -C "$src" O="$out" ARCH="$karch" CROSS_COMPILE="$cross" "$@"; }
kmake allnoconfig >/dev/null
"$src/scripts/kconfig/merge_config.sh" -m -O "$out" "$out/.config" "${fragments[@]}" >/dev/null
kmake olddefconfig >/dev/null
# An option the fragments ask for that olddefconfig dropped (a dependency
# missing) fails here rather than in the guest.
missing=$(grep -h '^CONFIG_[A-Z0-9_]*=y' "${fragments[@]}" | while read -r line; do
  grep -qx "$line" "$out/.config" || echo "${line%=y}"
done)
if [ -n "$missing" ]; then
  echo "kernel.sh: the configuration lacks: $missing" >&2
  exit 1
fi
echo "kernel.sh: building the $arch kernel ($version) in $out" >&2
kmake -j "$jobs" "$(basename "$image")" >&2
touch "$out/done"
echo "$out/$image"
