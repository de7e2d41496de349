#!/usr/bin/env bash
# Started by WebKitWebDriver in place of the launcher: runs the launcher and
# leaves its pid, the recorder's pid and the launcher's exit status in the run
# folder. The driver kills this wrapper as soon as the window is gone, while the
# launcher may still be ending: the recorder below then gets SIGTERM (as the
# launcher does, through it), and still writes the launcher's exit status, so
# whoever removes the run folder waits for the recorder's end first. The
# recorder passes on only the first SIGTERM it gets: a second stop signal would
# end the launcher at once, not in order.
set -u
run_dir=$1
shift
recorder='
  echo $$ >"$0/recorder"
  setpriv --pdeathsig TERM -- "$@" &
  launcher=$!
  echo $launcher >"$0/pid"
  trap "trap \"\" TERM; kill -TERM $launcher 2>/dev/null" TERM
  status=
  while [ -z "$status" ] || kill -0 $launcher 2>/dev/null; do
    wait $launcher
    status=$?
  done
  echo $status >"$0/exit-status"
'
setpriv --pdeathsig TERM -- bash -c "$recorder" "$run_dir" "$@" &
wait $!
