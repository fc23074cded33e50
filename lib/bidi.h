// The bidi rule of RFC 5893 section 2 (bidi.cpp).
#ifndef KAVO_BIDI_H
#define KAVO_BIDI_H

#include <cstddef>
#include <cstdint>
#include <span>

#include "kavo.h"
#include "rtl_ranges.h"

namespace kavo::internal {

// RFC 5893 section 2. The forms without a ranges argument use
// linked_unistring_ranges().
int _kavo_check_bidi(const uint32_t *label, size_t n) noexcept;
int _kavo_check_bidi(const uint32_t *label, size_t n, unistring_ranges ranges) noexcept;
bool has_rtl_character(const uint32_t *label, size_t n) noexcept;

// _kavo_check_bidi, and on failure the position of the first code point that
// breaks the rule in *at. For the failure path: it asks libunistring about
// every code point.
int bidi_rule_failure(std::span<const uint32_t> label, size_t *at) noexcept;
bool has_rtl_character(const uint32_t *label, size_t n, unistring_ranges ranges) noexcept;

}  // namespace kavo::internal

#endif
