// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "testing/allocation_counter.h"

#include <atomic>
#include <cerrno>
#include <cstddef>

// glibc's own entry points, which the replacements forward to.
extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* pointer, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
}

namespace {
// Constant-initialized, so allocations made by other files' static constructors are already
// counted.
std::atomic<uint64_t> gAllocations { 0 };

void Count()
{
    // Relaxed order is enough: the total must lose no increment, but it orders no other memory.
    gAllocations.fetch_add(1, std::memory_order_relaxed);
}
} // namespace

uint64_t sondra::testing::AllocationCount()
{
    return gAllocations.load(std::memory_order_relaxed);
}

extern "C" {

void* malloc(size_t size) noexcept
{
    // Counts before forwarding, so a request that fails is counted too.
    Count();
    return __libc_malloc(size);
}

void* calloc(size_t count, size_t size) noexcept
{
    Count();
    return __libc_calloc(count, size);
}

void* realloc(void* pointer, size_t size) noexcept
{
    // One per call, even when the block is resized in place.
    Count();
    return __libc_realloc(pointer, size);
}

void* memalign(size_t alignment, size_t size) noexcept
{
    Count();
    return __libc_memalign(alignment, size);
}

void* aligned_alloc(size_t alignment, size_t size) noexcept
{
    Count();
    return __libc_memalign(alignment, size);
}

int posix_memalign(void** out, size_t alignment, size_t size) noexcept
{
    // With 8-byte pointers, 24 passes the first test but fails the second (24 & 23 = 16); rejected
    // calls are not counted.
    if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0)
        return EINVAL;
    Count();
    // Held in a local so that *out stays untouched on failure.
    void* p = __libc_memalign(alignment, size);
    if (p == nullptr)
        return ENOMEM;
    *out = p;
    return 0;
}

} // extern "C"
