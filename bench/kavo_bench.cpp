// kavo_bench: the speed of libkavo on corpora of real-looking host names, beside
// ICU's UTS #46 implementation doing the same work in the same process.
//
// Every timed iteration runs one whole corpus (100,000 names). The corpora are
// read once, before anything is timed; ICU writes into a reused buffer, while
// libkavo hands out a new string that is released with kavo_free inside the
// loop, as a real caller does. Times are CPU time; the counter "time/name" (or
// "time/label") is the CPU time per name, and items_per_second counts names.
//
// Before timing, every corpus is converted once by both implementations: the
// program counts the names each one rejects and, where both accept, the names
// on which they disagree, and prints the first few. After timing it prints a
// markdown table: ns per name for libkavo and ICU (median over repetitions)
// and their ratio.
//
// Options besides Google Benchmark's own (--benchmark_filter=..., etc.):
//   --corpus-dir=DIR  read the corpora ascii.txt, idn.txt, mixed.txt and
//                     alabel.txt from DIR (default: $KAVO_BENCH_CORPUS_DIR, else
//                     those bench/make_corpus.py wrote into the build tree)
//   --ascii=FILE, --idn=FILE, --mixed=FILE, --alabel=FILE
//                     read that one corpus from FILE (alabel is expected to be
//                     the A-label form of idn, line by line)
//   --names=N         use only the first N names of each corpus
//   --examples=N      print up to N examples of each kind of disagreement (3)
//   --no-check        skip the agreement check
//   --check-only      run the agreement check and no benchmark
#include <benchmark/benchmark.h>
#include <unicode/uidna.h>
#include <unicode/uversion.h>

#include <kavo.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

#ifndef KAVO_BENCH_CORPUS_DIR
#define KAVO_BENCH_CORPUS_DIR "corpora"
#endif

namespace {

// ---------------------------------------------------------------------------
// Corpus data, laid out contiguously as a program reading a file would have it
// ---------------------------------------------------------------------------

// Zero-terminated strings packed into one arena.
struct string_list {
  // One block holds every string back to back, each followed by a '\0', so that converting a
  // corpus walks memory in order, as it would after reading a file in one go.
  std::string arena;
  // Where each string starts in arena. These are kept as offsets rather than pointers because
  // appending to arena may move its storage.
  std::vector<size_t> offsets;
  std::vector<size_t> lengths;
  std::vector<const char *> ptrs;  // filled by seal()

  // Records the start and length before appending, then adds the terminating zero. For example,
  // add("ab") then add("c") gives the arena "ab\0c\0", offsets {0, 3} and lengths {2, 1}.
  void add(std::string_view s) {
    offsets.push_back(arena.size());
    lengths.push_back(s.size());
    arena.append(s);
    arena.push_back('\0');
  }
  // Must run after the last add() and before any use of ptrs or view(). A later add may reallocate
  // arena and leave every pointer taken here dangling. Clearing first makes a repeated seal()
  // rebuild the table rather than append to it.
  void seal() {
    ptrs.clear();
    for (size_t off : offsets) ptrs.push_back(arena.data() + off);
  }
  size_t size() const { return offsets.size(); }
  // Uses the stored length, so no strlen is needed. Only valid once seal() has filled ptrs.
  std::string_view view(size_t i) const { return {ptrs[i], lengths[i]}; }
};

// Code-point strings packed into one arena.
struct codepoint_list {
  // Unlike string_list, this has no terminator and no pointer table. data() recomputes the address
  // from the offset on each call, so adding after a read is harmless.
  std::vector<uint32_t> arena;
  std::vector<size_t> offsets;
  std::vector<size_t> lengths;

  // A label of n code points takes exactly n slots in arena. An empty vector records offset and
  // length but adds nothing.
  void add(const std::vector<uint32_t> &cps) {
    offsets.push_back(arena.size());
    lengths.push_back(cps.size());
    arena.insert(arena.end(), cps.begin(), cps.end());
  }
  size_t size() const { return offsets.size(); }
  const uint32_t *data(size_t i) const { return arena.data() + offsets[i]; }
};

// Treats any byte at or above 0x80 as non-ASCII. An empty view counts as ASCII.
bool is_ascii(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Matches the four bytes "xn--" with either case of x and n, so "XN--abc" and "Xn--abc" pass. The
// hyphens must be exact.
bool has_ace_prefix(std::string_view s) {
  return s.size() >= 4 && (s[0] == 'x' || s[0] == 'X') && (s[1] == 'n' || s[1] == 'N') &&
         s[2] == '-' && s[3] == '-';
}

// Strict UTF-8 decoding (RFC 3629); false for malformed input.
bool decode_utf8(std::string_view s, std::vector<uint32_t> &out) {
  out.clear();
  size_t i = 0;
  // Each turn reads one lead byte and its continuation bytes. The first bad byte ends the whole
  // decode with false. On that path out keeps the code points decoded so far, and callers ignore
  // it.
  while (i < s.size()) {
    auto b0 = static_cast<unsigned char>(s[i]);
    uint32_t cp;
    size_t extra;
    uint32_t min;
    if (b0 < 0x80) {
      out.push_back(b0);
      ++i;
      continue;
    } else if ((b0 & 0xE0) == 0xC0) {
      // The lead byte's pattern gives the number of continuation bytes and the smallest code point
      // that length may carry. The minimum is used below to refuse overlong forms, such as C0 80
      // for U+0000.
      cp = b0 & 0x1Fu, extra = 1, min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
      cp = b0 & 0x0Fu, extra = 2, min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
      cp = b0 & 0x07u, extra = 3, min = 0x10000;
    } else {
      return false;
    }
    // Refuses a sequence whose continuation bytes would run past the end. For s = "\xC3" at i = 0,
    // extra is 1 and s.size() - i is 1, so it returns false.
    if (extra >= s.size() - i) return false;  // cut short
    for (size_t k = 1; k <= extra; ++k) {
      auto b = static_cast<unsigned char>(s[i + k]);
      if ((b & 0xC0) != 0x80) return false;
      // Six bits per continuation byte. For "ü" = C3 BC: cp starts at 0x03 and becomes (0x03 << 6)
      // | 0x3C = 0xFC.
      cp = (cp << 6) | (b & 0x3Fu);
    }
    // Applies the three remaining rules: no overlong form, nothing above U+10FFFF, and no
    // surrogate code point.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    out.push_back(cp);
    i += extra + 1;
  }
  return true;
}

// The inverse of decode_utf8. It is used only to print code points in examples. It trusts its
// input, so a value above 0x10FFFF or a surrogate is still written in the four- or three-byte
// pattern.
void encode_utf8(const uint32_t *cps, size_t n, std::string &out) {
  out.clear();
  for (size_t i = 0; i < n; ++i) {
    uint32_t c = cps[i];
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (c >> 18)));
      out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
}

// Splits at every dot and keeps empty labels. "a..b" gives {"a", "", "b"}, "a." gives {"a", ""},
// and "" gives {""}. The views point into name, so they live only as long as its storage.
std::vector<std::string_view> split_labels(std::string_view name) {
  std::vector<std::string_view> labels;
  size_t start = 0;
  for (;;) {
    size_t dot = name.find('.', start);
    if (dot == std::string_view::npos) {
      labels.push_back(name.substr(start));
      return labels;
    }
    labels.push_back(name.substr(start, dot - start));
    start = dot + 1;
  }
}

// Reads one name per line; a final '\r' is dropped, empty lines are kept out.
bool load_names(const std::string &path, size_t limit, string_list &out) {
  // A file that opens but holds no usable line still returns true with an empty list. Only a
  // failure to open returns false.
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::string line;
  // Stops after limit non-empty names. Lines skipped for being empty do not count toward it.
  while (out.size() < limit && std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    out.add(line);
  }
  // Seals even when nothing was added, so ptrs always matches offsets after loading.
  out.seal();
  return true;
}

struct corpora {
  string_list ascii, idn, mixed, alabel;
  string_list idn_labels;          // every label of idn.txt
  string_list ace_labels;          // every "xn--" label of alabel.txt, whole
  codepoint_list puny_in;          // code points of every non-ASCII label of idn.txt
  std::vector<std::string_view> puny_parts;  // the part after "xn--" of each ace label
  // Labels at the same place of the same line in idn.txt and alabel.txt:
  // indices into idn_labels and ace_labels, and into puny_in and puny_parts.
  std::vector<std::pair<size_t, size_t>> label_pairs, puny_pairs;
  // Counts lines whose label lists could not be matched position by position. These are lines
  // present in only one of idn and alabel, or lines whose label counts differ.
  size_t unpaired_lines = 0;
};

// One global instance, because the benchmark functions that take no corpus argument read it
// directly. main must fill it and run derive_labels before any benchmark or check runs.
corpora data;

// Fills every derived list from idn and alabel, which must already be loaded and sealed. Lines are
// walked in parallel up to the longer of the two files.
void derive_labels(corpora &c) {
  std::vector<uint32_t> cps;
  // Only indices below the shorter file's length can pair. Past that, one of u or a stays empty
  // and the line is counted as unpaired.
  const size_t lines = std::min(c.idn.size(), c.alabel.size());
  for (size_t i = 0; i < std::max(c.idn.size(), c.alabel.size()); ++i) {
    std::vector<std::string_view> u, a;
    if (i < c.idn.size()) u = split_labels(c.idn.view(i));
    if (i < c.alabel.size()) a = split_labels(c.alabel.view(i));
    // Pairing needs equal label counts. Without it, label j of one line would not correspond to
    // label j of the other.
    const bool paired = i < lines && u.size() == a.size();
    if (!paired) ++c.unpaired_lines;
    // SIZE_MAX marks a label that was not recorded: an empty label, or, for u_puny, an ASCII label
    // or bad UTF-8.
    std::vector<size_t> u_label(u.size(), SIZE_MAX), u_puny(u.size(), SIZE_MAX);
    for (size_t j = 0; j < u.size(); ++j) {
      if (u[j].empty()) continue;
      u_label[j] = c.idn_labels.size();
      c.idn_labels.add(u[j]);
      // Only non-ASCII labels with valid UTF-8 feed the Punycode encoder. For "bücher.de" only
      // "bücher" is added.
      if (!is_ascii(u[j]) && decode_utf8(u[j], cps)) {
        u_puny[j] = c.puny_in.size();
        c.puny_in.add(cps);
      }
    }
    for (size_t j = 0; j < a.size(); ++j) {
      // ASCII labels of the A-label line that are not ACE labels, such as "de", are neither stored
      // nor paired.
      if (!has_ace_prefix(a[j])) continue;
      // The paired test comes first, so u_label[j] is read only when u and a have the same size
      // and j is in range. The pair records the index this A-label is about to receive.
      if (paired && u_label[j] != SIZE_MAX) c.label_pairs.emplace_back(u_label[j], c.ace_labels.size());
      if (paired && u_puny[j] != SIZE_MAX) c.puny_pairs.emplace_back(u_puny[j], c.ace_labels.size());
      c.ace_labels.add(a[j]);
    }
  }
  // Sealed only after all lines are in, since every add may move the arena.
  c.idn_labels.seal();
  c.ace_labels.seal();
  // These views point into ace_labels' arena, which is not modified after this point, so they stay
  // valid. Each one drops the first four bytes, the ACE prefix.
  for (size_t i = 0; i < c.ace_labels.size(); ++i) c.puny_parts.push_back(c.ace_labels.view(i).substr(4));
}

// ---------------------------------------------------------------------------
// The two implementations, each as one call per name
// ---------------------------------------------------------------------------

// UTS #46 options that match libkavo's default lookup (non-transitional, with
// the bidi rule and the CONTEXTJ rules), and its transitional lookup.
constexpr uint32_t icu_nontransitional_options = UIDNA_NONTRANSITIONAL_TO_ASCII |
                                                 UIDNA_NONTRANSITIONAL_TO_UNICODE |
                                                 UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ;
constexpr uint32_t icu_transitional_options = UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ;

// Null until main opens both instances. Every ICU call reaches them through icu_for.
UIDNA *icu_nontransitional = nullptr;
UIDNA *icu_transitional = nullptr;

// The output capacity passed to every ICU call. A result that does not fit makes ICU report a
// buffer-overflow error, which the code here counts as a rejection.
constexpr int32_t icu_capacity = 1024;

enum class work {
  lookup,               // kavo_lookup_u8 flags 0 / ICU nameToASCII, non-transitional
  lookup_transitional,  // kavo_lookup_u8 KAVO_TRANSITIONAL / ICU nameToASCII, transitional
  to_unicode,           // kavo_to_unicode_8z8z / ICU nameToUnicode
};

// Only lookup_transitional gets a flag. Plain lookup and to_unicode both pass 0 and use the
// non-transitional ICU instance.
int kavo_flags_for(work w) { return w == work::lookup_transitional ? KAVO_TRANSITIONAL : 0; }
UIDNA *icu_for(work w) { return w == work::lookup_transitional ? icu_transitional : icu_nontransitional; }

// One kavo call as a real caller makes it: convert, use, release.
inline int kavo_once(work w, const char *name, int flags) {
  // Both libkavo entry points allocate a fresh result into out. kavo_free is called on every path,
  // whether the call succeeded or not.
  char *out = nullptr;
  int rc;
  if (w == work::to_unicode) {
    rc = kavo_to_unicode_8z8z(name, &out, flags);
  } else {
    rc = kavo_lookup_u8(reinterpret_cast<const uint8_t *>(name), reinterpret_cast<uint8_t **>(&out),
                        flags);
  }
  // Makes the result pointer count as used, so the compiler cannot drop the conversion from the
  // timed loop.
  benchmark::DoNotOptimize(out);
  kavo_free(out);
  return rc;
}

// One ICU call into the caller's buffer; true when ICU rejects the name.
inline bool icu_once(work w, UIDNA *idna, const char *name, size_t len, char *buf, int32_t *outlen) {
  // A fresh info and status for each call: ICU skips its work when err already holds a failure.
  UIDNAInfo info = UIDNA_INFO_INITIALIZER;
  UErrorCode err = U_ZERO_ERROR;
  int32_t n;
  if (w == work::to_unicode) {
    n = uidna_nameToUnicodeUTF8(idna, name, static_cast<int32_t>(len), buf, icu_capacity, &info, &err);
  } else {
    n = uidna_nameToASCII_UTF8(idna, name, static_cast<int32_t>(len), buf, icu_capacity, &info, &err);
  }
  *outlen = n;
  // Two kinds of rejection are merged here: a hard failure status, and a success status that
  // carries label errors in info.errors.
  return U_FAILURE(err) || info.errors != 0;
}

// ---------------------------------------------------------------------------
// Agreement check (untimed)
// ---------------------------------------------------------------------------

struct check_row {
  std::string what, corpus;
  size_t names = 0;
  long kavo_rejects = -1, icu_rejects = -1, differ = -1;  // -1: not applicable
  std::string note;
};
std::vector<check_row> check_rows;
// Set by --examples. It caps how many lines of each kind of disagreement the checks print.
size_t max_examples = 3;

// Builds a text of the set bits joined by '|'. For example, errors with BIDI and CONTEXTJ set
// gives "BIDI|CONTEXTJ". If no listed bit is set, the result is "none".
std::string icu_error_names(uint32_t errors) {
  static const std::pair<uint32_t, const char *> names[] = {
      {UIDNA_ERROR_EMPTY_LABEL, "EMPTY_LABEL"},
      {UIDNA_ERROR_LABEL_TOO_LONG, "LABEL_TOO_LONG"},
      {UIDNA_ERROR_DOMAIN_NAME_TOO_LONG, "DOMAIN_NAME_TOO_LONG"},
      {UIDNA_ERROR_LEADING_HYPHEN, "LEADING_HYPHEN"},
      {UIDNA_ERROR_TRAILING_HYPHEN, "TRAILING_HYPHEN"},
      {UIDNA_ERROR_HYPHEN_3_4, "HYPHEN_3_4"},
      {UIDNA_ERROR_LEADING_COMBINING_MARK, "LEADING_COMBINING_MARK"},
      {UIDNA_ERROR_DISALLOWED, "DISALLOWED"},
      {UIDNA_ERROR_PUNYCODE, "PUNYCODE"},
      {UIDNA_ERROR_LABEL_HAS_DOT, "LABEL_HAS_DOT"},
      {UIDNA_ERROR_INVALID_ACE_LABEL, "INVALID_ACE_LABEL"},
      {UIDNA_ERROR_BIDI, "BIDI"},
      {UIDNA_ERROR_CONTEXTJ, "CONTEXTJ"},
      {UIDNA_ERROR_CONTEXTO_PUNCTUATION, "CONTEXTO_PUNCTUATION"},
      {UIDNA_ERROR_CONTEXTO_DIGITS, "CONTEXTO_DIGITS"},
  };
  std::string s;
  for (auto [bit, name] : names) {
    if (errors & bit) {
      if (!s.empty()) s += '|';
      s += name;
    }
  }
  return s.empty() ? "none" : s;
}

// Prints nothing for an empty map. std::map sorts the reasons, so they come out in alphabetical
// order.
void print_histogram(const char *who, const std::map<std::string, long> &h) {
  if (h.empty()) return;
  std::printf("    %s rejects by reason:", who);
  for (const auto &[reason, count] : h) std::printf(" %s %ld;", reason.c_str(), count);
  std::printf("\n");
}

// Converts every name with both implementations and reports where they part.
void check_names(work w, const char *what, const char *corpus_name, const string_list &names,
                 const string_list *expected, const char *expected_name) {
  // Converts every name once with each implementation, so no time is measured here.
  const int flags = kavo_flags_for(w);
  UIDNA *idna = icu_for(w);
  std::vector<char> buf(icu_capacity);
  long kavo_rej = 0, icu_rej = 0, differ = 0, only_kavo = 0, only_icu = 0, off_expected = 0;
  std::map<std::string, long> kavo_reasons, icu_reasons;
  std::vector<std::string> ex_differ, ex_only_kavo, ex_only_icu, ex_expected;

  // Both calls see the same bytes. ICU gets the stored length, and libkavo reads up to the
  // terminating zero the arena provides.
  for (size_t i = 0; i < names.size(); ++i) {
    const char *name = names.ptrs[i];
    char *out = nullptr;
    int rc = w == work::to_unicode
                 ? kavo_to_unicode_8z8z(name, &out, flags)
                 : kavo_lookup_u8(reinterpret_cast<const uint8_t *>(name),
                                  reinterpret_cast<uint8_t **>(&out), flags);
    // A rejected call, or a null result, leaves kavo_out empty, so it cannot match anything below
    // by accident.
    std::string kavo_out = rc == KAVO_OK && out ? out : "";
    kavo_free(out);
    UIDNAInfo info = UIDNA_INFO_INITIALIZER;
    UErrorCode err = U_ZERO_ERROR;
    int32_t n = w == work::to_unicode
                    ? uidna_nameToUnicodeUTF8(idna, name, static_cast<int32_t>(names.lengths[i]),
                                              buf.data(), icu_capacity, &info, &err)
                    : uidna_nameToASCII_UTF8(idna, name, static_cast<int32_t>(names.lengths[i]),
                                             buf.data(), icu_capacity, &info, &err);
    // Like icu_once, an accepted name needs both a success status and no label errors.
    const bool icu_ok = U_SUCCESS(err) && info.errors == 0;
    // The output is kept even when label errors are set, as long as the status is a success. n is
    // then at most icu_capacity.
    std::string icu_out = U_SUCCESS(err) ? std::string(buf.data(), static_cast<size_t>(n)) : "";
    // A hard failure is named by its status code. A soft failure is named by its error bits.
    const std::string icu_why = U_FAILURE(err) ? u_errorName(err) : icu_error_names(info.errors);

    // Rejections are counted separately from agreement, so a name both reject adds to both reject
    // counts but to no disagreement count.
    if (rc != KAVO_OK) {
      ++kavo_rej;
      ++kavo_reasons[kavo_strerror_symbol(rc)];
    }
    if (!icu_ok) {
      ++icu_rej;
      ++icu_reasons[icu_why];
    }
    // Each example line shows the input, then each result in quotes, or the reason for rejection.
    std::string line = "      \"" + std::string(name) + "\"  kavo: " +
                       (rc == KAVO_OK ? "\"" + kavo_out + "\"" : kavo_strerror_symbol(rc)) +
                       "  icu: " + (icu_ok ? "\"" + icu_out + "\"" : icu_why);
    // The three branches are mutually exclusive. A name both accept with equal results, or one
    // both reject, lands in none of them.
    if (rc == KAVO_OK && icu_ok && kavo_out != icu_out) {
      ++differ;
      if (ex_differ.size() < max_examples) ex_differ.push_back(line);
    } else if (rc != KAVO_OK && icu_ok) {
      ++only_kavo;
      if (ex_only_kavo.size() < max_examples) ex_only_kavo.push_back(line);
    } else if (rc == KAVO_OK && !icu_ok) {
      ++only_icu;
      if (ex_only_icu.size() < max_examples) ex_only_icu.push_back(line);
    }
    // Compares with the same line of the expected file, which assumes the files line up one to
    // one. Lines beyond the expected file's end, and names libkavo rejects, are skipped.
    if (expected && i < expected->size() && rc == KAVO_OK && kavo_out != expected->view(i)) {
      ++off_expected;
      if (ex_expected.size() < max_examples)
        ex_expected.push_back("      \"" + std::string(name) + "\"  kavo: \"" + kavo_out + "\"  " +
                              expected_name + ": \"" + std::string(expected->view(i)) + "\"");
    }
  }

  // This summary line reports only the three headline counts. The one-sided counts follow in the
  // examples below.
  std::printf("  %-22s %-7s %6zu names: kavo rejects %ld, ICU rejects %ld, both accept but differ %ld\n",
              what, corpus_name, names.size(), kavo_rej, icu_rej, differ);
  print_histogram("kavo", kavo_reasons);
  print_histogram("ICU", icu_reasons);
  auto show = [](const char *title, long count, const std::vector<std::string> &ex) {
    if (count == 0) return;
    std::printf("    %s: %ld, e.g.\n", title, count);
    for (const auto &l : ex) std::printf("%s\n", l.c_str());
  };
  show("both accept, results differ", differ, ex_differ);
  show("only kavo rejects", only_kavo, ex_only_kavo);
  show("only ICU rejects", only_icu, ex_only_icu);
  // The note is filled only when an expected file was given. Otherwise it stays empty in the table
  // row.
  std::string note;
  if (expected) {
    show((std::string("kavo result differs from the same line of ") + expected_name).c_str(),
         off_expected, ex_expected);
    note = std::to_string(off_expected) + " kavo results differ from " + expected_name;
  }
  // Saved for print_check_table, which prints after the speed table.
  check_rows.push_back({what, corpus_name, names.size(), kavo_rej, icu_rej, differ, note});
}

// Two passes are made. First each idn label is registered as a U-label and its A-label compared
// with the paired label of alabel.txt. Then each ACE label is registered alone.
void check_registration(const corpora &c) {
  long rejects = 0, differ = 0;
  std::map<std::string, long> reasons;
  std::vector<std::string> ex;
  // Indexed like idn_labels. An entry left empty marks a rejection or no output, and the
  // comparison below skips it.
  std::vector<std::string> results(c.idn_labels.size());
  for (size_t i = 0; i < c.idn_labels.size(); ++i) {
    char *out = nullptr;
    // Only the U-label argument is given and the A-label is left null, so libkavo produces the
    // A-label itself.
    int rc = kavo_register_u8(c.idn_labels.ptrs[i], nullptr, &out, 0);
    if (rc != KAVO_OK) {
      ++rejects;
      ++reasons[kavo_strerror_symbol(rc)];
      if (ex.size() < max_examples)
        ex.push_back("      \"" + std::string(c.idn_labels.view(i)) + "\"  kavo: " + kavo_strerror_symbol(rc));
    } else if (out) {
      results[i] = out;
    }
    kavo_free(out);
  }
  std::vector<std::string> ex_pair;
  for (auto [u, a] : c.label_pairs) {
    // Only paired labels are compared. Skipping empty results keeps rejections out of the differ
    // count, since they were already counted above.
    if (results[u].empty() || results[u] == c.ace_labels.view(a)) continue;
    ++differ;
    if (ex_pair.size() < max_examples)
      ex_pair.push_back("      \"" + std::string(c.idn_labels.view(u)) + "\"  kavo: \"" + results[u] +
                        "\"  alabel.txt: \"" + std::string(c.ace_labels.view(a)) + "\"");
  }
  std::printf("  %-22s %-7s %6zu labels: kavo rejects %ld; A-label differs from alabel.txt %ld\n",
              "register U-label", "idn", c.idn_labels.size(), rejects, differ);
  print_histogram("kavo", reasons);
  for (const auto &l : ex) std::printf("%s\n", l.c_str());
  for (const auto &l : ex_pair) std::printf("%s\n", l.c_str());
  // ICU has no registration, so its reject and differ columns are -1 and print as "-".
  check_rows.push_back({"register U-label", "idn", c.idn_labels.size(), rejects, -1, -1,
                        std::to_string(differ) + " A-labels differ from alabel.txt"});

  // The counters and example list are reset for the A-label pass, so its figures do not include
  // the U-label pass.
  rejects = 0;
  reasons.clear();
  ex.clear();
  for (size_t i = 0; i < c.ace_labels.size(); ++i) {
    // Only validation is asked for here: no output pointer is passed, so nothing needs freeing.
    int rc = kavo_register_u8(nullptr, c.ace_labels.ptrs[i], nullptr, 0);
    if (rc != KAVO_OK) {
      ++rejects;
      ++reasons[kavo_strerror_symbol(rc)];
      if (ex.size() < max_examples)
        ex.push_back("      \"" + std::string(c.ace_labels.view(i)) + "\"  kavo: " + kavo_strerror_symbol(rc));
    }
  }
  std::printf("  %-22s %-7s %6zu labels: kavo rejects %ld\n", "register A-label", "alabel",
              c.ace_labels.size(), rejects);
  print_histogram("kavo", reasons);
  for (const auto &l : ex) std::printf("%s\n", l.c_str());
  check_rows.push_back({"register A-label", "alabel", c.ace_labels.size(), rejects, -1, -1, ""});
}

// Encodes every non-ASCII idn label and decodes every ACE part. Only pairs from the same line
// position are then compared with the other file.
void check_punycode(const corpora &c) {
  std::vector<std::string> encoded(c.puny_in.size());
  std::vector<std::vector<uint32_t>> decoded(c.puny_parts.size());
  long enc_fail = 0, dec_fail = 0;
  // 256 slots each. len goes in as the capacity and comes back as the length written.
  char out[256];
  uint32_t cps[256];
  for (size_t i = 0; i < c.puny_in.size(); ++i) {
    size_t len = sizeof out;
    // A failed encode leaves encoded[i] empty, and the comparison skips empty entries.
    if (_kavo_punycode_encode(c.puny_in.lengths[i], c.puny_in.data(i), &len, out) == KAVO_OK)
      encoded[i].assign(out, len);
    else
      ++enc_fail;
  }
  for (size_t i = 0; i < c.puny_parts.size(); ++i) {
    // Capacity in code points rather than bytes, which std::size gives for the array.
    size_t len = std::size(cps);
    if (_kavo_punycode_decode(c.puny_parts[i].size(), c.puny_parts[i].data(), &len, cps) == KAVO_OK)
      decoded[i].assign(cps, cps + len);
    else
      ++dec_fail;
  }
  long enc_differ = 0, dec_differ = 0;
  std::vector<std::string> ex;
  std::string utf8;
  // u indexes puny_in and encoded, and a indexes puny_parts and decoded, as derive_labels recorded
  // them.
  for (auto [u, a] : c.puny_pairs) {
    if (!encoded[u].empty() && encoded[u] != c.puny_parts[a]) {
      ++enc_differ;
      encode_utf8(c.puny_in.data(u), c.puny_in.lengths[u], utf8);
      if (ex.size() < max_examples)
        ex.push_back("      encode \"" + utf8 + "\"  kavo: \"" + encoded[u] + "\"  alabel.txt: \"" +
                     std::string(c.puny_parts[a]) + "\"");
    }
    // The original code points of the idn label, to compare with what decoding the paired ACE part
    // gave.
    const std::vector<uint32_t> expect(c.puny_in.data(u), c.puny_in.data(u) + c.puny_in.lengths[u]);
    if (!decoded[a].empty() && decoded[a] != expect) {
      ++dec_differ;
      encode_utf8(decoded[a].data(), decoded[a].size(), utf8);
      // Encode and decode examples share one list. Encode examples stop at max_examples and decode
      // examples at twice that, so both kinds can appear.
      if (ex.size() < 2 * max_examples)
        ex.push_back("      decode \"" + std::string(c.puny_parts[a]) + "\"  kavo: \"" + utf8 + "\"");
    }
  }
  std::printf("  %-22s %-7s %6zu labels: kavo fails %ld; differs from alabel.txt %ld\n",
              "punycode encode", "idn", c.puny_in.size(), enc_fail, enc_differ);
  std::printf("  %-22s %-7s %6zu labels: kavo fails %ld; differs from idn.txt %ld\n",
              "punycode decode", "alabel", c.puny_parts.size(), dec_fail, dec_differ);
  for (const auto &l : ex) std::printf("%s\n", l.c_str());
  // Encode failures go in the libkavo column. The difference count goes only in the note.
  check_rows.push_back({"punycode encode", "idn", c.puny_in.size(), enc_fail, -1, -1,
                        std::to_string(enc_differ) + " differ from alabel.txt"});
  check_rows.push_back({"punycode decode", "alabel", c.puny_parts.size(), dec_fail, -1, -1,
                        std::to_string(dec_differ) + " differ from idn.txt"});
}

// Runs every check in a fixed order and prints as it goes. The flush makes the report appear
// before the benchmark's console output.
void run_checks(const corpora &c) {
  std::printf("Agreement check (untimed; libkavo %s, ICU %s)\n", kavo_check_version(nullptr),
              U_ICU_VERSION);
  // Pairs of unequal lines are left out of the label and Punycode comparisons, and this note says
  // how many lines that was.
  if (c.unpaired_lines)
    std::printf("  note: %zu lines of idn.txt and alabel.txt have different label counts\n",
                c.unpaired_lines);
  const std::pair<const char *, const string_list *> all[] = {
      {"ascii", &c.ascii}, {"idn", &c.idn}, {"mixed", &c.mixed}, {"alabel", &c.alabel}};
  // Only idn has an expected result: its A-label form, the same line of alabel.txt.
  for (auto [name, list] : all)
    check_names(work::lookup, "lookup", name, *list, list == &c.idn ? &c.alabel : nullptr,
                "alabel.txt");
  for (auto [name, list] : all)
    check_names(work::lookup_transitional, "lookup transitional", name, *list, nullptr, nullptr);
  // The reverse direction: decoding alabel should give back the same line of idn.txt.
  check_names(work::to_unicode, "to unicode", "alabel", c.alabel, &c.idn, "idn.txt");
  check_registration(c);
  check_punycode(c);
  std::printf("\n");
  std::fflush(stdout);
}

// ---------------------------------------------------------------------------
// Benchmarks
// ---------------------------------------------------------------------------

// Counters common to every benchmark: items = names (or labels) converted, a
// direct "time/<unit>" figure, and the number rejected per pass.
void finish(benchmark::State &state, size_t items, const char *unit, long rejects_per_pass) {
  // Each iteration converts the whole list, so items_per_second counts names or labels rather than
  // passes.
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(items));
  // Inverted rate: seconds per item, shown as "123.4ns".
  state.counters[std::string("time/") + unit] = benchmark::Counter(
      static_cast<double>(items),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  // Benchmarks with nothing to reject pass -1 and get no "rejected" counter. The value is the last
  // pass's count, not a sum over passes.
  if (rejects_per_pass >= 0) state.counters["rejected"] = static_cast<double>(rejects_per_pass);
}

// Each iteration runs the whole list. The pointer table is read before the loop, so the timed loop
// only indexes it.
void bench_kavo(benchmark::State &state, work w, const string_list *names) {
  const int flags = kavo_flags_for(w);
  const size_t n = names->size();
  const char *const *p = names->ptrs.data();
  long rejects = 0;
  for (auto _ : state) {
    // Reset for every pass, so after the loop the count belongs to one pass.
    rejects = 0;
    for (size_t i = 0; i < n; ++i) rejects += kavo_once(w, p[i], flags) != KAVO_OK;
  }
  finish(state, n, "name", rejects);
}

// Unlike bench_kavo, nothing is allocated in the loop: every call writes into the one reused
// buffer.
void bench_icu(benchmark::State &state, work w, const string_list *names) {
  UIDNA *idna = icu_for(w);
  const size_t n = names->size();
  const char *const *p = names->ptrs.data();
  const size_t *len = names->lengths.data();
  std::vector<char> buf(icu_capacity);
  long rejects = 0;
  for (auto _ : state) {
    rejects = 0;
    for (size_t i = 0; i < n; ++i) {
      int32_t outlen;
      // The bool from icu_once adds 1 for each rejection.
      rejects += icu_once(w, idna, p[i], len[i], buf.data(), &outlen);
      benchmark::DoNotOptimize(outlen);
    }
    // Makes the writes into buf count as visible at the end of each pass.
    benchmark::ClobberMemory();
  }
  finish(state, n, "name", rejects);
}

// kavo_lookup_u8_buf into a buffer that the caller reuses, as ICU does.
void bench_kavo_buf(benchmark::State &state, const string_list *names) {
  const size_t n = names->size();
  const char *const *p = names->ptrs.data();
  // The buffer size the library declares for kavo_lookup_u8_buf, reused for every name. Flags are
  // 0, the default non-transitional lookup.
  uint8_t buf[KAVO_LOOKUP_BUF_SIZE];
  long rejects = 0;
  for (auto _ : state) {
    rejects = 0;
    for (size_t i = 0; i < n; ++i) {
      // A rejection adds 1, the same way as in the other benchmarks.
      rejects += kavo_lookup_u8_buf(reinterpret_cast<const uint8_t *>(p[i]), buf, sizeof buf, 0) !=
                 KAVO_OK;
      benchmark::DoNotOptimize(buf);
    }
    benchmark::ClobberMemory();
  }
  finish(state, n, "name", rejects);
}

// What handing out a new string costs by itself: measure the name, allocate,
// copy, release.
void bench_floor_alloc(benchmark::State &state, const string_list *names) {
  const size_t n = names->size();
  const char *const *p = names->ptrs.data();
  for (auto _ : state) {
    for (size_t i = 0; i < n; ++i) {
      // Measures with strlen rather than the stored length, so the floor includes finding the end
      // of the name, as a call taking a zero-terminated string must.
      const size_t len = std::strlen(p[i]);
      char *copy = static_cast<char *>(std::malloc(len + 1));
      std::memcpy(copy, p[i], len + 1);
      benchmark::DoNotOptimize(copy);
      std::free(copy);
    }
    benchmark::ClobberMemory();
  }
  finish(state, n, "name", -1);
}

// The least any conversion must do: copy the name and lower-case ASCII.
void bench_floor(benchmark::State &state, const string_list *names) {
  const size_t n = names->size();
  // Stack buffer reused for every name. Its size sets the limit on the clamp below.
  char buf[1024];
  for (auto _ : state) {
    for (size_t i = 0; i < n; ++i) {
      const char *s = names->ptrs[i];
      // Names of 1024 bytes or more are cut to 1023, so the terminator written below stays inside
      // buf.
      const size_t len = std::min(names->lengths[i], sizeof buf - 1);
      for (size_t k = 0; k < len; ++k) {
        const char ch = s[k];
        buf[k] = static_cast<char>(ch >= 'A' && ch <= 'Z' ? ch + 32 : ch);
      }
      // The terminator is written so each result is a complete string, like the converters'
      // output.
      buf[len] = '\0';
      benchmark::DoNotOptimize(buf);
    }
    benchmark::ClobberMemory();
  }
  finish(state, n, "name", -1);
}

// Uses the global data because it takes no corpus argument. It is registered once, for the idn
// labels.
void bench_register_ulabel(benchmark::State &state) {
  const string_list &labels = data.idn_labels;
  long rejects = 0;
  for (auto _ : state) {
    rejects = 0;
    for (size_t i = 0; i < labels.size(); ++i) {
      char *out = nullptr;
      // U-label in, A-label out, with a fresh string freed inside the loop like the name
      // benchmarks.
      rejects += kavo_register_u8(labels.ptrs[i], nullptr, &out, 0) != KAVO_OK;
      benchmark::DoNotOptimize(out);
      kavo_free(out);
    }
  }
  finish(state, labels.size(), "label", rejects);
}

// Validation of each whole "xn--" label, with an output string requested and freed each time.
void bench_register_alabel(benchmark::State &state) {
  const string_list &labels = data.ace_labels;
  long rejects = 0;
  for (auto _ : state) {
    rejects = 0;
    for (size_t i = 0; i < labels.size(); ++i) {
      char *out = nullptr;
      rejects += kavo_register_u8(nullptr, labels.ptrs[i], &out, 0) != KAVO_OK;
      benchmark::DoNotOptimize(out);
      kavo_free(out);
    }
  }
  finish(state, labels.size(), "label", rejects);
}

// ICU has no registration; its conversion of one label is the nearest work.
void bench_icu_label(benchmark::State &state) {
  // Same labels as bench_register_ulabel, with the non-transitional instance, so the two rows can
  // be set side by side.
  const string_list &labels = data.idn_labels;
  std::vector<char> buf(icu_capacity);
  long rejects = 0;
  for (auto _ : state) {
    rejects = 0;
    for (size_t i = 0; i < labels.size(); ++i) {
      UIDNAInfo info = UIDNA_INFO_INITIALIZER;
      UErrorCode err = U_ZERO_ERROR;
      // One label at a time, so ICU neither splits at dots nor checks the length of a whole name.
      int32_t n = uidna_labelToASCII_UTF8(icu_nontransitional, labels.ptrs[i],
                                          static_cast<int32_t>(labels.lengths[i]), buf.data(),
                                          icu_capacity, &info, &err);
      benchmark::DoNotOptimize(n);
      rejects += U_FAILURE(err) || info.errors != 0;
    }
    benchmark::ClobberMemory();
  }
  finish(state, labels.size(), "label", rejects);
}

// Times the codec alone on each non-ASCII idn label's code points, with a 256-byte output buffer.
void bench_punycode_encode(benchmark::State &state) {
  const codepoint_list &in = data.puny_in;
  char out[256];
  long rejects = 0;
  for (auto _ : state) {
    rejects = 0;
    for (size_t i = 0; i < in.size(); ++i) {
      // The capacity must be reset before each call, because the previous call replaced len with
      // its output length.
      size_t len = sizeof out;
      rejects += _kavo_punycode_encode(in.lengths[i], in.data(i), &len, out) != KAVO_OK;
      benchmark::DoNotOptimize(len);
    }
    benchmark::ClobberMemory();
  }
  finish(state, in.size(), "label", rejects);
}

// Times decoding of the part after "xn--" of each ACE label.
void bench_punycode_decode(benchmark::State &state) {
  const std::vector<std::string_view> &in = data.puny_parts;
  uint32_t out[256];
  long rejects = 0;
  for (auto _ : state) {
    rejects = 0;
    for (const auto &part : in) {
      // Reset for each call, for the same reason as in the encoder.
      size_t len = std::size(out);
      rejects += _kavo_punycode_decode(part.size(), part.data(), &len, out) != KAVO_OK;
      benchmark::DoNotOptimize(len);
    }
    benchmark::ClobberMemory();
  }
  finish(state, in.size(), "label", rejects);
}

// ---------------------------------------------------------------------------
// Summary
// ---------------------------------------------------------------------------

struct summary_row {
  std::string what, corpus, unit;
  std::string kavo_bench, icu_bench;  // benchmark names; icu may be empty
  // The divisor that turns one pass's time into a time per item. It is the size of the list the
  // benchmark walks.
  size_t items;
  double goal;       // at most this ratio to ICU; 0 = none set
  std::string note;
};
// Filled by register_all in the order the table should print. Each row names the benchmarks whose
// times it reads.
std::vector<summary_row> summary_rows;

// Collects CPU time per item of every repetition while the console shows the runs.
class collecting_reporter : public benchmark::ConsoleReporter {
 public:
  // Uses colour only when stdout is a terminal, so redirected output has no escape codes.
  collecting_reporter()
      : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}

  // Keyed by benchmark name. Each repetition adds one value: CPU seconds for one pass over the
  // list.
  std::map<std::string, std::vector<double>> seconds_per_iteration;
  std::map<std::string, double> rejected;  // per pass, from the last repetition

  // Sees every run before the console does, then passes them on unchanged, so the console output
  // is as usual.
  void ReportRuns(const std::vector<Run> &reports) override {
    for (const Run &r : reports) {
      // Aggregate rows such as mean and median are skipped, along with failed or empty runs. Only
      // real repetitions feed the median.
      if (r.run_type != Run::RT_Iteration || r.error_occurred || r.iterations == 0) continue;
      // CPU time per iteration. Since one iteration is one whole pass, ns_per_item later divides
      // by the list size.
      seconds_per_iteration[r.run_name.function_name].push_back(
          r.cpu_accumulated_time / static_cast<double>(r.iterations));
      if (auto it = r.counters.find("rejected"); it != r.counters.end())
        rejected[r.run_name.function_name] = it->second.value;
    }
    ConsoleReporter::ReportRuns(reports);
  }

  // Median ns per item, or a negative value when the benchmark did not run.
  double rejects(const std::string &name) const {
    // Gives 0 when the benchmark has no counter or never ran, so a missing count reads as no
    // rejections.
    auto it = rejected.find(name);
    return it == rejected.end() ? 0 : it->second;
  }

  // Returns -1 when the benchmark was filtered out or ran no repetition, or items is 0. fmt prints
  // that as "-".
  double ns_per_item(const std::string &name, size_t items) const {
    auto it = seconds_per_iteration.find(name);
    if (it == seconds_per_iteration.end() || it->second.empty() || items == 0) return -1;
    std::vector<double> v = it->second;
    std::sort(v.begin(), v.end());
    // Median over the repetitions. With an even count it averages the middle two. For example,
    // sorted passes of 1, 2, 3, 4 ms give 2.5 ms, which is 25 ns over 100,000 items.
    const size_t m = v.size() / 2;
    const double median = v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
    return median * 1e9 / static_cast<double>(items);
  }
};

// Every figure in both tables goes through this. A negative value means no value and prints as
// "-".
std::string fmt(double v, const char *f = "%.0f") {
  if (v < 0) return "-";
  char b[64];
  std::snprintf(b, sizeof b, f, v);
  return b;
}

// ns per item: one decimal below 100, whole numbers above.
std::string fmt_ns(double v) { return fmt(v, v < 100 ? "%.1f" : "%.0f"); }

// Must run after RunSpecifiedBenchmarks, since it reads only what the reporter collected.
void print_speed_table(const collecting_reporter &rep) {
  // Stays at -1 if getloadavg cannot fill them.
  double load[3] = {-1, -1, -1};
  getloadavg(load, 3);
  std::printf("\n## libkavo %s against ICU %s: CPU time per item, median of the repetitions\n\n"
              "Load average at the end: %.2f %.2f %.2f on %ld CPUs.\n\n",
              kavo_check_version(nullptr), U_ICU_VERSION, load[0], load[1], load[2],
              sysconf(_SC_NPROCESSORS_ONLN));
  std::printf("| work | corpus | items | libkavo ns | ICU ns | libkavo / ICU | goal | note |\n");
  std::printf("|---|---|---:|---:|---:|---:|---|---|\n");
  for (const summary_row &r : summary_rows) {
    const double k = rep.ns_per_item(r.kavo_bench, r.items);
    const double i = r.icu_bench.empty() ? -1 : rep.ns_per_item(r.icu_bench, r.items);
    // A row whose benchmarks were all filtered out is left out of the table.
    if (k < 0 && i < 0) continue;
    // A time for work that rejected every name compares nothing.
    const double kavo_rejects = r.kavo_bench.empty() ? 0 : rep.rejects(r.kavo_bench);
    // If libkavo rejected every item of the pass, its time measures only the rejection. The ratio
    // is then withheld.
    const bool all_rejected = r.items > 0 && kavo_rejects >= static_cast<double>(r.items);
    const double ratio = k >= 0 && i > 0 && !all_rejected ? k / i : -1;
    // The goal is shown only where one is set. "(met)" or "(not met)" is added only when a ratio
    // exists. For example, ratio 0.42 against goal 0.5 prints "<= 0.5 (met)".
    std::string goal = r.goal > 0 ? "<= " + fmt(r.goal, "%g") : "";
    if (r.goal > 0 && ratio >= 0) goal += ratio <= r.goal ? " (met)" : " (not met)";
    std::string note;
    if (all_rejected) note = "libkavo rejects every item";
    else if (kavo_rejects > 0) note = "libkavo rejects " + fmt(kavo_rejects);
    std::printf("| %s | %s | %zu %s | %s | %s | %s | %s | %s |\n", r.what.c_str(), r.corpus.c_str(),
                r.items, r.unit.c_str(), fmt_ns(k).c_str(), fmt_ns(i).c_str(),
                fmt(ratio, "%.2f").c_str(), goal.c_str(), note.c_str());
  }
  std::printf("\nICU options: non-transitional = NONTRANSITIONAL_TO_ASCII|NONTRANSITIONAL_TO_UNICODE|"
              "CHECK_BIDI|CHECK_CONTEXTJ; transitional = CHECK_BIDI|CHECK_CONTEXTJ.\n"
              "ICU's to-Unicode maps and validates every label; kavo_to_unicode_8z8z only decodes.\n"
              "ICU has no registration and no public Punycode: \"ICU label to ASCII\" is its "
              "uidna_labelToASCII_UTF8 on the same labels, the nearest work it offers.\n");
}

// Prints nothing when the checks were skipped, since then no rows were collected.
void print_check_table() {
  if (check_rows.empty()) return;
  std::printf("\n| check | corpus | items | libkavo rejects | ICU rejects | both accept, differ | note |\n");
  std::printf("|---|---|---:|---:|---:|---:|---|\n");
  // -1 fields print as "-" through fmt, marking columns that do not apply to the check.
  for (const check_row &r : check_rows)
    std::printf("| %s | %s | %zu | %s | %s | %s | %s |\n", r.what.c_str(), r.corpus.c_str(), r.names,
                fmt(static_cast<double>(r.kavo_rejects)).c_str(),
                fmt(static_cast<double>(r.icu_rejects)).c_str(),
                fmt(static_cast<double>(r.differ)).c_str(), r.note.c_str());
}

// Registers every benchmark and its summary row. Each row names the benchmarks exactly as
// registered, because the reporter looks up times by those names.
void register_all(corpora &c) {
  const std::pair<const char *, const string_list *> all[] = {
      {"ascii", &c.ascii}, {"idn", &c.idn}, {"mixed", &c.mixed}, {"alabel", &c.alabel}};
  // Goal ratios to ICU, in the order of all: ascii, idn, mixed, alabel.
  const double lookup_goal[] = {0.3, 0.5, 0.4, 0.5};

  size_t k = 0;
  for (auto [name, list] : all) {
    const std::string base = std::string("lookup/") + name;
    benchmark::RegisterBenchmark((base + "/kavo").c_str(), bench_kavo, work::lookup, list);
    benchmark::RegisterBenchmark((base + "/icu").c_str(), bench_icu, work::lookup, list);
    // k walks lookup_goal in step with all, so each corpus gets its own goal.
    summary_rows.push_back({"lookup", name, "names", base + "/kavo", base + "/icu", list->size(),
                            lookup_goal[k++], ""});
  }
  // The caller-buffer form, beside the same ICU runs.
  const double buffer_goal[] = {0.2, 0.35, 0, 0};
  k = 0;
  for (auto [name, list] : all) {
    const std::string bench = std::string("lookup_buf/") + name + "/kavo";
    benchmark::RegisterBenchmark(bench.c_str(), bench_kavo_buf, list);
    // This row reuses the name of the plain lookup's ICU benchmark, so ICU is timed once and
    // compared twice. A goal of 0 means no goal is set.
    summary_rows.push_back({"lookup into the caller's buffer", name, "names", bench,
                            std::string("lookup/") + name + "/icu", list->size(), buffer_goal[k++],
                            ""});
  }
  for (auto [name, list] : all) {
    const std::string base = std::string("lookup_transitional/") + name;
    benchmark::RegisterBenchmark((base + "/kavo").c_str(), bench_kavo, work::lookup_transitional, list);
    benchmark::RegisterBenchmark((base + "/icu").c_str(), bench_icu, work::lookup_transitional, list);
    summary_rows.push_back({"lookup transitional", name, "names", base + "/kavo", base + "/icu",
                            list->size(), 0, ""});
  }
  // Only the alabel corpus is converted to Unicode, since those names are the ones that need
  // decoding.
  benchmark::RegisterBenchmark("to_unicode/alabel/kavo", bench_kavo, work::to_unicode, &c.alabel);
  benchmark::RegisterBenchmark("to_unicode/alabel/icu", bench_icu, work::to_unicode, &c.alabel);
  summary_rows.push_back({"to unicode", "alabel", "names", "to_unicode/alabel/kavo",
                          "to_unicode/alabel/icu", c.alabel.size(), 0.2, ""});

  benchmark::RegisterBenchmark("register_ulabel/idn/kavo", bench_register_ulabel);
  benchmark::RegisterBenchmark("register_alabel/alabel/kavo", bench_register_alabel);
  benchmark::RegisterBenchmark("label_to_ascii/idn/icu", bench_icu_label);
  // An empty ICU name gives -1 for ICU, so the row shows libkavo's time with no ratio.
  summary_rows.push_back({"register U-label", "idn labels", "labels", "register_ulabel/idn/kavo", "",
                          c.idn_labels.size(), 0, ""});
  summary_rows.push_back({"register A-label", "alabel xn-- labels", "labels",
                          "register_alabel/alabel/kavo", "", c.ace_labels.size(), 0, ""});
  summary_rows.push_back({"ICU label to ASCII (no kavo peer)", "idn labels", "labels", "",
                          "label_to_ascii/idn/icu", c.idn_labels.size(), 0, ""});

  benchmark::RegisterBenchmark("punycode_encode/idn/kavo", bench_punycode_encode);
  benchmark::RegisterBenchmark("punycode_decode/alabel/kavo", bench_punycode_decode);
  summary_rows.push_back({"Punycode encode", "idn non-ASCII labels", "labels",
                          "punycode_encode/idn/kavo", "", c.puny_in.size(), 0, ""});
  summary_rows.push_back({"Punycode decode", "alabel xn-- labels", "labels",
                          "punycode_decode/alabel/kavo", "", c.puny_parts.size(), 0, ""});

  // The floors have no ICU peer. They show the lowest cost a conversion of each corpus could
  // reach.
  for (auto [name, list] : all) {
    const std::string bench = std::string("floor_copy_lower/") + name;
    benchmark::RegisterBenchmark(bench.c_str(), bench_floor, list);
    summary_rows.push_back({"floor: copy + ASCII lower-case", name, "names", bench, "", list->size(),
                            0, ""});
  }
  for (auto [name, list] : all) {
    const std::string bench = std::string("floor_alloc/") + name;
    benchmark::RegisterBenchmark(bench.c_str(), bench_floor_alloc, list);
    summary_rows.push_back({"floor: strlen + malloc + copy + free", name, "names", bench, "",
                            list->size(), 0, ""});
  }
}

// Exit status 2 marks a bad command line. Other failures in main return 1.
int usage(const char *argv0) {
  std::fprintf(stderr,
               "usage: %s [benchmark options] [--corpus-dir=DIR] [--ascii=FILE] [--idn=FILE] "
               "[--mixed=FILE] [--alabel=FILE] [--names=N] [--examples=N] [--no-check] "
               "[--check-only]\n",
               argv0);
  return 2;
}

}  // namespace

int main(int argc, char **argv) {
  // Runs first so that Google Benchmark removes its own --benchmark_... options from argv.
  // Otherwise the loop below would reject them as unknown.
  benchmark::Initialize(&argc, argv);

  std::string dir;
  // Precedence for the corpus directory: the environment variable when set and non-empty,
  // otherwise the built-in default. A later --corpus-dir replaces both.
  if (const char *env = std::getenv("KAVO_BENCH_CORPUS_DIR"); env && *env) dir = env;
  else dir = KAVO_BENCH_CORPUS_DIR;
  std::map<std::string, std::string> named_files;  // "idn" -> FILE of --idn=FILE
  // SIZE_MAX means no limit, so every line of each file is read.
  size_t limit = SIZE_MAX;
  bool check = true, bench = true;
  for (int i = 1; i < argc; ++i) {
    std::string_view a = argv[i];
    auto value = [&](std::string_view key) { return a.substr(key.size()); };
    const size_t eq = a.find('=');
    // The text between "--" and "=". For "--idn=x.txt" that gives "idn". An argument without '='
    // gets an empty key and matches none of the corpus names.
    const std::string key = eq == std::string_view::npos ? "" : std::string(a.substr(2, eq - 2));
    if (a.rfind("--corpus-dir=", 0) == 0) {
      dir = value("--corpus-dir=");
    } else if (key == "ascii" || key == "idn" || key == "mixed" || key == "alabel") {
      named_files[key] = a.substr(eq + 1);
    } else if (a.rfind("--names=", 0) == 0) {
      // strtoull gives 0 for text that is not a number, which leaves every corpus empty.
      limit = std::strtoull(std::string(value("--names=")).c_str(), nullptr, 10);
    } else if (a.rfind("--examples=", 0) == 0) {
      max_examples = std::strtoull(std::string(value("--examples=")).c_str(), nullptr, 10);
    } else if (a == "--no-check") {
      check = false;
    } else if (a == "--check-only") {
      bench = false;
    } else {
      std::fprintf(stderr, "%s: unknown option %s\n", argv[0], argv[i]);
      return usage(argv[0]);
    }
  }

  // The loading order matters only for the error message: the first file that fails to open stops
  // the program.
  const std::pair<const char *, string_list *> files[] = {
      {"ascii.txt", &data.ascii}, {"idn.txt", &data.idn}, {"mixed.txt", &data.mixed},
      {"alabel.txt", &data.alabel}};
  for (auto [file, list] : files) {
    // The corpus kind is the file name up to the dot, "idn.txt" giving "idn", which is also the
    // key of --idn=FILE.
    const std::string kind = std::string(file).substr(0, std::string(file).find('.'));
    const auto named = named_files.find(kind);
    const std::string path = named != named_files.end() ? named->second : dir + "/" + file;
    if (!load_names(path, limit, *list)) {
      std::fprintf(stderr,
                   "%s: cannot read %s (set KAVO_BENCH_CORPUS_DIR or --corpus-dir to the "
                   "directory of ascii.txt, idn.txt, mixed.txt, alabel.txt, or name the "
                   "file with --%s=FILE)\n",
                   argv[0], path.c_str(), kind.c_str());
      return 1;
    }
  }
  // Must follow loading and come before the checks and registration, which both read the derived
  // label lists.
  derive_labels(data);

  UErrorCode err = U_ZERO_ERROR;
  icu_nontransitional = uidna_openUTS46(icu_nontransitional_options, &err);
  // Both calls share err. An ICU call made with a failure already in err does nothing, so the
  // single test below covers both opens.
  icu_transitional = uidna_openUTS46(icu_transitional_options, &err);
  if (U_FAILURE(err)) {
    std::fprintf(stderr, "%s: uidna_openUTS46: %s\n", argv[0], u_errorName(err));
    return 1;
  }

  // --no-check skips this, and --check-only skips the benchmark block below. Giving both runs
  // neither, and the check table is then empty.
  if (check) run_checks(data);
  if (bench) {
    register_all(data);
    collecting_reporter reporter;
    // The reporter collects every repetition's time while still writing the usual console output.
    benchmark::RunSpecifiedBenchmarks(&reporter);
    print_speed_table(reporter);
  }
  // Printed last, after the speed table. It prints nothing when the checks were skipped.
  print_check_table();
  benchmark::Shutdown();
  uidna_close(icu_nontransitional);
  uidna_close(icu_transitional);
  return 0;
}
