#!/usr/bin/env bash
# Installs the Debian packages the game, its tests and its benchmarks need; only what is missing.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  libglm-dev libbullet-dev libsdl2-dev libglew-dev libgl-dev
  nlohmann-json3-dev libsqlite3-dev libstb-dev libcli11-dev libtinygltf-dev
  fonts-dejavu-core
  libgtest-dev libgmock-dev libbenchmark-dev
  libsimde-dev
  xvfb xauth
  clang
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -q
"${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
