// An allocator for the allocation-failure test: it replaces malloc, calloc,
// realloc and free for the whole process (the library linked into the test
// program, libunistring and the C library's own callers alike, which all reach
// them through the dynamic symbol table) and forwards to the C library's
// allocator. Between start() and stop() it counts allocation requests, fails
// the n-th one with ENOMEM, and keeps the set of blocks allocated and not yet
// released, with their sizes, so that a test can see leaks and peak use.
//
// While a window is open, a free() called from the test program itself (where
// the static library lives) sets errno to a junk value before it returns, so a
// release inside the library that does not preserve errno turns an ENOMEM into
// something else and shows up as a wrong result code. Releases made by
// libunistring and the C library are left alone: they rely on free() keeping
// errno, as the C library's free does.
//
// Single-threaded use only.
#ifndef KAVO_FAILING_ALLOCATOR_H
#define KAVO_FAILING_ALLOCATOR_H

#include <cstddef>

namespace failing_allocator {

// Junk errno written by free() calls from the program while a window is open.
inline constexpr int junk_errno = 0x7A3B;

// Opens a window: counts requests from now on, fails the fail_at-th one
// (1-based; 0 never fails), tracks live blocks.
void start(long fail_at) noexcept;
// Stops failing but keeps tracking (releases of results are still seen).
void stop_failing() noexcept;
// Closes the window.
void stop() noexcept;

// Requests counted since start() (malloc, calloc, realloc with a size).
long requests() noexcept;
// True when the request chosen by start() was reached and failed.
bool failed() noexcept;
// True when that request was a realloc() that would have shrunk a block.
bool failed_shrinking_realloc() noexcept;
// Blocks allocated inside the window and not released yet.
size_t live_blocks() noexcept;
// True when ptr is one of them.
bool is_live(const void *ptr) noexcept;
// Bytes in those blocks now, and the most at any moment since start().
size_t live_bytes() noexcept;
size_t peak_bytes() noexcept;
// True when the live set ran out of room (the test must then fail).
bool overflowed() noexcept;

}  // namespace failing_allocator

#endif
