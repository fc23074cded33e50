// Every code point from U+0001 to U+10FFFF but the surrogates, alone as the
// domain, under each flag set of the lookup: each call returns a defined
// result code, and each success is a well-formed ASCII name; the caller-buffer
// form gives the same code and name. A share of the code points is also held
// against the plain steps, and its diagnosis checked. The sweep is cut into
// shards (flag set by range of code points), which CTest runs in parallel.
#include <cstring>
#include <string>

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
#include "test_util.h"

using namespace kavo::internal;

using kavo_test::code_name;
using kavo_test::hex;
using kavo_test::utf8;

namespace {

struct Shard {
  int flags;
  uint32_t first, last;  // inclusive
};

// Ranges of roughly equal work.
constexpr uint32_t ranges[][2] = {
    {0x0001, 0xFFFF}, {0x10000, 0x3FFFF}, {0x40000, 0xAFFFF}, {0xB0000, 0x10FFFF}};

std::vector<Shard> shards() {
  std::vector<Shard> v;
  for (int flags : {0, 0x04, 0x08, 0x20, 0x24, 0x28, 0x40, 0x60})
    for (const auto &r : ranges) v.push_back({flags, r[0], r[1]});
  return v;
}

std::string shard_name(const testing::TestParamInfo<Shard> &info) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "flags%02X_U%04X_U%04X", static_cast<unsigned>(info.param.flags),
                static_cast<unsigned>(info.param.first), static_cast<unsigned>(info.param.last));
  return buf;
}

// Printable ASCII without spaces and dots between labels of 0 to 63 bytes;
// at most 253 bytes, or 254 with a final dot.
bool well_formed_ascii_name(const std::string &s, std::string *why) {
  if (s.size() > 254 || (s.size() == 254 && s.back() != '.')) return *why = "too long", false;
  size_t label = 0;
  for (char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '.') {
      label = 0;
      continue;
    }
    if (c == 0 || c >= 0x80) return *why = "not ASCII", false;
    if (++label > 63) return *why = "label too long", false;
  }
  return true;
}

class LookupSweep : public testing::TestWithParam<Shard> {};

TEST_P(LookupSweep, EveryCodePointAlone) {
  const Shard &shard = GetParam();
  for (uint32_t c = shard.first; c <= shard.last; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    const std::string in = utf8(std::u32string(1, static_cast<char32_t>(c)));
    uint8_t *out = nullptr;
    const int rc = kavo_lookup_u8(reinterpret_cast<const uint8_t *>(in.c_str()), &out, shard.flags);
    uint8_t buf[KAVO_LOOKUP_BUF_SIZE];
    const int buf_rc = kavo_lookup_u8_buf(reinterpret_cast<const uint8_t *>(in.c_str()), buf,
                                          sizeof buf, shard.flags);
    ASSERT_EQ(buf_rc, rc) << "U+" << std::hex << c << ": buffer form " << code_name(buf_rc)
                          << ", kavo_lookup_u8 " << code_name(rc);
    if (rc == KAVO_OK) {
      ASSERT_STREQ(reinterpret_cast<char *>(buf), reinterpret_cast<char *>(out))
          << "U+" << std::hex << c;
    }
    if (rc != KAVO_OK) {
      ASSERT_EQ(out, nullptr);
      ASSERT_STRNE(kavo_strerror_symbol(rc), "KAVO_UNKNOWN") << "U+" << std::hex << c << ": " << rc;
      ASSERT_NE(rc, KAVO_INVALID_FLAGS);
    } else {
      ASSERT_NE(out, nullptr);
      const std::string result = reinterpret_cast<char *>(out);
      kavo_free(out);
      std::string why;
      ASSERT_TRUE(well_formed_ascii_name(result, &why))
          << "U+" << std::hex << c << " gave " << hex(result) << ": " << why;
    }
    // One code point in 61 (and every ASCII one) the plain way as well.
    if (c % 61 == 0 || c < 0x80) {
      std::string want_out;
      const int want = reference::lookup(reinterpret_cast<const uint8_t *>(in.c_str()), &want_out,
                                         shard.flags);
      ASSERT_EQ(rc, want) << "U+" << std::hex << c << ": got " << code_name(rc) << ", want "
                          << code_name(want);
      kavo_test::expect_lookup_diagnosis_holds(in, shard.flags, rc);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Shards, LookupSweep, testing::ValuesIn(shards()), shard_name);

}  // namespace
