#!/usr/bin/env bash
# Times large jobs sent with harbrane print through a RAW port and an LPR port, side by side
# with the tools a user would otherwise take: CUPS's socket and lpd backends run standalone,
# socat with its default and with a 1 MiB buffer, and the loopback limit (a sendfile client
# into a splicing sink, also in the 16384-byte sends that the job path makes). Prints the
# median and the range of wall time, user+system CPU and peak memory over the rounds, and the
# ratios next to the aims. Everything runs on 127.0.0.1.
#
# Every tool first runs once into a hashing peer (the check round, not timed): a tool whose
# job does not arrive whole by SHA-256 is reported as failed and its figures are not used.
# Then come the timed rounds, the tools interleaved and their order rotated each round, so
# that a machine that is busy with other work meanwhile burdens them alike; each timed round
# checks the count of bytes that arrived. The RAW and the LPR sinks discard what they take
# without a copy, so that the figures show the senders' costs; BSD lpd, which writes every
# job to its queue on disk, is measured too.
#
#   bash bench/job_bench.sh     ROUNDS (default 5): timed rounds per tool
#                               SIZE_MIB (default 1024): the job's size
#                               LPR=0: RAW only; BSD_LPD=0: LPR without BSD lpd
#                               HARBRANE_BUILD: the build folder (default build)
# Never fails on a time; it fails when a tool's job does not arrive whole.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib.sh
. bench/lib.sh

bin="$(realpath "${HARBRANE_BUILD:-build}/bin")"
harbrane="$bin/harbrane"
rounds=${ROUNDS:-5}
size=$((${SIZE_MIB:-1024} * 1048576))
# The memory check's job: the first 64 MiB, or all of a smaller job.
small=$((size < 64 * 1048576 ? size : 64 * 1048576))
for program in "$harbrane" "$bin/measure_run" "$bin/raw_sink" "$bin/lpd_sink" \
  "$bin/sendfile_client" /usr/bin/socat /usr/lib/cups/backend/socket; do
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

# The jobs: random bytes made once, and their first 64 MiB for the memory check; read once so
# that every tool reads them from the page cache.
head -c "$size" /dev/urandom >"$work/job"
head -c "$small" "$work/job" >"$work/job-small"
job_size=$size
job_sha=$(sha256sum <"$work/job" | cut -d' ' -f1)

# Peers. A sink takes one job and writes "BYTES DIGEST" (digest "-" when it discards).
raw_port=$(free_port)
sink_port=$(free_port)
start_sink() { # KIND HASH
  local flag=""
  [ "$2" = 1 ] && flag=--sha256
  "$bin/$1" "$([ "$1" = raw_sink ] && echo "$raw_port" || echo "$sink_port")" $flag >"$work/sink.out" &
  sink=$!
  wait_listening "$([ "$1" = raw_sink ] && echo "$raw_port" || echo "$sink_port")" ||
    { echo "the $1 did not start" >&2; exit 1; }
}
# The tools: NAME PEER COMMAND..., PEER one of raw_sink, lpd_sink, bsd_lpd.
declare -A tool_peer tool_command tool_failed
raw_tools=() lpr_tools=() bsd_tools=()
tool() {
  local name=$1 peer=$2
  shift 2
  tool_peer[$name]=$peer
  tool_command[$name]=$(printf '%q ' "$@")
  case "$peer" in
    raw_sink) raw_tools+=("$name") ;;
    lpd_sink) lpr_tools+=("$name") ;;
    bsd_lpd) bsd_tools+=("$name") ;;
  esac
}

# run NAME HASH FIGURES: one run of the tool against its peer; the job must arrive whole (by
# its SHA-256 when HASH is 1, by its size otherwise). FIGURES 1 keeps the figures of the run.
run() {
  local name=$1 hash=$2 keep=$3 peer=${tool_peer[$1]} sink="" result wall cpu peak status
  [ -z "${tool_failed[$name]:-}" ] || return 0
  [ "$peer" = bsd_lpd ] || start_sink "$peer" "$hash"
  eval "set -- ${tool_command[$name]}"
  "$bin/measure_run" "$work/figures" 300 "$@" </dev/null >/dev/null \
    2> >(tail -c 2000 >"$work/$name.log") || true
  if [ "$peer" = bsd_lpd ]; then
    result=$(lpd_queue_result "$work/lpd/queue" "$hash")
  else
    read -r _ _ _ status <"$work/figures"
    # The sink may still be taking in what the sender left in the socket; one whose sender
    # failed, or that does not end within a minute, is ended here.
    local _i
    for _i in $(seq 600); do
      if [ "$status" != 0 ] || ! kill -0 "$sink" 2>/dev/null; then break; fi
      sleep 0.1
    done
    kill "$sink" 2>/dev/null || true
    wait "$sink" 2>/dev/null || true
    result=$(cat "$work/sink.out")
  fi
  read -r wall cpu peak status <"$work/figures"
  local want="$job_size -"
  [ "$hash" = 1 ] && want="$job_size $job_sha"
  record "$name" "$keep" "$status" "$result" "$want" "$wall" "$cpu" "$peak"
}

# RAW: every tool into the splicing sink.
"$harbrane" add-port raw --name BENCH_RAW --host 127.0.0.1 --port-num "$raw_port"
tool raw_harbrane raw_sink "$harbrane" print --port BENCH_RAW "$work/job"
# A backend is run as the scheduler runs it: job-id user title copies options file.
tool raw_cups raw_sink env DEVICE_URI="socket://127.0.0.1:$raw_port" \
  /usr/lib/cups/backend/socket 1 root bench 1 "" "$work/job"
tool raw_socat raw_sink socat -u "$work/job" "TCP:127.0.0.1:$raw_port"
tool raw_socat_1m raw_sink socat -u -b 1048576 "$work/job" "TCP:127.0.0.1:$raw_port"
tool raw_limit raw_sink "$bin/sendfile_client" "$raw_port" "$work/job"
# The same in the job path's sends of 16384 bytes, without the copy into a spool file.
tool raw_limit_pieces raw_sink "$bin/sendfile_client" "$raw_port" "$work/job" 16384
echo "RAW: ${#raw_tools[@]} tools, a check round and $rounds timed rounds" >&2
rounds "${raw_tools[@]}"
# The memory of a small job, for comparison: one checked run.
tool mem_small raw_sink "$harbrane" print --port BENCH_RAW "$work/job-small"
full_sha=$job_sha
job_size=$small job_sha=$(sha256sum <"$work/job-small" | cut -d' ' -f1)
run mem_small 1 1
job_size=$size job_sha=$full_sha

# LPR: the same jobs from harbrane's two modes and CUPS's lpd backend in its two ways.
lpr=""
if [ "${LPR:-1}" = 0 ]; then
  lpr="skipped (LPR=0)"
elif [ "$(id -u)" -ne 0 ] || [ ! -x /usr/lib/cups/backend/lpd ]; then
  lpr="skipped: needs root (the backend sends from ports 721-731) and CUPS's lpd backend"
fi
bsd=""
if [ -n "$lpr" ] || [ "${BSD_LPD:-1}" = 0 ]; then
  bsd="skipped"
elif [ ! -x /usr/sbin/lpd ] || ! command -v unshare >/dev/null; then
  bsd="skipped: needs BSD lpd (package lpr) and unshare"
elif [ "$(df -Pk "$work" | awk 'NR == 2 { print $4 }')" -lt $((2 * size / 1024 + 1048576)) ]; then
  bsd="skipped: too little room in $(dirname "$work") for the held queue"
fi
lpr_tools_for() { # PEER SUFFIX PORT
  tool "lpr_harbrane$2" "$1" env HARBRANE_LPD_PORT="$3" "$harbrane" print --port BENCH_LPR "$work/job"
  # The same port with non-spool on: a RAW job whose size is known goes out while it is
  # written, instead of being spooled whole first.
  tool "lpr_harbrane_direct$2" "$1" env HARBRANE_LPD_PORT="$3" \
    "$harbrane" print --port BENCH_LPR_DIRECT "$work/job"
  # reserve=rfc1179: the backend sends from 721-731 too, as root.
  tool "lpr_cups$2" "$1" env DEVICE_URI="lpd://127.0.0.1:$3/hq?reserve=rfc1179" \
    /usr/lib/cups/backend/lpd 1 root bench 1 "" "$work/job"
  # Without a file the backend reads the job on standard input and, like harbrane's spooled
  # mode, copies it to a temporary file first to learn its size. It polls descriptor 4, the
  # scheduler's side channel, which must be open.
  # shellcheck disable=SC2016  # expanded by that shell
  tool "lpr_cups_stdin$2" "$1" env DEVICE_URI="lpd://127.0.0.1:$3/hq?reserve=rfc1179" \
    TMPDIR="$work" sh -c 'exec /usr/lib/cups/backend/lpd 1 root bench 1 "" <"$0" 4</dev/null' \
    "$work/job"
}
if [ -z "$lpr" ]; then
  "$harbrane" add-port lpr --name BENCH_LPR --host 127.0.0.1 --queue hq
  "$harbrane" add-port lpr --name BENCH_LPR_DIRECT --host 127.0.0.1 --queue hq --non-spool
  lpr_tools_for lpd_sink "" "$sink_port"
  echo "LPR to the discarding LPD: ${#lpr_tools[@]} tools" >&2
  rounds "${lpr_tools[@]}"
  if [ -z "$bsd" ]; then
    lpd_port=$(free_port)
    bash scripts/lpd_peer.sh bsd "$work/lpd" "$lpd_port" &
    pids+=("$!")
    if wait_listening "$lpd_port"; then
      lpr_tools_for bsd_lpd _bsd "$lpd_port"
      echo "LPR to BSD lpd: ${#bsd_tools[@]} tools" >&2
      rounds "${bsd_tools[@]}"
    else
      bsd="skipped: BSD lpd did not start"
    fi
  fi
fi

mib=$((size / 1048576))
echo
echo "Harbrane Port job benchmark: jobs of $mib MiB, $rounds timed rounds per tool after a"
echo "check round; median (min..max); CPU = user + system; peak = maximum resident set"
echo "(load average at the end: $(cut -d' ' -f1-3 /proc/loadavg))"
echo
echo "RAW, $mib MiB into a splicing sink on 127.0.0.1"
header
row "harbrane print" raw_harbrane
row "CUPS socket backend" raw_cups
row "socat" raw_socat
row "socat -b 1048576" raw_socat_1m
row "sendfile client (the limit)" raw_limit
row "sendfile client, 16 KiB calls" raw_limit_pieces
if [ -n "$(w raw_harbrane)" ] && [ -n "$(w raw_limit)" ]; then
  awk -v a="$(w raw_limit)" -v b="$(w raw_harbrane)" -v n="$size" 'BEGIN {
    printf "  %-44s %6.0f%%   aim >= 40%%: %s\n", "harbrane throughput, share of the limit", 100 * a / b, (a / b >= 0.4 ? "met" : "not met")
    printf "  %-44s %6.0f MiB/s, the limit %.0f MiB/s\n", "harbrane throughput", n / 1048576 / b, n / 1048576 / a }'
fi
if [ -n "$(w raw_harbrane)" ] && [ -n "$(w raw_limit_pieces)" ]; then
  awk -v a="$(w raw_limit_pieces)" -v b="$(w raw_harbrane)" 'BEGIN {
    printf "  %-44s %6.0f%%\n", "harbrane, share of the 16 KiB calls", 100 * a / b }'
fi
ratio "wall harbrane/CUPS socket (aim: ahead)" 1.00 "$(w raw_harbrane)" "$(w raw_cups)"
ratio "wall harbrane/socat (aim: ahead)" 1.00 "$(w raw_harbrane)" "$(w raw_socat)"
ratio "wall harbrane/socat -b 1048576" "" "$(w raw_harbrane)" "$(w raw_socat_1m)"
ratio "CPU  harbrane/CUPS socket" "" "$(c raw_harbrane)" "$(c raw_cups)"
ratio "CPU  harbrane/socat" "" "$(c raw_harbrane)" "$(c raw_socat)"
lpr_report() { # TITLE SUFFIX
  echo
  echo "$1"
  header
  row "harbrane print (non-spool)" "lpr_harbrane_direct$2"
  row "CUPS lpd backend (file)" "lpr_cups$2"
  row "harbrane print (spooled)" "lpr_harbrane$2"
  row "CUPS lpd backend (stdin)" "lpr_cups_stdin$2"
  echo "  Sending while reading, the size known: harbrane non-spool against the backend given the file"
  ratio "wall harbrane non-spool/CUPS file" "$3" "$(w "lpr_harbrane_direct$2")" "$(w "lpr_cups$2")"
  ratio "CPU  harbrane non-spool/CUPS file" "$4" "$(c "lpr_harbrane_direct$2")" "$(c "lpr_cups$2")"
  echo "  Copying the job first to learn its size: harbrane spooled against the backend on stdin"
  ratio "wall harbrane spooled/CUPS stdin (aim: ahead)" 1.00 "$(w "lpr_harbrane$2")" "$(w "lpr_cups_stdin$2")"
  ratio "CPU  harbrane spooled/CUPS stdin" "" "$(c "lpr_harbrane$2")" "$(c "lpr_cups_stdin$2")"
}
if [ -n "$lpr" ]; then
  echo
  echo "LPR: $lpr"
else
  lpr_report "LPR, $mib MiB to a discarding LPD on 127.0.0.1" "" 1.10 1.50
  if [ -n "$bsd" ]; then
    echo
    echo "LPR to BSD lpd: $bsd"
  else
    lpr_report "LPR, $mib MiB to a private BSD lpd on 127.0.0.1 (held queue on disk)" _bsd "" ""
  fi
fi
echo
echo "Peak memory of harbrane print (RAW), aim: flat in the job's size and under 16 MiB"
mem() {
  local k
  k=$(median "$2" 3)
  if [ -z "$k" ]; then printf '  %-30s %8s\n' "$1" -; return 0; fi
  awk -v l="$1" -v k="$k" 'BEGIN { printf "  %-30s %6.1f MiB   %s\n", l, k / 1024, (k < 16384 ? "met" : "not met") }'
}
mem "$((small / 1048576)) MiB job" mem_small
mem "$mib MiB job" raw_harbrane
exit "$failed"
