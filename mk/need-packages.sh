#!/bin/sh
# Makes sure that the Debian packages named as arguments are installed, in
# one query of dpkg's database; says nothing when they all are. What is
# missing is installed: directly as root, through `sudo -n` where that works
# without a password; otherwise this stops with the line to type.
# Where there is no dpkg-query (not Debian), it says nothing: CMake's own
# messages then name what is missing. Needs nothing but sh and dpkg, so that
# ./run and ./test can call it before make is there.
#   sh mk/need-packages.sh cmake make g++ libgtest-dev
#
# The names reach dpkg-query and apt-get, perhaps as root: only names of
# Debian's package-name form pass, each perhaps with one architecture
# (libevdev-dev:arm64, of a-z 0-9 -), each quoted and after `--`, so that
# none is ever globbed or taken for an option.
set -f

lower=abcdefghijklmnopqrstuvwxyz
digits=0123456789
position=0
for package; do
  position=$((position + 1))
  name=${package%%:*}
  case $package in
    *:*) architecture=${package#*:} ;;
    *) architecture=all ;;
  esac
  case $name in
    '' | ? | [!$lower$digits]* | *[!$lower$digits+.-]*) ;;
    *)
      case $architecture in
        '' | [!$lower$digits]* | *[!$lower$digits-]*) ;;
        *) continue ;;
      esac
      ;;
  esac
  case $package in
    *[![:print:]]*) shown="argument $position" ;;
    *) shown="'$package'" ;;
  esac
  echo "not a Debian package name: $shown (two or more of a-z 0-9 + - ., the first a letter or digit;" \
    "perhaps :ARCHITECTURE of a-z 0-9 -)" >&2
  exit 2
done
[ $# -gt 0 ] || exit 0
command -v dpkg-query > /dev/null 2>&1 || exit 0

# db:Status-Abbrev is three letters: the selection, the state, the error
# flag. Installed is the state `i` with no error, whatever was selected: a
# package on hold (`hi`) is as installed as any other. A bare name is
# there in any architecture, name:ARCHITECTURE in that one alone.
installed=$(dpkg-query -W -f='${db:Status-Abbrev} ${Package}:${Architecture}\n' -- "$@" 2> /dev/null)
is_installed() {
  while IFS= read -r line; do
    case $line in
      ?"i  $1:"* | ?"i  $1") return 0 ;;
    esac
  done <<LIST
$installed
LIST
  return 1
}

# What is missing, kept in "$@".
for package; do
  shift
  is_installed "$package" || set -- "$@" "$package"
done
[ $# -gt 0 ] || exit 0

# The architectures the missing names ask for that dpkg does not take yet
# (dpkg --add-architecture, then a package list of theirs).
foreign=""
known=""
for package; do
  case $package in
    *:*) architecture=${package#*:} ;;
    *) continue ;;
  esac
  case " $foreign " in
    *" $architecture "*) continue ;;
  esac
  [ -n "$known" ] || known=$(dpkg --print-architecture; dpkg --print-foreign-architectures)
  case "
$known
" in
    *"
$architecture
"*) ;;
    *) foreign="${foreign:+$foreign }$architecture" ;;
  esac
done

uid=$(id -u)
as_root() {
  if [ "$uid" = 0 ]; then
    "$@"
  else
    sudo -n "$@"
  fi
}

# apt-get's lines, a thousand on a bare machine, go to a log of this run
# (never over a file that is there): what is installed is said in a few
# lines, and the log is named for the rest.
log=${TMPDIR:-/tmp}/lcd2inch-packages-$$.log
apt_quietly() {
  as_root env DEBIAN_FRONTEND=noninteractive apt-get "$@" >> "$log" 2>&1
}

apt_install() {
  apt_quietly install -q -y --no-install-recommends -o Dpkg::Use-Pty=0 -- "$@"
}

install_missing() {
  echo "installing the Debian packages that the build and the tests need: $*" >&2
  if ! (set -C && : > "$log") 2> /dev/null; then
    echo "could not make the log $log" >&2
    return 1
  fi
  echo "(apt-get's lines go to $log)" >&2
  if [ -n "$foreign" ]; then
    for architecture in $foreign; do
      as_root dpkg --add-architecture "$architecture" || return 1
    done
    apt_quietly update -q || return 1
  fi
  apt_install "$@" && return 0
  # An empty or stale package list: fetch it once and try again.
  apt_quietly update -q && apt_install "$@"
}

if [ "$uid" = 0 ] || sudo -n true > /dev/null 2>&1; then
  if install_missing "$@"; then
    echo "installed: $*" >&2
    exit 0
  fi
  echo "could not install: $* (apt-get's lines in $log say why)" >&2
  exit 1
fi
echo "missing Debian packages: $*" >&2
adding=""
for architecture in $foreign; do
  adding="${adding}dpkg --add-architecture $architecture && "
done
[ -z "$adding" ] || adding="${adding}apt-get update && "
if command -v sudo > /dev/null 2>&1; then
  echo "install them with:" >&2
  if [ -z "$adding" ]; then
    echo "    sudo apt-get install $*" >&2
  else
    echo "    sudo sh -c '${adding}apt-get install $*'" >&2
  fi
else
  echo "install them as root with:" >&2
  echo "    su -c '${adding}apt-get install $*'" >&2
fi
exit 1
