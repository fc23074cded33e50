// Allocation failures: every entry point, on every allocating path, with the
// n-th allocation failing for n = 1, 2, ... until a call no longer reaches the
// n-th allocation. Each failing call must return KAVO_MALLOC, store nothing
// through its outputs and leave nothing allocated; each releases its
// temporaries without disturbing errno (the allocator's free() clobbers errno
// when the library calls it, so a release that does not restore errno turns
// ENOMEM into another code here). The allocator (failing_allocator.cpp)
// replaces malloc, calloc, realloc and free for the whole process, so the
// allocations of libunistring are failed too.
//
// Conversions from and to the locale's encoding run under a UTF-8 locale,
// where libunistring converts without iconv. Under another locale iconv_open()
// allocates inside the C library; see LocaleConversionsThroughIconv for what a
// failure there becomes.
//
// The same allocator measures the peak of live memory for inputs of hostile
// size, which must grow at most linearly with the input.
//
// Not built under AddressSanitizer, which brings its own malloc.
#include <cerrno>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <unistr.h>

#include "failing_allocator.h"
#include "test_util.h"

namespace {

using kavo_test::code_name;
using kavo_test::hex;
namespace fa = failing_allocator;

enum class entry {
  lookup_u8,
  lookup_ul,
  to_ascii_8z,
  to_ascii_lz,
  to_ascii_4z,
  to_ascii_4i_alloc,
  to_ascii_4i,
  register_u8,
  register_ul,
  to_unicode_8z4z,
  to_unicode_4z4z,
  to_unicode_44i,
  to_unicode_8z8z,
  to_unicode_8zlz,
  to_unicode_lzlz,
  lookup_u8_buf,
  diagnose_lookup,
  diagnose_register,
};

const char *entry_name(entry e) {
  switch (e) {
    case entry::lookup_u8: return "kavo_lookup_u8";
    case entry::lookup_ul: return "kavo_lookup_ul";
    case entry::to_ascii_8z: return "kavo_to_ascii_8z";
    case entry::to_ascii_lz: return "kavo_to_ascii_lz";
    case entry::to_ascii_4z: return "kavo_to_ascii_4z";
    case entry::to_ascii_4i_alloc: return "kavo_to_ascii_4i_alloc";
    case entry::to_ascii_4i: return "kavo_to_ascii_4i";
    case entry::register_u8: return "kavo_register_u8";
    case entry::register_ul: return "kavo_register_ul";
    case entry::to_unicode_8z4z: return "kavo_to_unicode_8z4z";
    case entry::to_unicode_4z4z: return "kavo_to_unicode_4z4z";
    case entry::to_unicode_44i: return "kavo_to_unicode_44i";
    case entry::to_unicode_8z8z: return "kavo_to_unicode_8z8z";
    case entry::to_unicode_8zlz: return "kavo_to_unicode_8zlz";
    case entry::to_unicode_lzlz: return "kavo_to_unicode_lzlz";
    case entry::lookup_u8_buf: return "kavo_lookup_u8_buf";
    case entry::diagnose_lookup: return "kavo_diagnose_lookup";
    case entry::diagnose_register: return "kavo_diagnose_register";
  }
  return "?";
}

// One call. The input is given as code points (the UTF-8 and locale forms get
// their UTF-8 encoding) or, for malformed input, as raw bytes (byte forms only).
struct alloc_case {
  alloc_case(entry e_, std::u32string cps_, int flags_ = 0, bool null_output_ = false,
             const char *alabel_ = nullptr, bool no_ulabel_ = false)
      : e(e_), cps(std::move(cps_)), flags(flags_), null_output(null_output_), alabel(alabel_),
        no_ulabel(no_ulabel_) {}

  entry e;
  std::u32string cps;
  int flags;
  bool null_output;
  const char *alabel;  // registration
  bool no_ulabel;      // registration with the A-label alone
  std::string raw;     // when set, the byte input instead of cps
  size_t capacity = 128;  // kavo_to_unicode_44i

  std::string bytes() const { return raw.empty() ? kavo_test::utf8(cps) : raw; }
};

std::string describe(const alloc_case &c) {
  std::string s = std::string(entry_name(c.e)) + " input " + hex(c.bytes());
  if (c.alabel) s += " A-label '" + std::string(c.alabel) + "'";
  if (c.no_ulabel) s += " (no U-label)";
  char buf[64];
  std::snprintf(buf, sizeof buf, " flags 0x%02X%s", static_cast<unsigned>(c.flags),
                c.null_output ? " null output" : "");
  return s + buf;
}

// What one call did.
struct outcome {
  int rc = 0;
  bool untouched = true;  // outputs hold what they held before the call
  std::string result;     // the output, printable, on success
  long requests = 0;      // allocation requests made
  bool failed = false;    // the chosen request was reached and failed
  bool shrink = false;    // it was a realloc() that would have shrunk a block
  size_t leaked = 0;      // blocks still live after the result was released
  bool overflow = false;
  size_t peak = 0;        // peak live bytes during the call
  int errno_after_free = 0;

  bool same_as(const outcome &o) const { return rc == o.rc && result == o.result; }
};

char *const sentinel = reinterpret_cast<char *>(uintptr_t{0x5E17});
constexpr unsigned char fill = 0xA5;
constexpr uint32_t fill32 = 0xA5A5A5A5u;

// Runs the call with the fail_at-th allocation failing (0: none fails).
// Inside the allocator's window only the library allocates: every buffer of
// the test is made before it opens, and results are copied into storage
// reserved in advance, released, and only then formatted.
outcome run(const alloc_case &c, long fail_at) {
  const std::string in = c.bytes();
  std::vector<uint32_t> in32(c.cps.begin(), c.cps.end());
  in32.push_back(0);
  const char *ulabel = c.no_ulabel ? nullptr : in.c_str();
  outcome o;

  char *out = sentinel;
  char **outp = c.null_output ? nullptr : &out;
  auto *out32 = reinterpret_cast<uint32_t *>(sentinel);
  uint32_t **out32p = c.null_output ? nullptr : &out32;
  std::vector<char> buf4i(64, static_cast<char>(fill));
  std::vector<uint8_t> buf8(KAVO_LOOKUP_BUF_SIZE + 8, fill);
  kavo_diagnosis diagnosis;
  std::memset(&diagnosis, fill, sizeof diagnosis);
  diagnosis.size = sizeof diagnosis;
  std::vector<uint32_t> buf44(c.capacity + 1, fill32);
  size_t len44 = c.capacity;

  // What the call returned, saved without allocating.
  std::string text;
  text.reserve(1024);
  std::vector<uint32_t> cps;
  cps.reserve(1024);
  bool null_result = false;

  auto keep_text = [&](const char *p) {
    if (!p) {
      null_result = true;
      return;
    }
    for (; *p && text.size() < text.capacity(); ++p) text.push_back(*p);
  };
  // Releases an allocated result inside the window, so that the release is
  // seen, and checks that kavo_free keeps errno.
  auto release = [&](void *p) {
    errno = EDOM;
    kavo_free(p);
    o.errno_after_free = errno;
  };

  fa::start(fail_at);
  switch (c.e) {
    case entry::lookup_u8: {
      auto *o8 = reinterpret_cast<uint8_t *>(sentinel);
      o.rc = kavo_lookup_u8(reinterpret_cast<const uint8_t *>(in.c_str()),
                            c.null_output ? nullptr : &o8, c.flags);
      out = reinterpret_cast<char *>(o8);
      break;
    }
    case entry::lookup_ul: o.rc = kavo_lookup_ul(in.c_str(), outp, c.flags); break;
    case entry::to_ascii_8z: o.rc = kavo_to_ascii_8z(in.c_str(), outp, c.flags); break;
    case entry::to_ascii_lz: o.rc = kavo_to_ascii_lz(in.c_str(), outp, c.flags); break;
    case entry::to_ascii_4z: o.rc = kavo_to_ascii_4z(in32.data(), outp, c.flags); break;
    case entry::to_ascii_4i_alloc:
      o.rc = kavo_to_ascii_4i_alloc(in32.data(), c.cps.size(), outp, c.flags);
      break;
    case entry::to_ascii_4i:
      o.rc = kavo_to_ascii_4i(in32.data(), c.cps.size(), c.null_output ? nullptr : buf4i.data(),
                              c.flags);
      break;
    case entry::register_u8: o.rc = kavo_register_u8(ulabel, c.alabel, outp, c.flags); break;
    case entry::register_ul: o.rc = kavo_register_ul(ulabel, c.alabel, outp, c.flags); break;
    case entry::to_unicode_8z4z: o.rc = kavo_to_unicode_8z4z(in.c_str(), out32p, c.flags); break;
    case entry::to_unicode_4z4z: o.rc = kavo_to_unicode_4z4z(in32.data(), out32p, c.flags); break;
    case entry::to_unicode_44i:
      o.rc = kavo_to_unicode_44i(in32.data(), c.cps.size(), c.null_output ? nullptr : buf44.data(),
                                 &len44, c.flags);
      break;
    case entry::to_unicode_8z8z: o.rc = kavo_to_unicode_8z8z(in.c_str(), outp, c.flags); break;
    case entry::to_unicode_8zlz: o.rc = kavo_to_unicode_8zlz(in.c_str(), outp, c.flags); break;
    case entry::to_unicode_lzlz: o.rc = kavo_to_unicode_lzlz(in.c_str(), outp, c.flags); break;
    case entry::lookup_u8_buf:
      o.rc = kavo_lookup_u8_buf(reinterpret_cast<const uint8_t *>(in.c_str()),
                                c.null_output ? nullptr : buf8.data(), KAVO_LOOKUP_BUF_SIZE,
                                c.flags);
      break;
    case entry::diagnose_lookup:
      o.rc = kavo_diagnose_lookup(reinterpret_cast<const uint8_t *>(in.c_str()), c.flags,
                                  c.null_output ? nullptr : &diagnosis);
      break;
    case entry::diagnose_register:
      o.rc = kavo_diagnose_register(reinterpret_cast<const uint8_t *>(ulabel),
                                    reinterpret_cast<const uint8_t *>(c.alabel), c.flags,
                                    c.null_output ? nullptr : &diagnosis);
      break;
  }
  fa::stop_failing();
  auto *sentinel32 = reinterpret_cast<uint32_t *>(sentinel);
  switch (c.e) {
    case entry::to_ascii_4i:
      for (char b : buf4i) o.untouched = o.untouched && b == static_cast<char>(fill);
      if (o.rc == KAVO_OK && !c.null_output) keep_text(buf4i.data());
      break;
    case entry::to_unicode_44i:
      o.untouched = len44 == c.capacity;
      for (uint32_t v : buf44) o.untouched = o.untouched && v == fill32;
      if (o.rc == KAVO_OK && !c.null_output)
        for (size_t i = 0; i < std::min(len44, c.capacity) && cps.size() < cps.capacity(); ++i)
          cps.push_back(buf44[i]);
      break;
    case entry::lookup_u8_buf:
      if (o.rc == KAVO_OK && !c.null_output) {
        keep_text(reinterpret_cast<char *>(buf8.data()));
      } else {
        for (uint8_t b : buf8) o.untouched = o.untouched && b == fill;
      }
      break;
    case entry::diagnose_lookup:
    case entry::diagnose_register:
      // The record is written on every call; it must hold the code returned.
      // A failure while locating leaves the code as it is, and the location
      // unknown; so the outcome compared is the code alone.
      o.untouched = c.null_output || diagnosis.code == o.rc;
      break;
    case entry::to_unicode_8z4z:
    case entry::to_unicode_4z4z:
      o.untouched = out32 == sentinel32;
      if (out32 != sentinel32) {
        if (!out32) null_result = true;
        for (const uint32_t *p = out32; p && *p && cps.size() < cps.capacity(); ++p) cps.push_back(*p);
        release(out32);
      }
      break;
    default:
      o.untouched = out == sentinel;
      if (out != sentinel) {
        keep_text(out);
        release(out);
      }
      break;
  }
  o.requests = fa::requests();
  o.failed = fa::failed();
  o.shrink = fa::failed_shrinking_realloc();
  o.leaked = fa::live_blocks();
  o.overflow = fa::overflowed();
  o.peak = fa::peak_bytes();
  fa::stop();

  if (o.rc == KAVO_OK) {
    if (null_result) {
      o.result = "null";
    } else if (c.e == entry::to_unicode_8z4z || c.e == entry::to_unicode_4z4z ||
               c.e == entry::to_unicode_44i) {
      o.result = hex(std::u32string(cps.begin(), cps.end()));
      if (c.e == entry::to_unicode_44i) o.result += " length " + std::to_string(len44);
    } else {
      o.result = "'" + text + "'";
    }
  }
  return o;
}

// Failure points found per entry point, printed by each test.
using coverage = std::map<std::string, std::pair<int, long>>;  // cases, failure points
long absorbed = 0;  // failure points that a call survived with its normal outcome

// Fails every allocation of every case in turn and checks each outcome.
// allowed: the codes a failing call may return besides KAVO_MALLOC.
// absorbable: a call may also survive any failure with its normal outcome.
void exercise(const std::vector<alloc_case> &cases, coverage &cov, std::vector<int> allowed = {},
              bool absorbable = false) {
  for (const alloc_case &c : cases) {
    SCOPED_TRACE(describe(c));
    const outcome base = run(c, 0);
    ASSERT_FALSE(base.overflow);
    EXPECT_EQ(base.leaked, 0u) << "leak without any failure";
    if (base.errno_after_free) {
      EXPECT_EQ(base.errno_after_free, EDOM) << "kavo_free changed errno";
    }
    if (base.rc != KAVO_OK) {
      EXPECT_TRUE(base.untouched) << "output written on failure";
    }
    auto &[case_count, points] = cov[entry_name(c.e)];
    ++case_count;
    for (long n = 1;; ++n) {
      const outcome o = run(c, n);
      ASSERT_FALSE(o.overflow);
      if (!o.failed) {
        // The call made fewer than n requests: it ran as without failures.
        EXPECT_TRUE(o.same_as(base)) << "n=" << n << ": " << code_name(o.rc) << " " << o.result
                                     << ", without failures " << code_name(base.rc) << " "
                                     << base.result;
        EXPECT_EQ(o.requests, n - 1);
        break;
      }
      ++points;
      // libunistring shrinks its results with realloc() and keeps the larger
      // block when that fails: the call then succeeds as without failures.
      if ((o.shrink || absorbable) && o.same_as(base) && o.leaked == 0) {
        ++absorbed;
        continue;
      }
      bool code_ok = o.rc == KAVO_MALLOC;
      for (int a : allowed) code_ok = code_ok || o.rc == a;
      EXPECT_TRUE(code_ok) << "allocation " << n << " of " << base.requests << " failed, code "
                           << code_name(o.rc) << " (" << o.rc << "), result " << o.result;
      EXPECT_TRUE(o.untouched) << "allocation " << n << " failed, output written";
      EXPECT_EQ(o.leaked, 0u) << "allocation " << n << " failed, blocks leaked";
      if (o.errno_after_free) {
        EXPECT_EQ(o.errno_after_free, EDOM) << "kavo_free changed errno";
      }
      if (!code_ok || !o.untouched || o.leaked) break;  // one report per case is enough
      ASSERT_LT(n, 100000) << "no end to the allocations";
    }
  }
}

void print(const coverage &cov) {
  for (const auto &[name, v] : cov)
    std::printf("  %-24s %3d cases, %5ld failure points\n", name.c_str(), v.first, v.second);
  std::printf("  (%ld failure points survived with the normal outcome)\n", absorbed);
  absorbed = 0;
}

std::vector<alloc_case> with_entry(entry e, const std::vector<alloc_case> &cases) {
  std::vector<alloc_case> out = cases;
  for (alloc_case &c : out) c.e = e;
  return out;
}

// Domain names that reach the lookup's paths: ASCII, mapped, U-labels,
// A-labels, NFC, bidi, length limits, and failures at each stage.
const std::u32string lookup_inputs[] = {
    U"example.com",
    U"Example.COM.",
    U"b\u00FCcher.example",
    U"xn--bcher-kva.example",
    U"fa\u00DF.xn--nmchen-bua.de",
    U"\u05E9\u05DD1",
    U"bla\u030Ab\u00E6rgr\u00F8d.no",
    U"\u0440\u0444.\u3002x\uFF0Ey",
    U"XN--ZCA",
    U"\u00E2\u02DC\u00BA",
    U"foo\u094D\u200D.a\u00B7",
    U"_443._tcp.ex\u00E4mple.com",
    U"a\u0378b.\u00FCber",
    U"\u00FCber.\u06DD",
    U"xn--te_",
    U"xn--wca.xn--ab-miv",
    U"dominiomuylargoconmuchas\u00F1\u00F1\u00F1\u00F1\u00F1\u00F1\u00F1\u00F1\u00F1\u00F1"
    U"\u00F1\u00F1\u00F1\u00F1\u00F1\u00F1\u00F1\u00F1\u00F1\u00F1\u00F1\u00F1\u00F1\u00F1"
    U"\u00F1\u00F1\u00F1\u00F1\u00F1\u00F1\u00F1\u00F1.de",
    U"",
    U"..",
};
const int lookup_flags[] = {0x00, 0x01, 0x04, 0x08, 0x20, 0x24, 0x40, 0x41, 0x80, 0xC0};

// The allocator itself: it fails libunistring's allocations, tracks them, and
// clobbers errno only in releases made by this program.
TEST(AllocationFailure, AllocatorReachesLibunistring) {
  const uint32_t cps[] = {0x61, 0xFC, 0};
  size_t len = 0;
  fa::start(1);
  errno = 0;
  uint8_t *r = u32_to_u8(cps, 3, nullptr, &len);
  int err = errno;
  long req = fa::requests();
  fa::stop();
  EXPECT_EQ(r, nullptr);
  EXPECT_EQ(err, ENOMEM);
  EXPECT_EQ(req, 1);

  fa::start(0);
  r = u32_to_u8(cps, 3, nullptr, &len);
  size_t live = fa::live_blocks();
  errno = 0;
  std::free(r);
  int after_free = errno;
  size_t live_after = fa::live_blocks();
  fa::stop();
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(live, 1u);
  EXPECT_EQ(live_after, 0u);
  EXPECT_EQ(after_free, fa::junk_errno);
}

TEST(AllocationFailure, LookupEveryModeAndLabelKind) {
  std::vector<alloc_case> cases;
  for (const auto &in : lookup_inputs)
    for (int f : lookup_flags) cases.push_back({entry::lookup_u8, in, f});
  // A null output skips the final copy but not the work before it.
  cases.push_back({entry::lookup_u8, U"b\u00FCcher.example", 0, true});
  cases.push_back({entry::lookup_u8, U"xn--bcher-kva.example", 0x40, true});
  alloc_case bad{entry::lookup_u8, U""};
  bad.raw = "\xF8\xBF\xBF\xBF\xBF";
  cases.push_back(bad);
  coverage cov;
  exercise(cases, cov);
  print(cov);
  EXPECT_GT(cov["kavo_lookup_u8"].second, 0);
}

TEST(AllocationFailure, OtherToAsciiForms) {
  auto locale = kavo_test::utf8_locale();
  ASSERT_TRUE(locale.ok());
  std::vector<alloc_case> cases;
  const std::u32string names[] = {U"example.com", U"b\u00FCcher.example", U"xn--bcher-kva.example",
                                  U"bla\u030Ab\u00E6rgr\u00F8d.no", U"\u00FCber.\u06DD"};
  for (entry e : {entry::lookup_ul, entry::to_ascii_lz, entry::to_ascii_8z, entry::to_ascii_4z,
                  entry::to_ascii_4i_alloc, entry::to_ascii_4i})
    for (const auto &in : names)
      for (int f : {0x00, 0x04, 0x40}) cases.push_back({e, in, f});
  for (entry e : {entry::lookup_ul, entry::to_ascii_4z, entry::to_ascii_4i_alloc})
    cases.push_back({e, U"b\u00FCcher.example", 0, true});
  cases.push_back({entry::to_ascii_4z, U"a\xD800"});                    // encoding error
  cases.push_back({entry::to_ascii_4i_alloc, std::u32string(U"\u00FC\0zz", 4)});
  cases.push_back({entry::to_ascii_4i, U"b\u00FCcher.example.xn--nmchen-bua.example.com.org"});
  alloc_case bad{entry::lookup_ul, U""};
  bad.raw = "b\xFC" "cher";  // not UTF-8: iconv failure under a UTF-8 locale
  cases.push_back(bad);
  coverage cov;
  exercise(cases, cov);
  print(cov);
  for (entry e : {entry::lookup_ul, entry::to_ascii_lz, entry::to_ascii_8z, entry::to_ascii_4z,
                  entry::to_ascii_4i_alloc, entry::to_ascii_4i})
    EXPECT_GT(cov[entry_name(e)].second, 0) << entry_name(e);
}

TEST(AllocationFailure, RegistrationULabelALabelAndBoth) {
  auto locale = kavo_test::utf8_locale();
  ASSERT_TRUE(locale.ok());
  const std::u32string raks = U"r\u00E4ksm\u00F6rg\u00E5s";
  const std::u32string raks_nfd = U"ra\u0308ksmo\u0308rga\u030As";
  const char *raks_a = "xn--rksmrgs-5wao1o";
  std::vector<alloc_case> base = {
      {entry::register_u8, raks},
      {entry::register_u8, raks, 0, false, raks_a},
      {entry::register_u8, U"", 0, false, raks_a, true},
      {entry::register_u8, U"sharp\u00DF", 0, false, "xn--sharp-pqa"},
      {entry::register_u8, raks_nfd, KAVO_NORMALIZE_NFC},
      {entry::register_u8, raks_nfd},                                        // not NFC
      {entry::register_u8, raks_nfd, 0, false, raks_a},                      // mismatch
      {entry::register_u8, U"", 0, false, "xn--rksmrgs-5WAO1O", true},       // re-encoding differs
      {entry::register_u8, U"", 0, false, "xn--RKSMRGS-5wao1o", true},       // disallowed
      {entry::register_u8, U"fa\u00DF", KAVO_NORMALIZE_NFC, true},           // null result place
      {entry::register_u8, U"", 0, true, raks_a, true},
      {entry::register_u8, U"foo"},
      {entry::register_u8, U"a\u00B7"},                                      // CONTEXTO
      {entry::register_u8, U"\u0621\u0660\u0621\u0621"},                      // bidi, CONTEXTO
      {entry::register_u8, U"dominiomuylargoconmuchas\u00F1\u00F1\u00F1\u00F1\u00F1\u00F1\u00F1"
                           U"\u00F1\u00F1\u00F1\u00F1\u00F1\u00F1\u00F1\u00F1\u00F1\u00F1\u00F1"
                           U"\u00F1\u00F1\u00F1\u00F1\u00F1\u00F1\u00F1\u00F1\u00F1\u00F1\u00F1"
                           U"\u00F1\u00F1\u00F1\u00F1"},
  };
  std::vector<alloc_case> cases = base;
  for (const alloc_case &c : with_entry(entry::register_ul, base)) cases.push_back(c);
  alloc_case bad{entry::register_ul, U""};
  bad.raw = "r\xE4ksm\xF6rg\xE5s";  // Latin-1 bytes under a UTF-8 locale
  cases.push_back(bad);
  coverage cov;
  exercise(cases, cov);
  print(cov);
  EXPECT_GT(cov["kavo_register_u8"].second, 0);
  EXPECT_GT(cov["kavo_register_ul"].second, 0);
}

TEST(AllocationFailure, EveryToUnicodeForm) {
  auto locale = kavo_test::utf8_locale();
  ASSERT_TRUE(locale.ok());
  const std::u32string names[] = {
      U"xn--bcher-kva.example",
      U"XN--d9juau41awczczp.xn--bel-goa.DE",
      U"b\u00FCcher.example",
      U"a..b.",
      U"",
      U"xn--x.example",
      U"xn--r49b",  // a low surrogate: fine as code points, not as UTF-8
  };
  std::vector<alloc_case> cases;
  for (entry e : {entry::to_unicode_8z4z, entry::to_unicode_4z4z, entry::to_unicode_44i,
                  entry::to_unicode_8z8z, entry::to_unicode_8zlz, entry::to_unicode_lzlz})
    for (const auto &in : names) cases.push_back({e, in});
  for (entry e : {entry::to_unicode_8z4z, entry::to_unicode_4z4z, entry::to_unicode_44i,
                  entry::to_unicode_8z8z, entry::to_unicode_8zlz, entry::to_unicode_lzlz})
    cases.push_back({e, U"xn--bcher-kva.example", 0, true});
  alloc_case cut{entry::to_unicode_44i, U"xn--bcher-kva.example"};
  cut.capacity = 3;
  cases.push_back(cut);
  cases.push_back({entry::to_unicode_4z4z, U"a\xDFFF"});  // encoding error on input
  for (entry e : {entry::to_unicode_8z4z, entry::to_unicode_8z8z, entry::to_unicode_8zlz,
                  entry::to_unicode_lzlz}) {
    alloc_case bad{e, U""};
    bad.raw = "\x80" "bad.example";
    cases.push_back(bad);
  }
  coverage cov;
  exercise(cases, cov);
  print(cov);
  for (entry e : {entry::to_unicode_8z4z, entry::to_unicode_4z4z, entry::to_unicode_44i,
                  entry::to_unicode_8z8z, entry::to_unicode_8zlz, entry::to_unicode_lzlz})
    EXPECT_GT(cov[entry_name(e)].second, 0) << entry_name(e);
}

// The caller-buffer lookup fails only where kavo_lookup_u8 does, and the
// diagnoses either fail with KAVO_MALLOC, when the conversion they run does,
// or keep the conversion's code when locating the failure runs out of memory.
TEST(AllocationFailure, BufferFormAndDiagnoses) {
  std::vector<alloc_case> buffer, diagnoses;
  for (const auto &in : lookup_inputs)
    for (int f : lookup_flags) {
      buffer.push_back({entry::lookup_u8_buf, in, f});
      diagnoses.push_back({entry::diagnose_lookup, in, f});
    }
  buffer.push_back({entry::lookup_u8_buf, U"b\u00FCcher.example", 0, true});
  diagnoses.push_back({entry::diagnose_lookup, U"b\u00FCcher.\U0001F600", 0, true});
  for (entry e : {entry::lookup_u8_buf, entry::diagnose_lookup}) {
    alloc_case bad{e, U""};
    bad.raw = "ab.\xF8\xBF\xBF\xBF\xBF";
    (e == entry::lookup_u8_buf ? buffer : diagnoses).push_back(bad);
  }
  const char *raks_a = "xn--rksmrgs-5wao1o";
  const std::u32string raks_nfd = U"ra\u0308ksmo\u0308rga\u030As";
  for (const alloc_case &c : std::vector<alloc_case>{
           {entry::diagnose_register, U"r\u00E4ksm\u00F6rg\u00E5s"},
           {entry::diagnose_register, raks_nfd},
           {entry::diagnose_register, raks_nfd, KAVO_NORMALIZE_NFC},
           {entry::diagnose_register, U"\u212Bx\u0301", KAVO_NORMALIZE_NFC},
           {entry::diagnose_register, U"B\u00FCcher"},
           {entry::diagnose_register, U"a\u00B7"},
           {entry::diagnose_register, raks_nfd, 0, false, raks_a},
           {entry::diagnose_register, U"", 0, false, "xn--RKSMRGS-5wao1o", true},
           {entry::diagnose_register, U"", 0, true, raks_a, true},
       })
    diagnoses.push_back(c);
  coverage cov;
  exercise(buffer, cov);
  exercise(diagnoses, cov, {}, true);
  print(cov);
  for (entry e : {entry::lookup_u8_buf, entry::diagnose_lookup, entry::diagnose_register})
    EXPECT_GT(cov[entry_name(e)].second, 0) << entry_name(e);
}

// Besides its result, kavo_lookup_u8 allocates only on its rare paths; the
// buffer form allocates on exactly those, and nothing for the names of
// every day.
TEST(AllocationFailure, BufferFormAllocatesOnlyWhatTheLookupDoes) {
  for (const auto &in : lookup_inputs)
    for (int f : lookup_flags) {
      alloc_case plain{entry::lookup_u8, in, f, true};
      alloc_case buf{entry::lookup_u8_buf, in, f};
      SCOPED_TRACE(describe(buf));
      const outcome a = run(plain, 0), b = run(buf, 0);
      EXPECT_EQ(b.rc, a.rc);
      EXPECT_EQ(b.requests, a.requests);
    }
  for (const char32_t *in : {U"example.com", U"Example.COM.", U"b\u00FCcher.example",
                             U"xn--bcher-kva.example", U"\u0440\u0444.\u3002x\uFF0Ey"}) {
    const alloc_case buf{entry::lookup_u8_buf, in};
    EXPECT_EQ(run(buf, 0).requests, 0) << describe(buf);
  }
}

TEST(AllocationFailure, PunycodeAllocatesNothing) {
  const uint32_t in[] = {0x62, 0xFC, 0x63, 0x68, 0x65, 0x72};
  char out[64];
  size_t len = sizeof out;
  fa::start(0);
  int rc = _kavo_punycode_encode(6, in, &len, out);
  uint32_t back[64];
  size_t back_len = 64;
  int rc2 = _kavo_punycode_decode(len, out, &back_len, back);
  long requests = fa::requests();
  fa::stop();
  EXPECT_EQ(rc, KAVO_OK);
  EXPECT_EQ(rc2, KAVO_OK);
  EXPECT_EQ(requests, 0);
}

TEST(AllocationFailure, KavoFreeKeepsErrno) {
  // The allocator's free() sets errno to junk when the library calls it.
  char *p = nullptr;
  ASSERT_EQ(kavo_lookup_u8(reinterpret_cast<const uint8_t *>("example"),
                           reinterpret_cast<uint8_t **>(&p), 0),
            KAVO_OK);
  fa::start(0);
  errno = ERANGE;
  kavo_free(p);
  int after = errno;
  errno = EILSEQ;
  kavo_free(nullptr);
  int after_null = errno;
  size_t live = fa::live_blocks();
  fa::stop();
  EXPECT_EQ(after, ERANGE);
  EXPECT_EQ(after_null, EILSEQ);
  EXPECT_EQ(live, 0u);
}

// Under a Latin-1 locale libunistring converts with iconv, whose iconv_open()
// allocates inside the C library. There the rules bend in two ways, both
// outside the library: libunistring falls back to converting through UTF-8
// when a direct conversion cannot be opened, so a failed allocation can leave
// the call with its normal outcome; and the C library need not leave errno at
// ENOMEM when it cannot open a conversion (EINVAL: "not supported"), so the
// conversion from the locale may report KAVO_ICONV_FAIL and the one into the
// locale KAVO_ENCODING_ERROR, the codes of an unconvertible string. Outputs
// stay untouched and nothing leaks, as everywhere.
TEST(AllocationFailure, LocaleConversionsThroughIconv) {
  auto locale = kavo_test::latin1_locale();
  ASSERT_TRUE(locale.ok());
  std::vector<alloc_case> cases;
  alloc_case lat{entry::lookup_ul, U""};
  lat.raw = "b\xFC" "cher.example";
  for (entry e : {entry::lookup_ul, entry::to_ascii_lz, entry::register_ul, entry::to_unicode_lzlz}) {
    lat.e = e;
    cases.push_back(lat);
  }
  cases.push_back({entry::to_unicode_8zlz, U"xn--bcher-kva.example"});
  // Warm the C library's conversion cache, as a long-running caller would
  // have it; the first use loads the conversion modules.
  run(cases[0], 0);
  coverage cov;
  exercise(cases, cov, {KAVO_ICONV_FAIL, KAVO_ENCODING_ERROR}, true);
  print(cov);
  EXPECT_GT(cov["kavo_lookup_ul"].second, 0);
}

// Peak live memory for inputs of hostile size stays within a fixed multiple of
// the input. (The result codes are checked in hostile_sizes_test.cpp; the
// time is shown by bench/hostile_bench.cpp.)
TEST(HostileSizes, PeakMemoryIsLinear) {
  auto locale = kavo_test::utf8_locale();
  ASSERT_TRUE(locale.ok());
  constexpr size_t big = size_t{1} << 20;
  std::u32string label_u(big, U'\u00FC');
  std::u32string dots(big, U'.');
  std::u32string labels;
  while (labels.size() < big) labels += U"abcdefghijklmnopqrstuvwxyz0123456789.";
  const std::u32string inputs[] = {label_u, dots, labels};
  std::vector<alloc_case> cases;
  for (const auto &in : inputs) {
    for (int f : {0x00, 0x04, 0x40, 0x41, 0xC0})
      for (entry e : {entry::lookup_u8, entry::to_ascii_4z, entry::to_ascii_4i}) cases.push_back({e, in, f});
    for (int f : {0x00, 0x04, 0x40, 0x41})
      for (entry e : {entry::lookup_u8_buf, entry::diagnose_lookup}) cases.push_back({e, in, f});
    for (entry e : {entry::lookup_ul, entry::register_u8, entry::register_ul, entry::to_unicode_8z4z,
                    entry::to_unicode_4z4z, entry::to_unicode_44i, entry::to_unicode_8z8z,
                    entry::to_unicode_lzlz, entry::diagnose_register})
      cases.push_back({e, in});
  }
  for (const alloc_case &c : cases) {
    const outcome o = run(c, 0);
    size_t input_bytes = c.cps.size() * 4;  // the largest form the caller gives
    EXPECT_LE(o.peak, 8 * input_bytes + 65536)
        << describe(c).substr(0, 40) << "... of " << c.cps.size() << " code points: peak " << o.peak
        << " bytes, code " << code_name(o.rc);
    EXPECT_EQ(o.leaked, 0u);
  }
}

}  // namespace
