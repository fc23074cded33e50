// Lookups, registrations and decodings on several threads at once give the
// same results as on one thread. tools/run-tests.sh also runs this program
// built with ThreadSanitizer, which reports any data race among the calls.
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "test_util.h"

namespace {

using kavo_test::hex;
using kavo_test::utf8;

// One call, its result as text: the code's name and the output.
using call = std::function<std::string()>;

// Gives the result code's symbol, plus the output in hex (or "null") only when the code is
// KAVO_OK. It frees the output whatever the code was, so each repeated call releases its own
// result and the text can be compared across threads.
std::string text_result(int rc, char *out) {
  std::string s = kavo_strerror_symbol(rc);
  if (rc == KAVO_OK) s += " " + (out ? hex(out) : std::string("null"));
  kavo_free(out);
  return s;
}

// Reads the code-point output up to its first zero element, so the output must be zero-terminated.
// A KAVO_OK with a null output gives the symbol alone.
std::string cps_result(int rc, uint32_t *out) {
  std::string s = kavo_strerror_symbol(rc);
  if (rc == KAVO_OK && out) {
    std::u32string v;
    for (const uint32_t *p = out; *p; ++p) v += static_cast<char32_t>(*p);
    s += " " + hex(v);
  }
  kavo_free(out);
  return s;
}

// Each entry pairs a label, used only in mismatch messages, with a closure that captures its input
// by value. That lets any thread run it long after the loop variables are gone. The table holds 13
// names × 10 calls, 7 A-labels × 2, 8 encoded names × 4 and one round trip, 177 entries in all.
std::vector<std::pair<std::string, call>> calls() {
  std::vector<std::pair<std::string, call>> v;
  const std::u32string names[] = {
      U"example.com",
      U"B\u00FCcher.Example",
      U"xn--bcher-kva.example",
      U"fa\u00DF.de",
      U"\u05E9\u05DD1.\u0440\u0444",
      U"bla\u030Ab\u00E6rgr\u00F8d.no",
      U"_443._tcp.ex\u00E4mple.com",
      U"\u00E2\u02DC\u00BA",
      U"foo\u094D\u200D.\u30FB",
      U"a\u0378b",
      U"xn--te_.example",
      U"\u00FCber.\u06DD",
      U"\u0621\u0660\u06F0.\u0628o\u0638",
  };
  for (const auto &n : names) {
    const std::string u8 = utf8(n);
    const std::u32string cps = n;
    // Five flag values give five lookup_u8 entries per name; the five other calls per name use
    // fixed flags.
    for (int flags : {0x00, 0x04, 0x20, 0x40, 0x80}) {
      v.emplace_back("lookup_u8 " + hex(u8) + " " + std::to_string(flags), [u8, flags] {
        uint8_t *out = nullptr;
        int rc = kavo_lookup_u8(reinterpret_cast<const uint8_t *>(u8.c_str()), &out, flags);
        return text_result(rc, reinterpret_cast<char *>(out));
      });
    }
    v.emplace_back("lookup_ul " + hex(u8), [u8] {
      char *out = nullptr;
      int rc = kavo_lookup_ul(u8.c_str(), &out, 0);
      return text_result(rc, out);
    });
    v.emplace_back("to_ascii_4z " + hex(u8), [cps] {
      std::vector<uint32_t> in(cps.begin(), cps.end());
      // The zero-terminated form reads until this appended zero, since the vector has no
      // terminator of its own.
      in.push_back(0);
      char *out = nullptr;
      int rc = kavo_to_ascii_4z(in.data(), &out, 0);
      return text_result(rc, out);
    });
    v.emplace_back("to_ascii_4i " + hex(u8), [cps] {
      std::vector<uint32_t> in(cps.begin(), cps.end());
      // The buffer is preset and printed whatever the code, so a call that writes the buffer
      // differently from one run to the next shows up even when it fails.
      char buf[64] = "untouched";
      int rc = kavo_to_ascii_4i(in.data(), in.size(), buf, 0);
      return std::string(kavo_strerror_symbol(rc)) + " " + hex(buf);
    });
    v.emplace_back("register_u8 " + hex(u8), [u8] {
      char *out = nullptr;
      int rc = kavo_register_u8(u8.c_str(), nullptr, &out, KAVO_NORMALIZE_NFC);
      return text_result(rc, out);
    });
    v.emplace_back("register_ul " + hex(u8), [u8] {
      char *out = nullptr;
      int rc = kavo_register_ul(u8.c_str(), nullptr, &out, 0);
      return text_result(rc, out);
    });
  }
  const char *alabels[] = {"xn--rksmrgs-5wao1o", "xn--rksmrgs-5WAO1O", "xn--sharp-pqa", "xn--ggb0k",
                           "xn--zca", "xn--te_", "foo"};
  for (const char *a : alabels) {
    const std::string s = a;
    // The first form passes only the A-label; the second also passes a fixed U-label, which is the
    // same for every entry.
    v.emplace_back(std::string("register A ") + a, [s] {
      char *out = nullptr;
      int rc = kavo_register_u8(nullptr, s.c_str(), &out, 0);
      return text_result(rc, out);
    });
    v.emplace_back(std::string("register UA ") + a, [s] {
      char *out = nullptr;
      int rc = kavo_register_u8("r\xC3\xA4ksm\xC3\xB6rg\xC3\xA5s", s.c_str(), &out, 0);
      return text_result(rc, out);
    });
  }
  const char *encoded[] = {"xn--bcher-kva.example", "XN--d9juau41awczczp.xn--bel-goa.DE",
                           "xn--egbpdaj6bu4bxfgehfvwxn", "xn--x.example", "a..b.", "xn--r49b",
                           "\x80" "bad", "xn--Proprostnemluvesky-uyb24dma41a"};
  for (const char *e : encoded) {
    const std::string s = e;
    v.emplace_back("to_unicode_8z8z " + hex(s), [s] {
      char *out = nullptr;
      int rc = kavo_to_unicode_8z8z(s.c_str(), &out, 0);
      return text_result(rc, out);
    });
    v.emplace_back("to_unicode_8z4z " + hex(s), [s] {
      uint32_t *out = nullptr;
      int rc = kavo_to_unicode_8z4z(s.c_str(), &out, 0);
      return cps_result(rc, out);
    });
    v.emplace_back("to_unicode_lzlz " + hex(s), [s] {
      char *out = nullptr;
      int rc = kavo_to_unicode_lzlz(s.c_str(), &out, 0);
      return text_result(rc, out);
    });
    v.emplace_back("to_unicode_44i " + hex(s), [s] {
      std::vector<uint32_t> in(s.begin(), s.end());
      // Masking undoes sign extension where char is signed, so a byte such as 0x80 becomes code
      // point 0x80 and not a value near 2^32.
      for (auto &c : in) c &= 0xFF;
      uint32_t buf[300];
      size_t len = 300;
      int rc = kavo_to_unicode_44i(in.data(), in.size(), buf, &len, 0);
      std::string r = kavo_strerror_symbol(rc);
      // Capping at 300 keeps the copy inside buf even if the call reports a longer length.
      if (rc == KAVO_OK) r += " " + hex(std::u32string(buf, buf + std::min<size_t>(len, 300)));
      return r;
    });
  }
  // Encodes nine code points, then decodes the result. A failed encode skips the decode and
  // reports its code twice. The text holds both codes, the encoded string and the decoded length.
  v.emplace_back("punycode round trip", [] {
    const uint32_t in[] = {0x4ED6, 0x4EEC, 0x4E3A, 0x4EC0, 0x4E48, 0x4E0D, 0x8BF4, 0x4E2D, 0x6587};
    char out[64];
    size_t len = sizeof out;
    int rc = _kavo_punycode_encode(9, in, &len, out);
    uint32_t back[64];
    size_t back_len = 64;
    int rc2 = rc == KAVO_OK ? _kavo_punycode_decode(len, out, &back_len, back) : rc;
    return std::to_string(rc) + " " + std::string(out, rc == KAVO_OK ? len : 0) + " " +
           std::to_string(rc2) + " " + std::to_string(back_len);
  });
  return v;
}

TEST(Threads, ConcurrentCallsGiveTheSingleThreadedResults) {
  // setlocale is process-wide, so the locale is set once, before the single-threaded pass that
  // fills expected and before any worker starts.
  auto locale = kavo_test::utf8_locale();
  ASSERT_TRUE(locale.ok());
  const auto work = calls();
  std::vector<std::string> expected;
  for (const auto &[name, f] : work) expected.push_back(f());

  constexpr int threads = 4;
  constexpr int rounds = 20;
  // One mismatch list per thread, so no two threads push to the same vector. The lists are read
  // only after every join.
  std::vector<std::vector<std::string>> mismatches(threads);
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; ++t) {
    pool.emplace_back([&, t] {
      // Each thread walks the table from its own offset, so that different
      // calls overlap.
      for (int r = 0; r < rounds; ++r)
        for (size_t i = 0; i < work.size(); ++i) {
          // Offsets spread the starts evenly. With 177 entries and 4 threads, threads 0 to 3 start
          // at 0, 44, 88 and 132 and wrap with the modulo.
          size_t k = (i + static_cast<size_t>(t) * work.size() / threads) % work.size();
          std::string got = work[k].second();
          if (got != expected[k])
            mismatches[static_cast<size_t>(t)].push_back(work[k].first + ": " + got + ", alone " +
                                                         expected[k]);
        }
    });
  }
  for (auto &th : pool) th.join();
  for (int t = 0; t < threads; ++t) {
    // The streamed message, including front(), is evaluated only when the expectation fails, that
    // is, when the list is non-empty.
    EXPECT_TRUE(mismatches[static_cast<size_t>(t)].empty())
        << "thread " << t << ", first of " << mismatches[static_cast<size_t>(t)].size() << ": "
        << mismatches[static_cast<size_t>(t)].front();
  }
}

}  // namespace
