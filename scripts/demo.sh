#!/usr/bin/env bash
# Sets up, builds and runs the main job of today: ports of all four kinds are added, listed
# from a second process, shown and deleted, in a registry of their own.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
harbrane="${HARBRANE_BUILD:-build}/bin/harbrane"
registry="$(mktemp -d)/registry.db"
export HARBRANE_REGISTRY="$registry"

run() { echo "\$ harbrane $*"; "$harbrane" "$@"; }
run add-port raw --name RAW_10.0.0.5 --host 10.0.0.5 --port-num 9100
run add-port lpr --name LPR_printer1 --host printer1 --queue lp
run add-port ipp --name IPP_office --url ipp://127.0.0.1:631/ipp/print
run add-port email --name MAIL_floor2 --server smtp.example.com --from print@example.com \
  --to 'floor2@example.com;copy@example.com' --sender-name 'Print room'
run ports --level 2
run show LPR_printer1
run delete-port RAW_10.0.0.5
run ports
rm -rf "$(dirname "$registry")"
