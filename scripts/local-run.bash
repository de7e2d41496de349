# Sourced by scripts/run-launcher: what a local run needs beyond the session
# services (session-services.bash): one run per run folder, a VNC server that
# shows the virtual display, and an end to the run when make ends on a signal
# that reached make alone.

# lock_run_folder DIR: holds DIR's lock for as long as this script and the
# processes it starts run (they inherit it), or refuses with a message naming
# the run that holds it.
lock_run_folder() {
  local lock="$1/run.lock" holder
  exec 9>>"$lock"
  if ! flock -n 9; then
    holder=$(cat "$lock" 2>/dev/null)
    echo "run: another run uses $1 (${holder:-starting}); stop it first (Ctrl+C in its terminal)," \
      "or give this one a folder of its own with HARVENTA_RUN_DIR" >&2
    exit 1
  fi
  printf 'pid %s, started %s\n' "$$" "$(date '+%Y-%m-%d %H:%M:%S')" >"$lock"
}

# vnc_password DIR: the run folder's VNC password (made once, for the user alone).
vnc_password() {
  local file="$1/vnc-password"
  if [ ! -s "$file" ]; then
    (umask 077 && head -c 6 /dev/urandom | base64 | tr '+/' 'xy' >"$file")
  fi
  echo "$file"
}

# start_vnc DIR PASSWORD_FILE: x11vnc showing $DISPLAY on 127.0.0.1 only, on
# the first free port from 5900, with the password of the file; sets vnc_port.
# It finds what changed by polling the screen itself, without the damage
# reports (under Xvfb they left parts of the web view stale in the viewer), and
# sends no scrolls or window moves guessed from the clients' requests: what a
# viewer shows follows the display.
start_vnc() {
  local dir=$1 password=$2
  setpriv --pdeathsig TERM -- setsid x11vnc -display "$DISPLAY" -localhost -listen 127.0.0.1 -no6 \
    -autoport 5900 -passwdfile "$password" -forever -shared -nossl -q \
    -noxdamage -noscrollcopyrect -nowireframe -noxrecord \
    >"$dir/vnc-port" 2>"$dir/x11vnc.log" &
  session_service_pids+=($!)
  # Quiet (-s) while the background job has not made the file yet.
  wait_until $! "$dir/x11vnc.log" x11vnc grep -qs '^PORT=' "$dir/vnc-port" || return 1
  vnc_port=$(sed -n 's/^PORT=//p' "$dir/vnc-port")
}

# The address by which this machine was reached over ssh, else its name.
this_host() {
  local connection=(${SSH_CONNECTION:-})
  echo "${connection[2]:-$(hostname)}"
}

# The signals that process PID catches, as a number (its SigCgt mask).
caught_signals() {
  local key value
  while read -r key value; do
    if [ "$key" = SigCgt: ]; then
      echo $((16#$value))
      return 0
    fi
  done <"/proc/$1/status"
  return 1
}

# in_terminal_foreground: whether this script reads a terminal and runs in the
# foreground of its own terminal, as make run typed at a prompt (its output
# may go elsewhere).
in_terminal_foreground() {
  local stat fields
  [ -t 0 ] || return 1
  read -r stat <"/proc/$$/stat" || return 1
  # After the name: state, parent, process group, session, terminal, the terminal's foreground group.
  read -ra fields <<<"${stat##*) }"
  [ "${fields[4]}" != 0 ] && [ "${fields[5]}" = "${fields[2]}" ]
}

# watch_parent PID: sends this script the signal that PID (make) is ending on.
# make passes SIGHUP, SIGINT and SIGQUIT on to nobody: it waits for its jobs,
# since a terminal sends those to the whole foreground group. A hang-up (an ssh
# session that ends) reaches make alone, as the session leader, and the run
# would go on with make waiting for it. make stops catching the signal as it
# takes it: that change is what this watches for. Runs in the background.
watch_parent() {
  local parent=$1 before now signal
  before=$(caught_signals "$parent") || return 0
  ((before & 7)) || return 0
  while kill -0 "$$" 2>/dev/null && now=$(caught_signals "$parent"); do
    for signal in 1:HUP 2:INT 3:QUIT; do
      local bit=$((1 << (${signal%%:*} - 1)))
      if ((before & bit && !(now & bit))); then
        kill -s "${signal#*:}" "$$"
        return 0
      fi
    done
    sleep 0.25
  done
}
