#!/usr/bin/env bash
# Shell functions shared by the job benchmarks (job_bench.sh, ipp_bench.sh, mail_bench.sh,
# cups_bench.sh): the rounds, the report's figures and what a BSD lpd took. The caller sets work
# (a folder whose NAME.runs files hold one "WALL_S CPU_S PEAK_KIB" line per timed run, further
# columns as it likes), rounds (timed rounds per tool), the associative array tool_failed (NAME
# set for a tool whose job did not arrive whole) and a function "run NAME HASH KEEP" that runs
# one tool once.
# shellcheck disable=SC2154  # work, rounds and tool_failed are the caller's

# rounds TOOL...: the check round (HASH 1, figures not kept), then the timed rounds with the
# order rotated each round.
rounds() {
  local tools=("$@") n=$# r i name
  for name in "${tools[@]}"; do run "$name" 1 0; done
  for r in $(seq 0 $((rounds - 1))); do
    for i in $(seq 0 $((n - 1))); do run "${tools[$(((r + i) % n))]}" 0 1; done
  done
}

# median NAME COLUMN: the median of a column (1 wall, 2 CPU, 3 peak KiB), empty when the tool
# failed or has no runs.
median() {
  [ -s "$work/$1.runs" ] && [ -z "${tool_failed[$1]:-}" ] || return 0
  awk -v c="$2" '{ print $c }' "$work/$1.runs" | sort -g |
    awk '{ v[NR] = $1 } END { printf "%.3f\n", NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
w() { median "$1" 1; }
c() { median "$1" 2; }

# figure NAME COLUMN [SCALE]: "median (min..max)", "failed" or "-".
figure() {
  if [ -n "${tool_failed[$1]:-}" ]; then echo "failed"; return 0; fi
  [ -s "$work/$1.runs" ] || { echo "-"; return 0; }
  local scale=${3:-1}
  awk -v c="$2" -v s="$scale" '{ print $c / s }' "$work/$1.runs" | sort -g |
    awk '{ v[NR] = $1 } END {
      m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
      printf "%.2f (%.2f..%.2f)\n", m, v[1], v[NR] }'
}

# The table of a tool's figures: header, then row LABEL NAME per tool.
header() { printf '  %-30s %-20s %-20s %s\n' "" "wall s" "CPU s" "peak MiB"; }
row() {
  printf '  %-30s %-20s %-20s %s\n' "$1" "$(figure "$2" 1)" "$(figure "$2" 2)" "$(figure "$2" 3 1024)"
}

# ratio LABEL AIM A B: A/B of the medians, with the aim (at most AIM) and whether it is met;
# a ratio next to an aim shows three decimals, so that one just above it does not read as
# equal to it.
ratio() {
  if [ -z "${3:-}" ] || [ -z "${4:-}" ]; then
    printf '  %-44s %8s\n' "$1" -
    return 0
  fi
  awk -v l="$1" -v a="$3" -v b="$4" -v aim="$2" 'BEGIN {
    if (b <= 0) b = 0.0005
    r = a / b
    if (aim == "") { printf "  %-44s %7.2fx\n", l, r; exit }
    printf "  %-44s %7.3fx  aim <= %sx: %s\n", l, r, aim, (r <= aim ? "met" : "not met") }'
}

# lpd_queue_result QUEUE HASH: the job that a held BSD lpd queue folder (scripts/lpd_peer.sh
# bsd) took, as "BYTES DIGEST" of its data file, the digest "-" unless HASH is 1 and
# "no-control-file" without a control file; then the queue is emptied.
lpd_queue_result() {
  local file bytes digest=-
  file=$(find "$1" -name 'dfA*' | head -1)
  if [ -z "$file" ]; then
    echo "0 no-data-file"
  else
    bytes=$(stat -c %s "$file")
    [ "$2" = 1 ] && digest=$(sha256sum <"$file" | cut -d' ' -f1)
    [ -n "$(find "$1" -name 'cfA*')" ] || digest=no-control-file
    echo "$bytes $digest"
  fi
  find "$1" \( -name 'cfA*' -o -name 'dfA*' \) -delete
}
