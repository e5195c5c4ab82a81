#!/usr/bin/env bash
# Times a large job sent with harbrane print through IPP ports over TLS (ipps://, with
# Content-Length and chunked, sent while it is read), side by side with CUPS's ipp backend run
# standalone with an ipps:// URI to the same printer: a private cupsd on 127.0.0.1 whose raw
# queue keeps every document it takes, with the self-signed certificate it makes for itself
# (accepted by its fingerprint for harbrane, trusted on first use by the backend). Prints the
# median and the range of wall time, user+system CPU and peak memory over the rounds, and the
# ratios next to the aims.
#
# Every tool first runs once (the check round, not timed): a tool whose document is not kept
# whole by the printer, by SHA-256, is reported as failed and its figures are not used. Then
# come the timed rounds, the tools interleaved and their order rotated each round; each timed
# round checks the size of the kept document. Between two runs the scheduler's jobs are
# waited for and its kept documents removed.
#
#   bash bench/ipps_bench.sh    ROUNDS (default 5): timed rounds per tool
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
rounds=${ROUNDS:-5}
size=$((${SIZE_MIB:-1024} * 1048576))
for program in "$harbrane" "$bin/measure_run" "$backend" /usr/sbin/cupsd /usr/sbin/lpadmin \
  /usr/bin/lpstat /usr/bin/unshare; do
  [ -x "$program" ] || { echo "$program is missing (bash scripts/setup.sh builds and installs)" >&2; exit 2; }
done
# The backend's trust store is put aside in a mount namespace (see below): that needs root.
[ "$(id -u)" = 0 ] && [ -d /etc/cups/ssl ] ||
  { echo "the CUPS backend's part needs root and /etc/cups/ssl" >&2; exit 2; }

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

# The job: random bytes, read once more so that every tool reads it from the page cache.
head -c "$size" /dev/urandom >"$work/job"
job_digest=$(sha256sum <"$work/job" | cut -d' ' -f1)

# The printer: cupsd with folders of its own (its certificate in its own keychain folder) and
# a raw queue printing to /dev/null that keeps the documents.
cups="$work/cups"
for folder in spool tmp cache state log ssl; do mkdir -p "$cups/$folder"; done
port=$(free_port)
cat >"$cups/cups-files.conf" <<EOF
ServerRoot $cups
RequestRoot $cups/spool
TempDir $cups/tmp
CacheDir $cups/cache
StateDir $cups/state
AccessLog $cups/log/access_log
ErrorLog $cups/log/error_log
PageLog $cups/log/page_log
ServerKeychain $cups/ssl
FileDevice Yes
EOF
cat >"$cups/cupsd.conf" <<EOF
Listen 127.0.0.1:$port
LogLevel warn
PreserveJobFiles Yes
WebInterface No
Browsing Off
DefaultAuthType None
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
EOF
/usr/sbin/cupsd -f -c "$cups/cupsd.conf" -s "$cups/cups-files.conf" >"$work/cupsd.log" 2>&1 &
pids+=("$!")
wait_listening "$port" || { echo "cupsd did not start:" >&2; tail -5 "$work/cupsd.log" >&2; exit 1; }
lpadmin -h "127.0.0.1:$port" -p raw -v file:///dev/null -E
printer="ipps://127.0.0.1:$port/printers/raw"

printer_idle() {
  local _
  for _ in $(seq 600); do
    [ -z "$(lpstat -h "127.0.0.1:$port" -o raw 2>/dev/null)" ] && return 0
    sleep 0.1
  done
  return 1
}

# The document the scheduler kept, as "BYTES DIGEST" (digest "-" when not asked for); its
# spool folder's documents are removed.
kept_document() { # HASH
  local files=() bytes digest=-
  mapfile -t files < <(find "$cups/spool" -maxdepth 1 -type f -name 'd*')
  if [ "${#files[@]}" -ne 1 ]; then
    echo "0 ${#files[@]}-documents"
  else
    bytes=$(stat -c %s "${files[0]}")
    [ "$1" = 1 ] && digest=$(sha256sum <"${files[0]}" | cut -d' ' -f1)
    echo "$bytes $digest"
  fi
  find "$cups/spool" -maxdepth 1 -type f -name 'd*' -delete
}

declare -A tool_command tool_failed
tool() {
  local name=$1
  shift
  tool_command[$name]=$(printf '%q ' "$@")
}

# run NAME HASH FIGURES: one run of the tool; its document must be kept whole (by its SHA-256
# when HASH is 1, by its size otherwise). FIGURES 1 keeps the figures of the run.
run() {
  local name=$1 hash=$2 keep=$3 result wall cpu peak status want
  [ -z "${tool_failed[$name]:-}" ] || return 0
  eval "set -- ${tool_command[$name]}"
  "$bin/measure_run" "$work/figures" 300 "$@" </dev/null >/dev/null \
    2> >(tail -c 2000 >"$work/$name.log") || true
  if printer_idle; then result=$(kept_document "$hash"); else result="0 printer-still-busy"; fi
  read -r wall cpu peak status <"$work/figures"
  want="$size -"
  [ "$hash" = 1 ] && want="$size $job_digest"
  if [ "$status" != 0 ] || [ "$result" != "$want" ]; then
    echo "  $name failed: exit status $status, kept \"${result:-nothing}\", wanted \"$want\"" >&2
    tail -3 "$work/$name.log" >&2 || true
    tool_failed[$name]=1
    failed=1
    return 0
  fi
  [ "$keep" = 1 ] && echo "$wall $cpu $peak" >>"$work/$name.runs"
  return 0
}

# The scheduler's certificate, as add-port shows it, is accepted for the ports.
# add-port refuses it first, showing it.
fingerprint=$({ "$harbrane" add-port ipp --name PROBE --url "$printer" 2>&1 || true; } |
  sed -n 's/^  SHA-256 fingerprint: //p' | head -1)
[ -n "$fingerprint" ] || { echo "add-port showed no fingerprint of cupsd's certificate" >&2; exit 1; }
"$harbrane" add-port ipp --name BENCH_LEN --url "$printer" --non-spool \
  --accept-certificate "$fingerprint"
"$harbrane" add-port ipp --name BENCH_CHUNK --url "$printer" --chunked --non-spool \
  --accept-certificate "$fingerprint"
tool ipps_len "$harbrane" print --port BENCH_LEN "$work/job"
tool ipps_chunk "$harbrane" print --port BENCH_CHUNK "$work/job"
# A backend is run as the scheduler runs it: job-id user title copies options file, the
# printer in DEVICE_URI; waitjob=false ends it when the printer took the document, as
# harbrane print does. It keeps the certificates it trusted on first use in the system's
# /etc/cups/ssl: a folder of its own takes that place in a mount namespace of the backend
# alone, and the system's stays as it is.
mkdir "$work/backend-ssl"
tool ipps_cups unshare --mount --propagation private /bin/sh -c \
  'mount --bind "$0" /etc/cups/ssl && exec "$@"' "$work/backend-ssl" \
  env DEVICE_URI="$printer?waitjob=false" "$backend" 1 root bench 1 "" "$work/job"

tools=(ipps_len ipps_chunk ipps_cups)
echo "IPP over TLS: ${#tools[@]} tools, a check round and $rounds timed rounds" >&2
rounds "${tools[@]}"

mib=$((size / 1048576))
echo
echo "Harbrane Port IPP over TLS benchmark: a job of $mib MiB to cupsd over ipps://, $rounds"
echo "timed rounds per tool after a check round; median (min..max); CPU = user + system;"
echo "peak = maximum resident set (load average at the end: $(cut -d' ' -f1-3 /proc/loadavg))"
echo
echo "IPP over TLS, $mib MiB to cupsd on 127.0.0.1 (a raw queue that keeps the document)"
header
row "harbrane Content-Length" ipps_len
row "harbrane chunked" ipps_chunk
row "CUPS ipp backend" ipps_cups
ratio "wall harbrane Content-Length/CUPS" 1.10 "$(w ipps_len)" "$(w ipps_cups)"
ratio "wall harbrane chunked/CUPS" 1.10 "$(w ipps_chunk)" "$(w ipps_cups)"
ratio "CPU  harbrane Content-Length/CUPS" "" "$(c ipps_len)" "$(c ipps_cups)"
ratio "CPU  harbrane chunked/CUPS" "" "$(c ipps_chunk)" "$(c ipps_cups)"
exit "$failed"
