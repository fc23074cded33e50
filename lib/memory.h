// Ownership of malloc'd memory inside the library.
//
// Every release inside libkavo keeps errno as it was: callers read errno
// after temporaries are gone (a failed libunistring conversion reports
// ENOMEM that way), so a release must not disturb it.
#ifndef KAVO_MEMORY_H
#define KAVO_MEMORY_H

#include <cerrno>
#include <cstdlib>
#include <memory>

namespace kavo::internal {

// free() that leaves errno untouched.
inline void free_keeping_errno(void *ptr) noexcept {
  int saved = errno;
  std::free(ptr);
  errno = saved;
}

struct release_deleter {
  void operator()(void *ptr) const noexcept { free_keeping_errno(ptr); }
};

// A malloc'd object or array owned by the holder and released on every path.
template <class T>
using owned = std::unique_ptr<T, release_deleter>;

}  // namespace kavo::internal

#endif
