// The contextual rules of RFC 5892 Appendix A (context_rules.cpp).
#ifndef KAVO_CONTEXT_RULES_H
#define KAVO_CONTEXT_RULES_H

#include <cstddef>
#include <cstdint>

#include "kavo.h"

namespace kavo::internal {

// RFC 5892 Appendix A, one position of a label.
int _kavo_check_contextj(const uint32_t *label, size_t n, size_t pos) noexcept;
int _kavo_check_contexto(const uint32_t *label, size_t n, size_t pos) noexcept;
bool _kavo_contexto_has_rule(uint32_t cp) noexcept;
const char *script_name_of(uint32_t cp) noexcept;

// What the whole-label CONTEXTO rules ask of a label (RFC 5892 Appendix A.8
// and A.9, the Arabic-Indic digits; A.7, KATAKANA MIDDLE DOT). Each answer is
// found by one scan when a rule first needs it and then kept, so judging every
// position of a label with one record stays linear in the label's length.
struct contexto_scan {
  const uint32_t *label;
  size_t n;
  signed char arabic_indic = -1;           // holds U+0660..U+0669 (-1: not yet scanned)
  signed char extended_arabic_indic = -1;  // holds U+06F0..U+06F9
  signed char kana_han = -1;               // holds a Hiragana, Katakana or Han code point
};
// _kavo_check_contexto for position pos of scan->label, keeping what it learns.
int check_contexto_scan(contexto_scan *scan, size_t pos) noexcept;

}  // namespace kavo::internal

#endif
