#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 Korvane developers
# SPDX-License-Identifier: GPL-3.0-or-later
#
# Installs the Debian packages that building, running and testing Korvane need.
# Does nothing when every package is already present.
set -euo pipefail

packages=(
    build-essential g++ cmake ninja-build pkg-config
    portaudio19-dev libsndfile1-dev libsoxr-dev libliquid-dev
    libgtest-dev libgmock-dev googletest libbenchmark-dev
    pulseaudio pulseaudio-utils libasound2-plugins alsa-utils
    clang clang-format libclang-rt-14-dev
    qt6-base-dev qt6-image-formats-plugins fonts-dejavu-core
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done

[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then
    sudo="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
$sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
