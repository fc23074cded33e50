// kavo.hpp - the C++ interface of libkavo: a thin layer over kavo.h.
//
// Copyright (c) 2026 the libkavo authors. MIT licence; see LICENSE.
//
// Requires C++20; compiled under an older standard it stops at one #error
// that says so. Everything here is inline and calls only the exported C
// entry points of kavo.h, so it adds no symbols to the library and works with
// any libkavo.so.0. It reads the same under every standard from C++20 on, so
// translation units of C++20 and of C++23 may be mixed in one program and
// pass results between them.
//
// Conventions that hold for every function below:
//   - a conversion returns kavo::result<T>: the converted string, or the
//     library's result code as a std::error_code of kavo::category(). It is
//     this header's own class under every standard, and converts to
//     std::expected<T, std::error_code> where the standard library has that
//     (C++23). Its value() throws kavo::bad_result_access, a
//     std::system_error carrying the code, when there is no value;
//   - a string view holding a NUL byte, or a std::u32string_view holding
//     U+0000, is rejected with kavo::errc::encoding_error before the library
//     is called: the C interface would take the zero as the end of the
//     string and silently convert only what comes before it;
//   - text in std::string / std::string_view is UTF-8 (the A-labels and
//     Punycode are ASCII); text in std::u32string / std::u32string_view is
//     Unicode code points. The conversions that read UTF-8 also read it as
//     char8_t (std::u8string_view, u8"..." literals) and give the same;
//     to_unicode() then answers in std::u8string;
//   - memory that the library hands out is owned at once and released on
//     every path; the only exceptions that a conversion lets through are
//     those of allocating strings (std::bad_alloc), and nothing leaks then;
//   - calls keep no state and may run on any number of threads at once.
//
// Example:
//   if (auto ascii = kavo::to_ascii("bücher.example"))
//     use(*ascii);                              // "xn--bcher-kva.example"
//   else if (ascii.error() == kavo::errc::disallowed)
//     report(ascii.error().message());
#ifndef KAVO_HPP
#define KAVO_HPP

// MSVC reports its standard in _MSVC_LANG (__cplusplus only with
// /Zc:__cplusplus). One error, and nothing else of the header then.
#if !defined(__cplusplus) || (defined(_MSVC_LANG) ? _MSVC_LANG : __cplusplus) < 202002L
#error "kavo.hpp needs C++20 or later (for example -std=c++20); from C, include kavo.h"
#else

#include <version>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <type_traits>
#include <utility>

#include "kavo.h"

namespace kavo {

// ---- Flags ------------------------------------------------------------------

// A set of the KAVO_* flag bits of kavo.h, passed by value to to_ascii() and
// register_label(). It converts neither from nor to int implicitly; use the
// named constants and the operators |, &, ^ and ~, or flags(int) and bits()
// at the boundary with C code. Bits without a name are ignored by the library.
class flags {
 public:
  // The empty set: the library's defaults (for a lookup, non-transitional
  // UTS #46 processing).
  constexpr flags() noexcept = default;
  // The set whose bits are those of a C flag word.
  constexpr explicit flags(int bits) noexcept : bits_(bits) {}

  // The C flag word.
  [[nodiscard]] constexpr int bits() const noexcept { return bits_; }
  // True when any bit is set, so that `if (f & flags::transitional)` reads.
  constexpr explicit operator bool() const noexcept { return bits_ != 0; }

  friend constexpr flags operator|(flags a, flags b) noexcept { return flags(a.bits_ | b.bits_); }
  friend constexpr flags operator&(flags a, flags b) noexcept { return flags(a.bits_ & b.bits_); }
  friend constexpr flags operator^(flags a, flags b) noexcept { return flags(a.bits_ ^ b.bits_); }
  friend constexpr flags operator~(flags a) noexcept { return flags(~a.bits_); }
  constexpr flags &operator|=(flags o) noexcept { return *this = *this | o; }
  constexpr flags &operator&=(flags o) noexcept { return *this = *this & o; }
  constexpr flags &operator^=(flags o) noexcept { return *this = *this ^ o; }
  friend constexpr bool operator==(flags, flags) noexcept = default;

  // The named flags; see kavo.h for what each does and which conversions
  // honour it.
  static const flags none;                  // 0
  static const flags normalize_nfc;         // KAVO_NORMALIZE_NFC
  static const flags alabel_roundtrip;      // KAVO_ALABEL_ROUNDTRIP
  static const flags transitional;          // KAVO_TRANSITIONAL
  static const flags nontransitional;       // KAVO_NONTRANSITIONAL
  static const flags use_std3_ascii_rules;  // KAVO_USE_STD3_ASCII_RULES
  static const flags no_tr46;               // KAVO_NO_TR46
  static const flags no_alabel_roundtrip;   // KAVO_NO_ALABEL_ROUNDTRIP

 private:
  int bits_ = 0;
};

inline constexpr flags flags::none{0};
inline constexpr flags flags::normalize_nfc{KAVO_NORMALIZE_NFC};
inline constexpr flags flags::alabel_roundtrip{KAVO_ALABEL_ROUNDTRIP};
inline constexpr flags flags::transitional{KAVO_TRANSITIONAL};
inline constexpr flags flags::nontransitional{KAVO_NONTRANSITIONAL};
inline constexpr flags flags::use_std3_ascii_rules{KAVO_USE_STD3_ASCII_RULES};
inline constexpr flags flags::no_tr46{KAVO_NO_TR46};
inline constexpr flags flags::no_alabel_roundtrip{KAVO_NO_ALABEL_ROUNDTRIP};

// ---- Result codes -----------------------------------------------------------

// The result codes of kavo.h, with the same values, for use with
// std::error_code: `ec == kavo::errc::disallowed`. The names are those of the
// KAVO_* constants in lower case (KAVO_2HYPHEN is two_hyphen).
enum class errc : int {
  ok = KAVO_OK,  // success; an error_code made from it is false
  malloc = KAVO_MALLOC,
  no_nodeset = KAVO_NO_NODESET,
  iconv_fail = KAVO_ICONV_FAIL,
  encoding_error = KAVO_ENCODING_ERROR,
  nfc = KAVO_NFC,
  punycode_bad_input = KAVO_PUNYCODE_BAD_INPUT,
  punycode_big_output = KAVO_PUNYCODE_BIG_OUTPUT,
  punycode_overflow = KAVO_PUNYCODE_OVERFLOW,
  too_big_domain = KAVO_TOO_BIG_DOMAIN,
  too_big_label = KAVO_TOO_BIG_LABEL,
  invalid_alabel = KAVO_INVALID_ALABEL,
  ualabel_mismatch = KAVO_UALABEL_MISMATCH,
  invalid_flags = KAVO_INVALID_FLAGS,
  empty_label = KAVO_EMPTY_LABEL,
  not_nfc = KAVO_NOT_NFC,
  two_hyphen = KAVO_2HYPHEN,
  hyphen_startend = KAVO_HYPHEN_STARTEND,
  leading_combining = KAVO_LEADING_COMBINING,
  disallowed = KAVO_DISALLOWED,
  contextj = KAVO_CONTEXTJ,
  contextj_no_rule = KAVO_CONTEXTJ_NO_RULE,
  contexto = KAVO_CONTEXTO,
  contexto_no_rule = KAVO_CONTEXTO_NO_RULE,
  unassigned = KAVO_UNASSIGNED,
  bidi = KAVO_BIDI,
  dot_in_label = KAVO_DOT_IN_LABEL,
  invalid_transitional = KAVO_INVALID_TRANSITIONAL,
  invalid_nontransitional = KAVO_INVALID_NONTRANSITIONAL,
  alabel_roundtrip_failed = KAVO_ALABEL_ROUNDTRIP_FAILED,
};

namespace detail {
class category_impl final : public std::error_category {
 public:
  const char *name() const noexcept override { return "kavo"; }
  std::string message(int code) const override { return kavo_strerror(code); }
};
}  // namespace detail

// The error category of libkavo's result codes: name() is "kavo", message()
// is kavo_strerror's text ("Unknown error" for a value that is no code).
// Error codes compare their categories by address, so the one instance must
// stay one across shared objects, whatever visibility they are built with.
#if defined(__GNUC__)
__attribute__((visibility("default")))
#endif
inline const std::error_category &category() noexcept {
  static const detail::category_impl instance;
  return instance;
}

inline std::error_code make_error_code(errc code) noexcept {
  return {static_cast<int>(code), category()};
}

// The symbolic name of a code, e.g. "KAVO_DISALLOWED" ("KAVO_UNKNOWN" for a
// value that is no code). Constant text.
[[nodiscard]] inline const char *symbol(errc code) noexcept {
  return kavo_strerror_symbol(static_cast<int>(code));
}

// As above for an error_code of kavo::category(); "KAVO_UNKNOWN" for one of
// another category.
[[nodiscard]] inline const char *symbol(const std::error_code &code) noexcept {
  // Positive values are never result codes, so 1 names the unknown one.
  return kavo_strerror_symbol(code.category() == category() ? code.value() : 1);
}

// ---- Results ----------------------------------------------------------------

// What result<T>::value() throws when the result holds a failure: a
// std::system_error whose code() is that failure, an error_code of
// kavo::category() that compares equal to its kavo::errc. The same type under
// every standard, so `catch (const std::system_error &)` keeps catching when
// a program moves to C++23.
class bad_result_access : public std::system_error {
 public:
  explicit bad_result_access(std::error_code code) : std::system_error(code) {}
};

template <class T>
class result;

namespace detail {
template <class T>
result<T> failure(int code);

// A type of the shape of std::expected<T, std::error_code>, that type itself
// where the standard library has it. Described rather than named, so that
// result reads the same, token for token, under C++20 and C++23.
template <class E, class T>
concept expected_of = requires {
  typename E::value_type;
  typename E::error_type;
  typename E::unexpected_type;
} && std::is_same_v<typename E::value_type, T> &&
    std::is_same_v<typename E::error_type, std::error_code> &&
    std::is_constructible_v<E, std::in_place_t, T> &&
    std::is_constructible_v<E, typename E::unexpected_type>;
}  // namespace detail

// A converted string or the library's result code: the part of
// std::expected<T, std::error_code> that a caller reads, and convertible to
// that type where the standard library has it (C++23):
//   std::expected<std::string, std::error_code> e = kavo::to_ascii(name);
template <class T>
class result {
 public:
  using value_type = T;
  using error_type = std::error_code;

  result(const T &value) : value_(value) {}                 // NOLINT: implicit as in std::expected
  result(T &&value) noexcept : value_(std::move(value)) {}  // NOLINT

  [[nodiscard]] bool has_value() const noexcept { return !error_; }
  explicit operator bool() const noexcept { return has_value(); }

  // The value; throws bad_result_access with the code when there is none.
  T &value() & { return check(), value_; }
  const T &value() const & { return check(), value_; }
  T &&value() && { return check(), std::move(value_); }
  template <class U>
  T value_or(U &&other) const & {
    return has_value() ? value_ : static_cast<T>(std::forward<U>(other));
  }

  // The code of a failure (a false error_code when there is a value).
  [[nodiscard]] const std::error_code &error() const noexcept { return error_; }

  // The value; to be read only when there is one.
  T &operator*() & noexcept { return value_; }
  const T &operator*() const & noexcept { return value_; }
  T &&operator*() && noexcept { return std::move(value_); }
  T *operator->() noexcept { return &value_; }
  const T *operator->() const noexcept { return &value_; }

  // The same value or code as std::expected<T, std::error_code>.
  template <class Expected>
    requires detail::expected_of<Expected, T>
  operator Expected() const & {  // NOLINT: implicit, a result is used where an expected is
    if (has_value()) return Expected(std::in_place, value_);
    return Expected(typename Expected::unexpected_type(error_));
  }
  template <class Expected>
    requires detail::expected_of<Expected, T>
  operator Expected() && {  // NOLINT
    if (has_value()) return Expected(std::in_place, std::move(value_));
    return Expected(typename Expected::unexpected_type(error_));
  }

 private:
  friend result detail::failure<T>(int code);
  explicit result(std::error_code error) noexcept : error_(error) {}
  void check() const {
    if (error_) throw bad_result_access(error_);
  }

  T value_{};
  std::error_code error_;
};

namespace detail {

template <class T>
result<T> failure(int code) {
  return result<T>(std::error_code(code, category()));
}

// Memory handed out by the library, released with kavo_free.
struct kavo_deleter {
  void operator()(void *ptr) const noexcept { kavo_free(ptr); }
};
template <class T>
using owned = std::unique_ptr<T, kavo_deleter>;

// The C interface types code points as uint32_t, C++ as char32_t: the same
// size, alignment and representation. The library reads and writes them
// behind its own call boundary only.
static_assert(sizeof(char32_t) == sizeof(uint32_t) && alignof(char32_t) == alignof(uint32_t));
inline const uint32_t *c_codepoints(std::u32string_view s) noexcept {
  return reinterpret_cast<const uint32_t *>(s.data());
}

// A zero-terminated copy of a view for the entry points that want one; names
// fit the buffer on the stack, anything longer goes to the heap.
class terminated {
 public:
  explicit terminated(std::string_view s) {
    if (s.size() < small_.size()) {
      s.copy(small_.data(), s.size());
      small_[s.size()] = '\0';
      str_ = small_.data();
    } else {
      large_.assign(s);
      str_ = large_.c_str();
    }
  }
  terminated(const terminated &) = delete;
  terminated &operator=(const terminated &) = delete;
  const char *c_str() const noexcept { return str_; }

 private:
  std::array<char, 256> small_;
  std::string large_;
  const char *str_;
};

inline bool has_nul(std::string_view s) noexcept { return s.find('\0') != s.npos; }
inline bool has_nul(std::u32string_view s) noexcept { return s.find(U'\0') != s.npos; }

// UTF-8 given as char8_t, seen as the char the C interface reads: the same
// size and representation, and char may view any object.
inline std::string_view chars(std::u8string_view s) noexcept {
  return {reinterpret_cast<const char *>(s.data()), s.size()};
}
inline std::optional<std::string_view> chars(std::optional<std::u8string_view> s) noexcept {
  if (!s) return std::nullopt;
  return chars(*s);
}

// A zero-terminated string from the library (null for none) as a
// std::string, or as a std::u8string (its bytes converted one by one).
template <class String = std::string>
result<String> take_string(int rc, char *raw) {
  owned<char> held(raw);  // released even when the copy below throws
  if (rc != KAVO_OK) return failure<String>(rc);
  if (!held) return String();
  const char *text = held.get();
  return String(text, text + std::char_traits<char>::length(text));
}

}  // namespace detail

// ---- Conversions ------------------------------------------------------------

// A domain name in UTF-8 to its ASCII form for lookup (kavo_to_ascii_8z:
// UTS #46 processing unless flags::no_tr46, the IDNA2008 rules per label,
// Punycode). Fails with the library's code, with errc::invalid_flags for a
// contradictory set, or with errc::encoding_error for a NUL byte.
[[nodiscard]] inline result<std::string> to_ascii(std::string_view name, flags f = {}) {
  if (detail::has_nul(name)) return detail::failure<std::string>(KAVO_ENCODING_ERROR);
  detail::terminated input(name);
  char *out = nullptr;
  int rc = kavo_to_ascii_8z(input.c_str(), &out, f.bits());
  return detail::take_string(rc, out);
}

// As above for a name in UTF-8 given as char8_t.
[[nodiscard]] inline result<std::string> to_ascii(std::u8string_view name, flags f = {}) {
  return to_ascii(detail::chars(name), f);
}

// As above for a name given as code points (kavo_to_ascii_4i_alloc); a
// surrogate, a value above U+10FFFF or U+0000 fails with
// errc::encoding_error.
[[nodiscard]] inline result<std::string> to_ascii(std::u32string_view name, flags f = {}) {
  if (detail::has_nul(name)) return detail::failure<std::string>(KAVO_ENCODING_ERROR);
  char *out = nullptr;
  int rc = kavo_to_ascii_4i_alloc(detail::c_codepoints(name), name.size(), &out, f.bits());
  return detail::take_string(rc, out);
}

// An ASCII-compatible domain name back to Unicode, UTF-8 in and out
// (kavo_to_unicode_8z8z): every "xn--" label is Punycode-decoded, other
// labels are kept; nothing is mapped or checked beyond encodings and lengths.
// A NUL byte fails with errc::encoding_error.
namespace detail {
template <class String>
result<String> to_unicode_as(std::string_view name) {
  if (has_nul(name)) return failure<String>(KAVO_ENCODING_ERROR);
  terminated input(name);
  char *out = nullptr;
  int rc = kavo_to_unicode_8z8z(input.c_str(), &out, 0);
  return take_string<String>(rc, out);
}
}  // namespace detail

[[nodiscard]] inline result<std::string> to_unicode(std::string_view name) {
  return detail::to_unicode_as<std::string>(name);
}

// As above, UTF-8 as char8_t in and out.
[[nodiscard]] inline result<std::u8string> to_unicode(std::u8string_view name) {
  return detail::to_unicode_as<std::u8string>(detail::chars(name));
}

// As above, code points in and out (kavo_to_unicode_44i). A surrogate, a
// value above U+10FFFF or U+0000 in the input fails with errc::encoding_error.
[[nodiscard]] inline result<std::u32string> to_unicode(std::u32string_view name) {
  if (detail::has_nul(name)) return detail::failure<std::u32string>(KAVO_ENCODING_ERROR);
  // A decoded name holds at most 255 code points; should the library ever
  // report more, the call is repeated with room for all of them.
  std::array<uint32_t, 256> buffer;
  size_t length = buffer.size();
  int rc = kavo_to_unicode_44i(detail::c_codepoints(name), name.size(), buffer.data(), &length, 0);
  if (rc != KAVO_OK) return detail::failure<std::u32string>(rc);
  if (length <= buffer.size()) return std::u32string(buffer.data(), buffer.data() + length);
  std::u32string out(length, U'\0');
  size_t capacity = out.size();
  rc = kavo_to_unicode_44i(detail::c_codepoints(name), name.size(),
                           reinterpret_cast<uint32_t *>(out.data()), &capacity, 0);
  if (rc != KAVO_OK) return detail::failure<std::u32string>(rc);
  out.resize(capacity < out.size() ? capacity : out.size());
  return out;
}

// Registration of a single label (RFC 5891 section 4) through
// kavo_register_u8: the label is given as U-label (UTF-8), as A-label
// ("xn--..."), or both, which must then match; std::nullopt stands for a form
// not given. Returns the A-label (an all-ASCII U-label comes back as it is),
// or an empty string when neither form is given. Only flags::normalize_nfc
// has an effect, and only on a U-label given alone. A NUL byte in either form
// fails with errc::encoding_error.
[[nodiscard]] inline result<std::string> register_label(std::optional<std::string_view> ulabel,
                                                        std::optional<std::string_view> alabel,
                                                        flags f = {}) {
  if ((ulabel && detail::has_nul(*ulabel)) || (alabel && detail::has_nul(*alabel)))
    return detail::failure<std::string>(KAVO_ENCODING_ERROR);
  std::optional<detail::terminated> u, a;
  if (ulabel) u.emplace(*ulabel);
  if (alabel) a.emplace(*alabel);
  char *out = nullptr;
  int rc = kavo_register_u8(u ? u->c_str() : nullptr, a ? a->c_str() : nullptr, &out, f.bits());
  return detail::take_string(rc, out);
}

namespace detail {
// A form of a label given as char8_t (a std::u8string_view, u8"...", an
// optional of one) or std::nullopt.
template <class L>
concept u8_label = std::is_convertible_v<L, std::optional<std::u8string_view>>;
template <class L>
concept no_label = std::is_same_v<std::remove_cvref_t<L>, std::nullopt_t>;
}  // namespace detail

// As above with the labels in UTF-8 as char8_t: register_label(u8"bücher",
// std::nullopt). A template, so that register_label(std::nullopt,
// std::nullopt) and braced lists keep meaning the form above.
template <class U, class A>
  requires detail::u8_label<U> && detail::u8_label<A> &&
           (!detail::no_label<U> || !detail::no_label<A>)
[[nodiscard]] inline result<std::string> register_label(U &&ulabel, A &&alabel, flags f = {}) {
  const std::optional<std::u8string_view> u = std::forward<U>(ulabel);
  const std::optional<std::u8string_view> a = std::forward<A>(alabel);
  return register_label(detail::chars(u), detail::chars(a), f);
}

// ---- Lookup into a caller's buffer; what failed, and where -------------------
// These call entry points of version node KAVO_0.1.0 of libkavo.so.0.

#if defined(kavo_lookup_u8_buf)
namespace detail {
// What a name may be written into: anything that converts to
// std::span<char> and outlives the call (a span, an array, an lvalue
// std::vector<char> or std::string; not a temporary container).
template <class B>
concept char_buffer = std::is_convertible_v<B, std::span<char>>;

inline result<std::string_view> lookup_into(std::string_view name, std::span<char> buffer,
                                            flags f) {
  if (has_nul(name)) return failure<std::string_view>(KAVO_ENCODING_ERROR);
  terminated input(name);
  // An empty span may have no storage (an empty vector's data() is null),
  // and a null buffer asks kavo_lookup_u8_buf only to check the name. It gets
  // a byte it has no room to write (dstlen 0) instead, and answers as for any
  // buffer too small.
  char no_room = 0;
  char *dst = buffer.empty() ? &no_room : buffer.data();
  int rc = kavo_lookup_u8_buf(reinterpret_cast<const uint8_t *>(input.c_str()),
                              reinterpret_cast<uint8_t *>(dst), buffer.size(), f.bits());
  if (rc != KAVO_OK) return failure<std::string_view>(rc);
  return std::string_view(buffer.data());
}
}  // namespace detail

// As to_ascii(std::string_view, flags) without allocating
// (kavo_lookup_u8_buf): the name is written into buffer with a terminator
// after it, and the view returned points into buffer. A name shorter than 256
// bytes is not copied to the heap either. For every buffer:
//
//   buffer                                  name that converts      name that fails
//   empty: std::span<char>{}, an empty      errc::too_big_domain    its own code
//     vector, a zero-length span over
//     storage
//   too small for the name and its          errc::too_big_domain    its own code
//     terminator (one byte short, say)
//   room for the name and its terminator    the name, viewed in     its own code
//     (exactly, or more)                      buffer
//
// "Its own code" is the one to_ascii(name, f) gives (errc::encoding_error for
// a NUL byte), whatever the buffer. KAVO_LOOKUP_BUF_SIZE bytes hold every
// name that converts. On failure nothing is written to buffer, and nothing is
// ever written past its end.
//
// buffer is a template parameter, which a braced list cannot fill: in
// to_ascii(name, {}) the {} is the flags, and the call is to_ascii(name).
template <detail::char_buffer Buffer>
[[nodiscard]] inline result<std::string_view> to_ascii(std::string_view name, Buffer &&buffer,
                                                       flags f = {}) {
  return detail::lookup_into(name, std::span<char>(std::forward<Buffer>(buffer)), f);
}

// As above for a name in UTF-8 given as char8_t.
template <detail::char_buffer Buffer>
[[nodiscard]] inline result<std::string_view> to_ascii(std::u8string_view name, Buffer &&buffer,
                                                       flags f = {}) {
  return detail::lookup_into(detail::chars(name), std::span<char>(std::forward<Buffer>(buffer)),
                             f);
}
#endif

#if defined(kavo_diagnose_lookup) && defined(kavo_diagnose_register)
// What made a conversion fail, and where (kavo_diagnosis of kavo.h).
struct diagnosis {
  static constexpr std::size_t no_label = SIZE_MAX;

  std::error_code code;          // the conversion's code: false on success
  std::size_t label = no_label;  // index of the failing label, if one is
  std::size_t offset = 0;        // the bytes of the input that failed: the
  std::size_t length = 0;        // character, else the label
  char32_t codepoint = 0;        // the character that failed, else 0
};

namespace detail {
inline diagnosis from_c(int rc, const kavo_diagnosis &d) {
  return {std::error_code(rc, category()), d.label, d.offset, d.length, d.codepoint};
}
// A NUL byte at pos: the C interface would end the string there.
inline diagnosis nul_at(std::size_t pos) {
  return {std::error_code(KAVO_ENCODING_ERROR, category()), diagnosis::no_label, pos, 1, 0};
}
}  // namespace detail

// Looks the name up as to_ascii() does and, when that fails, says what
// failed and where (kavo_diagnose_lookup). code is always to_ascii()'s. A NUL
// byte gives errc::encoding_error at its position, with no label.
[[nodiscard]] inline diagnosis diagnose_lookup(std::string_view name, flags f = {}) {
  if (std::size_t nul = name.find('\0'); nul != name.npos) return detail::nul_at(nul);
  detail::terminated input(name);
  kavo_diagnosis d{};
  d.size = sizeof d;
  int rc = kavo_diagnose_lookup(reinterpret_cast<const uint8_t *>(input.c_str()), f.bits(), &d);
  return detail::from_c(rc, d);
}

// Registers the label as register_label() does and, when that fails, says
// what failed and where (kavo_diagnose_register); the range refers to the
// A-label when one is given, else to the U-label. A NUL byte gives
// errc::encoding_error at its position in the string that holds it.
[[nodiscard]] inline diagnosis diagnose_register(std::optional<std::string_view> ulabel,
                                                 std::optional<std::string_view> alabel,
                                                 flags f = {}) {
  if (std::size_t nul; alabel && (nul = alabel->find('\0')) != alabel->npos)
    return detail::nul_at(nul);
  if (std::size_t nul; ulabel && (nul = ulabel->find('\0')) != ulabel->npos)
    return detail::nul_at(nul);
  std::optional<detail::terminated> u, a;
  if (ulabel) u.emplace(*ulabel);
  if (alabel) a.emplace(*alabel);
  kavo_diagnosis d{};
  d.size = sizeof d;
  int rc = kavo_diagnose_register(u ? reinterpret_cast<const uint8_t *>(u->c_str()) : nullptr,
                                  a ? reinterpret_cast<const uint8_t *>(a->c_str()) : nullptr,
                                  f.bits(), &d);
  return detail::from_c(rc, d);
}
#endif

// ---- Punycode (RFC 3492), one label without the "xn--" prefix ---------------

// Encodes the code points of a label (_kavo_punycode_encode): basic code
// points keep their case, digits are lower case. A label of basic code points
// only is followed by the delimiter ("abc" gives "abc-"). Fails with
// errc::punycode_bad_input for a value above U+10FFFF or a high surrogate,
// errc::punycode_overflow when the arithmetic would exceed 32 bits, and
// errc::encoding_error for U+0000. There is no length limit of its own.
[[nodiscard]] inline result<std::string> punycode_encode(std::u32string_view label) {
  if (detail::has_nul(label)) return detail::failure<std::string>(KAVO_ENCODING_ERROR);
  // Labels fit the stack buffer. Otherwise the output is bounded: one byte
  // per basic code point and the delimiter, and per other code point one
  // variable-length integer below 2^32, whose every digit but the last
  // divides it by at least 36 - tmax = 10: at most 11 digits.
  std::array<char, 256> buffer;
  size_t length = buffer.size();
  int rc = _kavo_punycode_encode(label.size(), detail::c_codepoints(label), &length, buffer.data());
  if (rc == KAVO_OK) return std::string(buffer.data(), length);
  if (rc != KAVO_PUNYCODE_BIG_OUTPUT) return detail::failure<std::string>(rc);
  size_t basic = 0;
  for (char32_t c : label) basic += c < 0x80;
  size_t other = label.size() - basic, limit = std::string().max_size();
  size_t bound = other > (limit - basic - 1) / 11 ? limit : basic + 1 + other * 11;
  std::string out(bound, '\0');  // std::length_error where no string can hold it
  length = out.size();
  rc = _kavo_punycode_encode(label.size(), detail::c_codepoints(label), &length, out.data());
  if (rc != KAVO_OK) return detail::failure<std::string>(rc);
  out.resize(length);
  return out;
}

// Decodes the Punycode part of a label (_kavo_punycode_decode). Digits are
// read in either case; basic code points keep theirs. Fails with
// errc::punycode_bad_input for input that is no Punycode (empty, a byte other
// than a letter, digit, "-" or "_", a delimiter first or last, a cut-short
// integer, a value that is no scalar value), errc::punycode_overflow, and
// errc::encoding_error for a NUL byte.
[[nodiscard]] inline result<std::u32string> punycode_decode(std::string_view label) {
  if (detail::has_nul(label)) return detail::failure<std::u32string>(KAVO_ENCODING_ERROR);
  // Every code point of the result takes at least one byte of the input.
  std::u32string out(label.size(), U'\0');
  size_t length = out.size();
  int rc = _kavo_punycode_decode(label.size(), label.data(), &length,
                                 reinterpret_cast<uint32_t *>(out.data()));
  if (rc != KAVO_OK) return detail::failure<std::u32string>(rc);
  out.resize(length);
  return out;
}

}  // namespace kavo

template <>
struct std::is_error_code_enum<kavo::errc> : std::true_type {};

#endif  // C++20 or later
#endif  // KAVO_HPP
