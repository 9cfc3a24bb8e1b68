#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 Korvane developers
# SPDX-License-Identifier: GPL-3.0-or-later
#
# Runs every benchmark program of a build folder.
set -euo pipefail
build=${1:-build/release}
found=0
for b in "$build"/bin/bench_*; do
    [ -x "$b" ] || continue
    found=1
    echo "== $(basename "$b")"
    "$b" --benchmark_min_time=0.2
done
[ "$found" = 1 ] || { echo "no benchmarks built in $build" >&2; exit 1; }
