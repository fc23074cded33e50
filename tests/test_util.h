// Helpers shared by the tests: hex dumps for failure messages, owned results,
// and a fixture that switches to a named locale (failing, never skipping,
// when the machine lacks it).
#ifndef KAVO_TEST_UTIL_H
#define KAVO_TEST_UTIL_H

#include <gtest/gtest.h>

#include <clocale>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "kavo.h"

namespace kavo_test {

inline std::string hex(std::string_view s) {
  std::string out;
  char buf[8];
  for (char c : s) {
    std::snprintf(buf, sizeof buf, out.empty() ? "%02X" : " %02X", static_cast<unsigned char>(c));
    out += buf;
  }
  return "[" + out + "]";
}

inline std::string hex(const std::u32string &s) {
  std::string out;
  char buf[16];
  for (char32_t c : s) {
    std::snprintf(buf, sizeof buf, out.empty() ? "U+%04X" : " U+%04X", static_cast<unsigned>(c));
    out += buf;
  }
  return "[" + out + "]";
}

inline std::string code_name(int rc) { return kavo_strerror_symbol(rc); }

// The lines of a generated name corpus; the test fails when it is missing.
inline std::vector<std::string> corpus_lines(const std::string &path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  EXPECT_GT(lines.size(), 1000u) << "cannot read the corpus " << path;
  return lines;
}

// The labels of a name, cut at each ".".
inline std::vector<std::string> labels_of(const std::string &name) {
  std::vector<std::string> out;
  size_t start = 0;
  for (;;) {
    const size_t dot = name.find('.', start);
    out.push_back(name.substr(start, dot - start));
    if (dot == std::string::npos) return out;
    start = dot + 1;
  }
}

struct kavo_deleter {
  void operator()(void *p) const { kavo_free(p); }
};
template <class T>
using kavo_ptr = std::unique_ptr<T, kavo_deleter>;

// UTF-32 string to UTF-8 (test inputs only; assumes valid scalar values).
inline std::string utf8(std::u32string_view s) {
  std::string out;
  for (char32_t c : s) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// Switches LC_ALL to the first of the given locales that exists, restoring
// "C" afterwards. A missing locale is a failure that names it.
class LocaleFixture {
 public:
  explicit LocaleFixture(std::initializer_list<const char *> names) {
    for (const char *n : names)
      if (std::setlocale(LC_ALL, n)) {
        name_ = n;
        return;
      }
    std::string all;
    for (const char *n : names) all += std::string(all.empty() ? "" : ", ") + n;
    ADD_FAILURE() << "none of the locales " << all
                  << " exists on this machine (install Debian 'locales' and run locale-gen)";
  }
  ~LocaleFixture() { std::setlocale(LC_ALL, "C"); }
  bool ok() const { return !name_.empty(); }

 private:
  std::string name_;
};

inline LocaleFixture utf8_locale() { return LocaleFixture({"C.UTF-8", "en_US.UTF-8"}); }
inline LocaleFixture latin1_locale() {
  return LocaleFixture({"en_US.ISO-8859-1", "en_US.iso88591", "de_DE.ISO-8859-1", "de_DE.iso88591"});
}

}  // namespace kavo_test

#endif
