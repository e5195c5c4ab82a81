#!/usr/bin/env bash
# Sets up, builds and runs the main job: ports are added and listed, then a document is
# printed with harbrane print through a RAW port to a local sink and, when an LPD can be run
# here, through an LPR port to a real line printer daemon; the digests show that every byte
# arrived. Everything runs on loopback, in a registry and a folder of its own.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib.sh
bash scripts/setup.sh
bash scripts/build.sh
harbrane="$(realpath "${HARBRANE_BUILD:-build}/bin/harbrane")"
work="$(mktemp -d)"
export HARBRANE_REGISTRY="$work/registry.db"
pids=()
# The LPD's namespace ends only with SIGKILL of its leader.
cleanup() {
  for pid in "${pids[@]}"; do kill -KILL "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

run() { echo "\$ harbrane $(printf '%q ' "$@")"; "$harbrane" "$@"; }
show_digests() { sha256sum "$1" "$2" | sed 's/^/  /'; }

# The document: a text page followed by 4 MiB of bytes that no conversion would leave alone.
document="$work/document.prn"
printf 'Harbrane Port demo page\r\n\f' >"$document"
head -c 4194304 /dev/urandom >>"$document"

echo "== RAW: harbrane print to a socat sink on loopback"
raw_port=$(free_port)
# The sink accepts one connection and writes what it receives to a file.
socat -u "TCP-LISTEN:$raw_port,bind=127.0.0.1,reuseaddr" "OPEN:$work/received.raw,creat,trunc" &
sink=$!
pids+=("$sink")
wait_listening "$raw_port"
run add-port raw --name RAW_local --host 127.0.0.1 --port-num "$raw_port"
run ports --level 2
run print --port RAW_local --title "Demo document" "$document"
wait "$sink"
show_digests "$document" "$work/received.raw"
if cmp -s "$document" "$work/received.raw"; then echo "  RAW: every byte arrived"; else
  echo "  RAW: the bytes differ" >&2
  exit 1
fi
echo "  the finished job has left the queue:"
run jobs

echo "== LPR: harbrane print to a line printer daemon on loopback"
if [ "$(id -u)" -ne 0 ] || [ ! -x /usr/sbin/lpd ] || ! command -v unshare >/dev/null; then
  echo "  skipped: a private LPD needs root, unshare and BSD lpd (package lpr)"
  exit 0
fi
lpd_port=$(free_port)
# The daemon runs as user lp and must reach its queue inside the work folder.
chmod 0755 "$work"
bash scripts/lpd_peer.sh bsd "$work/lpd" "$lpd_port" &
pids+=("$!")
if ! wait_listening "$lpd_port"; then
  echo "  skipped: the LPD did not start (see $work/lpd/log)"
  exit 0
fi
run add-port lpr --name LPR_local --host 127.0.0.1 --queue hq
# The daemon listens on a port of its own instead of 515.
echo "\$ HARBRANE_LPD_PORT=$lpd_port harbrane print --port LPR_local --title 'Demo document' $document"
HARBRANE_LPD_PORT="$lpd_port" "$harbrane" print --port LPR_local --title "Demo document" "$document"
# The held queue keeps the data file and the control file as they were received.
data_file=""
for _ in $(seq 200); do
  data_file=$(find "$work/lpd/queue" -name 'dfA*' -size +0 2>/dev/null | head -1)
  [ -n "$data_file" ] && break
  sleep 0.05
done
if [ -z "$data_file" ]; then
  echo "  LPR: the daemon kept no data file" >&2
  exit 1
fi
show_digests "$document" "$data_file"
control_file=$(find "$work/lpd/queue" -name 'cfA*' | head -1)
[ -n "$control_file" ] && sed 's/^/  control file: /' "$control_file"
if cmp -s "$document" "$data_file"; then echo "  LPR: every byte arrived"; else
  echo "  LPR: the bytes differ" >&2
  exit 1
fi
