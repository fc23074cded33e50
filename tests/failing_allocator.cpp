// See failing_allocator.h. The replacements forward to the C library's own
// entry points (__libc_malloc and friends), which glibc exports for exactly
// this purpose, so nothing here allocates.
#include "failing_allocator.h"

#include <cerrno>
#include <cstdint>

extern "C" {
void *__libc_malloc(size_t size);
void *__libc_calloc(size_t count, size_t size);
void *__libc_realloc(void *ptr, size_t size);
void __libc_free(void *ptr);
// Bounds of the program's code, from the linker.
extern char __executable_start[];
extern char etext[];
}

namespace failing_allocator {
namespace {

// Open addressing with linear probing; the table is far larger than the
// number of blocks any single call keeps at once.
constexpr size_t table_size = size_t{1} << 16;
struct slot {
  void *ptr;
  size_t size;
};
slot table[table_size];
size_t table_used;

bool window_open;
bool failing;
long fail_at_request;
long request_count;
bool did_fail;
bool failed_shrink;
bool table_full;
size_t bytes_now;
size_t bytes_peak;

size_t hash(const void *p) {
  auto v = reinterpret_cast<uintptr_t>(p);
  v ^= v >> 17;
  v *= 0x9E3779B97F4A7C15u;
  return static_cast<size_t>(v >> 20) & (table_size - 1);
}

void insert(void *p, size_t size) {
  if (table_used + 1 >= table_size / 2) {
    table_full = true;
    return;
  }
  size_t i = hash(p);
  while (table[i].ptr) i = (i + 1) & (table_size - 1);
  table[i] = {p, size};
  ++table_used;
  bytes_now += size;
  if (bytes_now > bytes_peak) bytes_peak = bytes_now;
}

slot *find(const void *p) {
  for (size_t i = hash(p); table[i].ptr; i = (i + 1) & (table_size - 1))
    if (table[i].ptr == p) return &table[i];
  return nullptr;
}

// Removes p if it is tracked; answers whether it was.
bool erase(const void *p) {
  slot *s = find(p);
  if (!s) return false;
  bytes_now -= s->size;
  --table_used;
  // Backward-shift deletion keeps every probe chain unbroken.
  size_t hole = static_cast<size_t>(s - table);
  size_t j = hole;
  for (;;) {
    j = (j + 1) & (table_size - 1);
    if (!table[j].ptr) break;
    size_t home = hash(table[j].ptr);
    bool movable = hole <= j ? (home <= hole || home > j) : (home <= hole && home > j);
    if (movable) {
      table[hole] = table[j];
      hole = j;
    }
  }
  table[hole] = {nullptr, 0};
  return true;
}

// Counts one request; true when it is the one to fail.
bool should_fail() {
  if (!window_open) return false;
  ++request_count;
  if (failing && request_count == fail_at_request) {
    did_fail = true;
    return true;
  }
  return false;
}

bool called_from_program(const void *ret) {
  auto p = static_cast<const char *>(ret);
  return p >= __executable_start && p < etext;
}

}  // namespace

void start(long fail_at) noexcept {
  for (slot &s : table) s = {nullptr, 0};
  table_used = 0;
  bytes_now = bytes_peak = 0;
  request_count = 0;
  did_fail = false;
  failed_shrink = false;
  table_full = false;
  fail_at_request = fail_at;
  failing = fail_at > 0;
  window_open = true;
}

void stop_failing() noexcept { failing = false; }
void stop() noexcept {
  window_open = false;
  failing = false;
}
long requests() noexcept { return request_count; }
bool failed() noexcept { return did_fail; }
bool failed_shrinking_realloc() noexcept { return failed_shrink; }
size_t live_blocks() noexcept { return table_used; }
bool is_live(const void *ptr) noexcept { return find(ptr) != nullptr; }
size_t live_bytes() noexcept { return bytes_now; }
size_t peak_bytes() noexcept { return bytes_peak; }
bool overflowed() noexcept { return table_full; }

}  // namespace failing_allocator

namespace fa = failing_allocator;

extern "C" {

void *malloc(size_t size) {
  if (fa::should_fail()) {
    errno = ENOMEM;
    return nullptr;
  }
  void *p = __libc_malloc(size);
  if (p && fa::window_open) fa::insert(p, size);
  return p;
}

void *calloc(size_t count, size_t size) {
  if (fa::should_fail()) {
    errno = ENOMEM;
    return nullptr;
  }
  void *p = __libc_calloc(count, size);
  if (p && fa::window_open) fa::insert(p, count * size);
  return p;
}

void *realloc(void *ptr, size_t size) {
  if (ptr && size == 0) {  // glibc: releases ptr and returns null
    if (fa::window_open) fa::erase(ptr);
    return __libc_realloc(ptr, size);
  }
  if (fa::should_fail()) {
    const fa::slot *old = ptr && fa::window_open ? fa::find(ptr) : nullptr;
    fa::failed_shrink = old && size <= old->size;
    errno = ENOMEM;
    return nullptr;  // ptr stays valid and tracked
  }
  bool tracked = !ptr || (fa::window_open && fa::find(ptr));
  void *p = __libc_realloc(ptr, size);
  if (p && fa::window_open && tracked) {
    if (ptr) fa::erase(ptr);
    fa::insert(p, size);
  }
  return p;
}

void free(void *ptr) {
  if (fa::window_open && ptr) fa::erase(ptr);
  __libc_free(ptr);
  if (fa::window_open && fa::called_from_program(__builtin_return_address(0))) errno = fa::junk_errno;
}

}  // extern "C"
