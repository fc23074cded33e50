// Contextual rules for CONTEXTJ and CONTEXTO code points, RFC 5892 Appendix A.
#include <cstring>

#include <unictype.h>

#include "context_rules.h"

#include "tables.h"

namespace kavo::internal {

namespace {

constexpr uint32_t zwnj = 0x200C;  // ZERO WIDTH NON-JOINER
constexpr uint32_t zwj = 0x200D;   // ZERO WIDTH JOINER
constexpr int virama_class = 9;    // Canonical_Combining_Class Virama

bool after_virama(const uint32_t *label, size_t pos) {
  return pos > 0 && uc_combining_class(label[pos - 1]) == virama_class;
}

// RFC 5892 Appendix A.1: (Joining_Type:{L,D})(Joining_Type:T)* U+200C
// (Joining_Type:T)*(Joining_Type:{R,D}). Both scans stop at the label's ends.
bool inside_joining_run(const uint32_t *label, size_t n, size_t pos) {
  if (pos == 0 || pos == n - 1) return false;
  for (size_t j = pos - 1;; --j) {
    int type = uc_joining_type(label[j]);
    if (type == UC_JOINING_TYPE_L || type == UC_JOINING_TYPE_D) break;
    if (j == 0 || type != UC_JOINING_TYPE_T) return false;
  }
  for (size_t k = pos + 1;; ++k) {
    int type = uc_joining_type(label[k]);
    if (type == UC_JOINING_TYPE_R || type == UC_JOINING_TYPE_D) return true;
    if (k == n - 1 || type != UC_JOINING_TYPE_T) return false;
  }
}

bool is_arabic_indic_digit(uint32_t cp) { return cp >= 0x0660 && cp <= 0x0669; }
bool is_extended_arabic_indic_digit(uint32_t cp) { return cp >= 0x06F0 && cp <= 0x06F9; }

bool has_script(uint32_t cp, const char *script) { return std::strcmp(script_name_of(cp), script) == 0; }

bool is_kana_or_han(uint32_t cp) {
  const char *script = script_name_of(cp);
  return std::strcmp(script, "Hiragana") == 0 || std::strcmp(script, "Katakana") == 0 ||
         std::strcmp(script, "Han") == 0;
}

// Answers "does the label hold a code point with pred?", scanning only once.
template <class Pred>
bool label_holds(const contexto_scan &scan, signed char &known, Pred pred) {
  if (known < 0) {
    known = 0;
    for (size_t i = 0; i < scan.n; ++i)
      if (pred(scan.label[i])) {
        known = 1;
        break;
      }
  }
  return known == 1;
}

}  // namespace

const char *script_name_of(uint32_t cp) noexcept {
  const uc_script_t *script = uc_script(cp);
  return script != nullptr && script->name != nullptr ? script->name : "";
}

bool _kavo_contexto_has_rule(uint32_t cp) noexcept {
  return cp == 0x00B7 || cp == 0x0375 || cp == 0x05F3 || cp == 0x05F4 ||
         is_arabic_indic_digit(cp) || is_extended_arabic_indic_digit(cp) || cp == 0x30FB;
}

int _kavo_check_contextj(const uint32_t *label, size_t n, size_t pos) noexcept {
  // A position outside the label has nothing to judge (n == 0 included).
  if (pos >= n) return KAVO_OK;
  uint32_t cp = label[pos];
  if (!_kavo_is_contextj(cp)) return KAVO_OK;
  switch (cp) {
    case zwnj:  // RFC 5892 Appendix A.1
      if (after_virama(label, pos)) return KAVO_OK;
      return inside_joining_run(label, n, pos) ? KAVO_OK : KAVO_CONTEXTJ;
    case zwj:  // RFC 5892 Appendix A.2
      return after_virama(label, pos) ? KAVO_OK : KAVO_CONTEXTJ;
    default:
      return KAVO_CONTEXTJ_NO_RULE;
  }
}

int check_contexto_scan(contexto_scan *scan, size_t pos) noexcept {
  const uint32_t *label = scan->label;
  size_t n = scan->n;
  if (pos >= n) return KAVO_OK;
  uint32_t cp = label[pos];
  if (!_kavo_is_contexto(cp)) return KAVO_OK;

  bool ok;
  if (cp == 0x00B7) {
    // A.3 MIDDLE DOT: between two U+006C (Catalan "l·l").
    ok = n >= 3 && pos > 0 && pos < n - 1 && label[pos - 1] == 0x006C && label[pos + 1] == 0x006C;
  } else if (cp == 0x0375) {
    // A.4 GREEK LOWER NUMERAL SIGN (KERAIA): followed by a Greek code point.
    ok = pos < n - 1 && has_script(label[pos + 1], "Greek");
  } else if (cp == 0x05F3 || cp == 0x05F4) {
    // A.5, A.6 HEBREW PUNCTUATION GERESH, GERSHAYIM: preceded by a Hebrew code point.
    ok = pos > 0 && has_script(label[pos - 1], "Hebrew");
  } else if (is_arabic_indic_digit(cp)) {
    // A.8: no EXTENDED ARABIC-INDIC DIGIT anywhere in the label.
    ok = !label_holds(*scan, scan->extended_arabic_indic, is_extended_arabic_indic_digit);
  } else if (is_extended_arabic_indic_digit(cp)) {
    // A.9: no ARABIC-INDIC DIGIT anywhere in the label.
    ok = !label_holds(*scan, scan->arabic_indic, is_arabic_indic_digit);
  } else if (cp == 0x30FB) {
    // A.7 KATAKANA MIDDLE DOT: some code point of the label (the dot itself
    // included; its script is Common) is Hiragana, Katakana or Han.
    ok = label_holds(*scan, scan->kana_han, is_kana_or_han);
  } else {
    return KAVO_CONTEXTO_NO_RULE;
  }
  return ok ? KAVO_OK : KAVO_CONTEXTO;
}

int _kavo_check_contexto(const uint32_t *label, size_t n, size_t pos) noexcept {
  // A fresh record: the whole-label rules scan the label for this one call.
  contexto_scan scan{label, n};
  return check_contexto_scan(&scan, pos);
}

}  // namespace kavo::internal
