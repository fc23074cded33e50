// Where right-to-left characters may stand, proven against one libunistring
// release.
#ifndef KAVO_RTL_RANGES_H
#define KAVO_RTL_RANGES_H

#include <unistring/version.h>

#include <cstdint>

namespace kavo::internal {

// ---------------------------------------------------------------------------
// Shortcuts over libunistring's character properties
//
// A range test spares the label checks most of their questions to
// libunistring about bidi classes: may_be_rtl is false only where
// uc_bidi_category gives no R, AL or AN. Unicode does not promise it (a new
// version may place a right-to-left letter anywhere, and libunistring classes
// some unassigned code points by their block), so the ranges were proven,
// code point by code point, against one libunistring release only. They stand in for
// libunistring only when the release linked at run time is that one; with
// any other the checks ask libunistring about every code point. The tests
// hold the ranges against the linked libunistring for every code point when
// it is the proven release, and the checks' answers either way.
// ---------------------------------------------------------------------------

// _libunistring_version ((major << 16) + (minor << 8) + subminor) of the
// release the ranges were proven against: libunistring 1.0.
inline constexpr int unistring_proven_version = 0x010000;

// Whether the ranges may stand in for libunistring's answers.
enum class unistring_ranges : bool { not_proven, proven };

// The answer for a libunistring release, given by its _libunistring_version.
constexpr unistring_ranges unistring_ranges_for(int version) noexcept {
  return version == unistring_proven_version ? unistring_ranges::proven
                                             : unistring_ranges::not_proven;
}

// The answer for the release linked at run time (a load of its version).
inline unistring_ranges linked_unistring_ranges() noexcept {
  return unistring_ranges_for(_libunistring_version);
}

// Under the proven release, true for every code point to which
// uc_bidi_category gives the class R, AL or AN (and for some others). Those
// lie in the blocks of the right-to-left scripts (U+0590..U+08FF,
// U+FB1D..U+FEFF, U+10800..U+10FFF, U+1E800..U+1EFFF), plus U+200F
// RIGHT-TO-LEFT MARK and U+2065, unassigned, which libunistring 1.0 classes
// AL (as it does the unassigned code points of U+FE10..U+FE6F).
inline bool may_be_rtl(uint32_t cp) noexcept {
  if (cp < 0x0590) return false;
  if (cp <= 0x08FF) return true;
  if (cp < 0xFB1D) return cp == 0x200F || cp == 0x2065;
  if (cp <= 0xFEFF) return true;
  return (cp >= 0x10800 && cp <= 0x10FFF) || (cp >= 0x1E800 && cp <= 0x1EFFF);
}

// The same question for any release: false only where the ranges are proven
// and rule the code point out.
inline bool may_be_rtl(uint32_t cp, unistring_ranges ranges) noexcept {
  return ranges == unistring_ranges::not_proven || may_be_rtl(cp);
}

}  // namespace kavo::internal

#endif
