// To Unicode for display, with the flags taken from the input. Checks that the
// call returns KAVO_OK or one of its hard failures and then stores nothing;
// that on success the form is well-formed UTF-8 and null outputs change
// nothing; and, where a display form without label error must stand for the
// name, that it does: shown again it stays the same, and looked up it gives
// what the input gives.
#include <fuzzer/FuzzedDataProvider.h>

#include "fuzz_util.h"

namespace {

struct lookup_answer {
  int rc;
  std::string name;
};

lookup_answer lookup(const std::string &s, int flags) {
  uint8_t *out = nullptr;
  const int rc = kavo_lookup_u8(reinterpret_cast<const uint8_t *>(s.c_str()), &out, flags);
  lookup_answer a{rc, rc == KAVO_OK ? reinterpret_cast<char *>(out) : ""};
  kavo_free(out);
  return a;
}

struct display_answer {
  int rc;
  std::string text;
  int label_error;
};

display_answer display(const std::string &s, int flags) {
  uint8_t *out = fuzz::sentinel<uint8_t>();
  int label_error = 0x5E17;
  const int rc = kavo_to_unicode_display_u8(reinterpret_cast<const uint8_t *>(s.c_str()), &out,
                                            flags, &label_error);
  fuzz::check(rc == KAVO_OK || rc == KAVO_MALLOC || rc == KAVO_ENCODING_ERROR ||
                  rc == KAVO_INVALID_FLAGS,
              "display returns a code other than its own", rc);
  if (rc != KAVO_OK) {
    fuzz::check(out == fuzz::sentinel<uint8_t>(), "display form stored on failure", rc);
    fuzz::check(label_error == 0x5E17, "label error stored on failure", rc);
    return {rc, {}, 0};
  }
  fuzz::check(out != nullptr && out != fuzz::sentinel<uint8_t>(), "no display form on success");
  std::string text = reinterpret_cast<char *>(out);
  kavo_free(out);
  fuzz::check(fuzz::known(label_error), "unknown label error", label_error);
  fuzz::check(label_error != KAVO_MALLOC && label_error != KAVO_INVALID_FLAGS,
              "a hard failure reported as a label's", label_error);
  fuzz::check(fuzz::valid_utf8(text), "display form is not well-formed UTF-8");
  return {rc, text, label_error};
}

// The codes of the length rules, which the display form does not test.
bool length_code(int rc) {
  return rc == KAVO_TOO_BIG_DOMAIN || rc == KAVO_TOO_BIG_LABEL || rc == KAVO_PUNYCODE_BIG_OUTPUT ||
         rc == KAVO_EMPTY_LABEL;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzz::use_locale(false);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  FuzzedDataProvider in(data, size);
  const int flags = in.ConsumeIntegral<uint16_t>() & fuzz::defined_flags;
  const std::string text = fuzz::cut_at_nul(in.ConsumeRemainingBytesAsString());
  const auto *src = reinterpret_cast<const uint8_t *>(text.c_str());

  const display_answer d = display(text, flags);
  const lookup_answer looked = lookup(text, flags);
  // The flags are checked as the lookup checks them; then only ill-formed
  // UTF-8 fails as a whole.
  fuzz::check((d.rc == KAVO_INVALID_FLAGS) == (looked.rc == KAVO_INVALID_FLAGS),
              "display and lookup judge the flags differently", d.rc, looked.rc);
  if (d.rc != KAVO_INVALID_FLAGS && d.rc != KAVO_MALLOC)
    fuzz::check((d.rc == KAVO_ENCODING_ERROR) == !fuzz::valid_utf8(text),
                "ill-formed UTF-8 judged wrongly", d.rc);
  if (d.rc != KAVO_OK) return 0;

  // A null output runs the same conversion.
  int label_error = 0x5E17;
  int rc = kavo_to_unicode_display_u8(src, nullptr, flags, &label_error);
  fuzz::check(rc == d.rc && label_error == d.label_error, "null display form changes the result",
              rc, label_error);
  uint8_t *out = fuzz::sentinel<uint8_t>();
  rc = kavo_to_unicode_display_u8(src, &out, flags, nullptr);
  fuzz::check(rc == d.rc, "null label error changes the code", rc, d.rc);
  fuzz::check(out != fuzz::sentinel<uint8_t>() && d.text == reinterpret_cast<char *>(out),
              "null label error changes the display form");
  kavo_free(out);

  // What a validated display form must satisfy holds where it stands for the
  // name: under non-transitional processing by UTS #46 alone or by the
  // default mode (which holds a label to the lookup's own rules). Not under
  // KAVO_TRANSITIONAL: an A-label is validated non-transitionally and shown
  // decoded, so "xn--zca" shows U+00DF, which the transitional lookup maps to
  // "ss" while it keeps the A-label. Not under KAVO_NO_TR46: display maps the
  // name, that lookup does not ("A" stays "A", "B\u00FCcher" is refused).
  // Nor in the default mode under KAVO_NO_ALABEL_ROUNDTRIP: its lookup takes
  // an A-label as it is, and display validates the decoded label only as far
  // as that lookup does, not by the IDNA2008 rules that the lookup of the
  // label shown applies (U+113F, valid in UTS #46, is not in IDNA2008).
  const bool alabels_as_given = !(flags & KAVO_UTS46) && (flags & KAVO_NO_ALABEL_ROUNDTRIP);
  if (d.label_error != KAVO_OK || (flags & (KAVO_TRANSITIONAL | KAVO_NO_TR46)) || alabels_as_given)
    return 0;
  // The lookup tests lengths that display does not: those of
  // KAVO_VERIFY_DNS_LENGTH, and in the default mode always.
  const bool dns_lengths = !(flags & KAVO_UTS46) || (flags & KAVO_VERIFY_DNS_LENGTH);

  // Every label passed the validity criteria, so the lookup can fail only
  // for a length: display does not test lengths, nor the empty result.
  fuzz::check(looked.rc == KAVO_OK || length_code(looked.rc),
              "a validated name fails its lookup for another reason than a length", looked.rc);

  // Each label shown is valid, so mapping and normalisation leave it as it is
  // and its validation passes again.
  const display_answer again = display(d.text, flags);
  fuzz::check(again.rc == KAVO_OK && again.label_error == KAVO_OK && again.text == d.text,
              "the display form shown again differs", again.rc, again.label_error);

  // The display form holds the same labels, an A-label decoded, which the
  // lookup converts back to the same A-label: the same result. Only the DNS
  // length rules may answer with another code, since what the lookup
  // measures first is the input's mapped length, A-labels undecoded: both
  // fail, each for a length.
  const lookup_answer relooked = lookup(d.text, flags);
  if (dns_lengths && length_code(looked.rc)) {
    fuzz::check(length_code(relooked.rc), "display form passes the length rules, the input fails",
                relooked.rc, looked.rc);
    return 0;
  }
  fuzz::check(relooked.rc == looked.rc && relooked.name == looked.name,
              "the display form looks up to another result", relooked.rc, looked.rc);
  return 0;
}
