#!/usr/bin/env bash
# lintian on the package that make deb made: every tag it finds, of every
# level (errors, warnings, information, pedantic, experimental and
# overridden), listed; an error fails.
#   ci/lintian-deb.sh lcd2inch_<version>_<arch>.deb
set -euo pipefail
package=$1
fail() { echo "lintian-deb: $*" >&2; exit 1; }
command -v lintian > /dev/null || fail "lintian is missing (Debian package lintian)"
[ -f "$package" ] || fail "no package $package"

tags=$(lintian --display-level '>=pedantic' --display-experimental --show-overrides \
  --fail-on none "$package")
echo "lintian-deb: the tags of $(basename "$package"):"
echo "${tags:-  none}" | sed 's/^/  /'
errors=$(grep -c '^E: ' <<< "$tags" || true)
[ "$errors" = 0 ] || fail "$errors lintian errors"
echo "lintian-deb: $(basename "$package"): no error, $(grep -c '^[WIPXO]: ' <<< "$tags" || true) other tags"
