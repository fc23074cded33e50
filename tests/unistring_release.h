// libunistring as another release might answer: a test program that includes
// this header (once) interposes uc_bidi_category and uc_is_general_category.
// They pass every question on to libunistring's own functions, except while
// a kavo_test::other_unistring_release lives: then one code point gets
// another bidi class and one is put in General_Category Mn, as a release
// with other Unicode data might do. The library's range shortcuts never ask
// about a code point outside their ranges, so a test can tell whether they
// were used by choosing such code points.
#ifndef KAVO_TEST_UNISTRING_RELEASE_H
#define KAVO_TEST_UNISTRING_RELEASE_H

#include <dlfcn.h>
#include <unictype.h>

#include <cstdint>

namespace kavo_test {

// What the interposed functions answer otherwise than libunistring.
struct changed_answers {
  uint32_t bidi_cp;  // gets the class bidi_class from uc_bidi_category
  int bidi_class;
  uint32_t mark_cp;  // is in Mn (and so in M) for uc_is_general_category
};

inline bool answers_changed = false;
inline changed_answers changed{};

// For its lifetime, libunistring answers as `answers` says.
class other_unistring_release {
 public:
  explicit other_unistring_release(changed_answers answers) {
    changed = answers;
    answers_changed = true;
  }
  ~other_unistring_release() { answers_changed = false; }
  other_unistring_release(const other_unistring_release &) = delete;
  other_unistring_release &operator=(const other_unistring_release &) = delete;
};

}  // namespace kavo_test

extern "C" int uc_bidi_category(ucs4_t uc) {
  using fn = int (*)(ucs4_t);
  static const fn next = reinterpret_cast<fn>(dlsym(RTLD_NEXT, "uc_bidi_category"));
  if (kavo_test::answers_changed && uc == kavo_test::changed.bidi_cp)
    return kavo_test::changed.bidi_class;
  return next(uc);
}

extern "C" bool uc_is_general_category(ucs4_t uc, uc_general_category_t category) {
  using fn = bool (*)(ucs4_t, uc_general_category_t);
  static const fn next = reinterpret_cast<fn>(dlsym(RTLD_NEXT, "uc_is_general_category"));
  if (kavo_test::answers_changed && uc == kavo_test::changed.mark_cp)
    return (category.bitmask & UC_CATEGORY_MASK_Mn) != 0;
  return next(uc, category);
}

#endif
