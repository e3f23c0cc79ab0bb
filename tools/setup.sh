#!/usr/bin/env bash
# Installs every Debian package the project needs, and only the missing ones.
# Safe to run again and again; needs root (or sudo) only when something is missing.
set -euo pipefail

PACKAGES=(
  # What the plug-in and oxr-render need at run time (the rest is in every Debian system).
  zlib1g libminizip1 libsndfile1
  # What the build needs.
  cmake ninja-build g++ pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  zlib1g-dev libpng-dev libfreetype-dev libagg-dev
  libcpp-httplib-dev libssl-dev libminizip-dev libsndfile1-dev
  fonts-liberation2
  libxcb1-dev libxcb-shm0-dev libdbus-1-dev
  xvfb libxcb-xtest0-dev libxcb-res0-dev dbus-daemon
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
