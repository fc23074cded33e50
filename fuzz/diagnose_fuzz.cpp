// The lookup into a caller's buffer and the diagnoses, with the flags, the
// buffer's length and the record's size taken from the input. Checks that the
// buffer form gives kavo_lookup_u8's code and name and writes nothing on
// failure or past its length; that each diagnosis returns the conversion's
// code, writes nothing past the record's size, and names a label and a range
// inside the input that is the character it names.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <array>
#include <vector>

#include "fuzz_util.h"

namespace {

constexpr uint8_t guard = 0x5A;
// The code points of s[offset, offset + length) when that is well-formed
// UTF-8 (fuzz::valid_utf8), else nothing.
std::u32string range_text(const std::string &s, size_t offset, size_t length) {
  const std::string part = s.substr(offset, length);
  return fuzz::valid_utf8(part) ? fuzz::decode_lenient(part) : std::u32string();
}

// Calls diagnose(d) on a record of the given size inside guard bytes, and
// checks what it wrote against the code it returned and the input s.
// empty_name: s maps to the empty name, whose KAVO_EMPTY_LABEL (UTS #46
// alone refuses an empty result) is about no single label.
template <class Diagnose>
void check_diagnosis(size_t size, int want, const std::string &s, bool empty_name,
                     Diagnose diagnose) {
  std::array<unsigned char, sizeof(kavo_diagnosis) + 16> raw;
  raw.fill(guard);
  std::memcpy(raw.data(), &size, sizeof size);
  auto *d = reinterpret_cast<kavo_diagnosis *>(raw.data());
  const int rc = diagnose(d);
  fuzz::check(rc == want, "diagnosis returns another code", rc, want);
  size_t kept;
  std::memcpy(&kept, raw.data(), sizeof kept);
  fuzz::check(kept == size, "record size written");
  for (size_t k = std::max(size, sizeof(size_t)); k < raw.size(); ++k)
    fuzz::check(raw[k] == guard, "record written past its size", static_cast<int>(k));
  if (size < sizeof(kavo_diagnosis)) return;
  fuzz::check(d->code == rc, "record holds another code", d->code, rc);
  if (rc == KAVO_OK) {
    fuzz::check(d->label == SIZE_MAX && d->offset == 0 && d->length == 0 && d->codepoint == 0,
                "success names a failure");
    return;
  }
  fuzz::check(d->offset <= s.size() && d->length <= s.size() - d->offset,
              "range outside the input", static_cast<int>(d->offset), static_cast<int>(d->length));
  const bool about_no_label = rc == KAVO_INVALID_FLAGS || rc == KAVO_MALLOC ||
                              rc == KAVO_TOO_BIG_DOMAIN || (rc == KAVO_EMPTY_LABEL && empty_name);
  fuzz::check(about_no_label == (d->label == SIZE_MAX), "label not located", rc);
  if (d->codepoint != 0) {
    const std::u32string named = range_text(s, d->offset, d->length);
    fuzz::check(!named.empty(), "a character named over broken UTF-8", rc);
    if (named.size() == 1)
      fuzz::check(named[0] == d->codepoint, "range is another character",
                  static_cast<int>(named[0]), static_cast<int>(d->codepoint));
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzz::use_locale(false);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  FuzzedDataProvider in(data, size);
  const int flags = in.ConsumeIntegral<uint16_t>() & fuzz::defined_flags;
  const int mode = in.ConsumeIntegralInRange(0, 3);  // lookup; U-label, A-label, both
  const size_t dstlen = in.ConsumeIntegralInRange<size_t>(0, KAVO_LOOKUP_BUF_SIZE + 8);
  const size_t record = in.ConsumeIntegralInRange<size_t>(0, sizeof(kavo_diagnosis) + 8);
  const std::string text = fuzz::cut_at_nul(in.ConsumeRemainingBytesAsString());
  const auto *src = reinterpret_cast<const uint8_t *>(text.c_str());

  if (mode == 0) {
    uint8_t *out = fuzz::sentinel<uint8_t>();
    const int want = kavo_lookup_u8(src, &out, flags);
    fuzz::check(fuzz::known(want), "unknown code", want);
    std::string name;
    if (want == KAVO_OK) {
      name = reinterpret_cast<char *>(out);
      kavo_free(out);
    }
    // The room drawn, the room that holds every name the DNS allows, and
    // just the room of the name (longer under UTS #46 alone).
    for (size_t room : {dstlen, size_t{KAVO_LOOKUP_BUF_SIZE}, name.size() + 1}) {
      std::vector<uint8_t> buf(std::max(room, size_t{KAVO_LOOKUP_BUF_SIZE}) + 32, guard);
      const int rc = kavo_lookup_u8_buf(src, buf.data(), room, flags);
      const int expected = want == KAVO_OK && name.size() >= room ? KAVO_TOO_BIG_DOMAIN : want;
      fuzz::check(rc == expected, "buffer form returns another code", rc, expected);
      size_t written = 0;
      if (rc == KAVO_OK) {
        fuzz::check(name == reinterpret_cast<char *>(buf.data()), "buffer form gives another name");
        written = name.size() + 1;
      }
      for (size_t k = written; k < buf.size(); ++k)
        fuzz::check(buf[k] == guard, "buffer written past the result", static_cast<int>(k), rc);
    }
    // The display form shows the mapped name whatever its labels are worth.
    bool empty_name = false;
    if (want == KAVO_EMPTY_LABEL) {
      uint8_t *shown = nullptr;
      empty_name = kavo_to_unicode_display_u8(src, &shown, flags, nullptr) == KAVO_OK &&
                   shown[0] == 0;
      kavo_free(shown);
    }
    auto diagnose = [&](kavo_diagnosis *d) { return kavo_diagnose_lookup(src, flags, d); };
    check_diagnosis(record, want, text, empty_name, diagnose);
    check_diagnosis(sizeof(kavo_diagnosis), want, text, empty_name, diagnose);
    return 0;
  }

  // Registration: the text is the U-label, the A-label, or both cut at the
  // first ";" (U-label first).
  std::string ulabel = text, alabel;
  if (mode == 3) {
    const size_t cut = text.find(';');
    ulabel = text.substr(0, cut);
    alabel = cut == std::string::npos ? "" : text.substr(cut + 1);
  } else if (mode == 2) {
    alabel = text;
  }
  const char *u = mode == 2 ? nullptr : ulabel.c_str();
  const char *a = mode == 1 ? nullptr : alabel.c_str();
  const int want = kavo_register_u8(u, a, nullptr, flags);
  fuzz::check(fuzz::known(want), "unknown code", want);
  const std::string &ranged = a != nullptr ? alabel : ulabel;
  auto diagnose = [&](kavo_diagnosis *d) {
    return kavo_diagnose_register(reinterpret_cast<const uint8_t *>(u),
                                  reinterpret_cast<const uint8_t *>(a), flags, d);
  };
  check_diagnosis(record, want, ranged, false, diagnose);
  check_diagnosis(sizeof(kavo_diagnosis), want, ranged, false, diagnose);
  return 0;
}
