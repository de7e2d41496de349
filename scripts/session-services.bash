# Sourced by the scripts that start the launcher: a virtual display, a session
# bus and a Secret Service, each started on request. Every process started here
# ends with the script that sourced this file, even when that script is killed
# without its clean-up (setpriv --pdeathsig), and only then: each runs in a
# session of its own (setsid), which a Ctrl+C on the script's terminal does not
# reach. Their output goes to files in the folder given, never to the terminal.

# The processes started here, in the order they were started.
session_service_pids=()
# The display and the bus started here, and their sockets in /tmp: they
# remove them as they end, but not when they are killed.
xvfb_pid=
xvfb_socket=
bus_pid=
bus_socket=

# stop_session_services: ends them, the last started first, and waits for them.
stop_session_services() {
  local i
  for ((i = ${#session_service_pids[@]} - 1; i >= 0; i--)); do
    kill -TERM "${session_service_pids[i]}" 2>/dev/null || true
    wait "${session_service_pids[i]}" 2>/dev/null || true
  done
  session_service_pids=()
}

# wait_until PID LOG WHAT COMMAND...: waits up to 60 s (a loaded machine starts
# services slowly) for COMMAND to succeed
# while PID runs; shows LOG when PID ends first.
wait_until() {
  local pid=$1 log=$2 what=$3
  shift 3
  for _ in $(seq 600); do
    "$@" && return 0
    if ! kill -0 "$pid" 2>/dev/null; then
      cat "$log" >&2
      return 1
    fi
    sleep 0.1
  done
  echo "$(basename "$0"): timed out waiting for $what" >&2
  return 1
}

# start_xvfb DIR: Xvfb on a free display number, open only to the clients that
# show the key kept in DIR/xauthority (new each time, for the user alone);
# exports DISPLAY and XAUTHORITY.
start_xvfb() {
  local dir=$1 cookie
  local authority="$dir/xauthority"
  cookie=$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')
  rm -f "$authority"
  (umask 077 && : >"$authority") || return 1
  # An MIT-MAGIC-COOKIE-1 entry for any display (family wild, no number), as
  # Xvfb reads the file before it has chosen its number.
  printf 'ffff 0000 0000 0012 4d49542d4d414749432d434f4f4b49452d31 0010 %s\n' "$cookie" |
    xauth -q -f "$authority" nmerge - || return 1
  setpriv --pdeathsig TERM -- setsid Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp \
    -noreset -auth "$authority" 3>"$dir/display" >"$dir/xvfb.log" 2>&1 &
  session_service_pids+=($!)
  xvfb_pid=$!
  wait_until $! "$dir/xvfb.log" Xvfb test -s "$dir/display" || return 1
  export DISPLAY=":$(cat "$dir/display")" XAUTHORITY="$authority"
  # With -displayfd it takes no lock file (/tmp/.X<N>-lock), only the socket.
  xvfb_socket=/tmp/.X11-unix/X${DISPLAY#:}
}

# start_session_bus DIR: a D-Bus session bus of its own; exports DBUS_SESSION_BUS_ADDRESS.
start_session_bus() {
  local dir=$1
  setpriv --pdeathsig TERM -- setsid dbus-daemon --session --nofork --nopidfile --print-address=3 \
    3>"$dir/bus-address" >"$dir/bus.log" 2>&1 &
  session_service_pids+=($!)
  bus_pid=$!
  wait_until $! "$dir/bus.log" "the session bus" test -s "$dir/bus-address" || return 1
  DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$dir/bus-address")
  export DBUS_SESSION_BUS_ADDRESS
  # unix:path=/tmp/dbus-XXXXXXXXXX,guid=...
  bus_socket=$(sed -n 's/^unix:path=\([^,]*\).*/\1/p' <<<"$DBUS_SESSION_BUS_ADDRESS")
}

# remove_sockets_of_killed_services: once the display and the bus started here
# have been killed, waits for their end and removes the sockets they left in
# /tmp.
remove_sockets_of_killed_services() {
  remove_socket_of_killed "$xvfb_pid" "$xvfb_socket"
  remove_socket_of_killed "$bus_pid" "$bus_socket"
}

# remove_socket_of_killed PID SOCKET: waits for the end of the killed service
# PID, then removes its socket SOCKET unless a process listens on it: another
# server may take the display's number, and so its socket, as soon as it is free.
remove_socket_of_killed() {
  [ -n "$1" ] || return 0
  wait "$1"
  if [ -n "$2" ] && ! is_listened_on "$2"; then rm -f "$2"; fi
}

# is_listened_on PATH: whether a socket of this machine is bound to PATH.
is_listened_on() {
  awk -v path="$1" '$NF == path { found = 1 } END { exit !found }' /proc/net/unix
}

has_secret_service() {
  dbus-send --session --print-reply --dest=org.freedesktop.DBus / \
    org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null |
    grep -q "boolean true"
}

# start_keyring DIR PASSWORD: an unlocked gnome-keyring serving the Secret
# Service on the session bus, its keyrings in $XDG_DATA_HOME/keyrings (created
# with PASSWORD the first time, unlocked with it afterwards).
start_keyring() {
  local dir=$1 password=$2
  printf '%s' "$password" |
    setpriv --pdeathsig TERM -- setsid gnome-keyring-daemon --foreground --unlock --components=secrets \
      >"$dir/keyring.log" 2>&1 &
  session_service_pids+=($!)
  wait_until $! "$dir/keyring.log" gnome-keyring has_secret_service
}
