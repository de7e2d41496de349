# Sourced by the download benchmarks, from the project's root: harventa-dev-service
# serving packages, the `curl -o` + `openssl dgst -sha256` pair timed against it,
# and the best throughput of a Google Benchmark run.

service_pid=

# start_package_service WORK: harventa-dev-service of the release build on a free
# port of 127.0.0.1, with the catalog folder WORK/catalog and the packages of
# WORK/packages (its log in WORK/service.log); sets `base` to its address.
start_package_service() {
  local work=$1
  : >"$work/service.log" # there before the service's shell opens it
  build/release/libs/harventa-cloud/test-service/harventa-dev-service "$work/catalog" --port 0 \
    --packages "$work/packages" >"$work/service.log" 2>&1 &
  service_pid=$!
  base=
  for _ in $(seq 100); do
    base=$(sed -n 's/^serving .* at \(http:\/\/127\.0\.0\.1:[0-9]*\)$/\1/p' "$work/service.log")
    [ -n "$base" ] && return 0
    sleep 0.1
  done
  cat "$work/service.log" >&2
  return 1
}

stop_package_service() {
  if [ -n "$service_pid" ]; then kill "$service_pid" 2>/dev/null || true; wait "$service_pid" 2>/dev/null || true; fi
  service_pid=
}

# mib_per_second BYTES NANOSECONDS
mib_per_second() { awk -v b="$1" -v ns="$2" 'BEGIN { printf "%.1f", b / 1048576 / (ns / 1e9) }'; }

# pair_speed plain|synced WORK BYTES RUNS: the best of RUNS runs of `curl -o` of
# the package bench-package from $base into WORK then, when "synced", `sync
# --data` of the file (the fdatasync our downloads make), then `openssl dgst
# -sha256`, in MiB/s of BYTES. (A command substitution does not stop at an
# error: every step says so itself.)
pair_speed() {
  local mode=$1 work=$2 bytes=$3 runs=$4 best_ns= elapsed grant start
  local request='{"product_id":"bench-package","version":"1.0.0","os":"windows","arch":"x64"}'
  for _ in $(seq "$runs"); do
    grant=$(curl -sS --noproxy '*' -X POST -H 'content-type: application/json' \
      --data "$request" "$base/v1/downloads/authorize" | sed -n 's/.*"grant":"\([A-Za-z0-9_-]*\)".*/\1/p')
    [ -n "$grant" ] || { echo "no download grant from $base" >&2; return 1; }
    rm -f "$work/curl.bin"
    start=$(date +%s%N)
    curl -sS --noproxy '*' -o "$work/curl.bin" "$base/v1/downloads/$grant" || return 1
    if [ "$mode" = synced ]; then sync --data "$work/curl.bin" || return 1; fi
    openssl dgst -sha256 "$work/curl.bin" >/dev/null || return 1
    elapsed=$(($(date +%s%N) - start))
    if [ -z "$best_ns" ] || [ "$elapsed" -lt "$best_ns" ]; then best_ns=$elapsed; fi
  done
  rm -f "$work/curl.bin"
  mib_per_second "$bytes" "$best_ns"
}

# best_speed: the best bytes_per_second of the iterations in the JSON report of
# a Google Benchmark run on standard input, in MiB/s; fails when a run reported
# an error or no figure is there.
best_speed() {
  awk -F': ' '/"run_type": "iteration"/ { it = 1 } /"run_type": "aggregate"/ { it = 0 }
              it && /"error_message"/ { sub(/^"/, "", $2); sub(/",?$/, "", $2)
                                        print "the benchmark failed: " $2 > "/dev/stderr"; failed = 1 }
              it && /"bytes_per_second"/ { v = $2 + 0; if (v > best) best = v }
              END { if (failed || !best) { if (!failed) print "no throughput in the report" > "/dev/stderr"; exit 1 }
                    printf "%.1f", best / 1048576 }'
}
