#!/usr/bin/env bash
# Times a job mailed with harbrane print through an e-mail port (the job spooled, then sent by
# Mailhand as a base64 attachment), side by side with the tools a user would otherwise take to
# mail the same file as an attachment, all to postfix's smtp-sink on 127.0.0.1, which writes
# each message it takes to a file:
#   - msmtp given a MIME message built beforehand (headers, a text part and the job in base64,
#     76 characters a line, as Mailhand writes it): only the send is timed, the figure the aim
#     is measured against;
#   - the same built while it is sent, "base64 | msmtp" as a user's script would do it;
#   - swaks --attach, which builds and sends the message in one command.
# Prints the median and the range of wall time, user+system CPU and peak memory over the
# rounds, the ratios next to the aims, and the peak memory of harbrane for the job and for a
# large one (peak: the largest of the process and what it waited for, here harbrane print and
# Mailhand; for msmtp given a file, msmtp alone).
#
# Every tool first runs once (the check round, not timed): the message the sink wrote is decoded
# with Python's MIME parser and a tool whose attachment is not the job, by SHA-256, is reported
# as failed and its figures are not used. Then come the timed rounds, the tools interleaved and
# their order rotated each round, so that a machine that is busy with other work meanwhile
# burdens them alike; each timed round checks that one message of at least the job's size in
# base64 arrived. The large job runs once, checked. A 4 KiB job of harbrane and of msmtp shows
# the time a job takes whatever its size. The tools start with only descriptors 0-2 open.
#
#   bash bench/mail_bench.sh    ROUNDS (default 5): timed rounds per tool
#                               SIZE_MIB (default 20): the job's size
#                               BIG_MIB (default 200): the large job's size (0: left out)
#                               HARBRANE_BUILD: the build folder (default build)
# Never fails on a time; it fails when a tool's job does not arrive whole.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib.sh
. bench/lib.sh

bin="$(realpath "${HARBRANE_BUILD:-build}/bin")"
harbrane="$bin/harbrane"
rounds=${ROUNDS:-5}
size=$((${SIZE_MIB:-20} * 1048576))
big=$((${BIG_MIB:-200} * 1048576))
decoder="$bin/smtp_peer/mail_parts.py"
for program in "$harbrane" "$bin/Mailhand" "$bin/measure_run" "$bin/install_path" \
  /usr/sbin/smtp-sink /usr/bin/msmtp /usr/bin/swaks /usr/bin/python3; do
  [ -x "$program" ] || { echo "$program is missing (bash scripts/setup.sh builds and installs)" >&2; exit 2; }
done
[ -f "$decoder" ] || { echo "$decoder is missing (build first)" >&2; exit 2; }

work="$(mktemp -d)"
# smtp-sink run as root takes on the rights of nobody, who must reach its dump folder.
chmod 0755 "$work"
mkdir "$work/dump"
sink_user=()
if [ "$(id -u)" -eq 0 ]; then
  chown nobody "$work/dump"
  sink_user=(-u nobody)
fi
# The spool files of harbrane stay inside the work folder too.
export HARBRANE_REGISTRY="$work/registry.db" HARBRANE_VIEW=none TMPDIR="$work"
sink=""
# shellcheck disable=SC2317  # called by the trap
cleanup() {
  [ -z "$sink" ] || kill "$sink" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
failed=0

from=printer@example.test
to=office@example.test
port=$(free_port)

# The jobs: random bytes, made once and read once more so that every tool reads them from the
# page cache.
declare -A job_bytes job_digest
for job in job:$size job-tiny:4096 job-big:$big; do
  name=${job%%:*} bytes=${job#*:}
  [ "$bytes" -gt 0 ] || continue
  head -c "$bytes" /dev/urandom >"$work/$name"
  job_bytes[$name]=$bytes
  job_digest[$name]=$(sha256sum <"$work/$name" | cut -d' ' -f1)
done

# The message msmtp sends: MESSAGE JOB writes a MIME message with the job as its attachment.
cat >"$work/message.sh" <<EOF
#!/bin/sh
printf '%s\n' "From: $from" "To: $to" "Subject: bench" "Date: \$(date -R)" \\
  "Message-ID: <\$(date +%s.%N).bench@example.test>" "MIME-Version: 1.0" \\
  'Content-Type: multipart/mixed; boundary="bench-boundary"' "" "--bench-boundary" \\
  "Content-Type: text/plain; charset=us-ascii" "" "bench" "--bench-boundary" \\
  "Content-Type: application/octet-stream; name=\"\${1##*/}\"" \\
  "Content-Transfer-Encoding: base64" "Content-Disposition: attachment; filename=\"\${1##*/}\"" ""
base64 -w 76 "\$1"
printf '%s\n' "--bench-boundary--"
EOF
chmod 0755 "$work/message.sh"
for job in job job-tiny; do "$work/message.sh" "$work/$job" >"$work/$job.eml"; done
cat >"$work/msmtprc" <<EOF
account bench
host 127.0.0.1
port $port
from $from
auth off
tls off
account default : bench
EOF
chmod 0600 "$work/msmtprc"

# harbrane: an e-mail port, and an install folder of this run's own whose Mailhand.ini names
# the sink's port.
mkdir "$work/install"
for name in Mailhand ZULMSG.INI ZULDLG.INI; do cp -p "$bin/$name" "$work/install/"; done
printf '[SMTP]\nPort=%s\nTLS=none\nTimeout=60\n' "$port" >"$work/install/Mailhand.ini"
"$bin/install_path" "$work/install"
"$harbrane" add-port email --name BENCH_MAIL --server 127.0.0.1 --from "$from" --to "$to"

# The sink takes one session, writes its message to the dump folder and ends (it counts its
# sessions only with -c).
start_sink() {
  "/usr/sbin/smtp-sink" -c "${sink_user[@]}" -n 1 -d "$work/dump/%H%M%S." "127.0.0.1:$port" 16 \
    >/dev/null 2>"$work/sink.err" &
  sink=$!
  wait_listening "$port" || { echo "smtp-sink did not start:" >&2; cat "$work/sink.err" >&2; exit 1; }
}
# The message the sink wrote, as "BYTES DIGEST" of its attachment decoded by Python's MIME
# parser (HASH 1), or as "BYTES -" when at least the job's size in base64 arrived (HASH 0);
# the dump folder is emptied.
received() { # JOB HASH
  local files=() bytes digest
  mapfile -t files < <(find "$work/dump" -type f)
  if [ "${#files[@]}" -ne 1 ]; then
    echo "0 ${#files[@]}-messages"
  elif [ "$2" = 1 ]; then
    rm -rf "$work/decoded"
    mkdir "$work/decoded"
    if python3 "$decoder" "$work/decoded" "${files[0]}" >"$work/decoded.fields" 2>&1 &&
      [ -f "$work/decoded/attachment" ]; then
      bytes=$(stat -c %s "$work/decoded/attachment")
      digest=$(sha256sum <"$work/decoded/attachment" | cut -d' ' -f1)
      echo "$bytes $digest"
    else
      echo "0 undecodable"
    fi
    rm -rf "$work/decoded"
  else
    bytes=$(stat -c %s "${files[0]}")
    if [ "$bytes" -ge $((4 * ((job_bytes[$1] + 2) / 3))) ]; then
      echo "${job_bytes[$1]} -"
    else
      echo "0 short-message-of-$bytes-bytes"
    fi
  fi
  find "$work/dump" -type f -delete
}

# The tools: NAME JOB COMMAND..., JOB the file that COMMAND mails (job, job-tiny, job-big).
declare -A tool_job tool_command tool_failed
tool() {
  local name=$1
  tool_job[$name]=$2
  shift 2
  tool_command[$name]=$(printf '%q ' "$@")
}

# run NAME HASH FIGURES: one run of the tool into a fresh sink; its job must arrive whole (by
# the attachment's SHA-256 when HASH is 1, by the message's size otherwise). FIGURES 1 keeps
# the figures of the run.
run() {
  local name=$1 hash=$2 keep=$3 job=${tool_job[$1]} result wall cpu peak status want _i
  [ -z "${tool_failed[$name]:-}" ] || return 0
  start_sink
  eval "set -- ${tool_command[$name]}"
  "$bin/measure_run" "$work/figures" 300 "$@" </dev/null >/dev/null \
    2> >(tail -c 2000 >"$work/$name.log") || true
  # The sink ends with the session; one whose sender failed, or that does not end within a
  # minute, is ended here.
  read -r _ _ _ status <"$work/figures"
  for _i in $(seq 600); do
    if [ "$status" != 0 ] || ! kill -0 "$sink" 2>/dev/null; then break; fi
    sleep 0.1
  done
  kill "$sink" 2>/dev/null || true
  wait "$sink" 2>/dev/null || true
  sink=""
  result=$(received "$job" "$hash")
  read -r wall cpu peak status <"$work/figures"
  want="${job_bytes[$job]} -"
  [ "$hash" = 1 ] && want="${job_bytes[$job]} ${job_digest[$job]}"
  record "$name" "$keep" "$status" "$result" "$want" "$wall" "$cpu" "$peak"
}

# msmtp reads the message on standard input.
# shellcheck disable=SC2016  # expanded by that shell
msmtp_file() { tool "$1" "$2" sh -c 'exec msmtp -C "$0" "$1" <"$2"' "$work/msmtprc" "$to" "$3"; }
tool mail_harbrane job "$harbrane" print --port BENCH_MAIL "$work/job"
msmtp_file mail_msmtp job "$work/job.eml"
# shellcheck disable=SC2016  # expanded by that shell
tool mail_msmtp_pipe job sh -c '"$0" "$3" | msmtp -C "$1" "$2"' "$work/message.sh" \
  "$work/msmtprc" "$to" "$work/job"
tool mail_swaks job swaks --server "127.0.0.1:$port" --from "$from" --to "$to" \
  --attach "@$work/job" --suppress-data --silent 2
tool tiny_harbrane job-tiny "$harbrane" print --port BENCH_MAIL "$work/job-tiny"
msmtp_file tiny_msmtp job-tiny "$work/job-tiny.eml"

tools=(mail_harbrane mail_msmtp mail_msmtp_pipe mail_swaks tiny_harbrane tiny_msmtp)
echo "Mail: ${#tools[@]} tools, a check round and $rounds timed rounds" >&2
rounds "${tools[@]}"
# The memory of the large job: one checked run.
if [ "$big" -gt 0 ]; then
  tool mem_big job-big "$harbrane" print --port BENCH_MAIL "$work/job-big"
  run mem_big 1 1
fi

mib=$((size / 1048576))
echo
echo "Harbrane Port mail benchmark: a job of $mib MiB as an attachment to smtp-sink, $rounds"
echo "timed rounds per tool after a check round; median (min..max); CPU = user + system;"
echo "peak = maximum resident set (load average at the end: $(cut -d' ' -f1-3 /proc/loadavg))"
echo
echo "E-mail, $mib MiB to smtp-sink on 127.0.0.1 (it writes each message to disk)"
header
row "harbrane print" mail_harbrane
row "msmtp, message built before" mail_msmtp
row "base64 | msmtp" mail_msmtp_pipe
row "swaks --attach" mail_swaks
row "harbrane print, 4 KiB" tiny_harbrane
row "msmtp, 4 KiB" tiny_msmtp
echo "  harbrane: spools the job, then Mailhand reads the spool file and sends it in base64."
echo "  msmtp: only the send of a message made beforehand; base64 | msmtp: made while sent."
echo "  4 KiB: the time a job takes whatever its size."
ratio "wall harbrane/msmtp" 1.20 "$(w mail_harbrane)" "$(w mail_msmtp)"
ratio "wall harbrane/base64 | msmtp" "" "$(w mail_harbrane)" "$(w mail_msmtp_pipe)"
ratio "wall harbrane/swaks" "" "$(w mail_harbrane)" "$(w mail_swaks)"
# sized NAME TINY: the median wall time of NAME less that of TINY, empty when one is missing.
sized() {
  local a b
  a=$(w "$1")
  b=$(w "$2")
  [ -n "$a" ] && [ -n "$b" ] && awk -v a="$a" -v b="$b" 'BEGIN { printf "%.3f\n", a - b }'
  return 0
}
ratio "wall - 4 KiB job, harbrane/msmtp" "" "$(sized mail_harbrane tiny_harbrane)" \
  "$(sized mail_msmtp tiny_msmtp)"
ratio "CPU  harbrane/msmtp" "" "$(c mail_harbrane)" "$(c mail_msmtp)"
ratio "CPU  harbrane/base64 | msmtp" "" "$(c mail_harbrane)" "$(c mail_msmtp_pipe)"
ratio "CPU  harbrane/swaks" "" "$(c mail_harbrane)" "$(c mail_swaks)"
ratio "peak harbrane/msmtp" "" "$(median mail_harbrane 3)" "$(median mail_msmtp 3)"
ratio "peak harbrane/swaks" "" "$(median mail_harbrane 3)" "$(median mail_swaks 3)"
echo
echo "Peak memory of harbrane print and Mailhand, aim: under 32 MiB for every size"
mem() { # LABEL NAME
  local k
  k=$(median "$2" 3)
  if [ -z "$k" ]; then printf '  %-30s %8s\n' "$1" -; return 0; fi
  awk -v l="$1" -v k="$k" 'BEGIN { printf "  %-30s %6.1f MiB   %s\n", l, k / 1024, (k < 32768 ? "met" : "not met") }'
}
mem "4 KiB job" tiny_harbrane
mem "$mib MiB job" mail_harbrane
[ "$big" -gt 0 ] && mem "$((big / 1048576)) MiB job" mem_big
exit "$failed"
