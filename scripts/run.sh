#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 Korvane developers
# SPDX-License-Identifier: GPL-3.0-or-later
#
# Starts the station from a build folder. A machine without a sound card gets
# the demonstration recording as its receiver's input, played at the speed of
# the air, so the pictures arrive, start by themselves and finish. Without a
# display the same recording goes through `korvane listen` into a folder.
set -euo pipefail
build=${1:-build/release}
demo="$build/share/korvane-demo.wav"

have_sound_card() {
    [ -n "${SONDRA_CAPTURE:-}" ] && return 0
    if [ -r /proc/asound/cards ] && grep -q '^ *[0-9]' /proc/asound/cards; then
        return 0
    fi
    local runtime=${XDG_RUNTIME_DIR:-/run/user/$(id -u)}
    [ -S "$runtime/pulse/native" ] || [ -S "$runtime/pipewire-0" ] || [ -n "${PULSE_SERVER:-}" ]
}

if ! have_sound_card && [ -r "$demo" ]; then
    echo "No sound card found: the station receives the demonstration recording $demo."
    export SONDRA_CAPTURE="file:$demo" SONDRA_PACE=realtime SONDRA_PLAYBACK=null
fi

if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}${QT_QPA_PLATFORM:-}" ]; then
    out=$(mktemp -d "${TMPDIR:-/tmp}/korvane-pictures.XXXXXX")
    echo "No display found (DISPLAY and WAYLAND_DISPLAY are empty): receiving without windows."
    echo "Pictures go into $out"
    exec "$build/bin/korvane" listen --out "$out"
fi
exec "$build/bin/tolvex"
