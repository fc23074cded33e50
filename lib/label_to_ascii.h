// The conversion of one label of a name being looked up to its ASCII form
// (label_to_ascii.cpp; RFC 5891 sections 5.4 and 5.5).
#ifndef KAVO_LABEL_TO_ASCII_H
#define KAVO_LABEL_TO_ASCII_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "dns_limits.h"
#include "options.h"
#include "tr46.h"

namespace kavo::internal {

// Room for one converted label.
using ascii_label_buffer = std::array<uint8_t, max_label_bytes>;

// Converts one label of len UTF-8 bytes into dst; *dstlen holds the capacity
// on entry and the bytes written on return. No terminator is written.
int label_to_ascii(const uint8_t *src, size_t len, uint8_t *dst, size_t *dstlen,
                   const options &o) noexcept;

// The same for a label of code points. tr46: what UTS #46 validation found
// for this label, when the label comes from the mapped domain (then it is in
// NFC, and an A-label has been decoded and validated), or null.
int codepoint_label_to_ascii(std::span<const uint32_t> label, const tr46_label *tr46, uint8_t *dst,
                             size_t *dstlen, const options &o) noexcept;

// An A-label of ASCII bytes that UTS #46 validation has decoded and
// validated (tr46), converted the same way.
int validated_alabel_to_ascii(std::span<const uint8_t> label, const tr46_label &tr46, uint8_t *dst,
                              size_t *dstlen, const options &o) noexcept;

}  // namespace kavo::internal

#endif
