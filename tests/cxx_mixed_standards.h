// What the C++20 half of cxx_mixed_standards_test offers the C++23 half:
// functions that make, read and throw from kavo::result under C++20.
#ifndef KAVO_CXX_MIXED_STANDARDS_H
#define KAVO_CXX_MIXED_STANDARDS_H

#include <string>
#include <string_view>

#include "kavo.hpp"

namespace cxx20 {
// kavo::to_ascii(name), made under C++20.
kavo::result<std::string> lookup(std::string_view name);
// The value of r, or the symbol of its code, read under C++20.
std::string describe(const kavo::result<std::string> &r);
// r.value(), called (and throwing) under C++20.
std::string value_of(const kavo::result<std::string> &r);
// __cplusplus of this half.
long standard();
}  // namespace cxx20

#endif
