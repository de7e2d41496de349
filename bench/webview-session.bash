# Sourced by the benchmarks in the web view, from the project's root.
source scripts/session-services.bash

# build_bench_programs: the page, then the launcher, the dev service and the bare
# WebKitGTK program in the bench preset (optimised, WebDriver allowed).
build_bench_programs() {
  make --no-print-directory web # built again only when its sources changed
  cmake --preset bench >/dev/null
  cmake --build --preset bench --target harventa-desktop harventa-dev-service \
    harventa-bare-webview >/dev/null
}

# run_in_webview SCRIPT ARGS...: runs the node SCRIPT against the bench build, in
# a virtual display with a session bus and a throw-away keyring of its own.
run_in_webview() {
  work=$(mktemp -d -t hvt-bench-XXXXXX)
  trap 'stop_session_services; rm -rf "$work"' EXIT
  mkdir -p "$work/data" "$work/cache" "$work/runtime" "$work/services"
  chmod 700 "$work/runtime"
  export XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache" XDG_RUNTIME_DIR="$work/runtime"
  export GDK_BACKEND=x11 NO_AT_BRIDGE=1
  start_xvfb "$work/services"
  start_session_bus "$work/services"
  start_keyring "$work/services" throw-away

  HVT_BUILD_DIR="$(pwd)/build/bench"
  export HVT_BUILD_DIR HVT_LAUNCHER="$HVT_BUILD_DIR/apps/desktop-launcher/harventa-desktop"
  node "$@"
}
