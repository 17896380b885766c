#!/bin/sh
# After ctest's summary, which lists a skipped test by its name alone, each
# skipped test once more with its reason: the line GoogleTest prints under
# its "file:line: Skipped", which names the Debian package of the tool the
# test lacks. Read from ctest's own log of its last run; nothing when no
# test skipped.
#   sh mk/skipped.sh BUILD_DIR
log=$1/Testing/Temporary/LastTest.log
[ -f "$log" ] || exit 0
awk '
  /^[0-9]+\/[0-9]+ Testing: / { number = $1; sub(/\/.*/, "", number); test = $3; reason = ""; next }
  /:[0-9]+: Skipped$/ { take = 1; next }
  take { reason = $0 == "" ? "(no reason given)" : $0; take = 0; next }
  /^<end of output>$/ && reason != "" {
    if (!said++) print "Why the skipped tests did not run:"
    printf "\t%3d - %s: %s\n", number, test, reason
    reason = ""
  }' "$log"
