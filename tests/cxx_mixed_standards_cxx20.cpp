// The C++20 half of cxx_mixed_standards_test.
#include "cxx_mixed_standards.h"

// Fails the build unless this unit is compiled as C++20, so standard() reports 202002L as the test
// expects.
static_assert(__cplusplus == 202002L, "this half is compiled as C++20");

namespace cxx20 {
kavo::result<std::string> lookup(std::string_view name) { return kavo::to_ascii(name); }
std::string describe(const kavo::result<std::string> &r) {
  // On success this gives the converted name; on failure it gives the error code's symbol, such as
  // "KAVO_CONTEXTJ".
  return r ? *r : kavo::symbol(r.error());
}
// When r holds an error, this throws kavo::bad_result_access from the C++20 side, for the C++23
// side to catch.
std::string value_of(const kavo::result<std::string> &r) { return r.value(); }
long standard() { return __cplusplus; }
}  // namespace cxx20
