// The caller's flag word, checked once at the entry points and resolved into
// the record that every layer below reads. Nothing below the entry points
// looks at the word itself.
#ifndef KAVO_OPTIONS_H
#define KAVO_OPTIONS_H

#include <cstdint>

#include "kavo.h"

namespace kavo::internal {

// Rejects contradictory flag combinations and adds KAVO_NONTRANSITIONAL when
// no UTS #46 mode is chosen. Returns KAVO_OK or KAVO_INVALID_FLAGS; on
// failure the word is left unchanged.
inline int check_flags(int *flags) noexcept {
  const int f = *flags;
  if ((f & KAVO_TRANSITIONAL) && (f & KAVO_NONTRANSITIONAL)) return KAVO_INVALID_FLAGS;
  if ((f & (KAVO_TRANSITIONAL | KAVO_NONTRANSITIONAL)) && (f & KAVO_NO_TR46))
    return KAVO_INVALID_FLAGS;
  if ((f & KAVO_ALABEL_ROUNDTRIP) && (f & KAVO_NO_ALABEL_ROUNDTRIP)) return KAVO_INVALID_FLAGS;
  if (!(f & (KAVO_TRANSITIONAL | KAVO_NO_TR46))) *flags = f | KAVO_NONTRANSITIONAL;
  return KAVO_OK;
}

// How a name is processed before its labels are converted.
enum class processing : uint8_t {
  uts46_then_idna2008,  // UTS #46 mapping and validation, then the IDNA2008 label rules
  idna2008,             // KAVO_NO_TR46: the IDNA2008 label rules on the labels as given
};

// What a conversion was asked to do.
struct options {
  processing mode = processing::uts46_then_idna2008;
  bool transitional = false;     // UTS #46 Transitional_Processing
  bool std3 = false;             // UTS #46 UseSTD3ASCIIRules
  bool nfc = false;              // U-labels are normalised to NFC before the checks
  bool alabel_roundtrip = true;  // an A-label is decoded, checked and re-encoded

  bool uts46() const { return mode != processing::idna2008; }
};

// The flags check, then the record for the flag word. On failure (only
// KAVO_INVALID_FLAGS) nothing is stored.
inline int resolve_options(int flags, options *out) noexcept {
  if (check_flags(&flags) != KAVO_OK) return KAVO_INVALID_FLAGS;
  options o;
  o.mode = (flags & KAVO_NO_TR46) ? processing::idna2008 : processing::uts46_then_idna2008;
  o.transitional = (flags & KAVO_TRANSITIONAL) != 0;
  o.std3 = (flags & KAVO_USE_STD3_ASCII_RULES) != 0;
  o.nfc = (flags & KAVO_NORMALIZE_NFC) != 0;
  o.alabel_roundtrip = (flags & KAVO_NO_ALABEL_ROUNDTRIP) == 0;
  *out = o;
  return KAVO_OK;
}

}  // namespace kavo::internal

#endif
