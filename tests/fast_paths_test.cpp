// The library's fast paths against the plain steps (lookup_reference.h):
// the label checks, and later the lookup, decoding, registration and the
// Punycode codec, over every code point, the benchmark corpora
// (../shared/bench) and seeded random names, under every flag set. Any
// difference is a fault of the fast path.
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "internal.h"
#include "lookup_reference.h"
#include "test_util.h"

using kavo_test::code_name;
using kavo_test::hex;
using kavo_test::utf8;

namespace {

std::string checks_hex(int checks) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%04X", static_cast<unsigned>(checks));
  return buf;
}

// The lines of a benchmark corpus; the test fails when it is missing.
std::vector<std::string> corpus(const char *name) {
  const std::string path = std::string(KAVO_SOURCE_DIR) + "/../shared/bench/" + name;
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  EXPECT_GT(lines.size(), 1000u) << "cannot read the corpus " << path;
  return lines;
}

// UTF-8 (valid, from the corpora) to code points.
std::u32string codepoints(const std::string &s) {
  size_t n = 0;
  reference::malloced<uint32_t> cps(
      u8_to_u32(reinterpret_cast<const uint8_t *>(s.data()), s.size(), nullptr, &n));
  if (!cps) return {};
  return std::u32string(reinterpret_cast<const char32_t *>(cps.get()), n);
}

std::vector<std::string> labels_of(const std::string &name) {
  std::vector<std::string> out;
  size_t start = 0;
  for (;;) {
    const size_t dot = name.find('.', start);
    out.push_back(name.substr(start, dot - start));
    if (dot == std::string::npos) return out;
    start = dot + 1;
  }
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

}  // namespace
