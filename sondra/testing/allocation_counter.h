// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// Counts the heap allocations of the whole process, on every thread: link
// allocation_counter.cpp into a test or benchmark, and malloc, calloc, realloc,
// the aligned forms and therefore operator new go through a counter first.
// Not for sanitizer builds, which bring their own malloc.
#ifndef SONDRA_TESTING_ALLOCATION_COUNTER_H
#define SONDRA_TESTING_ALLOCATION_COUNTER_H

#include <cstdint>

namespace sondra::testing {

/** Heap allocations so far, all threads. */
uint64_t AllocationCount();

} // namespace sondra::testing

#endif
