// The library's fast paths against the plain steps (lookup_reference.h):
// the label checks, and later the lookup, decoding, registration and the
// Punycode codec, over every code point, the name corpora (written at build
// time by bench/make_corpus.py into KAVO_CORPUS_DIR) and seeded random names,
// under every flag set. Any difference is a fault of the fast path.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "diagnosis_checks.h"
#include "checks.h"
#include "bidi.h"
#include "codepoints.h"
#include "context_rules.h"
#include "dns_limits.h"
#include "label_syntax.h"
#include "options.h"
#include "output.h"
#include "punycode.h"
#include "tables.h"
#include "utf8.h"
#include "lookup_reference.h"
#include "punycode_reference.h"
#include "test_util.h"

using namespace kavo::internal;

using kavo_test::code_name;
using kavo_test::hex;
using kavo_test::labels_of;
using kavo_test::utf8;

namespace {

std::string checks_hex(int checks) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%04X", static_cast<unsigned>(checks));
  return buf;
}

// The lines of a generated corpus; the test fails when it is missing.
std::vector<std::string> corpus(const char *name) {
  return kavo_test::corpus_lines(std::string(KAVO_CORPUS_DIR) + "/" + name);
}

// UTF-8 (valid, from the corpora) to code points.
std::u32string codepoints(const std::string &s) {
  size_t n = 0;
  reference::malloced<uint32_t> cps(
      u8_to_u32(reinterpret_cast<const uint8_t *>(s.data()), s.size(), nullptr, &n));
  if (!cps) return {};
  return std::u32string(reinterpret_cast<const char32_t *>(cps.get()), n);
}

// ===========================================================================
// The label checks
// ===========================================================================

// The check sets of the callers (with and without the bits that a caller
// drops once they are known to pass), and some that no caller uses.
constexpr int check_sets[] = {0x6D5B, 0x6D5A, 0x2D5B, 0x4D5B, 0x0D5B, 0x0D5A, 0x600F,
                              0x600E, 0x200F, 0x500F, 0x100F, 0x0E5F, 0x0C50, 0x7FFF,
                              0x3FFF, 0x00A0, 0x4010, 0x0400};

void expect_same_checks(int checks, const std::u32string &label) {
  const auto *data = reinterpret_cast<const uint32_t *>(label.data());
  const int want = reference::check_label(checks, data, label.size());
  const int got = _kavo_check_label(checks, data, label.size());
  ASSERT_EQ(got, want) << "checks " << checks_hex(checks) << " label " << hex(label) << ": got "
                       << code_name(got) << ", want " << code_name(want);
}

struct Range {
  uint32_t first, last, step;
};

std::string range_name(const testing::TestParamInfo<Range> &info) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "U%04X_U%04X", static_cast<unsigned>(info.param.first),
                static_cast<unsigned>(info.param.last));
  return buf;
}

class CheckLabelEveryCodePoint : public testing::TestWithParam<Range> {};

// Each code point alone, and after "a" and before "l" (so that it is neither
// first nor alone), under every set.
TEST_P(CheckLabelEveryCodePoint, AgreesWithThePlainChecks) {
  const Range r = GetParam();
  for (uint32_t cp = r.first; cp <= r.last; cp += r.step) {
    const std::u32string alone(1, static_cast<char32_t>(cp));
    const std::u32string inside = U"a" + alone + U"l";
    for (int checks : check_sets) {
      expect_same_checks(checks, alone);
      expect_same_checks(checks, inside);
      if (HasFatalFailure()) return;
    }
  }
}

// Planes 3 to 13 hold almost nothing: every 13th code point there.
INSTANTIATE_TEST_SUITE_P(Shards, CheckLabelEveryCodePoint,
                         testing::Values(Range{0x0000, 0x3FFF, 1}, Range{0x4000, 0xBFFF, 1},
                                         Range{0xC000, 0xFFFF, 1}, Range{0x10000, 0x3FFFF, 1},
                                         Range{0x40000, 0xDFFFF, 13},
                                         Range{0xE0000, 0x10FFFF, 1},
                                         Range{0x110000, 0x110100, 1},
                                         Range{0xFFFFFF00, 0xFFFFFFFE, 1}),
                         range_name);

// Random labels of the pieces that names are made of, and of code points
// drawn from every plane, under random sets.
TEST(CheckLabelAgainstPlainSteps, GeneratedLabels) {
  std::mt19937 rng(4711);
  const auto &pieces = reference::name_pieces(true);
  for (int i = 0; i < 40000; ++i) {
    std::u32string label;
    const size_t count = 1 + rng() % 8;
    for (size_t k = 0; k < count; ++k) {
      if (rng() % 6 == 0)
        label += static_cast<char32_t>(rng() % 3 == 0 ? rng() % 0x110000 : rng() % 0x3100);
      else
        label += pieces[rng() % pieces.size()];
    }
    expect_same_checks(static_cast<int>(rng() & 0x7FFF), label);
    for (int checks : {0x6D5B, 0x600F, 0x0E5F}) expect_same_checks(checks, label);
    if (HasFatalFailure()) return;
  }
}

// The facts found for one set serve another: each set gives what it gives
// alone, whether or not their modes and leniency agree.
TEST(CheckLabelAgainstPlainSteps, FactsOfOneSetServeAnother) {
  std::mt19937 rng(1066);
  const auto &pieces = reference::name_pieces(true);
  const int pairs[][2] = {{0x600E, 0x6D50}, {0x200E, 0x2D50}, {0x600F, 0x6D50}, {0x200F, 0x2D50},
                          {0x500E, 0x6D50}, {0x600E, 0x0D50}, {0x0E5F, 0x6D5B}, {0x7FFF, 0x7FFF}};
  for (int i = 0; i < 30000; ++i) {
    std::u32string label;
    for (size_t k = 1 + rng() % 6; k > 0; --k) label += pieces[rng() % pieces.size()];
    const auto *data = reinterpret_cast<const uint32_t *>(label.data());
    const std::span<const uint32_t> view(data, label.size());
    for (const auto &pair : pairs) {
      const int first = rng() % 4 == 0 ? static_cast<int>(rng() & 0x7FFF) : pair[0];
      const int second = rng() % 4 == 0 ? static_cast<int>(rng() & 0x7FFF) : pair[1];
      const int want = reference::check_label(first, data, label.size());
      const int want_second = reference::check_label(second, data, label.size());
      // Under the ranges of the linked libunistring, and asking it for every
      // code point.
      for (auto ranges : {linked_unistring_ranges(), unistring_ranges::not_proven}) {
        const label_facts facts = find_label_facts(first, view, ranges);
        ASSERT_EQ(check_label_with_facts(first, view, facts, ranges), want)
            << checks_hex(first) << " " << hex(label);
        ASSERT_EQ(check_label_with_facts(second, view, facts, ranges), want_second)
            << checks_hex(first) << " then " << checks_hex(second) << " " << hex(label);
      }
    }
  }
}

// Every label of the corpora, as given and decoded.
TEST(CheckLabelAgainstPlainSteps, CorpusLabels) {
  for (const char *file : {"idn.txt", "mixed.txt"})
    for (const std::string &name : corpus(file))
      for (const std::string &label : labels_of(name))
        for (int checks : {0x6D5B, 0x500F, 0x0E5F, 0x7FFF}) {
          expect_same_checks(checks, codepoints(label));
          if (HasFatalFailure()) return;
        }
}

// ===========================================================================
// Punycode
// ===========================================================================

// Encodes with both codecs into buffers of the same capacity (plus a guard)
// and compares the code, the length and every byte of the buffer.
// How often each code came up, so that a test can show it reached the cases
// it is about.
std::map<int, int> codes_seen;

void expect_same_encoding(const std::vector<uint32_t> &in, size_t capacity) {
  std::vector<char> want(capacity + 8, '\x55'), got(capacity + 8, '\x55');
  size_t want_len = capacity, got_len = capacity;
  const int want_rc = reference::punycode_encode(in.size(), in.data(), &want_len, want.data());
  const int got_rc = _kavo_punycode_encode(in.size(), in.data(), &got_len, got.data());
  const std::u32string shown(in.begin(), in.end());
  ASSERT_EQ(got_rc, want_rc) << hex(shown) << " capacity " << capacity << ": got "
                             << code_name(got_rc) << ", want " << code_name(want_rc);
  ++codes_seen[want_rc];
  ASSERT_EQ(got_len, want_len) << hex(shown) << " capacity " << capacity;
  ASSERT_EQ(got, want) << hex(shown) << " capacity " << capacity;
}

void expect_same_decoding(const std::string &in, size_t capacity) {
  const size_t room = std::min<size_t>(capacity, 4096);
  std::vector<uint32_t> want(room + 8, 0x55), got(room + 8, 0x55);
  size_t want_len = capacity, got_len = capacity;
  const int want_rc = reference::punycode_decode(in.size(), in.data(), &want_len, want.data());
  const int got_rc = _kavo_punycode_decode(in.size(), in.data(), &got_len, got.data());
  ASSERT_EQ(got_rc, want_rc) << hex(in) << " capacity " << capacity << ": got "
                             << code_name(got_rc) << ", want " << code_name(want_rc);
  ++codes_seen[want_rc];
  ASSERT_EQ(got_len, want_len) << hex(in) << " capacity " << capacity;
  ASSERT_EQ(got, want) << hex(in) << " capacity " << capacity;
}

// A code point of every kind the encoder meets: basic, BMP, supplementary,
// surrogates, and values past U+10FFFF up to 2^32 - 1.
uint32_t random_codepoint(std::mt19937 &rng) {
  const auto r = static_cast<uint32_t>(rng());
  switch (rng() % 8) {
    case 0:
    case 1:
      return r % 0x80;
    case 2:
    case 3:
      return 0x80 + r % 0x400;
    case 4:
      return r % 0x10000;
    case 5:
      return r % 0x110000;
    case 6:
      return 0xD700 + r % 0x900;
    default:
      return rng() % 3 == 0 ? 0xFFFFFFFF - r % 4 : r;
  }
}

TEST(PunycodeAgainstPlainSteps, EncodeGeneratedInput) {
  codes_seen.clear();
  std::mt19937 rng(31337);
  for (int i = 0; i < 60000; ++i) {
    std::vector<uint32_t> in(rng() % 70);
    for (uint32_t &c : in) c = random_codepoint(rng);
    if (rng() % 2) {  // mostly encodable, most of the time
      for (uint32_t &c : in)
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDBFF)) c = 0xE9;
    }
    const size_t capacity = rng() % 4 == 0 ? rng() % 80 : 256;
    expect_same_encoding(in, capacity);
    if (HasFatalFailure()) return;
  }
  for (int rc : {KAVO_OK, KAVO_PUNYCODE_BAD_INPUT, KAVO_PUNYCODE_BIG_OUTPUT})
    EXPECT_GT(codes_seen[rc], 1000) << code_name(rc);
}

// Long inputs with large gaps between code points, where delta comes close
// to 32 bits and past it.
TEST(PunycodeAgainstPlainSteps, EncodeNearOverflow) {
  codes_seen.clear();
  std::mt19937 rng(2718);
  for (int i = 0; i < 1500; ++i) {
    const size_t basic = 3700 + rng() % 2500;  // past 0xFFFFFFFF / 0x10FFFF
    std::vector<uint32_t> in(basic, 'a');
    const size_t others = 1 + rng() % 6;
    for (size_t k = 0; k < others; ++k) {
      const uint32_t limit = 0xFFFFFFFFu / static_cast<uint32_t>(basic + k + 1);
      uint32_t c = 0x80 + limit - 64 + static_cast<uint32_t>(rng() % 128);
      if (rng() % 3 == 0) c = 0x80 + static_cast<uint32_t>(rng() % 0x10FF80);
      in.insert(in.begin() + static_cast<ptrdiff_t>(rng() % (in.size() + 1)),
                std::min<uint32_t>(c, 0x10FFFF));
    }
    expect_same_encoding(in, 20000);
    if (HasFatalFailure()) return;
  }
  EXPECT_GT(codes_seen[KAVO_OK], 100);
  EXPECT_GT(codes_seen[KAVO_PUNYCODE_OVERFLOW], 100);
}

TEST(PunycodeAgainstPlainSteps, DecodeGeneratedInput) {
  codes_seen.clear();
  static const char alphabet[] =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-";
  std::mt19937 rng(1618);
  for (int i = 0; i < 120000; ++i) {
    std::string in(rng() % (i % 10 == 0 ? 200 : 30), 'a');
    for (char &c : in) {
      if (rng() % 300 == 0)
        c = static_cast<char>(rng() % 256);  // a byte that may be refused
      else if (rng() % 2 && i % 3 == 0)
        c = "9876543210zyx"[rng() % 13];  // large digits: long integers, overflow
      else
        c = alphabet[rng() % (sizeof alphabet - 1)];
    }
    const size_t capacities[] = {0, 1, 3, 10, 63, 252, SIZE_MAX};
    expect_same_decoding(in, capacities[rng() % std::size(capacities)]);
    if (HasFatalFailure()) return;
  }
  for (int rc : {KAVO_OK, KAVO_PUNYCODE_BAD_INPUT, KAVO_PUNYCODE_BIG_OUTPUT,
                 KAVO_PUNYCODE_OVERFLOW})
    EXPECT_GT(codes_seen[rc], 300) << code_name(rc);
}

// Encodings of more code points than a label holds, around the decoder's 64
// that it keeps apart before it inserts in place, some spoiled (a refused
// byte, the end cut off, nines put in), at capacities around the count.
TEST(PunycodeAgainstPlainSteps, DecodeLongLabels) {
  codes_seen.clear();
  std::mt19937 rng(4242);
  for (int i = 0; i < 6000; ++i) {
    std::vector<uint32_t> cps(40 + rng() % 100);
    for (uint32_t &c : cps) {
      c = random_codepoint(rng);
      if (c < 0x80)
        c = "az09-_"[rng() % 6];
      else if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDBFF))
        c = 0x4E00 + c % 0x100;
    }
    std::string in(4096, '\0');
    size_t len = in.size();
    ASSERT_EQ(reference::punycode_encode(cps.size(), cps.data(), &len, in.data()), KAVO_OK);
    in.resize(len);
    switch (rng() % 5) {
      case 0:
        in[rng() % in.size()] = "\x80.~ "[rng() % 4];
        break;
      case 1:
        in.resize(rng() % in.size());
        break;
      case 2:  // an integer too large
        in.replace(in.size() / 2 + rng() % (in.size() / 2), 1, 1 + rng() % 8, '9');
        break;
      default:
        break;
    }
    const size_t n = cps.size();
    const size_t capacities[] = {63, 64, 65, n - 1, n, n + 1, 256, SIZE_MAX};
    expect_same_decoding(in, capacities[rng() % std::size(capacities)]);
    if (HasFatalFailure()) return;
  }
  for (int rc : {KAVO_OK, KAVO_PUNYCODE_BAD_INPUT, KAVO_PUNYCODE_BIG_OUTPUT,
                 KAVO_PUNYCODE_OVERFLOW})
    EXPECT_GT(codes_seen[rc], 50) << code_name(rc);
}

// The round trip of the lookup's label conversion: what the encoder produced
// decodes to the same code points exactly when punycode_round_trips
// says so.
TEST(PunycodeAgainstPlainSteps, RoundTripWithoutDecoding) {
  std::mt19937 rng(99);
  int encoded = 0, trips = 0;
  for (int i = 0; i < 200000; ++i) {
    std::vector<uint32_t> in(rng() % 72);
    for (uint32_t &c : in) {
      c = random_codepoint(rng);
      if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDBFF)) c = rng() % 2 ? 0xDC00 + c % 0x400 : c % 0x80;
      if (rng() % 4 == 0) c = "abz09-_A"[rng() % 8];
    }
    char bytes[512];
    size_t len = rng() % 2 ? 59 : sizeof bytes;
    if (reference::punycode_encode(in.size(), in.data(), &len, bytes) != KAVO_OK) continue;
    ++encoded;
    uint32_t back[63];
    size_t count = 63;
    const bool want = reference::punycode_decode(len, bytes, &count, back) == KAVO_OK &&
                      count == in.size() && std::equal(in.begin(), in.end(), back);
    trips += want;
    ASSERT_EQ(punycode_round_trips(in.data(), in.size()), want)
        << hex(std::u32string(in.begin(), in.end())) << " " << hex(std::string(bytes, len));
  }
  EXPECT_GT(trips, 5000);
  EXPECT_GT(encoded - trips, 5000);
}

// The decoder's canonical flag: the input is what the encoder writes for the
// decoded code points, letters of either case taken as one. Inputs: encodings
// of generated labels, altered (case, "_", digits swapped, joined), and
// random strings.
TEST(PunycodeAgainstPlainSteps, CanonicalFlag) {
  std::mt19937 rng(4004);
  auto fold = [](std::string x) {
    for (char &c : x)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return x;
  };
  int canonical = 0, not_canonical = 0;
  for (int i = 0; i < 150000; ++i) {
    std::string in;
    if (rng() % 3 == 0) {
      for (size_t k = 1 + rng() % 20; k > 0; --k)
        in += "abcdefghijklmnopqrstuvwxyz0123456789-_ABZ"[rng() % 41];
    } else {
      std::vector<uint32_t> cps(1 + rng() % 12);
      for (uint32_t &c : cps) {
        c = rng() % 4 == 0 ? "abz-_09A"[rng() % 8] : 0x80 + rng() % (rng() % 2 ? 0x200 : 0x10FF00);
        if (c >= 0xD800 && c <= 0xDBFF) c = 0xE9;
        if (rng() % 5 == 0 && &c != &cps[0]) c = cps[0];  // repeated values
      }
      char buf[400];
      size_t len = sizeof buf;
      if (reference::punycode_encode(cps.size(), cps.data(), &len, buf) != KAVO_OK) continue;
      in.assign(buf, len);
      if (rng() % 2) {
        const size_t at = rng() % in.size();
        switch (rng() % 4) {
          case 0:
            if (in[at] >= 'a' && in[at] <= 'z') in[at] = static_cast<char>(in[at] - 32);
            break;
          case 1:
            in[at] = '_';
            break;
          case 2:
            if (at + 1 < in.size()) std::swap(in[at], in[at + 1]);
            break;
          default:
            in.insert(at, 1, "a9z"[rng() % 3]);
        }
      }
    }
    uint32_t out[63];
    size_t count = 63;
    bool flag = false;
    const int rc = punycode_decode_canonical(in.size(), in.data(), &count, out, &flag);
    size_t want_count = 63;
    uint32_t want_out[63];
    ASSERT_EQ(rc, reference::punycode_decode(in.size(), in.data(), &want_count, want_out)) << in;
    if (rc != KAVO_OK) continue;
    ASSERT_EQ(count, want_count);
    ASSERT_TRUE(std::equal(out, out + count, want_out)) << in;
    char again[400];
    size_t again_len = sizeof again;
    const bool same =
        reference::punycode_encode(count, out, &again_len, again) == KAVO_OK &&
        fold(std::string(again, again_len)) == fold(in);
    ASSERT_EQ(flag, same) << in << " re-encodes to " << std::string(again, again_len);
    (flag ? canonical : not_canonical)++;
  }
  EXPECT_GT(canonical, 20000);
  EXPECT_GT(not_canonical, 10000);
}

// Every A-label of the corpus decoded, and every label of the Unicode corpus
// encoded (with the lookup's capacities).
TEST(PunycodeAgainstPlainSteps, CorpusLabels) {
  for (const std::string &name : corpus("alabel.txt"))
    for (const std::string &label : labels_of(name))
      if (label.rfind("xn--", 0) == 0) {
        expect_same_decoding(label.substr(4), 63);
        if (HasFatalFailure()) return;
      }
  for (const std::string &name : corpus("idn.txt"))
    for (const std::string &label : labels_of(name)) {
      const std::u32string cps = codepoints(label);
      expect_same_encoding(std::vector<uint32_t>(cps.begin(), cps.end()), 59);
      if (HasFatalFailure()) return;
    }
}

// ===========================================================================
// The lookup
// ===========================================================================

// Every flag set a caller may pass: each mode, the STD3 rules, no UTS #46,
// the round trip switched off, each with and without NFC, and some that the
// flags check refuses.
constexpr int lookup_flag_sets[] = {0,    0x01, 0x02, 0x04, 0x05, 0x08, 0x09, 0x20, 0x21, 0x24,
                                    0x25, 0x28, 0x29, 0x40, 0x41, 0x60, 0x61, 0x80, 0x81, 0x84,
                                    0x88, 0xA1, 0xA8, 0xC0, 0xC1, 0x0C, 0x44, 0x82};

void expect_same_lookup(const std::string &in, int flags) {
  std::string want_out;
  const int want =
      reference::lookup(reinterpret_cast<const uint8_t *>(in.c_str()), &want_out, flags);
  uint8_t *got_out = nullptr;
  const int got = kavo_lookup_u8(reinterpret_cast<const uint8_t *>(in.c_str()), &got_out, flags);
  kavo_test::kavo_ptr<uint8_t> hold(got_out);
  ASSERT_EQ(got, want) << "input " << hex(in) << " flags 0x" << std::hex << flags << ": got "
                       << code_name(got) << ", want " << code_name(want);
  if (want == KAVO_OK) {
    ASSERT_NE(got_out, nullptr);
    ASSERT_EQ(std::string(reinterpret_cast<char *>(got_out)), want_out)
        << "input " << hex(in) << " flags 0x" << std::hex << flags;
  } else {
    ASSERT_EQ(got_out, nullptr);
  }
  // The caller-buffer form and the diagnosis give the same answers.
  kavo_test::expect_buffer_form_agrees(in, flags, want, want_out);
  kavo_test::expect_lookup_diagnosis_holds(in, flags, want);
}

struct CorpusShard {
  const char *file;
  size_t stride;  // every name under the default flags, every stride-th under all
};

class LookupCorpus : public testing::TestWithParam<CorpusShard> {};

TEST_P(LookupCorpus, AgreesWithThePlainSteps) {
  const CorpusShard c = GetParam();
  const std::vector<std::string> names = corpus(c.file);
  for (size_t i = 0; i < names.size(); ++i) {
    expect_same_lookup(names[i], 0);
    if (i % c.stride == 0)
      for (int flags : lookup_flag_sets) expect_same_lookup(names[i], flags);
    if (HasFatalFailure()) return;
  }
}

INSTANTIATE_TEST_SUITE_P(Corpora, LookupCorpus,
                         testing::Values(CorpusShard{"ascii.txt", 10}, CorpusShard{"idn.txt", 25},
                                         CorpusShard{"mixed.txt", 25},
                                         CorpusShard{"alabel.txt", 25}),
                         [](const testing::TestParamInfo<CorpusShard> &shard) {
                           std::string name = shard.param.file;
                           return name.substr(0, name.find('.'));
                         });

// ASCII names built to meet every rule of the ASCII path: capitals, every
// byte from 0x01 to 0x7F, hyphens where the label rules look, "xn--" labels
// good and bad, empty labels and final dots, labels and names around their
// length limits.
std::string random_ascii_name(std::mt19937 &rng) {
  static const char *const pieces[] = {"a",   "Z",    "-",      "--",  "xn--", "XN--", "_",  " ",
                                       "0",   "www",  "Example", "com", "xn--zca", "xn--te_",
                                       "ab--", "$",   "\x7F",   "\x01", "xn--tda-", "q"};
  std::string name;
  const size_t labels = 1 + rng() % 5;
  for (size_t l = 0; l < labels; ++l) {
    if (l > 0) name += '.';
    switch (rng() % 12) {
      case 0:
        break;  // empty
      case 1:
        name += std::string(60 + rng() % 6, static_cast<char>('a' + rng() % 26));
        break;
      case 2:
        name += static_cast<char>(1 + rng() % 127);
        break;
      default:
        for (size_t k = 1 + rng() % 5; k > 0; --k) name += pieces[rng() % std::size(pieces)];
    }
  }
  if (rng() % 8 == 0) name += '.';
  if (rng() % 10 == 0) {  // around the name's length limit
    std::string big;
    while (big.size() < 240 + rng() % 20) big += std::string(1 + rng() % 63, 'b') + ".";
    name = big + name;
  }
  return name;
}

TEST(LookupAgainstPlainSteps, GeneratedAsciiNames) {
  std::mt19937 rng(5150);
  for (int i = 0; i < 20000; ++i) {
    const std::string name = random_ascii_name(rng);
    for (int flags : lookup_flag_sets) expect_same_lookup(name, flags);
    if (HasFatalFailure()) return;
  }
  // Every length up to past the limit, with dots and capitals on each side
  // of the 16-byte blocks that the path reads.
  for (size_t length = 1; length <= 258; ++length)
    for (size_t dot : {size_t{0}, size_t{15}, size_t{16}, size_t{47}, size_t{48}, size_t{63},
                       size_t{64}, length / 2, length - 1}) {
      std::string name(length, 'q');
      for (size_t k = 7; k < length; k += 13) name[k] = 'Q';
      for (size_t k = 70; k < length; k += 60) name[k] = '.';
      if (dot < length) name[dot] = '.';
      for (int flags : {0, 0x20, 0x40}) expect_same_lookup(name, flags);
      // Hyphens where the label rules look, on either side of the dot.
      for (size_t h : {dot - 1, dot + 1, dot + 3, dot + 4}) {
        if (h >= length) continue;
        std::string hyphenated = name;
        hyphenated[h] = '-';
        if (h + 1 < length && h + 1 != dot) hyphenated[h + 1] = '-';
        expect_same_lookup(hyphenated, 0);
        hyphenated[h + 1 < length && h + 1 != dot ? h + 1 : h] = 'q';
        expect_same_lookup(hyphenated, 0);
      }
      if (HasFatalFailure()) return;
    }
  // Every byte, and every pair of bytes, as a label between others.
  for (int a = 1; a < 128; ++a) {
    for (int flags : lookup_flag_sets) {
      expect_same_lookup(std::string(1, static_cast<char>(a)), flags);
      expect_same_lookup("x" + std::string(1, static_cast<char>(a)) + "-y.z", flags);
    }
    for (int b = 1; b < 128; ++b)
      for (int flags : {0, 0x04, 0x20, 0x28}) {
        expect_same_lookup(std::string{static_cast<char>(a), static_cast<char>(b)} + ".c", flags);
        expect_same_lookup("ab" + std::string{static_cast<char>(a), static_cast<char>(b)}, flags);
      }
    if (HasFatalFailure()) return;
  }
}

// What decides when an A-label does not decode: a mapping failure further on
// (broken UTF-8, a disallowed code point, the length), or the A-label.
TEST(LookupAgainstPlainSteps, WhatDecidesAroundALabels) {
  const std::string long_tail = "." + std::string(60, 'a') + "." + std::string(60, 'b') + "." +
                                std::string(60, 'c') + "." + std::string(60, 'd');
  const std::string names[] = {
      "xn--.\xFF",          "xn---.\xC3",         "xn--9999999999z.\xE2\x80", "xn--x.\xCC\x88",
      "xn--.a\xF0\x9F",    "xn--x" + long_tail,  "xn--tda" + long_tail,      "xn--te_.a-",
      "a-.xn--",            "ab--c.xn--zca.-a",  "xn--zca.xn--",             "xn--wca.xn--te_",
      "xn--zca" + long_tail + "e",                "XN--ZCA.Xn--TDA.",         "xn--a.\xEF\xBF\xBE",
      "xn--ab-miv._x",      "xn--1-qic9a.xn--p1ai", "xn--p1ai" + long_tail,     "xn--..",
      "xn--TDA",            "xn--Bcher-KVA",      "xn--BCHER-kva.xn--bcher-kvA", "xn--bcher-kv_",
      "xn--a-ecp.xn--a-xbb", "xn--ab-nka1b",      "xn--9ca9a.xn--9caa"};
  for (const std::string &name : names)
    for (int flags : lookup_flag_sets) {
      expect_same_lookup(name, flags);
      if (HasFatalFailure()) return;
    }
}

// Combining marks in and out of canonical order, with characters between
// them that mapping drops (ignored, or removed under the STD3 rules), maps or
// keeps: the NFC quick check of the mapped name sees only what is kept.
TEST(LookupAgainstPlainSteps, MarksAroundDroppedCharacters) {
  const std::u32string marks[] = {U"\u0300", U"\u0305", U"\u0316", U"\u0323", U"\u094D",
                                  U"\u05B0", U"\u302A", U"\U0001D167", U"\u0345"};
  const std::u32string between[] = {U"",       U"_",       U" ",       U"\u00AD", U"\uFE0F",
                                    U"A",      U"\u00C5", U"\u2126", U"\u00A8", U"\U0001D15E",
                                    U"\u0340", U"\u1E9E"};
  for (const auto &first : marks)
    for (const auto &mid : between)
      for (const auto &second : marks) {
        const std::string name = utf8(U"a" + first + mid + second + U"b");
        for (int flags : {0, 0x01, 0x04, 0x20, 0x24, 0x28}) {
          expect_same_lookup(name, flags);
          expect_same_lookup("x." + name, flags);
        }
        if (HasFatalFailure()) return;
      }
}

// Names of every kind of piece, with broken UTF-8 here and there: names of
// any number of labels, and names of one to eight labels with more kinds of
// broken sequences.
TEST(LookupAgainstPlainSteps, GeneratedNames) {
  struct Run {
    unsigned seed;
    int names;
    bool few_labels;
    int broken_every;
    std::vector<std::string> broken;
  };
  const Run runs[] = {
      {1203, 12000, false, 40, {"\xC3", "\x80", "\xED\xA0\x80", "\xF4\x90\x80\x80"}},
      {8086,
       15000,
       true,
       25,
       {"\xC3", "\x80", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xC0\xAF", "\xEF\xBF"}},
  };
  for (const Run &run : runs) {
    std::mt19937 rng(run.seed);
    for (int i = 0; i < run.names; ++i) {
      std::string in =
          utf8(run.few_labels ? reference::random_name(rng, true, 1 + static_cast<int>(rng() % 8))
                              : reference::random_name(rng, true));
      if (i % run.broken_every == 0)
        in.insert(rng() % (in.size() + 1), run.broken[rng() % run.broken.size()]);
      for (int flags : lookup_flag_sets) expect_same_lookup(in, flags);
      if (HasFatalFailure()) return;
    }
  }
}

// Each code point alone and between letters, under the main flag sets (the
// BMP whole, the other planes sampled).
class LookupEveryCodePoint : public testing::TestWithParam<int> {};

TEST_P(LookupEveryCodePoint, AgreesWithThePlainSteps) {
  const int flags = GetParam();
  for (uint32_t cp = 1; cp <= 0x10FFFF; cp += cp < 0x20000 ? 1 : 11) {
    if (cp >= 0xD800 && cp <= 0xDFFF) continue;
    const std::string c = utf8(std::u32string(1, static_cast<char32_t>(cp)));
    expect_same_lookup(c, flags);
    expect_same_lookup("a" + c + "b.xn--" + c, flags);
    if (HasFatalFailure()) return;
  }
}

INSTANTIATE_TEST_SUITE_P(Flags, LookupEveryCodePoint,
                         testing::Values(0, 0x01, 0x04, 0x20, 0x28, 0x40, 0x41, 0x80),
                         [](const testing::TestParamInfo<int> &set) {
                           char buf[16];
                           std::snprintf(buf, sizeof buf, "flags%02X", set.param);
                           return std::string(buf);
                         });

// ===========================================================================
// Decoding
// ===========================================================================

void expect_same_decoded_name(const std::string &in) {
  std::string want_out;
  const int want = reference::to_unicode_utf8(in.c_str(), &want_out);
  char *got_out = nullptr;
  const int got = kavo_to_unicode_8z8z(in.c_str(), &got_out, 0);
  kavo_test::kavo_ptr<char> hold(got_out);
  ASSERT_EQ(got, want) << "input " << hex(in) << ": got " << code_name(got) << ", want "
                       << code_name(want);
  if (want == KAVO_OK) {
    ASSERT_NE(got_out, nullptr);
    ASSERT_EQ(std::string(got_out), want_out) << "input " << hex(in);
  }
  std::u32string want_cps;
  const int want4 = reference::to_unicode_codepoints(in.c_str(), &want_cps);
  uint32_t *got_cps = nullptr;
  const int got4 = kavo_to_unicode_8z4z(in.c_str(), &got_cps, 0);
  kavo_test::kavo_ptr<uint32_t> hold4(got_cps);
  ASSERT_EQ(got4, want4) << "input " << hex(in);
  if (want4 == KAVO_OK) {
    ASSERT_EQ(std::u32string(reinterpret_cast<const char32_t *>(got_cps)), want_cps) << hex(in);
  }
}

TEST(ToUnicodeAgainstPlainSteps, Corpora) {
  for (const char *file : {"alabel.txt", "idn.txt", "mixed.txt"})
    for (const std::string &name : corpus(file)) {
      expect_same_decoded_name(name);
      if (HasFatalFailure()) return;
    }
}

// Names of A-labels good and bad (any case of the prefix, low surrogates,
// overflow, too long), Unicode labels, broken UTF-8, and names around the
// length limits.
TEST(ToUnicodeAgainstPlainSteps, GeneratedNames) {
  std::mt19937 rng(6502);
  static const char *const pieces[] = {
      "xn--d9juau41awczczp", "XN--ZCA", "xN--r49b",  "xn--",   "xn---", "xn--9999999999z",
      "xn--tda",             "Xn--a",   "abc",       "DE",     "",      "\xC3\xA4",
      "\xC3",               "\xED\xA0\x80", "xn--ls8h", "xn--egbpdaj6bu4bxfgehfvwxn", "-",
      "xn--3B-ww4c5e180e575a65lsy2b"};
  for (int i = 0; i < 40000; ++i) {
    std::string name;
    const size_t labels = 1 + rng() % 6;
    for (size_t l = 0; l < labels; ++l) {
      if (l > 0) name += '.';
      if (rng() % 15 == 0) {
        name += "xn--" + std::string(1 + rng() % 70, "abcz09"[rng() % 6]);
      } else if (rng() % 15 == 0) {
        for (size_t k = 60 + rng() % 8; k > 0; --k) name += rng() % 3 ? "\xC3\xB1" : "n";
      } else {
        name += pieces[rng() % std::size(pieces)];
      }
    }
    if (rng() % 6 == 0) name += '.';
    if (rng() % 8 == 0) {  // around the name's length limit
      std::string big;
      while (big.size() < 200 + rng() % 50) big += std::string(1 + rng() % 63, 'a') + ".";
      name = big + name;
    }
    expect_same_decoded_name(name);
    if (HasFatalFailure()) return;
  }
}

// ===========================================================================
// Registration
// ===========================================================================

void expect_same_registration(const char *ulabel, const char *alabel, int flags) {
  std::string want_out;
  const int want = reference::register_label(ulabel, alabel, &want_out, flags);
  char *got_out = nullptr;
  const int got = kavo_register_u8(ulabel, alabel, &got_out, flags);
  kavo_test::kavo_ptr<char> hold(got_out);
  const std::string shown = hex(ulabel ? ulabel : "(none)") + " " + (alabel ? alabel : "(none)");
  ASSERT_EQ(got, want) << shown << " flags " << flags << ": got " << code_name(got) << ", want "
                       << code_name(want);
  if (want == KAVO_OK && (ulabel != nullptr || alabel != nullptr)) {
    ASSERT_NE(got_out, nullptr) << shown;
    ASSERT_EQ(std::string(got_out), want_out) << shown;
  }
  kavo_test::expect_register_diagnosis_holds(ulabel, alabel, flags, want);
}

// Every label of the corpora as a U-label, every A-label alone and with its
// U-label, and each A-label with another's U-label.
TEST(RegisterAgainstPlainSteps, Corpora) {
  const std::vector<std::string> idn = corpus("idn.txt");
  const std::vector<std::string> ace = corpus("alabel.txt");
  ASSERT_EQ(idn.size(), ace.size());
  for (size_t i = 0; i < idn.size(); ++i) {
    const std::vector<std::string> u = labels_of(idn[i]);
    const std::vector<std::string> a = labels_of(ace[i]);
    ASSERT_EQ(u.size(), a.size()) << idn[i];
    for (size_t l = 0; l < u.size(); ++l) {
      expect_same_registration(u[l].c_str(), nullptr, i % 2 ? 0 : KAVO_NORMALIZE_NFC);
      expect_same_registration(nullptr, a[l].c_str(), 0);
      if (i % 5 == 0) {
        expect_same_registration(u[l].c_str(), a[l].c_str(), 0);
        expect_same_registration(u[0].c_str(), a[l].c_str(), 0);
      }
    }
    if (HasFatalFailure()) return;
  }
}

// Generated U-labels, their A-labels altered (case, digits, underscores,
// truncation), and A-labels of random Punycode.
TEST(RegisterAgainstPlainSteps, GeneratedLabels) {
  std::mt19937 rng(1999);
  for (int i = 0; i < 30000; ++i) {
    std::string u = utf8(reference::random_name(rng, false, 1 + static_cast<int>(rng() % 5)));
    u = u.substr(0, u.find('.'));
    if (i % 40 == 0) u.insert(rng() % (u.size() + 1), "\xC3");
    for (int flags : {0, static_cast<int>(KAVO_NORMALIZE_NFC), 0xFF})
      expect_same_registration(u.c_str(), nullptr, flags);
    // Its A-label, as the plain steps give it, and altered.
    std::string a;
    if (reference::register_label(u.c_str(), nullptr, &a, 0) == KAVO_OK &&
        a.rfind("xn--", 0) == 0) {
      expect_same_registration(nullptr, a.c_str(), 0);
      expect_same_registration(u.c_str(), a.c_str(), 0);
      std::string b = a;
      switch (rng() % 4) {
        case 0:
          b[4 + rng() % (b.size() - 4)] ^= 0x20;  // case, or "-" into "\r"
          break;
        case 1:
          b[4 + rng() % (b.size() - 4)] = '_';
          break;
        case 2:
          b.pop_back();
          break;
        default:
          b += "a";
      }
      expect_same_registration(nullptr, b.c_str(), 0);
    }
    std::string random = "xn--";
    for (size_t k = rng() % 64; k > 0; --k) random += "abcdefghijklmnopqrstuvwxyz0123456789-_"[rng() % 38];
    expect_same_registration(nullptr, random.c_str(), 0);
    if (HasFatalFailure()) return;
  }
}

}  // namespace
