#!/usr/bin/env bash
# Installs what the build, the tests and the benchmarks need, from Debian's packages (only what
# is missing), and unpacks LPRng, a peer of the LPR tests that is never installed.
set -euo pipefail

packages=(cmake ninja-build g++ pkg-config libgtest-dev libgmock-dev libsqlite3-dev
          sqlite3 libbenchmark-dev socat lpr cups cups-daemon cups-client time libcap2-bin
          util-linux iproute2 tinyproxy-bin
          cups-ipp-utils dbus-daemon avahi-daemon avahi-utils libavahi-client-dev clang libclang-rt-14-dev
          qt6-base-dev fonts-noto-cjk fonts-dejavu-core
          libssl-dev openssl python3 python3-aiosmtpd
          postfix msmtp swaks)

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
    missing+=("$package")
done
updated=false
if ((${#missing[@]})); then
  # postfix is there for its smtp-sink (the mail benchmark's peer), installed with no mail
  # system configured (no main.cf), so that no postfix daemon starts; msmtp (also a benchmark's
  # tool) is asked nothing about AppArmor.
  printf '%s\n' "postfix postfix/main_mailer_type select No configuration" \
    "msmtp msmtp/apparmor boolean false" | $sudo debconf-set-selections
  $sudo apt-get update -qq
  updated=true
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
fi

# LPRng conflicts with lpr and cups-client, so its package is only unpacked, where the LPR
# peer tests run it from (scripts/lpd_peer.sh lprng).
lprng_root=/opt/harbrane-test/lprng
if [ ! -x "$lprng_root/usr/sbin/lpd" ]; then
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  if ! (cd "$work" && apt-get download -qq lprng); then
    $updated || $sudo apt-get update -qq
    (cd "$work" && apt-get download -qq lprng)
  fi
  dpkg-deb -x "$work"/lprng_*.deb "$work/root"
  $sudo mkdir -p "$(dirname "$lprng_root")"
  $sudo rm -rf "$lprng_root"
  $sudo mv "$work/root" "$lprng_root"
fi
