// The walk over the labels of a name being looked up: which failure counts
// when several labels fail, and the length of the name. The lookup of a name
// of code points, the lookup of a name of ASCII bytes and the diagnosis all
// run through it; each supplies how its labels are found, validated and
// converted.
#ifndef KAVO_WALK_H
#define KAVO_WALK_H

#include <cstddef>

#include "kavo.h"
#include "dns_limits.h"
#include "options.h"

namespace kavo::internal {

// One label of a name: units [start, end) of the name (end at a dot or at
// the name's end), its 0-based index, and whether it is the last.
struct label_place {
  size_t index = 0;
  size_t start = 0;
  size_t end = 0;
  bool last = false;

  bool empty() const { return start == end; }
};

// The code of a failure given as a plain code (the lookup's); the diagnosis
// gives its own overload for its findings.
constexpr int failure_code(int code) noexcept { return code; }

// Walks the labels of a name of `size` units, with the steps that a path
// supplies (a class with these members):
//   - failure: the type of a failure (a code, or the diagnosis's finding);
//     a default-made one stands for success;
//   - scratch: what one label's steps share; made anew for every label;
//   - end_of(start): where the label that begins at start ends;
//   - validate(place, scratch, failure): UTS #46 section 4 steps 3 and 4 for
//     one label, run on every label when UTS #46 runs but the empty one
//     after a final dot (or of an empty name). It stores a failed validity
//     check in failure and goes on; it returns false when processing must
//     end at once (an A-label that does not decode), failure saying why;
//   - after_labels(): a validity rule about the whole name, once every label
//     has been validated (CheckBidi of UTS #46 alone);
//   - convert(place, scratch, &length): the label's conversion, run on each
//     label while nothing has failed: a failure, or success with the length
//     of the converted label;
//   - append(place, scratch, length): the converted label, once the name
//     has room for it (a failure only when memory runs out);
//   - failed(place, code): the failure of a length rule, KAVO_EMPTY_LABEL
//     for that label or KAVO_TOO_BIG_DOMAIN for the name.
//
// Which failure counts: UTS #46 checks every label and the last failure of
// its validity checks counts, then a failure of the whole name; only when
// it accepts the whole name does the conversion's first failure count.
// Without UTS #46 the first failing label ends the walk.
//
// The length rules, on the converted name (UTS #46 VerifyDnsLength; the
// lookup of the other modes always tests the lengths): the labels and dots
// take at most max_name_bytes (labels are held to theirs by the
// conversion); with VerifyDnsLength no label is empty but a final root
// label, and the name is not; UTS #46 alone refuses an empty result. On
// success the name's length is stored in *length.
template <class Steps>
typename Steps::failure walk_labels(size_t size, options o, Steps &steps,
                                    size_t *length) {
  using failure = typename Steps::failure;
  const bool uts46 = o.uts46();
  failure validity{};
  failure conversion{};
  size_t name_length = 0;
  label_place place;
  for (;; ++place.index) {
    place.end = steps.end_of(place.start);
    place.last = place.end == size;
    typename Steps::scratch scratch;
    if (uts46 && place.start < size) {
      failure f{};
      if (!steps.validate(place, scratch, f)) return f;
      if (failure_code(f) != KAVO_OK) validity = f;
    }
    if (failure_code(validity) == KAVO_OK && failure_code(conversion) == KAVO_OK) {
      size_t n = 0;
      conversion = steps.convert(place, scratch, &n);
      if (failure_code(conversion) == KAVO_OK) {
        const bool root = place.last && place.index > 0;  // the label after a final dot
        if (n == 0 && o.verify_dns_length() && !root) {
          conversion = steps.failed(place, KAVO_EMPTY_LABEL);
        } else if (o.dns_lengths() && name_length + n > max_name_bytes(n == 0 && place.last)) {
          conversion = steps.failed(place, KAVO_TOO_BIG_DOMAIN);
        } else {
          conversion = steps.append(place, scratch, n);
          name_length += n + (place.last ? 0 : 1);
        }
      }
      if (!uts46 && failure_code(conversion) != KAVO_OK) return conversion;
    }
    if (place.last) break;
    place.start = place.end + 1;
  }
  if (failure_code(validity) != KAVO_OK) return validity;
  if (uts46) validity = steps.after_labels();
  if (failure_code(validity) != KAVO_OK) return validity;
  if (failure_code(conversion) != KAVO_OK) return conversion;
  if (o.uts46_only() && name_length == 0) return steps.failed(place, KAVO_EMPTY_LABEL);
  *length = name_length;
  return failure{};
}

}  // namespace kavo::internal

#endif
