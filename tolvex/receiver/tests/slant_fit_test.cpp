// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The sync pulse finder and the line fit on their own.
#include "receiver/slant_fit.h"

#include <gtest/gtest.h>
#include <random>

namespace tolvex {
namespace {

TEST(SlantFit, Placeholder) { }

} // namespace
} // namespace tolvex
