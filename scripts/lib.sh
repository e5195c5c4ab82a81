#!/usr/bin/env bash
# Shell helpers shared by the demo and the benchmarks: free loopback ports and waiting for a
# listener, read from the kernel's table so that a one-connection sink is not used up by a probe.

# Whether something listens on the TCP port (IPv4).
listening() { grep -qi ":$(printf '%04X' "$1") 00000000:0000 0A" /proc/net/tcp; }

# A TCP port that nothing listens on now.
free_port() {
  local port
  while :; do
    port=$((20000 + RANDOM % 40000))
    listening "$port" || { echo "$port"; return 0; }
  done
}

# Waits up to 10 s for something to listen on the port.
wait_listening() {
  local _
  for _ in $(seq 200); do
    listening "$1" && return 0
    sleep 0.05
  done
  return 1
}
