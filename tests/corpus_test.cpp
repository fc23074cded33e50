// The generated name corpora (bench/make_corpus.py, written at build time into
// KAVO_CORPUS_DIR) are what they say they are: every name is one a conforming
// lookup accepts, under the default flags, transitional processing and the
// STD3 rules; every line of alabel.txt is the lookup of the same line of
// idn.txt, decodes back to it and is itself unchanged by the lookup; every
// Unicode label registers to its A-label. The benchmark and fast_paths_test
// rely on this; a generator change that breaks it fails here with the names.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kavo.h"
#include "test_util.h"

using kavo_test::labels_of;

namespace {

std::vector<std::string> corpus(const char *name) {
  return kavo_test::corpus_lines(std::string(KAVO_CORPUS_DIR) + "/" + name);
}

// The lookup of `name`, or the symbol of its failure after "!".
std::string lookup(const std::string &name, int flags) {
  uint8_t *out = nullptr;
  const int rc = kavo_lookup_u8(reinterpret_cast<const uint8_t *>(name.c_str()), &out, flags);
  if (rc != KAVO_OK) return std::string("!") + kavo_strerror_symbol(rc);
  std::string s(reinterpret_cast<const char *>(out));
  kavo_free(out);
  return s;
}

bool is_ascii(const std::string &s) {
  for (unsigned char c : s)
    if (c >= 0x80) return false;
  return true;
}

class EveryCorpus : public testing::TestWithParam<const char *> {};

TEST_P(EveryCorpus, TheLookupAcceptsEveryName) {
  const std::vector<std::string> names = corpus(GetParam());
  for (int flags : {0, static_cast<int>(KAVO_TRANSITIONAL),
                    static_cast<int>(KAVO_USE_STD3_ASCII_RULES)}) {
    size_t rejected = 0;
    for (const std::string &name : names) {
      const std::string got = lookup(name, flags);
      if (got[0] == '!' && ++rejected <= 5)
        ADD_FAILURE() << GetParam() << ", flags " << flags << ": " << name << " fails with "
                      << got.substr(1);
    }
    EXPECT_EQ(rejected, 0u) << "of " << names.size() << " names of " << GetParam()
                            << ", flags " << flags;
  }
}

INSTANTIATE_TEST_SUITE_P(Corpora, EveryCorpus,
                         testing::Values("ascii.txt", "idn.txt", "mixed.txt", "alabel.txt"),
                         [](const testing::TestParamInfo<const char *> &file) {
                           const std::string name = file.param;
                           return name.substr(0, name.find('.'));
                         });

TEST(Corpora, AlabelIsTheLookupOfIdn) {
  const std::vector<std::string> idn = corpus("idn.txt");
  const std::vector<std::string> ace = corpus("alabel.txt");
  ASSERT_EQ(idn.size(), ace.size());
  size_t wrong = 0;
  for (size_t i = 0; i < idn.size(); ++i) {
    EXPECT_FALSE(is_ascii(idn[i])) << "line " << i + 1 << " of idn.txt is ASCII: " << idn[i];
    const std::string a = lookup(idn[i], 0);
    const std::string again = lookup(ace[i], 0);
    char *u = nullptr;
    const int rc = kavo_to_unicode_8z8z(ace[i].c_str(), &u, 0);
    const std::string back = rc == KAVO_OK ? std::string(u) : std::string("!");
    kavo_free(u);
    if ((a != ace[i] || again != ace[i] || back != idn[i]) && ++wrong <= 5)
      ADD_FAILURE() << "line " << i + 1 << ": " << idn[i] << " looks up to " << a
                    << ", alabel.txt has " << ace[i] << " which looks up to " << again
                    << " and decodes to " << back;
  }
  EXPECT_EQ(wrong, 0u);
}

TEST(Corpora, EveryUnicodeLabelRegistersToItsALabel) {
  const std::vector<std::string> idn = corpus("idn.txt");
  const std::vector<std::string> ace = corpus("alabel.txt");
  ASSERT_EQ(idn.size(), ace.size());
  size_t wrong = 0, labels = 0;
  for (size_t i = 0; i < idn.size(); ++i) {
    const std::vector<std::string> u = labels_of(idn[i]);
    const std::vector<std::string> a = labels_of(ace[i]);
    ASSERT_EQ(u.size(), a.size()) << idn[i];
    for (size_t l = 0; l < u.size(); ++l) {
      if (is_ascii(u[l])) continue;
      ++labels;
      char *out = nullptr;
      const int rc = kavo_register_u8(u[l].c_str(), nullptr, &out, 0);
      const std::string got = rc == KAVO_OK ? std::string(out) : kavo_strerror_symbol(rc);
      kavo_free(out);
      if (got != a[l] && ++wrong <= 5)
        ADD_FAILURE() << "label " << u[l] << " of line " << i + 1 << " registers as " << got
                      << ", alabel.txt has " << a[l];
    }
  }
  EXPECT_EQ(wrong, 0u) << "of " << labels << " labels";
}

// The mixed corpus is about nine tenths ASCII names; some ASCII names are in
// mixed case (the lookup lowers them).
TEST(Corpora, MixedIsMostlyAscii) {
  const std::vector<std::string> mixed = corpus("mixed.txt");
  size_t ascii = 0, upper = 0;
  for (const std::string &name : mixed) {
    if (!is_ascii(name)) continue;
    ++ascii;
    if (lookup(name, 0) != name) ++upper;
  }
  EXPECT_NEAR(static_cast<double>(ascii) / static_cast<double>(mixed.size()), 0.9, 0.01);
  EXPECT_GT(upper, ascii / 20);
}

}  // namespace
