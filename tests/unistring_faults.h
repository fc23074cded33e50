// libunistring as the library under test sees it: a test program interposes
// the functions it wants to watch, each of which counts its calls and can be
// told to fail with an errno (as it does when memory runs out or the input is
// refused); otherwise the call goes on to libunistring's own function.
//
// A program opts into each interposer by defining its switch before it
// includes this header, once:
//   #define KAVO_TEST_INTERPOSE_U32_NORMALIZE
//   #define KAVO_TEST_INTERPOSE_U8_TO_U32
//   #define KAVO_TEST_INTERPOSE_U32_TO_U8
//   #define KAVO_TEST_INTERPOSE_U8_STRCONV_FROM_ENCODING
//   #include "unistring_faults.h"
// and then reads or sets kavo_test::unistring::<function>.calls / .fail_errno;
// a test fixture derived from kavo_test::UnistringFaults has them all reset.
// Every test program is its own executable, so the definitions live here.
#ifndef KAVO_TEST_UNISTRING_FAULTS_H
#define KAVO_TEST_UNISTRING_FAULTS_H

#include <dlfcn.h>
#include <uniconv.h>
#include <uninorm.h>
#include <unistr.h>

#include <gtest/gtest.h>

#include <cerrno>

namespace kavo_test {

// The definition of `name` that this program's own one hides.
template <class Fn>
Fn next_definition(const char *name) {
  return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

// One interposed function: its call count and the errno it is to fail with.
struct failable {
  int calls = 0;
  int fail_errno = 0;  // 0: behave normally

  // Counts the call, then fails with fail_errno or calls `next`.
  template <class R, class... Params, class... Args>
  R *operator()(R *(*next)(Params...), Args... args) {
    ++calls;
    if (fail_errno != 0) {
      errno = fail_errno;
      return nullptr;
    }
    return next(args...);
  }
};

namespace unistring {
inline failable u32_normalize;
inline failable u8_to_u32;
inline failable u32_to_u8;
inline failable u8_strconv_from_encoding;

inline void reset() {
  for (failable *f : {&u32_normalize, &u8_to_u32, &u32_to_u8, &u8_strconv_from_encoding}) *f = {};
}
}  // namespace unistring

// Each test starts with every interposed function counting from zero and
// behaving normally, and leaves them behaving normally.
class UnistringFaults : public ::testing::Test {
 protected:
  void SetUp() override { unistring::reset(); }
  void TearDown() override { unistring::reset(); }
};

}  // namespace kavo_test

#ifdef KAVO_TEST_INTERPOSE_U32_NORMALIZE
extern "C" uint32_t *u32_normalize(uninorm_t nf, const uint32_t *s, size_t n, uint32_t *resultbuf,
                                   size_t *lengthp) {
  static const auto next = kavo_test::next_definition<decltype(&u32_normalize)>("u32_normalize");
  return kavo_test::unistring::u32_normalize(next, nf, s, n, resultbuf, lengthp);
}
#endif

#ifdef KAVO_TEST_INTERPOSE_U8_TO_U32
extern "C" uint32_t *u8_to_u32(const uint8_t *s, size_t n, uint32_t *resultbuf, size_t *lengthp) {
  static const auto next = kavo_test::next_definition<decltype(&u8_to_u32)>("u8_to_u32");
  return kavo_test::unistring::u8_to_u32(next, s, n, resultbuf, lengthp);
}
#endif

#ifdef KAVO_TEST_INTERPOSE_U32_TO_U8
extern "C" uint8_t *u32_to_u8(const uint32_t *s, size_t n, uint8_t *resultbuf, size_t *lengthp) {
  static const auto next = kavo_test::next_definition<decltype(&u32_to_u8)>("u32_to_u8");
  return kavo_test::unistring::u32_to_u8(next, s, n, resultbuf, lengthp);
}
#endif

#ifdef KAVO_TEST_INTERPOSE_U8_STRCONV_FROM_ENCODING
extern "C" uint8_t *u8_strconv_from_encoding(const char *string, const char *fromcode,
                                             enum iconv_ilseq_handler handler) {
  static const auto next = kavo_test::next_definition<decltype(&u8_strconv_from_encoding)>(
      "u8_strconv_from_encoding");
  return kavo_test::unistring::u8_strconv_from_encoding(next, string, fromcode, handler);
}
#endif

#endif
