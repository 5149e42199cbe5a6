#!/usr/bin/env bash
# Runs a program this build has just linked. On a busy machine the exec can
# fail for a moment with "Text file busy": a process forked elsewhere while
# the linker's descriptor was open keeps it until its own exec. Bash answers
# such a failed exec with 126; try again a few times before giving up.
for _ in $(seq 40); do
  "$@"
  rc=$?
  [ "$rc" -eq 126 ] || exit "$rc"
  sleep 0.25
done
exit "$rc"
