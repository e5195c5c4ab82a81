#!/usr/bin/env bash
# Times 1 GiB jobs sent with harbrane print through a RAW port and an LPR port, side by side
# with CUPS's socket and lpd backends run standalone and with plain socat as the limit, and
# prints wall time, user+sys CPU, peak memory and their ratios next to the aims. Never fails on
# a time; it fails only when a job does not arrive. Everything runs on 127.0.0.1.
#
#   bash bench/job_bench.sh        RUNS=N (default 3): the best of N runs is shown for each;
#                                  HARBRANE_BUILD: the build folder (default build)
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib.sh

harbrane="$(realpath "${HARBRANE_BUILD:-build}/bin/harbrane")"
runs=${RUNS:-3}
gib=1073741824
mib64=67108864
for program in "$harbrane" /usr/bin/time /usr/bin/socat /usr/lib/cups/backend/socket; do
  [ -x "$program" ] || { echo "$program is missing (bash scripts/setup.sh builds and installs)" >&2; exit 2; }
done

work="$(mktemp -d)"
# BSD lpd runs as user lp and must reach its queue inside the work folder.
chmod 0755 "$work"
export HARBRANE_REGISTRY="$work/registry.db" HARBRANE_VIEW=none
pids=()
# The LPD's namespace ends only with SIGKILL of its leader.
# shellcheck disable=SC2317  # called by the trap
cleanup() {
  for pid in "${pids[@]}"; do kill -KILL "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
failed=0

# The jobs: 1 GiB of random bytes made once, and its first 64 MiB; read once so that every
# contender reads them from the page cache.
head -c "$gib" /dev/urandom >"$work/job-1g"
head -c "$mib64" "$work/job-1g" >"$work/job-64m"
cat "$work/job-1g" "$work/job-64m" >/dev/null

declare -A wall cpu rss
# measure NAME COMMAND...: one bounded run; keeps the run with the shortest wall time of NAME.
# Standard error goes to a pipe, as a backend's does under the scheduler; its end is kept.
measure() {
  local name=$1 w c r
  shift
  if ! /usr/bin/time -o "$work/time" -f "%e %U %S %M" timeout 300 "$@" >/dev/null \
    2> >(tail -c 2000 >"$work/$name.log"); then
    echo "  $name failed:" >&2
    tail -3 "$work/time" "$work/$name.log" >&2 || true
    failed=1
    return 0
  fi
  read -r w c r < <(awk '{ printf "%.2f %.2f %d\n", $1, $2 + $3, $4 }' "$work/time")
  if [ -z "${wall[$name]:-}" ] || awk -v a="$w" -v b="${wall[$name]}" 'BEGIN { exit !(a < b) }'; then
    wall[$name]=$w cpu[$name]=$c rss[$name]=$r
  fi
}

# RAW runs: a socat sink that takes one connection and throws the bytes away, the same for all.
raw_port=$(free_port)
raw_run() {
  timeout 300 socat -u -b 131072 "TCP-LISTEN:$raw_port,bind=127.0.0.1,reuseaddr" OPEN:/dev/null &
  local sink=$!
  wait_listening "$raw_port" || { echo "the sink did not start" >&2; exit 1; }
  measure "$@"
  wait "$sink" || true
}
"$harbrane" add-port raw --name BENCH_RAW --host 127.0.0.1 --port-num "$raw_port"
for _ in $(seq "$runs"); do
  raw_run raw_harbrane "$harbrane" print --port BENCH_RAW "$work/job-1g"
  # A backend is run as the scheduler runs it: job-id user title copies options file.
  raw_run raw_cups env DEVICE_URI="socket://127.0.0.1:$raw_port" \
    /usr/lib/cups/backend/socket 1 root bench 1 "" "$work/job-1g"
  raw_run raw_socat socat -u "$work/job-1g" "TCP:127.0.0.1:$raw_port"
done
raw_run mem_64m "$harbrane" print --port BENCH_RAW "$work/job-64m"

# LPR runs: a private BSD lpd whose held queue keeps every job on disk; each job is removed
# from the queue after its run.
lpr=""
need_kib=$(((2 * gib / 1024) + 1048576))
if [ "$(id -u)" -ne 0 ] || [ ! -x /usr/sbin/lpd ] || [ ! -x /usr/lib/cups/backend/lpd ] ||
  ! command -v unshare >/dev/null; then
  lpr="skipped: needs root, unshare, BSD lpd (package lpr) and CUPS's lpd backend"
elif [ "$(df -Pk "$work" | awk 'NR == 2 { print $4 }')" -lt "$need_kib" ]; then
  lpr="skipped: less than 3 GiB free in $(dirname "$work") for the held queue"
else
  lpd_port=$(free_port)
  bash scripts/lpd_peer.sh bsd "$work/lpd" "$lpd_port" &
  pids+=("$!")
  wait_listening "$lpd_port" || lpr="skipped: the LPD did not start"
fi
lpr_run() {
  measure "$@"
  find "$work/lpd/queue" \( -name 'cfA*' -o -name 'dfA*' \) -delete
}
if [ -z "$lpr" ]; then
  "$harbrane" add-port lpr --name BENCH_LPR --host 127.0.0.1 --queue hq
  # The same port with non-spool on: a RAW job whose size is known goes out while it is
  # written, instead of being spooled whole first.
  "$harbrane" add-port lpr --name BENCH_LPR_DIRECT --host 127.0.0.1 --queue hq --non-spool
  for _ in $(seq "$runs"); do
    lpr_run lpr_harbrane env HARBRANE_LPD_PORT="$lpd_port" \
      "$harbrane" print --port BENCH_LPR "$work/job-1g"
    lpr_run lpr_harbrane_direct env HARBRANE_LPD_PORT="$lpd_port" \
      "$harbrane" print --port BENCH_LPR_DIRECT "$work/job-1g"
    # reserve=rfc1179: the backend sends from 721-731 too, as root.
    lpr_run lpr_cups env DEVICE_URI="lpd://127.0.0.1:$lpd_port/hq?reserve=rfc1179" \
      /usr/lib/cups/backend/lpd 1 root bench 1 "" "$work/job-1g"
    # Without a file the backend reads the job on standard input and, like harbrane's spooled
    # mode, copies it to a temporary file first to learn its size. It polls descriptor 4, the
    # scheduler's side channel, which must be open.
    lpr_run lpr_cups_stdin env DEVICE_URI="lpd://127.0.0.1:$lpd_port/hq?reserve=rfc1179" \
      TMPDIR="$work" sh -c 'exec /usr/lib/cups/backend/lpd 1 root bench 1 "" <"$0" 4</dev/null' \
      "$work/job-1g"
  done
fi

# Output.
row() {
  if [ -n "${wall[$2]:-}" ]; then
    printf '  %-28s %8s %8s %10s\n' "$1" "${wall[$2]}" "${cpu[$2]}" "$(awk -v k="${rss[$2]}" 'BEGIN { printf "%.1f", k / 1024 }')"
  else
    printf '  %-28s %8s %8s %10s\n' "$1" - - -
  fi
}
# ratio LABEL AIM A B: A/B, with the aim (A/B at most AIM, if any) and whether it is met.
ratio() {
  if [ -z "${3:-}" ] || [ -z "${4:-}" ]; then
    printf '  %-36s %8s\n' "$1" -
    return 0
  fi
  awk -v l="$1" -v a="$3" -v b="$4" -v aim="$2" 'BEGIN {
    if (b <= 0) b = 0.005
    r = a / b
    if (aim == "") { printf "  %-36s %7.2fx\n", l, r; exit }
    printf "  %-36s %7.2fx   aim <= %sx: %s\n", l, r, aim, (r <= aim ? "met" : "not met") }'
}
header() { printf '  %-28s %8s %8s %10s\n' "" "wall s" "CPU s" "peak MiB"; }

echo
echo "Harbrane Port job benchmark: best of $runs runs each (shortest wall), jobs of 1 GiB"
echo "(CPU = user + sys; peak = maximum resident set size)"
echo
echo "RAW, 1 GiB to a socat sink on 127.0.0.1"
header
row "harbrane print" raw_harbrane
row "CUPS socket backend" raw_cups
row "socat (the limit)" raw_socat
ratio "wall harbrane/socat" 1.15 "${wall[raw_harbrane]:-}" "${wall[raw_socat]:-}"
ratio "CPU  harbrane/socat" "" "${cpu[raw_harbrane]:-}" "${cpu[raw_socat]:-}"
ratio "wall harbrane/CUPS socket" "" "${wall[raw_harbrane]:-}" "${wall[raw_cups]:-}"
ratio "CPU  harbrane/CUPS socket" 1.00 "${cpu[raw_harbrane]:-}" "${cpu[raw_cups]:-}"
echo
echo "LPR, 1 GiB to a private BSD lpd on 127.0.0.1 (held queue on disk)"
if [ -n "$lpr" ]; then
  echo "  $lpr"
else
  header
  row "harbrane print (non-spool)" lpr_harbrane_direct
  row "CUPS lpd backend (file)" lpr_cups
  row "harbrane print (spooled)" lpr_harbrane
  row "CUPS lpd backend (stdin)" lpr_cups_stdin
  echo "  Sending while reading, the size known: harbrane non-spool against the backend given the file"
  ratio "wall harbrane non-spool/CUPS file" 1.10 "${wall[lpr_harbrane_direct]:-}" "${wall[lpr_cups]:-}"
  ratio "CPU  harbrane non-spool/CUPS file" "" "${cpu[lpr_harbrane_direct]:-}" "${cpu[lpr_cups]:-}"
  echo "  Copying the job first to learn its size: harbrane spooled against the backend on stdin"
  ratio "wall harbrane spooled/CUPS stdin" 1.10 "${wall[lpr_harbrane]:-}" "${wall[lpr_cups_stdin]:-}"
  ratio "CPU  harbrane spooled/CUPS stdin" "" "${cpu[lpr_harbrane]:-}" "${cpu[lpr_cups_stdin]:-}"
  ratio "wall harbrane spooled/CUPS file" "" "${wall[lpr_harbrane]:-}" "${wall[lpr_cups]:-}"
fi
echo
echo "Peak memory of harbrane print (RAW), aim: the same for both sizes and under 16 MiB"
mem() {
  if [ -z "${rss[$2]:-}" ]; then printf '  %-28s %8s\n' "$1" -; return 0; fi
  awk -v l="$1" -v k="${rss[$2]}" 'BEGIN {
    printf "  %-28s %6.1f MiB   %s\n", l, k / 1024, (k < 16384 ? "met" : "not met") }'
}
mem "64 MiB job" mem_64m
mem "1 GiB job" raw_harbrane
[ -n "$lpr" ] || mem "1 GiB job (LPR)" lpr_harbrane
exit "$failed"
