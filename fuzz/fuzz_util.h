// Helpers shared by the libFuzzer targets: invariant checks that stop the
// run, conversions between the input forms, and the locale switch.
#ifndef KAVO_FUZZ_UTIL_H
#define KAVO_FUZZ_UTIL_H

#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "kavo.h"

namespace fuzz {

// Every flag bit the library gives a meaning (KAVO_NORMALIZE_NFC to
// KAVO_VERIFY_DNS_LENGTH); a fuzzer spends no input on the others.
inline constexpr int defined_flags = 0x7FF;


// Stops the run with a message; libFuzzer keeps the input as a crash.
[[noreturn]] inline void fail(const char *what, int a, int b) {
  std::fprintf(stderr, "invariant broken: %s (%d: %s, %d: %s)\n", what, a, kavo_strerror_symbol(a),
               b, kavo_strerror_symbol(b));
  std::abort();
}
inline void check(bool ok, const char *what, int a = 0, int b = 0) {
  if (!ok) fail(what, a, b);
}

// Every code an entry point returns is one of the defined ones.
inline bool known(int rc) { return std::strcmp(kavo_strerror_symbol(rc), "KAVO_UNKNOWN") != 0; }

// A value no call may store: outputs start with it and must keep it on failure.
template <class T>
T *sentinel() {
  return reinterpret_cast<T *>(uintptr_t{0x5E17});
}

// UTF-8 to code points, leniently: a byte that does not start a well-formed
// sequence becomes the code point of its value, so every input yields code
// points and well-formed input yields its own.
inline std::u32string decode_lenient(const std::string &s) {
  std::u32string out;
  size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    size_t n = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
    char32_t cp = n == 1 ? c : n == 2 ? c & 0x1F : n == 3 ? c & 0x0F : c & 0x07;
    bool ok = n > 0 && i + n <= s.size();
    for (size_t k = 1; ok && k < n; ++k) {
      unsigned char d = static_cast<unsigned char>(s[i + k]);
      ok = (d & 0xC0) == 0x80;
      cp = (cp << 6) | (d & 0x3F);
    }
    if (ok) {
      out += cp;
      i += n;
    } else {
      out += static_cast<char32_t>(c);
      ++i;
    }
  }
  return out;
}

// True when s is well-formed UTF-8 without surrogates or values above U+10FFFF
// (and without the overlong forms).
inline bool valid_utf8(const std::string &s) {
  std::u32string cps = decode_lenient(s);
  std::string back;
  for (char32_t c : cps) {
    if (c >= 0xD800 && c <= 0xDFFF) return false;
    if (c > 0x10FFFF) return false;
    if (c < 0x80) {
      back += static_cast<char>(c);
    } else if (c < 0x800) {
      back += static_cast<char>(0xC0 | (c >> 6));
      back += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      back += static_cast<char>(0xE0 | (c >> 12));
      back += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      back += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      back += static_cast<char>(0xF0 | (c >> 18));
      back += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      back += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      back += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return back == s;
}

inline std::vector<uint32_t> zero_terminated(const std::u32string &s) {
  std::vector<uint32_t> v(s.begin(), s.end());
  v.push_back(0);
  return v;
}

// Raw bytes as 32-bit values (little end first), for code-point inputs that
// include every out-of-range value.
inline std::u32string raw_u32(const std::string &s) {
  std::u32string out;
  for (size_t i = 0; i + 4 <= s.size(); i += 4) {
    uint32_t v;
    std::memcpy(&v, s.data() + i, 4);
    out += static_cast<char32_t>(v);
  }
  return out;
}

inline std::string cut_at_nul(const std::string &s) { return std::string(s.c_str()); }

// The locale forms run under UTF-8 and, when the machine has it, Latin-1.
inline bool use_locale(bool latin1) {
  if (!latin1) return std::setlocale(LC_ALL, "C.UTF-8") != nullptr;
  for (const char *n : {"en_US.ISO-8859-1", "en_US.iso88591", "de_DE.ISO-8859-1", "de_DE.iso88591"})
    if (std::setlocale(LC_ALL, n)) return true;
  std::setlocale(LC_ALL, "C.UTF-8");
  return false;
}

}  // namespace fuzz

#endif
