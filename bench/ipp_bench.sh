#!/usr/bin/env bash
# Times a large PostScript job sent with harbrane print through IPP ports, with Content-Length
# and chunked, with and without --non-spool, side by side with CUPS's
# ipp backend run standalone to the same printer: ippeveprinter on 127.0.0.1, which keeps
# every document it takes. Prints the median and the range of wall time, user+system CPU and
# peak memory over the rounds, the ratios next to the aims, and the peak memory of harbrane
# for a 64 MiB and a full-size job.
#
# Every tool first runs once (the check round, not timed): a tool whose document is not kept
# whole by the printer, by SHA-256, is reported as failed and its figures are not used. Then
# come the timed rounds, the tools interleaved and their order rotated each round, so that a
# machine that is busy with other work meanwhile burdens them alike; each timed round checks
# the size of the kept document. Between two runs the printer's jobs are waited for and its
# kept documents removed.
#
#   bash bench/ipp_bench.sh     ROUNDS (default 11): timed rounds per tool; the printer, which
#                               takes in every job on one core, needs from 0.75 to 1.4 times its
#                               usual time for the same job, so a median of 5 moves by several
#                               per cent between runs
#                               SIZE_MIB (default 1024): the job's size
#                               HARBRANE_BUILD: the build folder (default build)
# Never fails on a time; it fails when a tool's job does not arrive whole.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib.sh
. bench/lib.sh

bin="$(realpath "${HARBRANE_BUILD:-build}/bin")"
harbrane="$bin/harbrane"
backend=/usr/lib/cups/backend/ipp
rounds=${ROUNDS:-11}
size=$((${SIZE_MIB:-1024} * 1048576))
small=$((64 * 1048576))
for program in "$harbrane" "$bin/measure_run" "$backend" /usr/sbin/ippeveprinter \
  /usr/bin/ipptool /usr/bin/dbus-daemon; do
  [ -x "$program" ] || { echo "$program is missing (bash scripts/setup.sh builds and installs)" >&2; exit 2; }
done

work="$(mktemp -d)"
export HARBRANE_REGISTRY="$work/registry.db" HARBRANE_VIEW=none
pids=()
# shellcheck disable=SC2317  # called by the trap
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
failed=0

# postscript FILE BYTES: a PostScript document of exactly BYTES bytes: one page, then comment
# lines of random text (so that misplaced blocks change the digest), then the end comment.
postscript() {
  printf '%s\n' '%!PS-Adobe-3.0' '%%Pages: 1' '%%EndComments' '%%Page: 1 1' \
    '/Helvetica findfont 10 scalefont setfont' \
    '72 720 moveto (Harbrane IPP benchmark) show' 'showpage' >"$1"
  local body
  body=$(($2 - $(stat -c %s "$1") - 7))
  # The last pipe closes early: the others end on SIGPIPE.
  (set +o pipefail; head -c $((body * 3 / 4 + 4096)) /dev/urandom | base64 -w 76 |
    sed 's/^/%/' | head -c "$body" >>"$1")
  printf '\n%%%%EOF\n' >>"$1"
  [ "$(stat -c %s "$1")" = "$2" ] || { echo "could not make a $2-byte document" >&2; exit 1; }
}
# The jobs: the full-size one, one of 64 MiB for the memory and one of 4 KiB for the time
# that a job takes whatever its size; read once more so that every tool reads them from the
# page cache.
declare -A job_bytes job_digest
for job in job:$size job-small:$small job-tiny:4096; do
  postscript "$work/${job%%:*}" "${job#*:}"
  job_bytes[${job%%:*}]=${job#*:}
  job_digest[${job%%:*}]=$(sha256sum <"$work/${job%%:*}" | cut -d' ' -f1)
done

# The printer: ippeveprinter taking PDF and PostScript, printing with /bin/true and keeping
# what it took in its spool folder, with a D-Bus bus of its own as it wants one.
mkdir "$work/spool"
: >"$work/printer.log"
dbus-daemon --session --nofork --address="unix:path=$work/bus" --print-address=1 \
  >"$work/bus.address" 2>>"$work/printer.log" &
pids+=("$!")
for _ in $(seq 200); do
  [ -s "$work/bus.address" ] && break
  sleep 0.05
done
[ -s "$work/bus.address" ] || { echo "dbus-daemon did not start" >&2; exit 1; }
printer_port=$(free_port)
DBUS_SYSTEM_BUS_ADDRESS=$(head -1 "$work/bus.address") /usr/sbin/ippeveprinter -r off \
  -n localhost -p "$printer_port" -M Harbrane -m Bench -f application/pdf,application/postscript \
  -c /bin/true -k -d "$work/spool" "Harbrane Bench" </dev/null >>"$work/printer.log" 2>&1 &
pids+=("$!")
printer_pid=$!
# The printer's own CPU time so far, in seconds (user and system, all its threads).
printer_cpu() {
  awk -v tick="$(getconf CLK_TCK)" '{ printf "%.2f\n", ($14 + $15) / tick }' "/proc/$printer_pid/stat"
}
wait_listening "$printer_port" ||
  { echo "ippeveprinter did not start:" >&2; tail -5 "$work/printer.log" >&2; exit 1; }
printer="ipp://127.0.0.1:$printer_port/ipp/print"

# Whether the printer has no job left to print.
cat >"$work/idle.test" <<'EOF'
{
  OPERATION Get-Jobs
  GROUP operation-attributes-tag
  ATTR charset attributes-charset utf-8
  ATTR naturalLanguage attributes-natural-language en
  ATTR uri printer-uri $uri
  ATTR keyword which-jobs not-completed
  ATTR keyword requested-attributes job-id
  STATUS successful-ok
  EXPECT !job-id
}
EOF
printer_idle() {
  local _
  for _ in $(seq 600); do
    ipptool -q -T 10 "$printer" "$work/idle.test" && return 0
    sleep 0.1
  done
  return 1
}

# The document the printer kept, as "BYTES DIGEST" (digest "-" when not asked for); the spool
# folder is emptied.
kept_document() { # HASH
  local files=() bytes digest=-
  mapfile -t files < <(find "$work/spool" -type f ! -name '*.prn')
  if [ "${#files[@]}" -ne 1 ]; then
    echo "0 ${#files[@]}-documents"
  else
    bytes=$(stat -c %s "${files[0]}")
    [ "$1" = 1 ] && digest=$(sha256sum <"${files[0]}" | cut -d' ' -f1)
    echo "$bytes $digest"
  fi
  find "$work/spool" -type f -delete
}

# The tools: NAME JOB COMMAND..., JOB the file that COMMAND prints (job, job-small or
# job-tiny).
declare -A tool_job tool_command tool_failed
tool() {
  local name=$1
  tool_job[$name]=$2
  shift 2
  tool_command[$name]=$(printf '%q ' "$@")
}

# run NAME HASH FIGURES: one run of the tool; its document must be kept whole (by its SHA-256
# when HASH is 1, by its size otherwise). FIGURES 1 keeps the figures of the run.
run() {
  local name=$1 hash=$2 keep=$3 result wall cpu peak status want before
  [ -z "${tool_failed[$name]:-}" ] || return 0
  eval "set -- ${tool_command[$name]}"
  before=$(printer_cpu)
  "$bin/measure_run" "$work/figures" 300 "$@" </dev/null >/dev/null \
    2> >(tail -c 2000 >"$work/$name.log") || true
  if printer_idle; then result=$(kept_document "$hash"); else result="0 printer-still-busy"; fi
  read -r wall cpu peak status <"$work/figures"
  want="${job_bytes[${tool_job[$name]}]} -"
  [ "$hash" = 1 ] && want="${job_bytes[${tool_job[$name]}]} ${job_digest[${tool_job[$name]}]}"
  record "$name" "$keep" "$status" "$result" "$want" "$wall" "$cpu" "$peak"
  # What the printer spent on the job, kept as the figures are.
  if [ "$keep" = 1 ] && [ -z "${tool_failed[$name]:-}" ]; then
    awk -v a="$before" -v b="$(printer_cpu)" 'BEGIN { printf "%.2f\n", b - a }' >>"$work/printer_$name.runs"
  fi
}

# Ports: Content-Length, sent while it is read with --non-spool (the job's size from the
# spooler) and from the spool file without (the size from the copy); chunked, which needs no
# size and so is sent while it is read either way.
"$harbrane" add-port ipp --name BENCH_LEN --url "$printer"
"$harbrane" add-port ipp --name BENCH_LEN_DIRECT --url "$printer" --non-spool
"$harbrane" add-port ipp --name BENCH_CHUNK --url "$printer" --chunked
"$harbrane" add-port ipp --name BENCH_CHUNK_DIRECT --url "$printer" --chunked --non-spool
ports=(BENCH_LEN_DIRECT BENCH_CHUNK_DIRECT BENCH_LEN BENCH_CHUNK)
for port in "${ports[@]}"; do
  tool "ipp_$port" job "$harbrane" print --port "$port" "$work/job"
  tool "mem_$port" job-small "$harbrane" print --port "$port" "$work/job-small"
done
# A backend is run as the scheduler runs it: job-id user title copies options file, the
# printer in DEVICE_URI. It sends Create-Job, then the document by Send-Document in chunks
# (Content-Length only to printers of HTTP/1.0). By default it then polls the job until the
# printer has printed it; with waitjob=false it ends when the printer took the document, as
# harbrane print does.
tool ipp_cups job env DEVICE_URI="$printer?waitjob=false" "$backend" 1 root bench 1 "" "$work/job"
tool ipp_cups_wait job env DEVICE_URI="$printer" "$backend" 1 root bench 1 "" "$work/job"
tool tiny_harbrane job-tiny "$harbrane" print --port BENCH_LEN_DIRECT "$work/job-tiny"
tool tiny_cups job-tiny env DEVICE_URI="$printer?waitjob=false" "$backend" 1 root bench 1 "" \
  "$work/job-tiny"

tools=(ipp_BENCH_LEN_DIRECT ipp_BENCH_CHUNK_DIRECT ipp_cups ipp_BENCH_LEN ipp_BENCH_CHUNK ipp_cups_wait
  tiny_harbrane tiny_cups)
echo "IPP: ${#tools[@]} tools, a check round and $rounds timed rounds" >&2
rounds "${tools[@]}"
# The memory of a small job, for comparison: one checked run of each port.
for port in "${ports[@]}"; do run "mem_$port" 1 1; done

mib=$((size / 1048576))
echo
echo "Harbrane Port IPP benchmark: a PostScript job of $mib MiB to ippeveprinter, $rounds timed"
echo "rounds per tool after a check round; median (min..max); CPU = user + system; peak ="
echo "maximum resident set (load average at the end: $(cut -d' ' -f1-3 /proc/loadavg))"
echo
echo "IPP, $mib MiB to ippeveprinter on 127.0.0.1 (it writes the document to disk)"
header
row "harbrane Content-Length" ipp_BENCH_LEN_DIRECT
row "harbrane chunked" ipp_BENCH_CHUNK_DIRECT
row "harbrane Content-Length, spool" ipp_BENCH_LEN
row "harbrane chunked, spool port" ipp_BENCH_CHUNK
row "CUPS ipp backend" ipp_cups
row "CUPS ipp backend, waitjob" ipp_cups_wait
row "harbrane Content-Length, 4 KiB" tiny_harbrane
row "CUPS ipp backend, 4 KiB" tiny_cups
echo "  harbrane: Content-Length with --non-spool is sent while read (the size from the spooler);"
echo "  spool, a port without --non-spool: sent from the spool file as the copy fills it (the size"
echo "  from the copy). Chunked needs no size: a chunked port sends while it reads either way, so"
echo "  its two rows measure one path and differ by the spread of the runs alone."
echo "  CUPS: waitjob=false, ends when the printer took the document as harbrane does; waitjob:"
echo "  also polls until printed."
echo "  4 KiB: the time a job takes whatever its size."
echo "  The printer's CPU for each job (it takes a job in on one core, which limits every tool):"
for pair in "Content-Length:ipp_BENCH_LEN_DIRECT" "chunked:ipp_BENCH_CHUNK_DIRECT" \
  "Content-Length, spool:ipp_BENCH_LEN" "chunked, spool port:ipp_BENCH_CHUNK" "CUPS ipp backend:ipp_cups"; do
  printf '    %-28s %s s\n' "${pair%%:*}" "$(figure "printer_${pair#*:}" 1)"
done
ratio "wall harbrane Content-Length/CUPS" 1.10 "$(w ipp_BENCH_LEN_DIRECT)" "$(w ipp_cups)"
ratio "wall harbrane chunked/CUPS" 1.10 "$(w ipp_BENCH_CHUNK_DIRECT)" "$(w ipp_cups)"
ratio "wall harbrane Content-Length, spool/CUPS" 1.10 "$(w ipp_BENCH_LEN)" "$(w ipp_cups)"
ratio "wall harbrane chunked, spool port/CUPS" 1.10 "$(w ipp_BENCH_CHUNK)" "$(w ipp_cups)"
ratio "wall harbrane Content-Length/CUPS waitjob" "" "$(w ipp_BENCH_LEN_DIRECT)" "$(w ipp_cups_wait)"
# sized NAME TINY: the median wall time of NAME less that of TINY, empty when one is missing.
sized() {
  local a b
  a=$(w "$1")
  b=$(w "$2")
  [ -n "$a" ] && [ -n "$b" ] && awk -v a="$a" -v b="$b" 'BEGIN { printf "%.3f\n", a - b }'
  return 0
}
echo "  Less the time of a 4 KiB job, what the size adds:"
ratio "wall - 4 KiB job, Content-Length/CUPS" "" "$(sized ipp_BENCH_LEN_DIRECT tiny_harbrane)" \
  "$(sized ipp_cups tiny_cups)"
ratio "wall - 4 KiB job, chunked/CUPS" "" "$(sized ipp_BENCH_CHUNK_DIRECT tiny_harbrane)" \
  "$(sized ipp_cups tiny_cups)"
ratio "CPU  harbrane Content-Length/CUPS" "" "$(c ipp_BENCH_LEN_DIRECT)" "$(c ipp_cups)"
ratio "CPU  harbrane chunked/CUPS" "" "$(c ipp_BENCH_CHUNK_DIRECT)" "$(c ipp_cups)"
ratio "CPU  harbrane Content-Length, spool/CUPS" "" "$(c ipp_BENCH_LEN)" "$(c ipp_cups)"
ratio "CPU  harbrane chunked, spool port/CUPS" "" "$(c ipp_BENCH_CHUNK)" "$(c ipp_cups)"
echo
echo "Peak memory of harbrane print (IPP), aim: flat in the job's size (the $mib MiB job's"
echo "peak at most 1 MiB above the 64 MiB job's)"
printf '  %-30s %-12s %-12s\n' "" "64 MiB" "$mib MiB"
mem() { # LABEL PORT
  local s f
  s=$(median "mem_$2" 3)
  f=$(median "ipp_$2" 3)
  if [ -z "$s" ] || [ -z "$f" ]; then printf '  %-30s %-12s %-12s\n' "$1" "${s:--}" "${f:--}"; return 0; fi
  awk -v l="$1" -v s="$s" -v f="$f" 'BEGIN {
    printf "  %-30s %-12s %-12s %s\n", l, sprintf("%.1f MiB", s / 1024), sprintf("%.1f MiB", f / 1024),
      (f <= s + 1024 ? "flat: met" : "not met") }'
}
mem "Content-Length" BENCH_LEN_DIRECT
mem "chunked" BENCH_CHUNK_DIRECT
mem "Content-Length, spool" BENCH_LEN
mem "chunked, spool port" BENCH_CHUNK
exit "$failed"
