#!/usr/bin/env bash
# Times one large job through the queues of a private CUPS scheduler: a queue on harbrane:/
# RAW port and one on CUPS's own socket:// backend, both to the same socat sink, and queues on
# harbrane:/ LPR ports (spooled, the port's default, and non-spool) and one on CUPS's own
# lpd:// backend, all to the same BSD lpd. Prints the median and the range of the wall time
# from lp's start until the scheduler has the job completed (lp's upload into the
# scheduler's spool included), and of the backend's own wall time, user+system CPU and peak
# memory, with the ratios next to the aims; then the backends' peak memory for a 64 MiB and
# the full-size job. Everything runs on 127.0.0.1.
#
# The scheduler (scripts/lpd_peer.sh scheduler: its own folders, port, mount and PID
# namespaces, names from files only) runs its backends from a folder of the benchmark. There
# each backend is a wrapper, of the mode of the backend it runs so that the scheduler runs it
# as the same user (harbrane and lpd as root, socket as lp), which execs measure_run on the
# real backend. measure_run forks the backend, waits for it and writes the wall time, the
# CPU and the peak resident set that the kernel accounted to the backend and what it waited
# for (wait4), and its exit status, which it passes on to the scheduler. The backend starts
# with the descriptors the scheduler gives every backend, 0-2 and its back (3) and side (4)
# channels, and no other: measure_run closes everything above 4. The memory is the backend's
# alone: the scheduler and the peers are not in it, nor is lp.
#
# Every tool first runs once (the check round, not timed): a tool whose job does not arrive
# whole by SHA-256 (socat writes it to a file; BSD lpd keeps it in its queue) is reported as
# failed and its figures are not used. Then come the timed rounds, the tools interleaved and
# their order rotated each round, so that a machine that is busy with other work meanwhile
# burdens them alike; each timed round checks the count of bytes that arrived (socat into a
# pipe to wc -c; the size of BSD lpd's data file). Before each run the dirty pages of the
# previous ones (the job's copies in the scheduler's spool and at BSD lpd) are written out,
# untimed, so that no run pays for the one before it.
#
#   bash bench/cups_bench.sh    ROUNDS (default 5): timed rounds per tool
#                               SIZE_MIB (default 1024): the job's size; the memory is
#                               compared with a job of 64 MiB (or all of a smaller job)
#                               HARBRANE_BUILD: the build folder (default build)
# Needs root (the scheduler's and BSD lpd's namespaces, the LPR backends' reserved ports).
# Never fails on a time; it fails when a tool's job does not arrive whole.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib.sh
. bench/lib.sh

bin="$(realpath "${HARBRANE_BUILD:-build}/bin")"
harbrane="$bin/harbrane"
measure="$bin/measure_run"
rounds=${ROUNDS:-5}
size=$((${SIZE_MIB:-1024} * 1048576))
small=$((size < 64 * 1048576 ? size : 64 * 1048576))
for program in "$harbrane" "$measure" /usr/bin/socat /usr/sbin/cupsd /usr/sbin/lpadmin /usr/bin/lp \
  /usr/bin/lpstat /usr/lib/cups/backend/socket /usr/lib/cups/backend/lpd /usr/sbin/lpd \
  /usr/bin/unshare; do
  [ -x "$program" ] || { echo "$program is missing (bash scripts/setup.sh builds and installs)" >&2; exit 2; }
done
[ "$(id -u)" -eq 0 ] || { echo "needs root: the peers run in namespaces of their own" >&2; exit 2; }

work="$(mktemp -d)"
# The scheduler's users (lp) and BSD lpd's must reach their folders inside.
chmod 0755 "$work"
export HARBRANE_REGISTRY="$work/registry.db" HARBRANE_VIEW=none
pids=()
sink=""
# The namespaces end only with SIGKILL of their leaders.
# shellcheck disable=SC2317  # called by the trap
cleanup() {
  {
    for pid in "${pids[@]}" $sink; do kill -KILL "$pid" || true; done
    if [ -s "$work/socat.pid" ]; then kill -KILL "$(cat "$work/socat.pid")" || true; fi
    wait || true
  } 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
failed=0
# The job, its copy in the scheduler's spool, BSD lpd's copy and the check round's.
if [ "$(df -Pk "$work" | awk 'NR == 2 { print $4 }')" -lt $((4 * size / 1024 + 1048576)) ]; then
  echo "too little room in $(dirname "$work") for four copies of the job" >&2
  exit 2
fi

# The jobs: random bytes made once, and their first 64 MiB for the memory; read once more so
# that every tool's job comes from the page cache.
head -c "$size" /dev/urandom >"$work/job"
head -c "$small" "$work/job" >"$work/job-small"
chmod 0644 "$work/job" "$work/job-small"
declare -A job_bytes job_digest
for job in job job-small; do
  job_bytes[$job]=$(stat -c %s "$work/$job")
  job_digest[$job]=$(sha256sum <"$work/$job" | cut -d' ' -f1)
done

# The scheduler's backends: harbrane as install-cups-backend puts it in place, in a folder of
# its own, and CUPS's; in the scheduler's backend folder a measuring wrapper of each.
mkdir -m 0755 "$work/harbrane-backend" "$work/serverbin" "$work/serverbin/backend" "$work/figures"
chown lp "$work/figures"
"$harbrane" install-cups-backend --folder "$work/harbrane-backend"
backend() { # NAME PROGRAM MODE
  cat >"$work/serverbin/backend/$1" <<END
#!/bin/sh
# The $1 backend under measure_run, whose figures go to the file named by the job's number;
# without a job (the device listing) it runs alone.
[ \$# -ge 5 ] || exec '$2' "\$@"
exec '$measure' --keep-to 4 '$work/figures/'"\$1" 300 '$2' "\$@"
END
  chmod "$3" "$work/serverbin/backend/$1"
}
backend harbrane "$work/harbrane-backend/harbrane" 0700
backend socket /usr/lib/cups/backend/socket "$(stat -c %a /usr/lib/cups/backend/socket)"
backend lpd /usr/lib/cups/backend/lpd "$(stat -c %a /usr/lib/cups/backend/lpd)"

# The peers: BSD lpd with its held queue, and the scheduler, which tells harbrane's backends
# the registry and BSD lpd's port.
raw_port=$(free_port)
lpd_port=$(free_port)
bash scripts/lpd_peer.sh bsd "$work/lpd" "$lpd_port" >"$work/lpd.out" 2>&1 &
pids+=("$!")
wait_listening "$lpd_port" || { echo "BSD lpd did not start:" >&2; tail -5 "$work/lpd.out" >&2; exit 1; }
cups_port=$(free_port)
bash scripts/lpd_peer.sh scheduler "$work/cupsd" "$cups_port" "$work/serverbin" \
  "HARBRANE_REGISTRY=$HARBRANE_REGISTRY" "HARBRANE_LPD_PORT=$lpd_port" >"$work/cupsd.out" 2>&1 &
pids+=("$!")
for _ in 1 2 3 4 5 6; do wait_listening "$cups_port" && break; done
listening "$cups_port" || { echo "cupsd did not start:" >&2; tail -5 "$work/cupsd.out" >&2; exit 1; }
server="127.0.0.1:$cups_port"

# The ports and the queues, one queue per backend and port.
"$harbrane" add-port raw --name BENCH_RAW --host 127.0.0.1 --port-num "$raw_port"
"$harbrane" add-port lpr --name BENCH_LPR --host 127.0.0.1 --queue hq
"$harbrane" add-port lpr --name BENCH_LPR_DIRECT --host 127.0.0.1 --queue hq --non-spool
# reserve=rfc1179: CUPS's lpd backend sends from 721-731, as harbrane's LPR port does.
for queue in raw_harbrane:harbrane:/BENCH_RAW "raw_cups:socket://127.0.0.1:$raw_port" \
  lpr_harbrane:harbrane:/BENCH_LPR lpr_harbrane_direct:harbrane:/BENCH_LPR_DIRECT \
  "lpr_cups:lpd://127.0.0.1:$lpd_port/hq?reserve=rfc1179"; do
  lpadmin -h "$server" -p "${queue%%:*}" -E -v "${queue#*:}"
done

# The RAW sink, socat taking one connection: into a file to be hashed (HASH 1), else into a
# pipe to wc -c.
start_sink() { # HASH
  local listen="TCP-LISTEN:$raw_port,bind=127.0.0.1,reuseaddr"
  rm -f "$work/received" "$work/socat.pid"
  if [ "$1" = 1 ]; then
    socat -u "$listen" "CREATE:$work/received" &
    sink=$!
  else
    # shellcheck disable=SC2016  # expanded by that shell
    sh -c 'echo $$ >"$0"; exec socat -u "$1" STDOUT' "$work/socat.pid" "$listen" |
      wc -c >"$work/sink.out" &
    sink=$!
  fi
  wait_listening "$raw_port" || { echo "socat did not start" >&2; exit 1; }
}
# What the sink took, as "BYTES DIGEST" (digest "-" unless HASH is 1), in result once it
# ended; one that does not end within a minute after the job is ended here.
sink_result() { # HASH
  local _
  for _ in $(seq 600); do
    kill -0 "$sink" 2>/dev/null || break
    sleep 0.1
  done
  if [ -s "$work/socat.pid" ]; then kill "$(cat "$work/socat.pid")" 2>/dev/null || true; fi
  kill "$sink" 2>/dev/null || true
  wait "$sink" 2>/dev/null || true
  sink=""
  if [ "$1" = 1 ]; then
    result="$(stat -c %s "$work/received" 2>/dev/null || echo 0) $(sha256sum <"$work/received" | cut -d' ' -f1)"
    rm -f "$work/received"
  else
    result="$(cat "$work/sink.out") -"
  fi
}

# job_done QUEUE JOB: waits until the backend of the job has ended (its figures are there),
# then until the scheduler lists the job as no longer pending; whether it completed.
job_done() {
  local _
  for _ in $(seq 30000); do
    [ -s "$work/figures/$2" ] && break
    sleep 0.01
  done
  for _ in $(seq 6000); do
    [ -z "$(lpstat -h "$server" -o "$1")" ] && break
    sleep 0.01
  done
  lpstat -h "$server" -W completed -o "$1" | grep -q "^$1-$2 "
}

# The tools: NAME QUEUE JOB PEER, JOB job or job-small, PEER raw (socat) or lpr (BSD lpd).
declare -A tool_queue tool_job tool_peer tool_failed
tools=()
tool() {
  tools+=("$1")
  tool_queue[$1]=$2
  tool_job[$1]=$3
  tool_peer[$1]=$4
}

# run NAME HASH FIGURES: one job through the tool's queue; it must arrive whole (by its
# SHA-256 when HASH is 1, by its size otherwise). FIGURES 1 keeps the figures of the run as
# "LP_TO_DONE_S CPU_S PEAK_KIB BACKEND_S LP_S SCHEDULER_S", the last the part of the first
# that is neither lp's nor the backend's.
run() {
  local name=$1 hash=$2 keep=$3 queue=${tool_queue[$1]} job=${tool_job[$1]}
  local start submitted end="" reply id result want wall="" cpu peak status=none
  [ -z "${tool_failed[$name]:-}" ] || return 0
  [ "${tool_peer[$name]}" = raw ] && start_sink "$hash"
  sync
  start=$EPOCHREALTIME
  reply=$(lp -h "$server" -d "$queue" "$work/$job" 2>&1) || true
  submitted=$EPOCHREALTIME
  id=$(sed -n "s/^request id is $queue-\([0-9]*\) .*/\1/p" <<<"$reply")
  if [ -n "$id" ] && job_done "$queue" "$id"; then end=$EPOCHREALTIME; fi
  [ -n "$id" ] && [ -s "$work/figures/$id" ] && read -r wall cpu peak status <"$work/figures/$id"
  if [ "${tool_peer[$name]}" = raw ]; then
    sink_result "$hash"
  else
    result=$(lpd_queue_result "$work/lpd/queue" "$hash")
  fi
  want="${job_bytes[$job]} -"
  [ "$hash" = 1 ] && want="${job_bytes[$job]} ${job_digest[$job]}"
  if [ -z "$end" ] || [ "$status" != 0 ] || [ "$result" != "$want" ]; then
    echo "  $name failed: ${reply:-lp said nothing}; backend exit status $status; received" \
      "\"$result\", wanted \"$want\"" >&2
    grep -a -e "\[Job ${id:-none}\]" "$work/cupsd/log" | grep -v DEBUG | tail -3 >&2 || true
    tool_failed[$name]=1
    failed=1
    return 0
  fi
  [ "$keep" = 1 ] && awk -v s="$start" -v u="$submitted" -v e="$end" -v c="$cpu" -v p="$peak" \
    -v b="$wall" 'BEGIN { printf "%.4f %s %s %s %.4f %.4f\n", e - s, c, p, b, u - s, e - u - b }' \
    >>"$work/$name.runs"
  return 0
}

for queue in raw_harbrane raw_cups lpr_harbrane_direct lpr_cups lpr_harbrane; do
  tool "$queue" "$queue" job "${queue%%_*}"
  tool "${queue}_small" "$queue" job-small "${queue%%_*}"
done
echo "CUPS: ${#tools[@]} tools, a check round and $rounds timed rounds" >&2
rounds "${tools[@]}"

mib=$((size / 1048576))
table_header() {
  printf '  %-30s %-21s %-21s %-21s %s\n' "" "lp to done s" "backend s" "backend CPU s" "peak MiB"
}
table_row() { # LABEL NAME
  printf '  %-30s %-21s %-21s %-21s %s\n' "$1" "$(figure "$2" 1)" "$(figure "$2" 4)" \
    "$(figure "$2" 2)" "$(figure "$2" 3 1024)"
}
# The parts of lp to done, medians of each: lp's run (the upload into the scheduler's spool),
# the backend's, and the scheduler's time before and after the backend.
parts_header() { printf '  %-30s %-10s %-10s %s\n' "lp to done in parts, medians" "lp s" "backend s" "scheduler s"; }
parts_row() { # LABEL NAME
  printf '  %-30s %-10s %-10s %s\n' "$1" "$(median "$2" 5)" "$(median "$2" 4)" "$(median "$2" 6)"
}
b() { median "$1" 4; }
echo
echo "Harbrane Port CUPS benchmark: a job of $mib MiB with lp through queues of a private CUPS"
echo "scheduler, $rounds timed rounds per tool after a check round; median (min..max); lp to"
echo "done: from lp's start until the scheduler has the job completed; backend: the backend"
echo "process alone, CPU = user + system, peak = maximum resident set (load average at the end:"
echo "$(cut -d' ' -f1-3 /proc/loadavg))"
echo
echo "RAW, $mib MiB to socat on 127.0.0.1"
table_header
table_row "harbrane:/ RAW port" raw_harbrane
table_row "CUPS socket://" raw_cups
parts_header
parts_row "harbrane:/ RAW port" raw_harbrane
parts_row "CUPS socket://" raw_cups
ratio "wall lp to done harbrane/CUPS socket" 1.05 "$(w raw_harbrane)" "$(w raw_cups)"
ratio "wall backend harbrane/CUPS socket" "" "$(b raw_harbrane)" "$(b raw_cups)"
ratio "CPU  backend harbrane/CUPS socket" "" "$(c raw_harbrane)" "$(c raw_cups)"
echo
echo "LPR, $mib MiB to a private BSD lpd on 127.0.0.1 (held queue on disk)"
table_header
table_row "harbrane:/ LPR port, non-spool" lpr_harbrane_direct
table_row "harbrane:/ LPR port, spooled" lpr_harbrane
table_row "CUPS lpd://" lpr_cups
parts_header
parts_row "harbrane:/ LPR port, non-spool" lpr_harbrane_direct
parts_row "harbrane:/ LPR port, spooled" lpr_harbrane
parts_row "CUPS lpd://" lpr_cups
echo "  non-spool: sent while read, the size known from the scheduler's file; spooled (the"
echo "  port's default): sent from that file at the end. CUPS: from its file."
ratio "wall lp to done harbrane non-spool/CUPS lpd" 1.05 "$(w lpr_harbrane_direct)" "$(w lpr_cups)"
ratio "wall lp to done harbrane spooled/CUPS lpd" 1.05 "$(w lpr_harbrane)" "$(w lpr_cups)"
ratio "wall backend harbrane non-spool/CUPS lpd" "" "$(b lpr_harbrane_direct)" "$(b lpr_cups)"
ratio "wall backend harbrane spooled/CUPS lpd" "" "$(b lpr_harbrane)" "$(b lpr_cups)"
ratio "CPU  backend harbrane non-spool/CUPS lpd" "" "$(c lpr_harbrane_direct)" "$(c lpr_cups)"
ratio "CPU  backend harbrane spooled/CUPS lpd" "" "$(c lpr_harbrane)" "$(c lpr_cups)"
echo
echo "Peak memory of the backends, aim for harbrane's: flat in the job's size (the $mib MiB job's"
echo "peak at most 1 MiB above the $((small / 1048576)) MiB job's); CUPS's for comparison"
printf '  %-32s %-12s %-12s\n' "" "$((small / 1048576)) MiB" "$mib MiB"
mem() { # LABEL NAME AIM
  local s f
  s=$(median "$2_small" 3)
  f=$(median "$2" 3)
  if [ -z "$s" ] || [ -z "$f" ]; then printf '  %-32s %-12s %-12s\n' "$1" "${s:--}" "${f:--}"; return 0; fi
  awk -v l="$1" -v s="$s" -v f="$f" -v aim="$3" 'BEGIN {
    verdict = aim == "" ? "" : (f <= s + 1024 ? "flat: met" : "not met")
    printf "  %-32s %-12s %-12s %s\n", l, sprintf("%.1f MiB", s / 1024), sprintf("%.1f MiB", f / 1024), verdict }'
}
mem "harbrane:/ RAW port" raw_harbrane 1
mem "harbrane:/ LPR port, non-spool" lpr_harbrane_direct 1
mem "harbrane:/ LPR port, spooled" lpr_harbrane 1
mem "CUPS socket://" raw_cups ""
mem "CUPS lpd://" lpr_cups ""
exit "$failed"
