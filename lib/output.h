// Results handed to the caller, and the codes of failed conversions.
#ifndef KAVO_OUTPUT_H
#define KAVO_OUTPUT_H

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "kavo.h"

namespace kavo::internal {

// The code of a failed libunistring conversion: KAVO_MALLOC when memory ran
// out, else the code named for that conversion. Temporaries released before
// errno is read keep it (memory.h).
inline int conversion_failure(int code) noexcept { return errno == ENOMEM ? KAVO_MALLOC : code; }

// A null input is no error for any entry point: a null result is stored
// where there is a place for one. True when input was null and the entry
// point is done.
template <class Output>
bool null_input(const void *input, Output **output) noexcept {
  if (input != nullptr) return false;
  if (output != nullptr) *output = nullptr;
  return true;
}

// Hands a result to the caller: a newly allocated zero-terminated copy of s,
// stored through out when the caller asked for one.
inline int hand_over(std::string_view s, char **out) noexcept {
  if (out == nullptr) return KAVO_OK;
  auto *copy = static_cast<char *>(std::malloc(s.size() + 1));
  if (copy == nullptr) return KAVO_MALLOC;
  std::memcpy(copy, s.data(), s.size());
  copy[s.size()] = '\0';
  *out = copy;
  return KAVO_OK;
}
inline int hand_over(std::string_view s, uint8_t **out) noexcept {
  return hand_over(s, reinterpret_cast<char **>(out));
}

}  // namespace kavo::internal

#endif
