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
constexpr int check_flags(int *flags) noexcept {
  const int f = *flags;
  // Without any of the flags that can contradict each other (the default
  // lookup, say) there is nothing to check.
  constexpr int related = KAVO_TRANSITIONAL | KAVO_NONTRANSITIONAL | KAVO_NO_TR46 |
                          KAVO_ALABEL_ROUNDTRIP | KAVO_NO_ALABEL_ROUNDTRIP | KAVO_UTS46;
  if ((f & related) == 0) {
    *flags = f | KAVO_NONTRANSITIONAL;
    return KAVO_OK;
  }
  if ((f & KAVO_TRANSITIONAL) && (f & KAVO_NONTRANSITIONAL)) return KAVO_INVALID_FLAGS;
  if ((f & (KAVO_TRANSITIONAL | KAVO_NONTRANSITIONAL)) && (f & KAVO_NO_TR46))
    return KAVO_INVALID_FLAGS;
  if ((f & KAVO_ALABEL_ROUNDTRIP) && (f & KAVO_NO_ALABEL_ROUNDTRIP)) return KAVO_INVALID_FLAGS;
  if ((f & KAVO_UTS46) && (f & KAVO_NO_TR46)) return KAVO_INVALID_FLAGS;
  if (!(f & (KAVO_TRANSITIONAL | KAVO_NO_TR46))) *flags = f | KAVO_NONTRANSITIONAL;
  return KAVO_OK;
}

// What a conversion was asked to do: the checked flag word, read only
// through the named questions below. (Every lookup starts by resolving it:
// the record is the word itself, so that costs no more than the check.)
class options {
 public:
  // The flags check, then the record for the flag word. On failure (only
  // KAVO_INVALID_FLAGS) nothing is stored.
  friend int resolve_options(int flags, options *out) noexcept {
    if (check_flags(&flags) != KAVO_OK) return KAVO_INVALID_FLAGS;
    out->word_ = static_cast<unsigned>(flags);
    return KAVO_OK;
  }

  constexpr bool transitional() const { return has(KAVO_TRANSITIONAL); }  // Transitional_Processing
  constexpr bool std3() const { return has(KAVO_USE_STD3_ASCII_RULES); }  // UseSTD3ASCIIRules
  // U-labels are normalised to NFC before the checks.
  constexpr bool nfc() const { return has(KAVO_NORMALIZE_NFC); }
  // An A-label is decoded, checked and re-encoded.
  constexpr bool alabel_roundtrip() const { return !has(KAVO_NO_ALABEL_ROUNDTRIP); }
  constexpr bool check_hyphens() const { return !has(KAVO_NO_CHECK_HYPHENS); }  // CheckHyphens
  // VerifyDnsLength, as asked for.
  constexpr bool verify_dns_length() const { return has(KAVO_VERIFY_DNS_LENGTH); }

  // UTS #46 processing runs (in either of its modes).
  constexpr bool uts46() const { return !has(KAVO_NO_TR46); }
  // UTS #46 exactly, without the IDNA2008 rules on top.
  constexpr bool uts46_only() const { return has(KAVO_UTS46); }
  // The DNS limits on the lengths of labels and names apply: always but in
  // UTS #46 mode without VerifyDnsLength.
  constexpr bool dns_lengths() const { return !uts46_only() || verify_dns_length(); }

  // The flags that the check sets depend on (KAVO_TRANSITIONAL to
  // KAVO_NO_CHECK_HYPHENS) as a number below check_key_count, and the
  // record of such a number, for a table of the check sets.
  static constexpr unsigned check_key_count = 256;
  constexpr unsigned check_key() const { return (word_ >> 2) & (check_key_count - 1); }
  static constexpr options of_check_key(unsigned key) {
    options o;
    o.word_ = key << 2;
    return o;
  }

 private:
  constexpr bool has(int flag) const { return (word_ & static_cast<unsigned>(flag)) != 0; }

  unsigned word_ = KAVO_NONTRANSITIONAL;  // the default lookup's word, completed
};

}  // namespace kavo::internal

#endif
