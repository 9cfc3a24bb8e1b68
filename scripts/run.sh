#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 Korvane developers
# SPDX-License-Identifier: GPL-3.0-or-later
#
# Starts the station from a build folder; until the station exists, runs the
# SONDRA demonstration (tones into a file and back).
set -euo pipefail
build=${1:-build/release}
if [ -x "$build/bin/tolvex" ]; then
    if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
        echo "No display found (DISPLAY and WAYLAND_DISPLAY are empty); set QT_QPA_PLATFORM=offscreen to run without one." >&2
        exit 1
    fi
    exec "$build/bin/tolvex"
fi
exec "$build/bin/sondra-demo" "${TMPDIR:-/tmp}/korvane-demo.wav"
