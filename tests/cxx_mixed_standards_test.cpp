// One program, two translation units: this one compiled as C++23, the other
// (cxx_mixed_standards_cxx20.cpp) as C++20. kavo::result is one type in
// both: results made in either are read in the other, converted to
// std::expected here, and value() throws the same exception across the line.
#include <gtest/gtest.h>

#include <string>
#include <system_error>
#include <version>
#if defined(__cpp_lib_expected)
#include <expected>
#endif

#include "cxx_mixed_standards.h"
#include "kavo.hpp"

static_assert(__cplusplus > 202002L, "this half is compiled as C++23");

namespace {

std::string describe(const kavo::result<std::string> &r) {
  return r ? *r : kavo::symbol(r.error());
}

TEST(MixedStandards, ResultsCrossBetweenCxx20AndCxx23) {
  EXPECT_EQ(cxx20::standard(), 202002L);
  struct Case {
    const char *name;
    std::string described;  // the value, or the code's symbol
  };
  const Case cases[] = {
      {"Bücher.example", "xn--bcher-kva.example"},
      {"a\u200Db.example", "KAVO_CONTEXTJ"},
      {"", ""},
  };
  for (const Case &c : cases) {
    const kavo::result<std::string> made20 = cxx20::lookup(c.name);
    const kavo::result<std::string> made23 = kavo::to_ascii(c.name);
    EXPECT_EQ(describe(made20), c.described) << c.name;
    EXPECT_EQ(cxx20::describe(made23), c.described) << c.name;
#if defined(__cpp_lib_expected)
    const std::expected<std::string, std::error_code> expected = cxx20::lookup(c.name);
    EXPECT_EQ(expected ? *expected : kavo::symbol(expected.error()), c.described) << c.name;
#endif
    if (made23) {
      EXPECT_EQ(cxx20::value_of(made23), c.described) << c.name;
      continue;
    }
    // Thrown under C++20, caught here as itself and as std::system_error.
    EXPECT_THROW((void)cxx20::value_of(made23), kavo::bad_result_access) << c.name;
    try {
      (void)cxx20::value_of(made23);
    } catch (const std::system_error &e) {
      EXPECT_EQ(e.code(), made23.error()) << c.name;
    }
  }
}

}  // namespace
