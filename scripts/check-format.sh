#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 Korvane developers
# SPDX-License-Identifier: GPL-3.0-or-later
#
# Fails when a tracked C or C++ file differs from what the root .clang-format gives.
set -euo pipefail
cd "$(dirname "$0")/.."
command -v clang-format >/dev/null || { echo "clang-format is not installed" >&2; exit 1; }
if ! git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    echo "not a git checkout: nothing to check"
    exit 0
fi
git ls-files -z '*.c' '*.h' '*.cpp' | xargs -0 clang-format --dry-run -Werror
echo "formatting is clean"
