#!/bin/sh
# make test: names every skipped test with the reason it gave (the message
# of GTEST_SKIP), read from ctest's log of the last run. ctest's own summary
# names skipped tests without their reasons.
#
#   sh tools/skipped-tests.sh BUILD/Testing/Temporary/LastTest.log
log=${1:-Testing/Temporary/LastTest.log}
[ -f "$log" ] || exit 0
awk '
  /^\[ RUN      \] / { name = $4; reason = ""; collecting = 0; next }
  /: Skipped$/ && name != "" { collecting = 1; next }
  /^\[  SKIPPED \] / {
    if (collecting) {
      if (count++ == 0) print "\nSkipped tests and why:"
      print "  " name ": " (reason == "" ? "(no reason given)" : reason)
    }
    collecting = 0
    next
  }
  collecting && $0 != "" { reason = reason (reason == "" ? "" : " / ") $0 }
' "$log"
