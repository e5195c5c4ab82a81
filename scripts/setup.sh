#!/usr/bin/env bash
# Installs what the build and the tests need, from Debian's packages (only what is missing).
set -euo pipefail

packages=(cmake ninja-build g++ pkg-config libgtest-dev libgmock-dev libsqlite3-dev
          sqlite3 libbenchmark-dev socat lpr cups time cups-ipp-utils dbus-daemon
          clang libclang-rt-14-dev
          qt6-base-dev fonts-noto-cjk fonts-dejavu-core)

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
    missing+=("$package")
done
if ((${#missing[@]})); then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
fi
