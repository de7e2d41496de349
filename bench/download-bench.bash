# Sourced by the download benchmarks, from the project's root: harventa-dev-service
# serving packages, the `curl -o` + `openssl dgst -sha256` pair timed against it,
# the throughput of a Google Benchmark run, and the rounds that time ours and the
# pair in turn and judge by the median of their ratios.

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

# pair_speed plain|synced WORK BYTES: one run of `curl -o` of the package
# bench-package from $base into WORK then, when "synced", `sync --data` of the
# file (the fdatasync our downloads make), then `openssl dgst -sha256`, in MiB/s
# of BYTES. (A command substitution does not stop at an error: every step says
# so itself.)
pair_speed() {
  local mode=$1 work=$2 bytes=$3 grant start
  local request='{"product_id":"bench-package","version":"1.0.0","os":"windows","arch":"x64"}'
  grant=$(curl -sS --noproxy '*' -X POST -H 'content-type: application/json' \
    --data "$request" "$base/v1/downloads/authorize" | sed -n 's/.*"grant":"\([A-Za-z0-9_-]*\)".*/\1/p')
  [ -n "$grant" ] || { echo "no download grant from $base" >&2; return 1; }
  rm -f "$work/curl.bin"
  start=$(date +%s%N)
  curl -sS --noproxy '*' -o "$work/curl.bin" "$base/v1/downloads/$grant" || return 1
  if [ "$mode" = synced ]; then sync --data "$work/curl.bin" || return 1; fi
  openssl dgst -sha256 "$work/curl.bin" >/dev/null || return 1
  mib_per_second "$bytes" "$(($(date +%s%N) - start))"
  rm -f "$work/curl.bin"
}

# reported_speed: the bytes_per_second of the one iteration in the JSON report
# of a Google Benchmark run on standard input, in MiB/s; fails when the run
# reported an error or no figure is there.
reported_speed() {
  awk -F': ' '/"run_type": "iteration"/ { it = 1 } /"run_type": "aggregate"/ { it = 0 }
              it && /"error_message"/ { text = $0; sub(/^[^:]*: "/, "", text); sub(/",?$/, "", text)
                                        print "the benchmark failed: " text > "/dev/stderr"; failed = 1 }
              it && /"bytes_per_second"/ { speed = $2 + 0 }
              END { if (failed || !speed) { if (!failed) print "no throughput in the report" > "/dev/stderr"; exit 1 }
                    printf "%.1f", speed / 1048576 }'
}

# run_rounds ROUNDS WORK BYTES OURS: ROUNDS rounds, each of OURS (a command that
# prints its throughput in MiB/s), the pair that flushes and the plain pair, in
# turn, so that a disk busy for a while weighs on them alike; keeps the
# throughputs in ours_speeds, synced_speeds and plain_speeds, a round each.
# Fails when a run fails (it says why).
run_rounds() {
  local rounds=$1 work=$2 bytes=$3 ours=$4 speed
  ours_speeds=() synced_speeds=() plain_speeds=()
  for _ in $(seq "$rounds"); do
    speed=$("$ours") || return 1
    ours_speeds+=("$speed")
    speed=$(pair_speed synced "$work" "$bytes") || return 1
    synced_speeds+=("$speed")
    speed=$(pair_speed plain "$work" "$bytes") || return 1
    plain_speeds+=("$speed")
  done
}

# ratios A B: 100 * A[i] / B[i] for the rounds of the arrays named A and B, one a line.
ratios() {
  local -n numerators=$1 denominators=$2
  local i
  for i in "${!numerators[@]}"; do
    awk -v a="${numerators[i]}" -v b="${denominators[i]}" 'BEGIN { printf "%.1f\n", 100 * a / b }'
  done
}

# median_and_range: "MEDIAN MIN MAX" of the numbers on standard input, one a line.
median_and_range() {
  sort -g | awk '{ v[NR] = $1 }
                 END { if (!NR) exit 1
                       median = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
                       printf "%.1f %.1f %.1f\n", median, v[1], v[NR] }'
}

# print_median LABEL UNIT NOTE: the line of LABEL with the median of the
# numbers on standard input, in UNIT, and beside it their range and NOTE.
print_median() {
  local median low high
  read -r median low high < <(median_and_range)
  printf '%-33s%s%s (%s–%s%s; %s)\n' "$1" "$median" "$2" "$low" "$high" "$2" "$3"
}

# print_rounds NAME STEPS SHORT: the medians of the throughputs of run_rounds,
# ours (NAME, which does STEPS) and the pairs', and of the rounds' ratios of
# ours (SHORT) to each pair, each with its range: the spread of the rounds.
print_rounds() {
  local name=$1 steps=$2 short=$3
  printf '%s\n' "${ours_speeds[@]}" | print_median "$name:" " MiB/s" "$steps"
  printf '%s\n' "${synced_speeds[@]}" | print_median "curl -o + sync + openssl dgst:" " MiB/s" "the file flushed, as ours is"
  printf '%s\n' "${plain_speeds[@]}" | print_median "curl -o + openssl dgst:" " MiB/s" "not flushed"
  ratios ours_speeds synced_speeds | print_median "$short / synced pair:" "%" "the check"
  ratios ours_speeds plain_speeds | print_median "$short / plain pair:" "%" "what the flush costs"
}

# check_rounds SHORT PERCENT: fails, saying so, when the median of the rounds'
# ratios of ours to the pair that flushes is below PERCENT.
check_rounds() {
  local short=$1 percent=$2 median
  read -r median _ < <(ratios ours_speeds synced_speeds | median_and_range)
  awk -v m="$median" -v p="$percent" 'BEGIN { exit !(m >= p) }' && return 0
  echo "$short / synced pair: the median of the rounds, $median%, is below $percent%" >&2
  return 1
}
