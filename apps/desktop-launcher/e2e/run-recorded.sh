#!/usr/bin/env bash
# Started by WebKitWebDriver in place of the launcher: runs the launcher and
# leaves its pid and its exit status in the run folder.
set -u
run_dir=$1
shift
# The launcher ends with this wrapper, even when the driver kills the wrapper.
setpriv --pdeathsig TERM -- "$@" &
echo $! >"$run_dir/pid"
wait $!
echo $? >"$run_dir/exit-status"
