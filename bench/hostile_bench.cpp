// Time against input size for inputs of hostile size, through every entry
// point: names of megabytes, runs of dots, labels of up to a million code
// points, and labels built to make a check revisit the whole label at every
// position. Each benchmark runs at sizes 4^6 .. 4^10 and reports the fitted
// complexity, which should read O(N) (a quadratic path shows as O(N^2) and as
// a time that grows 16-fold per step). The result codes are checked in
// tests/hostile_sizes_test.cpp.
//
//   cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DKAVO_BENCH=ON
//   ninja -C build-bench hostile_bench && ./build-bench/bench/hostile_bench
#include <benchmark/benchmark.h>

#include <clocale>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "kavo.h"

namespace {

// The input in every form an entry point takes.
struct input {
  std::string utf8;
  std::vector<uint32_t> cps;  // zero-terminated
};

void append_utf8(std::string &out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// n code points: prefix, then unit repeated, then suffix.
input make(std::u32string_view prefix, std::u32string_view unit, std::u32string_view suffix, size_t n) {
  std::u32string s(prefix);
  while (s.size() + suffix.size() < n) s += unit;
  s += suffix;
  input in;
  for (char32_t c : s) append_utf8(in.utf8, c);
  in.cps.assign(s.begin(), s.end());
  in.cps.push_back(0);
  return in;
}

struct shape {
  const char *name;
  std::u32string_view prefix, unit, suffix;
};

const shape shapes[] = {
    {"labels", U"", U"abcdefghijklmnopqrstuvwxyz0123456789.", U""},
    {"dots", U"", U".", U""},
    {"ascii_label", U"", U"a", U""},
    {"ulabel", U"", U"\u00FC", U""},
    {"alabel_digits", U"xn--", U"a", U""},
    {"katakana_dots", U"", U"\u30FB", U"\u30A2"},   // CONTEXTO rule of U+30FB
    {"arabic_digits", U"\u0627", U"\u0660", U""},    // CONTEXTO rule of U+0660
    {"zwnj", U"", U"\u0628\u200C", U"\u0628"},        // CONTEXTJ rule of U+200C
    {"combining", U"a", U"\u0301\u0316", U""},       // canonical reordering
    {"short_labels", U"", U"a.", U""},                 // a label every other byte
    {"soft_hyphens", U"", U"\u00AD", U""},             // mapped to nothing
    {"alabels", U"", U"xn--bcher-kva.", U""},          // decoded and validated each
};

using call = std::function<int(const input &)>;

struct entry {
  const char *name;
  call run;
};

int lookup(const input &in, int flags) {
  uint8_t *out = nullptr;
  int rc = kavo_lookup_u8(reinterpret_cast<const uint8_t *>(in.utf8.c_str()), &out, flags);
  kavo_free(out);
  return rc;
}

// The display form's label error, or the call's failure.
int display(const input &in, int flags) {
  uint8_t *out = nullptr;
  int label_error = 0;
  int rc = kavo_to_unicode_display_u8(reinterpret_cast<const uint8_t *>(in.utf8.c_str()), &out,
                                      flags, &label_error);
  kavo_free(out);
  return rc != KAVO_OK ? rc : label_error;
}

int text_call(int rc, char *out) {
  kavo_free(out);
  return rc;
}

const std::vector<entry> &entries() {
  static const std::vector<entry> all = {
      {"lookup_u8", [](const input &in) { return lookup(in, 0); }},
      {"lookup_u8_transitional", [](const input &in) { return lookup(in, KAVO_TRANSITIONAL); }},
      {"lookup_u8_no_tr46", [](const input &in) { return lookup(in, KAVO_NO_TR46); }},
      {"lookup_u8_no_tr46_nfc",
       [](const input &in) { return lookup(in, KAVO_NO_TR46 | KAVO_NORMALIZE_NFC); }},
      // UTS #46 alone, which lets names and labels be longer than the DNS.
      {"lookup_u8_url", [](const input &in) { return lookup(in, KAVO_URL); }},
      {"lookup_u8_uts46_verify",
       [](const input &in) { return lookup(in, KAVO_UTS46 | KAVO_VERIFY_DNS_LENGTH); }},
      {"lookup_u8_buf_url",
       [](const input &in) {
         uint8_t buf[KAVO_LOOKUP_BUF_SIZE];
         return kavo_lookup_u8_buf(reinterpret_cast<const uint8_t *>(in.utf8.c_str()), buf,
                                   sizeof buf, KAVO_URL);
       }},
      {"diagnose_url",
       [](const input &in) {
         kavo_diagnosis d;
         d.size = sizeof d;
         return kavo_diagnose_lookup(reinterpret_cast<const uint8_t *>(in.utf8.c_str()), KAVO_URL,
                                     &d);
       }},
      {"display_url", [](const input &in) { return display(in, KAVO_URL); }},
      {"display", [](const input &in) { return display(in, 0); }},
      {"lookup_ul_no_tr46",
       [](const input &in) {
         char *o = nullptr;
         return text_call(kavo_lookup_ul(in.utf8.c_str(), &o, KAVO_NO_TR46), o);
       }},
      {"to_ascii_4z_no_tr46",
       [](const input &in) {
         char *o = nullptr;
         return text_call(kavo_to_ascii_4z(in.cps.data(), &o, KAVO_NO_TR46), o);
       }},
      {"to_ascii_4i_no_tr46",
       [](const input &in) {
         char buf[64];
         return kavo_to_ascii_4i(in.cps.data(), in.cps.size() - 1, buf, KAVO_NO_TR46);
       }},
      {"register_u8",
       [](const input &in) {
         char *o = nullptr;
         return text_call(kavo_register_u8(in.utf8.c_str(), nullptr, &o, 0), o);
       }},
      {"register_ul",
       [](const input &in) {
         char *o = nullptr;
         return text_call(kavo_register_ul(in.utf8.c_str(), nullptr, &o, 0), o);
       }},
      {"register_alabel",
       [](const input &in) {
         char *o = nullptr;
         return text_call(kavo_register_u8(nullptr, in.utf8.c_str(), &o, 0), o);
       }},
      {"to_unicode_8z4z",
       [](const input &in) {
         uint32_t *o = nullptr;
         int rc = kavo_to_unicode_8z4z(in.utf8.c_str(), &o, 0);
         kavo_free(o);
         return rc;
       }},
      {"to_unicode_44i",
       [](const input &in) {
         uint32_t buf[256];
         size_t len = 256;
         return kavo_to_unicode_44i(in.cps.data(), in.cps.size() - 1, buf, &len, 0);
       }},
      {"to_unicode_8z8z",
       [](const input &in) {
         char *o = nullptr;
         return text_call(kavo_to_unicode_8z8z(in.utf8.c_str(), &o, 0), o);
       }},
      {"to_unicode_lzlz",
       [](const input &in) {
         char *o = nullptr;
         return text_call(kavo_to_unicode_lzlz(in.utf8.c_str(), &o, 0), o);
       }},
      // The Punycode codec with the capacities its callers give.
      {"punycode_encode_59",
       [](const input &in) {
         char out[59];
         size_t len = sizeof out;
         return _kavo_punycode_encode(in.cps.size() - 1, in.cps.data(), &len, out);
       }},
      {"punycode_decode_63",
       [](const input &in) {
         uint32_t out[63];
         size_t len = 63;
         return _kavo_punycode_decode(in.utf8.size(), in.utf8.data(), &len, out);
       }},
  };
  return all;
}

void run(benchmark::State &state, const shape &sh, const entry &e) {
  const input in = make(sh.prefix, sh.unit, sh.suffix, static_cast<size_t>(state.range(0)));
  int rc = 0;
  for (auto _ : state) {
    rc = e.run(in);
    benchmark::DoNotOptimize(rc);
  }
  state.SetComplexityN(state.range(0));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.utf8.size()));
  state.SetLabel(kavo_strerror_symbol(rc));
}

}  // namespace

int main(int argc, char **argv) {
  if (!std::setlocale(LC_ALL, "C.UTF-8")) std::setlocale(LC_ALL, "en_US.UTF-8");
  for (const shape &sh : shapes)
    for (const entry &e : entries()) {
      std::string name = std::string(e.name) + "/" + sh.name;
      benchmark::RegisterBenchmark(name.c_str(), [&sh, &e](benchmark::State &st) { run(st, sh, e); })
          ->RangeMultiplier(4)
          ->Range(1 << 12, 1 << 20)
          ->Complexity(benchmark::oN)
          ->MinTime(0.05)
          ->Unit(benchmark::kMicrosecond);
    }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
