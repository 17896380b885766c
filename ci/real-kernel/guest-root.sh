#!/usr/bin/env bash
# The 64-bit guest's libraries for programs linked dynamically (the
# command, over HarfBuzz, which Debian ships shared only): Debian's arm64
# packages, their dependencies resolved by an apt of their own (its lists,
# cache and an empty status in the cache folder, the machine's sources and
# keys), unpacked with dpkg-deb into a folder, never installed. The
# machine's dpkg keeps no foreign architecture: installed beside the cross
# sysroot, arm64's libc makes qemu-user's dynamically linked programs hang
# at their first fork(). Kept outside the clone, keyed by the package list
# and the versions apt chose; prints the folder.
#   ci/real-kernel/guest-root.sh PACKAGE...
# (mk/real-kernel.mk's REAL_KERNEL_GUEST_PACKAGES). REAL_KERNEL_CACHE
# chooses the cache, as for kernel.sh.
set -euo pipefail

user_cache=${XDG_CACHE_HOME:-${HOME:+$HOME/.cache}}
cache=${REAL_KERNEL_CACHE:-${user_cache:-/var/cache}/lcd2inch-real-kernel}
arch=arm64
packages=("$@")
[ "${#packages[@]}" -gt 0 ] || { echo "usage: guest-root.sh PACKAGE..." >&2; exit 2; }
# The C library's headers and link files come with the cross compiler;
# these packages' copies would stand in their way.
not_unpacked='^(libc6-dev|linux-libc-dev|libc-dev-bin|libcrypt-dev|libnsl-dev|libtirpc-dev|rpcsvc-proto)_'

apt_dir=$cache/apt-$arch
mkdir -p "$apt_dir/lists/partial" "$apt_dir/archives/partial"
: >"$apt_dir/status"
apt_own=(-o "Dir::State=$apt_dir" -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::State::status=$apt_dir/status"
         -o "Dir::Cache=$apt_dir" -o "Dir::Cache::archives=$apt_dir/archives" -o "APT::Architecture=$arch"
         -o "APT::Architectures::=$arch" -o Debug::NoLocking=1 -o APT::Sandbox::User=root)
apt-get "${apt_own[@]}" -qq update >&2
chosen=$(apt-get "${apt_own[@]}" -s --no-install-recommends install "${packages[@]}" | sed -n 's/^Inst \([^ ]*\) (\([^ ]*\).*/\1=\2/p' | LC_ALL=C sort)
[ -n "$chosen" ] || { echo "guest-root.sh: apt chose no packages for ${packages[*]}" >&2; exit 1; }
key=$(printf '%s\n' "${packages[@]}" "$chosen" | sha256sum | cut -c1-16)
root=$cache/root-$arch-$key
if [ -f "$root/done" ]; then
  echo "$root"
  exit 0
fi

apt-get "${apt_own[@]}" -qq --no-install-recommends --download-only install "${packages[@]}" >&2
part=$root.part
rm -rf "$root" "$part"
mkdir -p "$part"
for name_version in $chosen; do
  name=${name_version%%=*}
  version=${name_version#*=}
  deb=$(ls "$apt_dir/archives/${name}_${version//:/%3a}_"*.deb)
  [[ $(basename "$deb") =~ $not_unpacked ]] && continue
  dpkg-deb -x "$deb" "$part"
done
# Laid out as a merged-/usr system is, so that the links the packages make
# into /lib hold; absolute links made relative within the folder.
for top in bin sbin lib; do
  if [ -d "$part/$top" ] && [ ! -L "$part/$top" ]; then
    mkdir -p "$part/usr/$top"
    cp -a "$part/$top/." "$part/usr/$top/"
    rm -rf "${part:?}/$top"
  fi
  ln -s "usr/$top" "$part/$top"
done
find "$part" -type l -lname '/*' -print0 | while IFS= read -r -d '' link; do
  ln -sfr "$part$(readlink "$link")" "$link"
done
touch "$part/done"
mv "$part" "$root"
echo "guest-root.sh: the $arch libraries unpacked in $root" >&2
echo "$root"
