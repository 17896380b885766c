#!/bin/sh
# Makes sure that the Debian packages named as arguments are installed, in
# one query of dpkg's database; says nothing when they all are. What is
# missing is installed: directly as root, through `sudo -n` where that works
# without a password; otherwise this stops with the line to type.
# Where there is no dpkg-query (not Debian), it says nothing: CMake's own
# messages then name what is missing.
#   sh mk/need-packages.sh cmake make g++ libgtest-dev
command -v dpkg-query > /dev/null 2>&1 || exit 0

missing=""
installed=$(dpkg-query -W -f='${db:Status-Abbrev} ${Package}\n' "$@" 2> /dev/null)
for package in "$@"; do
  found=no
  while read -r status name; do
    if [ "$status" = ii ] && [ "$name" = "$package" ]; then
      found=yes
      break
    fi
  done <<LIST
$installed
LIST
  [ $found = yes ] || missing="$missing $package"
done
[ -n "$missing" ] || exit 0

# $missing is a list of package names, split on purpose.
install_missing() {
  echo "installing the Debian packages that the build and the tests need:$missing" >&2
  # shellcheck disable=SC2086
  "$@" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $missing >&2 && return 0
  # An empty or stale package list: fetch it once and try again.
  "$@" apt-get update >&2 &&
    "$@" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $missing >&2
}

if [ "$(id -u)" = 0 ]; then
  install_missing && exit 0
elif sudo -n true > /dev/null 2>&1; then
  install_missing sudo -n && exit 0
else
  echo "missing Debian packages:$missing" >&2
  echo "install them with:" >&2
  echo "    sudo apt-get install$missing" >&2
  exit 1
fi
echo "could not install:$missing; try: sudo apt-get install$missing" >&2
exit 1
