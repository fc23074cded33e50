// The C++ interface, kavo.hpp: flags, result codes as std::error_code, the
// result type, and each conversion's success, failure and NUL rejection.
// Built twice, as C++20 and as C++23 (KAVO_TEST_CXX_STANDARD says which):
// kavo::result is the same class in both, and converts to std::expected in
// the second.
#include "kavo.hpp"

#include <array>
#include <cstdlib>
#include <optional>
#include <span>
#include <new>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>
#if KAVO_TEST_CXX_STANDARD >= 23
#include <expected>
#endif

#include "test_util.h"

using kavo_test::hex;
using std::string_literals::operator""s;

// ---- An operator new that fails on request ----------------------------------
// Lets a test make the std::string of a result throw after the library has
// handed out its memory; LeakSanitizer then reports anything not released.

namespace {
// This is thread_local, so arming it affects only allocations on the current thread. Tests set it
// just around the call under test and clear it straight after.
thread_local bool fail_allocation = false;
}

// This replaces the global operator new for the whole test binary. While fail_allocation is set,
// every allocation throws std::bad_alloc without calling malloc. Otherwise a zero-byte request
// becomes a one-byte malloc so a non-null pointer comes back, and a null from malloc also throws.
void *operator new(std::size_t size) {
  if (fail_allocation) throw std::bad_alloc();
  if (void *p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
// Not inlined, so that the compiler does not pair new expressions with free.
[[gnu::noinline]] void operator delete(void *p) noexcept { std::free(p); }
// Delete expressions may call the sized form instead of the unsized one. Both forms release with
// std::free, matching the malloc in operator new.
[[gnu::noinline]] void operator delete(void *p, std::size_t) noexcept { std::free(p); }

namespace {

// The value in hex, or the code's name, for failure messages.
template <class T>
std::string show(const kavo::result<T> &r) {
  // A failed result shows its symbolic code name. Narrow and string_view values go through
  // std::string. A std::u8string is copied byte by byte, and code point results go through
  // std::u32string before hexing.
  if (!r) return kavo::symbol(r.error());
  if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, std::string_view>)
    return hex(std::string(*r));
  else if constexpr (std::is_same_v<T, std::u8string>)
    return hex(std::string(r->begin(), r->end()));
  else
    return hex(std::u32string(*r));
}

// Compares a result with an expected value or code.
template <class T>
void expect_result(const kavo::result<T> &got, kavo::errc code, const T &value,
                   const std::string &input) {
  // The value is dereferenced only when one exists. An unexpected failure then gives one message
  // instead of an access to an empty result; the error branch mirrors this.
  if (code == kavo::errc::ok) {
    EXPECT_TRUE(got.has_value()) << "input " << input << " gave " << show(got);
    if (got) {
      EXPECT_EQ(*got, value) << "input " << input << " gave " << show(got);
    }
  } else {
    EXPECT_FALSE(got.has_value()) << "input " << input << " gave " << show(got);
    if (!got) {
      EXPECT_EQ(got.error(), code) << "input " << input << " gave " << show(got) << ", expected "
                                   << kavo::symbol(code);
    }
  }
}

// ---- Flags --------------------------------------------------------------------

template <class A, class B>
concept can_or = requires(A a, B b) { a | b; };

// Each named constant must carry exactly the bit value of its C macro, checked at compile time.
// Flags built in C++ therefore mean the same to the C functions.
TEST(Flags, NamedConstantsHaveTheCValues) {
  static_assert(kavo::flags::none.bits() == 0 && kavo::flags{}.bits() == 0);
  static_assert(kavo::flags::normalize_nfc.bits() == KAVO_NORMALIZE_NFC);
  static_assert(kavo::flags::alabel_roundtrip.bits() == KAVO_ALABEL_ROUNDTRIP);
  static_assert(kavo::flags::transitional.bits() == KAVO_TRANSITIONAL);
  static_assert(kavo::flags::nontransitional.bits() == KAVO_NONTRANSITIONAL);
  static_assert(kavo::flags::use_std3_ascii_rules.bits() == KAVO_USE_STD3_ASCII_RULES);
  static_assert(kavo::flags::no_tr46.bits() == KAVO_NO_TR46);
  static_assert(kavo::flags::no_alabel_roundtrip.bits() == KAVO_NO_ALABEL_ROUNDTRIP);
  static_assert(kavo::flags(KAVO_TRANSITIONAL) == kavo::flags::transitional);
}

TEST(Flags, OperatorsWorkOnTheTypeOnly) {
  using kavo::flags;
  // The two flags' C values combine to 0x24. The asserts that follow check that &, ^ and ~ act
  // bitwise on the type, and that converting to bool tests for any set bit.
  constexpr flags both = flags::transitional | flags::use_std3_ascii_rules;
  static_assert(both.bits() == 0x24);
  static_assert((both & flags::transitional) == flags::transitional);
  static_assert(!(both & flags::no_tr46));
  static_assert((both ^ flags::transitional) == flags::use_std3_ascii_rules);
  // ~ flips every bit of the int, not only the defined flags, so it equals ~KAVO_TRANSITIONAL.
  static_assert((~flags::transitional).bits() == ~KAVO_TRANSITIONAL);
  static_assert((both & ~flags::transitional) == flags::use_std3_ascii_rules);
  static_assert(static_cast<bool>(both) && !static_cast<bool>(flags::none));
  flags f = flags::normalize_nfc;
  f |= flags::no_tr46;
  // normalize_nfc with no_tr46 gives 0x41. &= then keeps only no_tr46, and ^= clears that bit,
  // leaving none.
  EXPECT_EQ(f.bits(), 0x41);
  f &= flags::no_tr46;
  EXPECT_EQ(f, flags::no_tr46);
  f ^= flags::no_tr46;
  EXPECT_EQ(f, flags::none);
  // No implicit way between flags and int, in either direction.
  static_assert(!std::is_convertible_v<int, flags> && !std::is_convertible_v<flags, int>);
  static_assert(!std::is_constructible_v<int, flags>);
  // | must compile between two flags values but not between flags and an int in either order.
  static_assert(!can_or<flags, int> && !can_or<int, flags> && can_or<flags, flags>);
}

// ---- Result codes -------------------------------------------------------------

TEST(ErrorCodes, EveryCodeMapsToItsValueNameAndMessage) {
  struct Case {
    kavo::errc code;
    int value;
    const char *name;
  };
  const Case cases[] = {
      {kavo::errc::ok, KAVO_OK, "KAVO_OK"},
      {kavo::errc::malloc, KAVO_MALLOC, "KAVO_MALLOC"},
      {kavo::errc::no_nodeset, KAVO_NO_NODESET, "KAVO_NO_NODESET"},
      {kavo::errc::iconv_fail, KAVO_ICONV_FAIL, "KAVO_ICONV_FAIL"},
      {kavo::errc::encoding_error, KAVO_ENCODING_ERROR, "KAVO_ENCODING_ERROR"},
      {kavo::errc::nfc, KAVO_NFC, "KAVO_NFC"},
      {kavo::errc::punycode_bad_input, KAVO_PUNYCODE_BAD_INPUT, "KAVO_PUNYCODE_BAD_INPUT"},
      {kavo::errc::punycode_big_output, KAVO_PUNYCODE_BIG_OUTPUT, "KAVO_PUNYCODE_BIG_OUTPUT"},
      {kavo::errc::punycode_overflow, KAVO_PUNYCODE_OVERFLOW, "KAVO_PUNYCODE_OVERFLOW"},
      {kavo::errc::too_big_domain, KAVO_TOO_BIG_DOMAIN, "KAVO_TOO_BIG_DOMAIN"},
      {kavo::errc::too_big_label, KAVO_TOO_BIG_LABEL, "KAVO_TOO_BIG_LABEL"},
      {kavo::errc::invalid_alabel, KAVO_INVALID_ALABEL, "KAVO_INVALID_ALABEL"},
      {kavo::errc::ualabel_mismatch, KAVO_UALABEL_MISMATCH, "KAVO_UALABEL_MISMATCH"},
      {kavo::errc::invalid_flags, KAVO_INVALID_FLAGS, "KAVO_INVALID_FLAGS"},
      {kavo::errc::empty_label, KAVO_EMPTY_LABEL, "KAVO_EMPTY_LABEL"},
      {kavo::errc::not_nfc, KAVO_NOT_NFC, "KAVO_NOT_NFC"},
      {kavo::errc::two_hyphen, KAVO_2HYPHEN, "KAVO_2HYPHEN"},
      {kavo::errc::hyphen_startend, KAVO_HYPHEN_STARTEND, "KAVO_HYPHEN_STARTEND"},
      {kavo::errc::leading_combining, KAVO_LEADING_COMBINING, "KAVO_LEADING_COMBINING"},
      {kavo::errc::disallowed, KAVO_DISALLOWED, "KAVO_DISALLOWED"},
      {kavo::errc::contextj, KAVO_CONTEXTJ, "KAVO_CONTEXTJ"},
      {kavo::errc::contextj_no_rule, KAVO_CONTEXTJ_NO_RULE, "KAVO_CONTEXTJ_NO_RULE"},
      {kavo::errc::contexto, KAVO_CONTEXTO, "KAVO_CONTEXTO"},
      {kavo::errc::contexto_no_rule, KAVO_CONTEXTO_NO_RULE, "KAVO_CONTEXTO_NO_RULE"},
      {kavo::errc::unassigned, KAVO_UNASSIGNED, "KAVO_UNASSIGNED"},
      {kavo::errc::bidi, KAVO_BIDI, "KAVO_BIDI"},
      {kavo::errc::dot_in_label, KAVO_DOT_IN_LABEL, "KAVO_DOT_IN_LABEL"},
      {kavo::errc::invalid_transitional, KAVO_INVALID_TRANSITIONAL, "KAVO_INVALID_TRANSITIONAL"},
      {kavo::errc::invalid_nontransitional, KAVO_INVALID_NONTRANSITIONAL,
       "KAVO_INVALID_NONTRANSITIONAL"},
      {kavo::errc::alabel_roundtrip_failed, KAVO_ALABEL_ROUNDTRIP_FAILED,
       "KAVO_ALABEL_ROUNDTRIP_FAILED"},
  };
  // Each errc converts implicitly to std::error_code. That code is checked for its numeric C
  // value, for kavo's category object by address, and for the C library's message. It is also
  // checked for the symbol of both the enum and the code, for truthiness only when nonzero, and
  // for equality back to the enum.
  for (const Case &c : cases) {
    std::error_code ec = c.code;  // implicit: errc is an error code enum
    EXPECT_EQ(ec.value(), c.value) << c.name;
    EXPECT_EQ(&ec.category(), &kavo::category()) << c.name;
    EXPECT_EQ(ec.message(), kavo_strerror(c.value)) << c.name;
    EXPECT_STREQ(kavo::symbol(c.code), c.name);
    EXPECT_STREQ(kavo::symbol(ec), c.name);
    EXPECT_EQ(static_cast<bool>(ec), c.value != 0) << c.name;
    EXPECT_TRUE(ec == c.code) << c.name;
  }
}

TEST(ErrorCodes, CategoryNameMessagesAndComparisons) {
  // Being registered as an error code enum is what allows the implicit conversion used above.
  static_assert(std::is_error_code_enum_v<kavo::errc>);
  EXPECT_STREQ(kavo::category().name(), "kavo");
  // category() hands out one object, so its address matches the category of any code made from
  // errc.
  EXPECT_EQ(&kavo::category(), &kavo::make_error_code(kavo::errc::bidi).category());
  EXPECT_EQ(kavo::make_error_code(kavo::errc::disallowed).message(),
            "string contains a disallowed character");
  // invalid_flags has the same "Unknown error" message as the values 1 and -315, which the table
  // above does not list.
  EXPECT_EQ(kavo::make_error_code(kavo::errc::invalid_flags).message(), "Unknown error");
  EXPECT_EQ(kavo::category().message(1), "Unknown error");
  EXPECT_EQ(kavo::category().message(-315), "Unknown error");
  // A value outside kavo's category is not kavo's code of the same number.
  const std::error_code generic(KAVO_DISALLOWED, std::generic_category());
  // error_code equality compares the category as well as the number. The same number in the
  // generic category is therefore not kavo's disallowed, and symbol() of any foreign or unlisted
  // code gives KAVO_UNKNOWN.
  EXPECT_NE(generic, kavo::errc::disallowed);
  EXPECT_STREQ(kavo::symbol(generic), "KAVO_UNKNOWN");
  EXPECT_STREQ(kavo::symbol(std::make_error_code(std::errc::invalid_argument)), "KAVO_UNKNOWN");
  EXPECT_STREQ(kavo::symbol(std::error_code(-315, kavo::category())), "KAVO_UNKNOWN");
  EXPECT_NE(kavo::make_error_code(kavo::errc::bidi), kavo::errc::disallowed);
}

// ---- The result type ------------------------------------------------------------

TEST(Result, OneClassUnderEveryStandardThrowingOneException) {
  // Not std::expected, also where the standard library has it.
#if defined(__cpp_lib_expected)
  static_assert(!std::is_same_v<kavo::result<std::string>, std::expected<std::string, std::error_code>>);
#endif
  // bad_result_access derives from std::system_error, so handlers for the standard type catch it
  // and can read its error_code.
  static_assert(std::is_base_of_v<std::system_error, kavo::bad_result_access>);
  kavo::result<std::string> good = kavo::to_ascii("example.com");
  ASSERT_TRUE(good.has_value()) << show(good);
  EXPECT_TRUE(static_cast<bool>(good));
  // A successful result's error() is an empty error_code, which converts to false.
  EXPECT_FALSE(good.error());
  EXPECT_EQ(*good, "example.com");
  EXPECT_EQ(good->size(), 11u);
  EXPECT_EQ(good.value(), "example.com");
  // std::move(good).value() moves the string out; good is not read again after this.
  std::string moved = std::move(good).value();
  EXPECT_EQ(moved, "example.com");

  // Asking for both transitional and nontransitional fails as invalid_flags, so this is a
  // ready-made failed result.
  const kavo::result<std::string> bad = kavo::to_ascii("a", kavo::flags::transitional |
                                                                kavo::flags::nontransitional);
  ASSERT_FALSE(bad.has_value());
  EXPECT_FALSE(static_cast<bool>(bad));
  EXPECT_EQ(bad.error(), kavo::errc::invalid_flags);
  // value_or returns the fallback because bad holds no value.
  EXPECT_EQ(bad.value_or("fallback"), "fallback");
  // One exception type, caught as itself and as the std::system_error it is,
  // carrying the code.
  EXPECT_THROW((void)bad.value(), kavo::bad_result_access);
  // Catching the base std::system_error shows the exception carries both the code and kavo's
  // category, not just a message.
  try {
    (void)bad.value();
    ADD_FAILURE() << "value() of an error did not throw";
  } catch (const std::system_error &e) {
    EXPECT_EQ(e.code(), kavo::errc::invalid_flags);
    EXPECT_EQ(&e.code().category(), &kavo::category());
  }
}

#if defined(__cpp_lib_expected)
TEST(Result, ConvertsToStdExpected) {
  using expected = std::expected<std::string, std::error_code>;
  // The conversion works from both an rvalue and a const lvalue. It targets only an expected with
  // the same value type, and there is no conversion to the bare value type.
  static_assert(std::is_convertible_v<kavo::result<std::string>, expected>);
  static_assert(std::is_convertible_v<const kavo::result<std::string> &, expected>);
  static_assert(!std::is_convertible_v<kavo::result<std::string>,
                                       std::expected<std::u32string, std::error_code>>);
  static_assert(!std::is_convertible_v<kavo::result<std::string>, std::string>);
  const kavo::result<std::string> good = kavo::to_ascii("Bücher.example");
  // This copies out of a const result; the next conversion moves from a temporary, and both must
  // give equal expected objects.
  const expected copied = good;
  ASSERT_TRUE(copied.has_value()) << copied.error().message();
  EXPECT_EQ(*copied, "xn--bcher-kva.example");
  const expected moved = kavo::to_ascii("Bücher.example");
  EXPECT_EQ(moved, copied);
  // "a", ZWJ, "b" fails the CONTEXTJ rule, and the converted expected carries that same code.
  const expected bad = kavo::to_ascii("a\u200Db");
  ASSERT_FALSE(bad.has_value()) << *bad;
  EXPECT_EQ(bad.error(), kavo::errc::contextj);
  // Code point results convert too: xn--tda decodes to U+00FC.
  const std::expected<std::u32string, std::error_code> wide = kavo::to_unicode(U"xn--tda");
  EXPECT_EQ(wide, std::u32string(U"\u00FC"));
}
#endif

// ---- Conversions, UTF-8 -------------------------------------------------------------

struct Utf8Case {
  std::string input;
  // A braced {} here is no flags. output is compared only when code is ok.
  kavo::flags flags;
  kavo::errc code;
  std::string output;
};

// The rows cover these cases. Uppercase ASCII is lowered, and ß is kept by default but mapped to
// ss under transitional. no_tr46 accepts lowercase Cyrillic but rejects uppercase. An empty name
// and bare dots come back as they are, and a 64-byte label exceeds the label limit. There are two
// conflicting flag pairs, an invalid lead byte, and NUL bytes placed anywhere.
TEST(ToAscii, Utf8NamesConvertOrFailWithTheLibrarysCode) {
  using kavo::errc;
  using kavo::flags;
  const Utf8Case cases[] = {
      {"bücher.example", {}, errc::ok, "xn--bcher-kva.example"},
      {"Bücher.Example", {}, errc::ok, "xn--bcher-kva.example"},
      {"faß.de", {}, errc::ok, "xn--fa-hia.de"},
      {"faß.de", flags::transitional, errc::ok, "fass.de"},
      {"abc", flags::normalize_nfc | flags::nontransitional, errc::ok, "abc"},
      {"\u0440\u0444", flags::no_tr46, errc::ok, "xn--p1ai"},
      {"", {}, errc::ok, ""},
      {"..", {}, errc::ok, ".."},
      {"\u0420\u0424", flags::no_tr46, errc::disallowed, ""},
      {std::string(64, 'a'), {}, errc::too_big_label, ""},
      {"a", flags::transitional | flags::nontransitional, errc::invalid_flags, ""},
      {"a", flags::no_tr46 | flags::transitional, errc::invalid_flags, ""},
      {"\xF8\xBF\xBF\xBF\xBF", flags::nontransitional, errc::encoding_error, ""},
      // A NUL byte is rejected, never taken as the end of the name.
      {"a\0b"s, {}, errc::encoding_error, ""},
      {"example.com\0"s, {}, errc::encoding_error, ""},
      {"\0"s, {}, errc::encoding_error, ""},
  };
  for (const Utf8Case &c : cases)
    expect_result(kavo::to_ascii(c.input, c.flags), c.code, c.output,
                  hex(c.input) + " flags " + std::to_string(c.flags.bits()));
}

// The xn-- prefix is matched without regard to case, while the decoded basic letters keep their
// case, as the Pro...esky row shows. Empty labels between dots pass through unchanged.
TEST(ToUnicode, Utf8NamesDecodeOrFailWithTheLibrarysCode) {
  using kavo::errc;
  const Utf8Case cases[] = {
      {"xn--bcher-kva.example", {}, errc::ok, "bücher.example"},
      {"XN--d9juau41awczczp", {}, errc::ok, "\u305D\u306E\u30B9\u30D4\u30FC\u30C9\u3067"},
      {"xn--Proprostnemluvesky-uyb24dma41a", {}, errc::ok, "Pro\u010Dprost\u011Bnemluv\u00ED\u010Desky"},
      {"a..b", {}, errc::ok, "a..b"},
      {"", {}, errc::ok, ""},
      {"xn--x.example", {}, errc::punycode_bad_input, ""},
      {"\x80" "bad.example", {}, errc::encoding_error, ""},
      {std::string(64, 'a'), {}, errc::too_big_label, ""},
      {"xn--bcher-kva\0.example"s, {}, errc::encoding_error, ""},
      {"\0"s, {}, errc::encoding_error, ""},
  };
  for (const Utf8Case &c : cases)
    expect_result(kavo::to_unicode(c.input), c.code, c.output, hex(c.input));
}

TEST(RegisterLabel, EitherOrBothFormsGiveTheALabel) {
  using kavo::errc;
  using kavo::flags;
  struct Case {
    std::optional<std::string> ulabel, alabel;
    kavo::flags flags;
    errc code;
    std::string output;
  };
  const std::string decomposed = "ra\u0308ksmo\u0308rga\u030As";
  // Either form alone, or both when they agree, gives the A-label. An all-ASCII label such as
  // -foo- comes back unchanged, and giving neither form gives an empty string. A decomposed
  // U-label is refused as not_nfc unless normalize_nfc is set, and an A-label with an uppercase
  // prefix is invalid_alabel.
  const Case cases[] = {
      {"bücher", std::nullopt, {}, errc::ok, "xn--bcher-kva"},
      {std::nullopt, "xn--bcher-kva", {}, errc::ok, "xn--bcher-kva"},
      {"bücher", "xn--bcher-kva", {}, errc::ok, "xn--bcher-kva"},
      {"-foo-", std::nullopt, {}, errc::ok, "-foo-"},
      {std::nullopt, std::nullopt, {}, errc::ok, ""},
      {decomposed, std::nullopt, flags::normalize_nfc, errc::ok, "xn--rksmrgs-5wao1o"},
      {decomposed, std::nullopt, {}, errc::not_nfc, ""},
      {"bucher", "xn--bcher-kva", {}, errc::ualabel_mismatch, ""},
      {std::nullopt, "xn--", {}, errc::invalid_alabel, ""},
      {std::nullopt, "XN--rksmrgs-5wao1o", {}, errc::invalid_alabel, ""},
      {"-bücher", std::nullopt, {}, errc::hyphen_startend, ""},
      {"\xFF", std::nullopt, {}, errc::encoding_error, ""},
      {"bü\0cher"s, std::nullopt, {}, errc::encoding_error, ""},
      {std::nullopt, "xn--bcher-kva\0"s, {}, errc::encoding_error, ""},
      {"bücher", "xn--bcher\0-kva"s, {}, errc::encoding_error, ""},
  };
  for (const Case &c : cases) {
    // The optional string_views point into the Case's strings, which outlive the call.
    std::optional<std::string_view> u, a;
    if (c.ulabel) u = *c.ulabel;
    if (c.alabel) a = *c.alabel;
    expect_result(kavo::register_label(u, a, c.flags), c.code, c.output,
                  (c.ulabel ? hex(*c.ulabel) : "(none)") + ", " +
                      (c.alabel ? hex(*c.alabel) : "(none)"));
  }
}

// ---- Conversions, code points ----------------------------------------------------------

TEST(ToAscii, CodePointNamesConvertOrFail) {
  using kavo::errc;
  struct Case {
    std::u32string input;
    kavo::flags flags;
    errc code;
    std::string output;
  };
  // A lone surrogate and a value above U+10FFFF are encoding errors, as is a NUL anywhere in the
  // code points.
  const Case cases[] = {
      {U"bücher.example", {}, errc::ok, "xn--bcher-kva.example"},
      {U"\u0440\u0444", kavo::flags::no_tr46, errc::ok, "xn--p1ai"},
      {U"", {}, errc::ok, ""},
      {{U'a', char32_t{0xD800}}, {}, errc::encoding_error, ""},
      {{U'a', char32_t{0x110000}}, {}, errc::encoding_error, ""},
      {U"a\0b"s, {}, errc::encoding_error, ""},
      {U"example\0"s, {}, errc::encoding_error, ""},
  };
  for (const Case &c : cases)
    expect_result(kavo::to_ascii(c.input, c.flags), c.code, c.output, hex(c.input));
}

TEST(ToUnicode, CodePointNamesDecodeOrFail) {
  using kavo::errc;
  struct Case {
    std::u32string input;
    errc code;
    std::u32string output;
  };
  // 255 code points, the most a decoded name holds, and one more.
  const std::u32string longest = std::u32string(63, U'a') + U"." + std::u32string(63, U'b') +
                                 U"." + std::u32string(63, U'c') + U"." + std::u32string(63, U'd');
  // longest is four 63-code-point labels and three dots, 4 × 63 + 3 = 255. Appending ".e" makes
  // 257, which fails as too_big_domain.
  const Case cases[] = {
      {U"xn--bcher-kva.example", errc::ok, U"bücher.example"},
      {U"XN----7SBAABF4DLDYSIEHP4NTB", errc::ok,
       U"\u0441\u0430\u043C\u0430\u0440\u0441\u043A\u0430\u044F-\u043E\u0431\u043B\u0430\u0441\u0442\u044C"},
      {U"", errc::ok, U""},
      {longest, errc::ok, longest},
      {longest + U".e", errc::too_big_domain, U""},
      {U"xn---tda", errc::punycode_bad_input, U""},
      {{U'a', char32_t{0xDC00}}, errc::encoding_error, U""},
      {U"xn--bcher-kva\0"s, errc::encoding_error, U""},
  };
  for (const Case &c : cases) expect_result(kavo::to_unicode(c.input), c.code, c.output, hex(c.input));
}

// ---- Punycode ---------------------------------------------------------------------------

// Code points from first to first + count - 1, each repeated.
std::u32string run(char32_t first, size_t count) {
  std::u32string s;
  // Each step appends first + i, so run(0x4E00, 3) is U+4E00, U+4E01, U+4E02.
  for (size_t i = 0; i < count; i++) s += static_cast<char32_t>(first + i);
  return s;
}

// Each row is checked both ways. The label must encode to the Punycode string, and the Punycode
// must decode to exactly the label, including mixed-case basic letters and U+10FFFF.
TEST(Punycode, EncodesAndDecodesRfc3492Samples) {
  struct Case {
    std::u32string label;
    std::string punycode;
  };
  const Case cases[] = {
      {U"\u4ED6\u4EEC\u4E3A\u4EC0\u4E48\u4E0D\u8BF4\u4E2D\u6587", "ihqwcrb4cv8a8dqg056pqjye"},
      {U"Pro\u010Dprost\u011Bnemluv\u00ED\u010Desky", "Proprostnemluvesky-uyb24dma41a"},
      {U"\u0644\u064A\u0647\u0645\u0627\u0628\u062A\u0643\u0644\u0645\u0648\u0634\u0639\u0631\u0628"
       U"\u064A\u061F",
       "egbpdaj6bu4bxfgehfvwxn"},
      {U"Hello-Another-Way-\u305D\u308C\u305E\u308C\u306E\u5834\u6240",
       "Hello-Another-Way--fc4qua05auwb3674vfr0b"},
      {U"\u00FC", "tda"},
      {U"_\u00FC", "_-eha"},
      {U"\U0010FFFF", "dn32g"},
  };
  for (const Case &c : cases) {
    expect_result(kavo::punycode_encode(c.label), kavo::errc::ok, c.punycode, hex(c.label));
    expect_result(kavo::punycode_decode(c.punycode), kavo::errc::ok, c.label, hex(c.punycode));
  }
}

TEST(Punycode, EncoderFailures) {
  using kavo::errc;
  struct Case {
    std::u32string label;
    errc code;
    std::string punycode;
  };
  // A label of basic code points only encodes to itself plus a trailing delimiter, so "-> $1.00
  // <-" gains one hyphen. An empty label encodes to an empty string, and a NUL inside a label is
  // an encoding error.
  const Case cases[] = {
      {U"", errc::ok, ""},
      {U"-> $1.00 <-", errc::ok, "-> $1.00 <--"},
      {{U'a', char32_t{0xD800}}, errc::punycode_bad_input, ""},
      {{char32_t{0x110000}}, errc::punycode_bad_input, ""},
      // delta = (0x10FFFF - 0x80) * 4097 does not fit 32 bits.
      {std::u32string(4096, U'a') + U"\U0010FFFF", errc::punycode_overflow, ""},
      {U"a\0\u00FC"s, errc::encoding_error, ""},
  };
  for (const Case &c : cases)
    expect_result(kavo::punycode_encode(c.label), c.code, c.punycode, hex(c.label));
}

TEST(Punycode, DecoderFailures) {
  using kavo::errc;
  // Decoding fails on an empty input and on a trailing delimiter with nothing after it. It also
  // fails on digit strings that are malformed or too large for 32 bits, and on any NUL.
  const std::pair<std::string, errc> cases[] = {
      {"", errc::punycode_bad_input},         {"abc-", errc::punycode_bad_input},
      {"-> $1.00 <--", errc::punycode_bad_input}, {"9", errc::punycode_bad_input},
      {"9999z", errc::punycode_bad_input},    {"99999999", errc::punycode_overflow},
      {"tda\0"s, errc::encoding_error},       {"\0"s, errc::encoding_error},
  };
  for (const auto &[input, code] : cases)
    expect_result(kavo::punycode_decode(input), code, std::u32string(), hex(input));
  // Digits are read without regard to case: TDA decodes like tda, to U+00FC.
  expect_result(kavo::punycode_decode("TDA"), errc::ok, std::u32string(U"\u00FC"), "TDA");
}

TEST(Punycode, LongLabelsAreNotCutShort) {
  // Results beyond any label's size; the codec has no limit of its own, and
  // neither has this layer.
  const std::u32string labels[] = {
      std::u32string(1000, U'a') + U"\u00FC",  // long basic part
      std::u32string(1000, U'\u00FC'),         // one digit per repetition
      run(0x4E00, 1500),                       // many distinct code points
      run(0x10000, 300) + std::u32string(300, U'z') + run(0x80, 300),
  };
  // Each label must encode to more than 256 characters and decode back exactly. The == inside
  // EXPECT_TRUE keeps the long strings out of a failure message, which prints only sizes.
  for (const std::u32string &label : labels) {
    auto encoded = kavo::punycode_encode(label);
    ASSERT_TRUE(encoded.has_value()) << label.size() << " code points: " << show(encoded);
    EXPECT_GT(encoded->size(), 256u);
    auto decoded = kavo::punycode_decode(*encoded);
    ASSERT_TRUE(decoded.has_value()) << show(decoded);
    EXPECT_TRUE(*decoded == label) << label.size() << " code points came back as "
                                   << decoded->size();
  }
}

// ---- Round trips ------------------------------------------------------------------------

TEST(RoundTrip, ToAsciiThenToUnicodeGivesTheNameBack) {
  const std::string names[] = {
      "bücher.example", "faß.de", "日本語.jp", "παράδειγμα.δοκιμή", "пример.рф",
      "xn--bcher-kva.example",  // an A-label is its own lookup form
      "example.com",
  };
  for (const std::string &name : names) {
    auto ascii = kavo::to_ascii(name);
    ASSERT_TRUE(ascii.has_value()) << hex(name) << " gave " << show(ascii);
    auto back = kavo::to_unicode(*ascii);
    ASSERT_TRUE(back.has_value()) << *ascii << " gave " << show(back);
    // An A-label input is its own lookup form, so only the ASCII result is compared. A Unicode
    // name must come back unchanged after the round trip.
    if (name.starts_with("xn--")) {
      EXPECT_EQ(*ascii, name);
    } else {
      EXPECT_EQ(*back, name) << "via " << *ascii;
    }

    // The ASCII result widened byte for byte to code points must decode, and re-encoding those
    // code points must give the same ASCII name. This ties the UTF-8 path to the code point path.
    auto wide = kavo::to_unicode(std::u32string(ascii->begin(), ascii->end()));
    ASSERT_TRUE(wide.has_value()) << *ascii << " gave " << show(wide);
    auto ascii32 = kavo::to_ascii(*wide);
    ASSERT_TRUE(ascii32.has_value()) << hex(*wide) << " gave " << show(ascii32);
    EXPECT_EQ(*ascii32, *ascii) << hex(*wide);
  }
}

// ---- Lookup into a caller's buffer, diagnoses -------------------------------------------

TEST(ToAscii, IntoTheCallersBufferWithoutAllocating) {
  using kavo::errc;
  using kavo::flags;
  struct Case {
    std::string input;
    kavo::flags flags;
    // room is the size of the span handed to to_ascii, not of the array behind it.
    size_t room;
    errc code;
    std::string output;
  };
  // 22 bytes is the 21-character result plus its terminator. 21 bytes fails with too_big_domain,
  // and so does room 0 even for the empty name, which needs one byte for the terminator.
  const Case cases[] = {
      {"Bücher.Example", {}, 256, errc::ok, "xn--bcher-kva.example"},
      {"Bücher.Example", {}, 22, errc::ok, "xn--bcher-kva.example"},
      {"Bücher.Example", {}, 21, errc::too_big_domain, ""},
      {"", {}, 1, errc::ok, ""},
      {"", {}, 0, errc::too_big_domain, ""},
      {"\u0420\u0424", flags::no_tr46, 256, errc::disallowed, ""},
      {"a", flags::transitional | flags::nontransitional, 256, errc::invalid_flags, ""},
      {"a\0b"s, {}, 256, errc::encoding_error, ""},
  };
  for (const Case &c : cases) {
    // The array is one byte longer than KAVO_LOOKUP_BUF_SIZE and is filled with '#', so written
    // and untouched bytes can be told apart.
    std::array<char, KAVO_LOOKUP_BUF_SIZE + 1> buffer;
    buffer.fill('#');
    // Any heap allocation throws while this is set, so a passing row shows the buffer form
    // allocates nothing. The flag is cleared before the checks so GoogleTest's messages can
    // allocate.
    fail_allocation = true;  // nothing may come from the heap
    auto r = kavo::to_ascii(c.input, std::span<char>(buffer.data(), c.room), c.flags);
    fail_allocation = false;
    const std::string what = hex(c.input) + " room " + std::to_string(c.room);
    if (c.code == errc::ok) {
      ASSERT_TRUE(r.has_value()) << what << " gave " << kavo::symbol(r.error());
      EXPECT_EQ(*r, c.output) << what;
      // The returned view points into the caller's buffer and is followed there by a NUL
      // terminator.
      EXPECT_EQ(r->data(), buffer.data()) << what;
      EXPECT_EQ(buffer[r->size()], '\0') << what;
    } else {
      ASSERT_FALSE(r.has_value()) << what;
      EXPECT_EQ(r.error(), c.code) << what << " gave " << kavo::symbol(r.error());
      // On failure the first byte still holds '#', so nothing was written at the start of the
      // buffer.
      EXPECT_EQ(buffer[0], '#') << what << ": buffer written on failure";
    }
  }
}

// Every form of buffer, with a name that converts and one that fails: no
// crash, the documented code, nothing written past the span (nor anything
// at all on failure).
TEST(ToAscii, EveryFormOfBufferWithAGoodAndAFailingName) {
  using kavo::errc;
  const std::string converted = "xn--bcher-kva.example";
  // This comes to 21 + 1 = 22 bytes.
  const size_t exact = converted.size() + 1;  // the name and its terminator
  // covered: the first room bytes of the storage, for the forms that use it.
  using call = kavo::result<std::string_view> (*)(const std::string &name, std::span<char> covered);
  // Captureless lambdas convert to the plain function pointer type call, so every form fits one
  // table.
  const call over_storage = [](const std::string &name, std::span<char> covered) {
    return kavo::to_ascii(name, covered);
  };
  struct Form {
    const char *what;
    size_t room;
    call lookup;
  };
  // The first two forms ignore the storage and pass buffers with no data at all. The other three
  // pass the first room bytes of storage.
  const Form forms[] = {
      {"empty vector", 0,
       [](const std::string &name, std::span<char>) {
         std::vector<char> none;
         return kavo::to_ascii(name, none);
       }},
      {"span{}", 0,
       [](const std::string &name, std::span<char>) {
         return kavo::to_ascii(name, std::span<char>{});
       }},
      {"zero-length span over storage", 0, over_storage},
      {"exact size", exact, over_storage},
      {"one byte short", exact - 1, over_storage},
  };
  struct Name {
    std::string input;
    errc code;  // in a buffer with room
  };
  const Name names[] = {
      {"Bücher.Example", errc::ok},
      {"bücher.a\u200Db", errc::contextj},
      {"bücher\0.example"s, errc::encoding_error},
  };
  for (const Form &form : forms) {
    for (const Name &name : names) {
      std::array<char, 64> storage;
      storage.fill('#');
      // first(form.room) limits the span, so every byte of storage past room acts as a guard byte.
      const auto r = form.lookup(name.input, std::span<char>(storage).first(form.room));
      const std::string what = std::string(form.what) + ", " + hex(name.input);
      // A name that fails on its own keeps its own code in every buffer, even one of size 0. A
      // convertible name fails with too_big_domain only when room is under 22.
      const errc want = name.code != errc::ok ? name.code
                        : form.room < exact   ? errc::too_big_domain
                                              : errc::ok;
      if (want == errc::ok) {
        ASSERT_TRUE(r.has_value()) << what << " gave " << kavo::symbol(r.error());
        EXPECT_EQ(*r, converted) << what;
        EXPECT_EQ(r->data(), storage.data()) << what;
      } else {
        ASSERT_FALSE(r.has_value()) << what << " gave " << hex(std::string(*r));
        EXPECT_EQ(r.error(), want) << what << " gave " << kavo::symbol(r.error());
      }
      // After success, only bytes from room onward must still be '#'. After any failure, every
      // byte of storage must be.
      const size_t untouched = want == errc::ok ? form.room : 0;
      for (size_t i = untouched; i < storage.size(); ++i)
        ASSERT_EQ(storage[i], '#') << what << ": byte " << i << " written";
    }
  }
}

// The buffer is a template parameter: a braced list is the flags, and only
// what outlives the call is taken for a buffer.
template <class B>
concept takes_buffer = requires(B &&buffer) { kavo::to_ascii("a", std::forward<B>(buffer)); };

TEST(ToAscii, BracedSecondArgumentIsTheFlags) {
  static_assert(takes_buffer<std::span<char>> && takes_buffer<std::vector<char> &> &&
                takes_buffer<std::array<char, 8> &> && takes_buffer<std::string &> &&
                takes_buffer<char (&)[8]>);
  // span<const char> is refused as a buffer too, since the result is written into it.
  static_assert(!takes_buffer<std::vector<char>> && !takes_buffer<const std::vector<char> &> &&
                !takes_buffer<std::span<const char>>);
  // {} cannot deduce the template buffer parameter, so this call selects the flags overload. It
  // returns an allocated std::string result instead of a view.
  auto r = kavo::to_ascii("Bücher.Example", {});
  static_assert(std::is_same_v<decltype(r), kavo::result<std::string>>);
  EXPECT_EQ(r.value(), "xn--bcher-kva.example");
}

// ---- char8_t ----------------------------------------------------------------------------

std::string as_chars(std::u8string_view s) { return std::string(s.begin(), s.end()); }

// Each u8string and its byte-identical char string must give identical results, compared through
// show() as hex or code name. This includes the failing names. The checks cover to_ascii with and
// without transitional, the buffer form, to_unicode and register_label.
TEST(Char8, EveryFormGivesWhatTheCharFormGives) {
  using kavo::errc;
  const std::u8string names[] = {
      u8"Bücher.Example", u8"faß.de", u8"xn--bcher-kva.example", u8"bücher.a\u200Db",
      u8"-bücher", u8"", u8"a\0b"s, u8"\U0001F600"};
  for (const std::u8string &name : names) {
    const std::string same = as_chars(name);
    const std::string what = hex(same);
    for (kavo::flags f : {kavo::flags::none, kavo::flags::transitional}) {
      const auto wide = kavo::to_ascii(name, f), narrow = kavo::to_ascii(same, f);
      EXPECT_EQ(show(wide), show(narrow)) << what;
    }
    std::array<char, KAVO_LOOKUP_BUF_SIZE> buffer;
    const auto in_buffer = kavo::to_ascii(name, buffer);
    const auto allocated = kavo::to_ascii(same);
    EXPECT_EQ(show(in_buffer), show(allocated)) << what;
    // to_unicode of a u8string gives a u8string result.
    const kavo::result<std::u8string> decoded = kavo::to_unicode(name);
    EXPECT_EQ(show(decoded), show(kavo::to_unicode(same))) << what;
    const auto registered = kavo::register_label(name, std::nullopt);
    EXPECT_EQ(show(registered), show(kavo::register_label(same, std::nullopt))) << what;
  }
  // (GoogleTest's library may lack the printer of std::u8string: compared in hex.)
  EXPECT_EQ(show(kavo::to_unicode(u8"xn--bcher-kva.example")), hex("bücher.example"));
  // The char8_t overloads accept a u8 A-label with no U-label, both forms together, and a
  // mismatching pair.
  expect_result(kavo::register_label(std::nullopt, u8"xn--bcher-kva"), errc::ok,
                std::string("xn--bcher-kva"), "(none), xn--bcher-kva");
  expect_result(kavo::register_label(u8"bücher", u8"xn--bcher-kva"), errc::ok,
                std::string("xn--bcher-kva"), "bücher, xn--bcher-kva");
  expect_result(kavo::register_label(u8"bucher", u8"xn--bcher-kva"), errc::ualabel_mismatch,
                std::string(), "bucher, xn--bcher-kva");
  // Neither form given: the char form, as before.
  expect_result(kavo::register_label(std::nullopt, std::nullopt), errc::ok, std::string(),
                "(none), (none)");
}

TEST(Diagnose, NamesTheLabelTheBytesAndTheCharacter) {
  using kavo::errc;
  using kavo::flags;
  struct Case {
    std::optional<std::string> ulabel, alabel;  // lookup: the name in ulabel, no alabel
    bool lookup;
    kavo::flags flags;
    errc code;
    size_t label, offset, length;
    char32_t codepoint;
  };
  // no_label marks a diagnosis that blames no single label. This is the case for a success, for
  // invalid flags and for a NUL byte.
  const size_t none = kavo::diagnosis::no_label;
  // offset and length are byte positions in the whole input, and label is a zero-based index. In
  // "bücher.dé😀" the emoji starts at byte 7 + 1 + 3 = 11, is 4 bytes long, and is in label 1. In
  // "bü\0cher" the NUL sits at byte 3.
  const Case cases[] = {
      {"bücher.dé\U0001F600", std::nullopt, true, {}, errc::disallowed, 1, 11, 4, U'\U0001F600'},
      {"bü cher.de", std::nullopt, true, {}, errc::alabel_roundtrip_failed, 0, 3, 1, U' '},
      {"a.xn--wca", std::nullopt, true, {}, errc::invalid_nontransitional, 1, 2, 7, U'\u00DC'},
      {"a.-b", std::nullopt, true, {}, errc::hyphen_startend, 1, 2, 1, '-'},
      {"bücher.example", std::nullopt, true, {}, errc::ok, none, 0, 0, 0},
      {"a", std::nullopt, true, flags::transitional | flags::nontransitional, errc::invalid_flags,
       none, 0, 0, 0},
      {"ab.c\0d"s, std::nullopt, true, {}, errc::encoding_error, none, 4, 1, 0},
      {"Bücher", std::nullopt, false, {}, errc::disallowed, 0, 0, 1, U'B'},
      {std::nullopt, "xn--RKSMRGS-5wao1o", false, {}, errc::disallowed, 0, 0, 18, U'R'},
      {"bücher", "xn--bcher-kva", false, {}, errc::ok, none, 0, 0, 0},
      {"bü\0cher"s, std::nullopt, false, {}, errc::encoding_error, none, 3, 1, 0},
  };
  for (const Case &c : cases) {
    std::optional<std::string_view> u, a;
    if (c.ulabel) u = *c.ulabel;
    if (c.alabel) a = *c.alabel;
    const kavo::diagnosis d =
        c.lookup ? kavo::diagnose_lookup(*u, c.flags) : kavo::diagnose_register(u, a, c.flags);
    const std::string what = (c.ulabel ? hex(*c.ulabel) : "(none)") + ", " +
                             (c.alabel ? hex(*c.alabel) : "(none)");
    EXPECT_EQ(d.code, c.code) << what << " gave " << kavo::symbol(d.code);
    EXPECT_EQ(d.label, c.label) << what;
    EXPECT_EQ(d.offset, c.offset) << what;
    EXPECT_EQ(d.length, c.length) << what;
    EXPECT_EQ(d.codepoint, c.codepoint) << what;
    // Every lookup failure except encoding_error must give the same code as to_ascii on the same
    // input and flags.
    if (c.lookup && c.code != errc::ok && c.code != errc::encoding_error) {
      EXPECT_EQ(d.code, kavo::to_ascii(*u, c.flags).error()) << what;
    }
  }
}

// ---- Memory -----------------------------------------------------------------------------

TEST(Memory, ThrowingStringAllocationLeaksNothing) {
  // Each call below gets its result from the library, then fails to build the
  // std::string (longer than any small-string buffer); the library's memory
  // must be released all the same (LeakSanitizer checks in the sanitizer
  // build).
  const auto attempt = [](auto &&call) {
    // The flag is armed only for the duration of call(). If call() returns without any operator
    // new, the row fails, since the point is an allocation failing after the library call.
    fail_allocation = true;
    try {
      (void)call();
      // The flag is cleared before ADD_FAILURE and in the handler, so GoogleTest's own allocations
      // succeed.
      fail_allocation = false;
      ADD_FAILURE() << "no allocation was attempted";
    } catch (const std::bad_alloc &) {
      fail_allocation = false;
    }
  };
  attempt([] { return kavo::to_ascii("bücher-und-zeitschriften.example"); });
  attempt([] { return kavo::to_ascii(U"bücher-und-zeitschriften.example"); });
  attempt([] { return kavo::to_unicode("xn--bcher-kva.example.example"); });
  attempt([] { return kavo::register_label("bücherundzeitschriften", std::nullopt); });
  attempt([] { return kavo::to_unicode(U"xn--bcher-kva.example"); });
  attempt([] { return kavo::punycode_encode(U"bücherundzeitschriften"); });
  // Without the failure the same calls succeed.
  auto ok = kavo::to_ascii("bücher-und-zeitschriften.example");
  EXPECT_TRUE(ok.has_value()) << show(ok);
}

}  // namespace
