#!/usr/bin/env bash
# The README's two commands on a bare machine: a minimal Debian bookworm
# made with debootstrap, in it only git and ca-certificates (what cloning
# takes; no make, no compiler, no sudo), this checkout cloned in, then
# `./test` and a bounded `./run`, as a newcomer types them. The picture the
# run leaves must equal the golden picture frame pixel for pixel; the tests
# that skipped are listed, and each must name the Debian package of the
# optional tool it lacks. Says the README's figures for that machine: the
# packages ./test installs, their download, and the time of each step.
# Needs root (debootstrap, chroot, mount).
#   ci/fresh-root.sh WORK_DIR
# WORK_DIR/root is the fresh root, made anew each time; the logs of each
# step are kept beside it (debootstrap.log, apt.log, test.log, run.log,
# deb.log: ci/check-deb.sh, the package made and used in the root last).
# FRESH_MIRROR is the Debian mirror (by default the one this machine's apt
# uses, else deb.debian.org), FRESH_SUITE the release (bookworm),
# FRESH_CPUS the CPUs the commands in the root may use (taskset's list,
# e.g. 0,1 for the README's two cores; all by default), FRESH_FIRST the
# command typed first (test, the default, or run: the figures are the first
# one's).
set -euo pipefail

checkout=$(cd "$(dirname "$0")/.." && pwd)
work_dir=$1
# The first archive (not security) in apt's sources, either format.
host_mirror() {
  {
    awk '$1 == "URIs:" { for (i = 2; i <= NF; ++i) print $i }' /etc/apt/sources.list.d/*.sources 2> /dev/null
    awk '$1 == "deb" { print ($2 ~ /^\[/ ? $3 : $2) }' /etc/apt/sources.list 2> /dev/null
  } | grep -v -e security -e '^cdrom:' | head -n 1 || true
}
mirror=${FRESH_MIRROR:-$(host_mirror)}
mirror=${mirror:-http://deb.debian.org/debian}
suite=${FRESH_SUITE:-bookworm}
golden=$checkout/tests/golden/picture.png
fail() { echo "fresh-root: $*" >&2; exit 1; }

[ "$(id -u)" = 0 ] || fail "needs root: debootstrap, chroot and mount"
for tool in debootstrap chroot compare taskset; do
  command -v "$tool" > /dev/null ||
    fail "$tool is missing (Debian packages debootstrap, coreutils, imagemagick, util-linux)"
done
first=${FRESH_FIRST:-test}
[ "$first" = test ] || [ "$first" = run ] || fail "FRESH_FIRST is test or run, not $first"
cpus=${FRESH_CPUS:-$(taskset -pc $$ | sed 's/.*: //')}
taskset -c "$cpus" true 2> /dev/null || fail "FRESH_CPUS=$cpus is not a list of this machine's CPUs"

mkdir -p "$work_dir/root"
logs=$(cd "$work_dir" && pwd)
root=$logs/root

# Everything mounted under the root, deepest first.
mounts_under_root() {
  awk -v root="$root" '$2 == root || index($2, root "/") == 1 { print $2 }' /proc/mounts | sort -r
}
unmount_all() {
  local point
  for point in $(mounts_under_root); do
    umount "$point" 2> /dev/null || umount -l "$point"
  done
}
trap unmount_all EXIT
trap 'exit 130' INT TERM

# What an earlier run left, mounts first, so that nothing of the host's is
# ever removed with it.
unmount_all
[ -z "$(mounts_under_root)" ] || fail "cannot unmount what is mounted under $root"
rm -rf --one-file-system "$root"
mkdir -p "$root"

step_start=$(date +%s)
step() {
  local now
  now=$(date +%s)
  echo "fresh-root: $1 ($(( now - step_start )) s)"
  step_start=$now
}

debootstrap --variant=minbase "$suite" "$root" "$mirror" > "$logs/debootstrap.log" 2>&1 ||
  { tail -n 30 "$logs/debootstrap.log" >&2; fail "debootstrap failed (log: $logs/debootstrap.log)"; }
step "debootstrap --variant=minbase $suite"

cp /etc/resolv.conf "$root/etc/resolv.conf"
mount -t proc proc "$root/proc"

# A login's environment: nothing of this machine's or of CI's.
in_root() {
  taskset -c "$cpus" chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root \
    LANG=C.UTF-8 TERM=dumb /bin/sh -c "$1"
}
cores=$(in_root nproc)

in_root 'apt-get update -q && DEBIAN_FRONTEND=noninteractive apt-get install -y -q git ca-certificates' \
  > "$logs/apt.log" 2>&1 || { tail -n 30 "$logs/apt.log" >&2; fail "apt-get install failed"; }
step "apt-get install git ca-certificates"
for tool in make cmake g++ sudo; do
  if in_root "command -v $tool" > /dev/null; then fail "the bare root has $tool already"; fi
done

git clone --quiet "$checkout" "$root/root/lcd-2inch-demo"
step "cloned $(git -C "$checkout" rev-parse --short HEAD)"

# The log of apt-get's own lines that the package check names in a
# command's output (mk/need-packages.sh), as this side sees it in the root;
# nothing when it installed nothing.
package_log() {
  named=$(sed -n "s/^(apt-get's lines go to \(.*\))\$/\1/p" "$1" | head -n 1)
  [ -n "$named" ] && [ -f "$root$named" ] && printf '%s\n' "$root$named"
  return 0
}

# The README's commands, word for word (the run under a timeout, for CI),
# each timed, with what it installs.
type_test() {
  if ! in_root 'cd /root/lcd-2inch-demo && ./test' > "$logs/test.log" 2>&1; then
    tail -n 100 "$logs/test.log" >&2
    fail "./test failed (log: $logs/test.log)"
  fi
  # shellcheck disable=SC2046 # one path or none
  grep -ahE '^(installing|installed|missing)|newly installed|Need to get|^Fetched|tests passed|Total Test time' \
    "$logs/test.log" $(package_log "$logs/test.log")
  first_seconds=${first_seconds:-$(( $(date +%s) - step_start ))}
  step "./test on $cores cores"
}
type_run() {
  if ! in_root 'cd /root/lcd-2inch-demo && LCDSIM_VIRTUAL_TIME=1 LCDSIM_STOP_AFTER=2 timeout 300 ./run' \
    > "$logs/run.log" 2>&1; then
    tail -n 50 "$logs/run.log" >&2
    fail "./run failed (log: $logs/run.log)"
  fi
  # After ./test, ./run has nothing left to install and says nothing of it.
  # shellcheck disable=SC2046 # one path or none
  grep -ahE '^(installing|installed|missing)|newly installed|Need to get|^Fetched' \
    "$logs/run.log" $(package_log "$logs/run.log") || true
  # What the demo and the stand-in said, after the build's own lines.
  sed -n '/\.\/lcd_demo$/,$p' "$logs/run.log"
  first_seconds=${first_seconds:-$(( $(date +%s) - step_start ))}
  step "LCDSIM_VIRTUAL_TIME=1 LCDSIM_STOP_AFTER=2 ./run on $cores cores"
}
if [ "$first" = test ]; then
  type_test
  type_run
else
  type_run
  type_test
fi

# Every skipped test and its reason, as ./test printed them after its summary.
work=$root/root/lcd-2inch-demo
skips=$(sed -n '/^Why the skipped tests did not run:$/,/^[^	]/ { /^	/p }' "$logs/test.log")
echo "fresh-root: tests skipped for want of optional tools:"
printf '%s\n' "${skips:-none}" | sed 's/^\t*/  /'
skipped=$(grep -c '(Skipped)$' "$logs/test.log" || true)
# A test whose case cannot arise for root (the stage runs as root) says
# so ("as root: ..."); every other skip names the package it lacks.
explained=$(printf '%s\n' "$skips" | grep -c '(Debian package [^)]*)\|: as root: ' || true)
[ "$skipped" = "$explained" ] ||
  fail "$skipped tests skipped, but only $explained name the Debian package they lack or say they cannot run as root"

# The README's figures for a bare machine, from apt's own lines.
apt_log=$(package_log "$logs/$first.log")
packages=$(sed -n 's/.* \([0-9][0-9]*\) newly installed.*/\1/p' "${apt_log:-$logs/$first.log}" | head -n 1)
download=$(sed -n 's/^Need to get \([^ ]* [kMG]*B\).*/\1/p' "${apt_log:-$logs/$first.log}" | head -n 1)
echo "fresh-root: on minbase with git and ca-certificates, ./$first first installed ${packages:-no} packages" \
  "(${download:-nothing} to download) and took $first_seconds s in all on $cores cores"

panel=$work/build/bin/panel.png
[ -f "$panel" ] || fail "./run left no $panel"
differing=$(compare -metric AE "$panel" "$golden" null: 2>&1) || true
[ "$differing" = 0 ] || fail "build/bin/panel.png differs from tests/golden/picture.png: $differing pixels"
echo "fresh-root: build/bin/panel.png equals tests/golden/picture.png pixel for pixel"

# The Debian package, made, installed and used in the same root.
if ! in_root 'cd /root/lcd-2inch-demo && ci/check-deb.sh /root/deb-check' > "$logs/deb.log" 2>&1; then
  tail -n 50 "$logs/deb.log" >&2
  fail "ci/check-deb.sh failed (log: $logs/deb.log)"
fi
grep -a -e '^check-deb: ' -e '^lintian-deb: ' -e '^  [EWIPXO]: ' "$logs/deb.log"
step "make deb, apt-get install ./lcd2inch_*.deb and the faces' examples on it"
