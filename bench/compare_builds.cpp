// compare_builds: two or more builds of libkavo timed against each other and
// beside ICU in one process, so that a speed device can be judged with and
// without it on a machine whose speed drifts.
//
//   compare_builds [options] NAME=path/to/libkavo.so NAME=path/to/other/libkavo.so ...
//
// Each build is loaded with dlopen (copy the .so files to distinct paths
// first). For each kind of work, every round times one pass over the corpus
// by each build and by ICU, in a fresh random order; the figure of each is
// the 20th percentile of its passes (CPU time of the thread, per item), and
// the table gives it with its ratio to ICU's time in the same run and, last,
// the last build against the first.
//
// Options:
//   --corpus-dir=DIR  the corpora ascii.txt, idn.txt, mixed.txt, alabel.txt
//                     (default: those generated into the build tree)
//   --names=N         the first N names of each corpus (20000)
//   --rounds=N        timed passes of each build (60)
//   --only=TEXT       only the kinds of work whose name holds TEXT
//   --buffer          lookups through kavo_lookup_u8_buf instead of kavo_lookup_u8
//   --flags=N         the flag word of the lookups (default 0; 0x300 is KAVO_URL, the
//                     mode whose options ICU's are: non-transitional, CheckBidi,
//                     CheckJoiners)
//   --floor           in place of the lookups, the floor of any lookup: strlen and a
//                     lower-casing copy of the bytes, no checks
#include <dlfcn.h>
#include <time.h>
#include <unicode/uidna.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#ifndef KAVO_BENCH_CORPUS_DIR
#define KAVO_BENCH_CORPUS_DIR "corpora"
#endif

namespace {

using lookup_fn = int (*)(const uint8_t *, uint8_t **, int);
using lookup_buf_fn = int (*)(const uint8_t *, uint8_t *, size_t, int);
using to_unicode_fn = int (*)(const char *, char **, int);
using free_fn = void (*)(void *);
using encode_fn = int (*)(size_t, const uint32_t *, size_t *, char *);
using decode_fn = int (*)(size_t, const char *, size_t *, uint32_t *);

struct build {
  std::string name;
  lookup_fn lookup;
  lookup_buf_fn lookup_buf;  // null in builds before it existed
  to_unicode_fn to_unicode;
  free_fn release;
  encode_fn encode;
  decode_fn decode;
};

std::vector<std::string> read_lines(const std::string &path, size_t n) {
  std::ifstream in(path);
  std::string line;
  std::vector<std::string> lines;
  while (lines.size() < n && std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

// UTF-8 to code points, for the encoder's input (false for bad UTF-8).
bool to_codepoints(const std::string &s, std::vector<uint32_t> &out) {
  out.clear();
  for (size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    uint32_t cp;
    int more;
    if (c < 0x80) {
      cp = c;
      more = 0;
    } else if ((c & 0xE0) == 0xC0) {
      cp = c & 0x1F;
      more = 1;
    } else if ((c & 0xF0) == 0xE0) {
      cp = c & 0x0F;
      more = 2;
    } else if ((c & 0xF8) == 0xF0) {
      cp = c & 0x07;
      more = 3;
    } else {
      return false;
    }
    for (int k = 1; k <= more; ++k) {
      if (i + k >= s.size() || (s[i + k] & 0xC0) != 0x80) return false;
      cp = cp << 6 | (s[i + k] & 0x3F);
    }
    out.push_back(cp);
    i += static_cast<size_t>(more) + 1;
  }
  return true;
}

std::vector<std::string> labels_of(const std::string &s) {
  std::vector<std::string> labels;
  size_t start = 0;
  for (;;) {
    const size_t dot = s.find('.', start);
    labels.push_back(s.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
    if (dot == std::string::npos) return labels;
    start = dot + 1;
  }
}

double cpu_seconds() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

volatile long sink;

}  // namespace

int main(int argc, char **argv) {
  std::string dir = KAVO_BENCH_CORPUS_DIR;
  size_t names = 20000;
  int rounds = 60;
  std::string only;
  bool buffer = false, floor = false;
  int flags = 0;
  std::vector<build> builds;
  for (int a = 1; a < argc; ++a) {
    const std::string arg = argv[a];
    auto value = [&](const char *option) { return arg.substr(std::strlen(option)); };
    if (arg.rfind("--corpus-dir=", 0) == 0) {
      dir = value("--corpus-dir=");
    } else if (arg.rfind("--names=", 0) == 0) {
      names = std::stoul(value("--names="));
    } else if (arg.rfind("--rounds=", 0) == 0) {
      rounds = std::stoi(value("--rounds="));
    } else if (arg.rfind("--only=", 0) == 0) {
      only = value("--only=");
    } else if (arg.rfind("--flags=", 0) == 0) {
      flags = static_cast<int>(std::stol(value("--flags="), nullptr, 0));
    } else if (arg == "--buffer") {
      buffer = true;
    } else if (arg == "--floor") {
      floor = true;
    } else if (arg.find('=') != std::string::npos && arg[0] != '-') {
      const std::string name = arg.substr(0, arg.find('=')), path = value((name + "=").c_str());
      void *h = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
      if (h == nullptr) {
        std::fprintf(stderr, "%s: %s\n", argv[0], dlerror());
        return 2;
      }
      builds.push_back({name, reinterpret_cast<lookup_fn>(dlsym(h, "kavo_lookup_u8")),
                        reinterpret_cast<lookup_buf_fn>(dlsym(h, "kavo_lookup_u8_buf")),
                        reinterpret_cast<to_unicode_fn>(dlsym(h, "kavo_to_unicode_8z8z")),
                        reinterpret_cast<free_fn>(dlsym(h, "kavo_free")),
                        reinterpret_cast<encode_fn>(dlsym(h, "_kavo_punycode_encode")),
                        reinterpret_cast<decode_fn>(dlsym(h, "_kavo_punycode_decode"))});
    } else {
      std::fprintf(stderr,
                   "usage: %s [--corpus-dir=DIR] [--names=N] [--rounds=N] [--only=TEXT] "
                   "[--buffer] [--flags=N] [--floor] NAME=libkavo.so...\n",
                   argv[0]);
      return 2;
    }
  }
  if (builds.empty()) {
    std::fprintf(stderr, "%s: name at least one build, NAME=path/to/libkavo.so\n", argv[0]);
    return 2;
  }
  if (buffer)
    for (const build &b : builds)
      if (b.lookup_buf == nullptr) {
        std::fprintf(stderr, "%s: build %s has no kavo_lookup_u8_buf\n", argv[0], b.name.c_str());
        return 2;
      }

  const char *corpus_names[4] = {"ascii", "idn", "mixed", "alabel"};
  std::vector<std::string> corpora[4];
  for (int i = 0; i < 4; ++i) {
    corpora[i] = read_lines(dir + "/" + corpus_names[i] + ".txt", names);
    if (corpora[i].empty()) {
      std::fprintf(stderr, "%s: cannot read %s/%s.txt\n", argv[0], dir.c_str(), corpus_names[i]);
      return 2;
    }
  }
  // The codec's own work: the non-ASCII labels of idn, the Punycode parts of alabel.
  std::vector<std::vector<uint32_t>> encode_input;
  std::vector<std::string> decode_input;
  std::vector<uint32_t> cps;
  for (const auto &name : corpora[1])
    for (const auto &label : labels_of(name))
      if (std::any_of(label.begin(), label.end(), [](char c) { return c & 0x80; }) &&
          to_codepoints(label, cps))
        encode_input.push_back(cps);
  for (const auto &name : corpora[3])
    for (const auto &label : labels_of(name))
      if (label.size() >= 4 && (label[0] | 0x20) == 'x' && (label[1] | 0x20) == 'n' &&
          label[2] == '-' && label[3] == '-')
        decode_input.push_back(label.substr(4));

  UErrorCode err = U_ZERO_ERROR;
  UIDNA *icu = uidna_openUTS46(UIDNA_NONTRANSITIONAL_TO_ASCII | UIDNA_NONTRANSITIONAL_TO_UNICODE |
                                   UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ,
                               &err);
  if (U_FAILURE(err)) {
    std::fprintf(stderr, "%s: ICU: %s\n", argv[0], u_errorName(err));
    return 2;
  }

  // Kinds of work 0-3: lookup of each corpus; 4: to Unicode; 5, 6: the codec.
  const char *work_names[7] = {"lookup ascii", "lookup idn",   "lookup mixed", "lookup alabel",
                               "to-Unicode alabel", "codec encode", "codec decode"};
  std::vector<char> out(1024);
  // One pass of work w by build v (v = builds.size(): ICU); seconds per item.
  auto pass = [&](int w, size_t v) -> double {
    const bool by_icu = v == builds.size();
    long r = 0;
    const double start = cpu_seconds();
    size_t items;
    if (w <= 4) {
      const auto &corpus = corpora[w == 4 ? 3 : w];
      items = corpus.size();
      for (const auto &s : corpus) {
        if (by_icu) {
          UIDNAInfo info = UIDNA_INFO_INITIALIZER;
          UErrorCode e = U_ZERO_ERROR;
          const auto n = static_cast<int32_t>(s.size());
          r += w == 4 ? uidna_nameToUnicodeUTF8(icu, s.data(), n, out.data(), 1024, &info, &e)
                      : uidna_nameToASCII_UTF8(icu, s.data(), n, out.data(), 1024, &info, &e);
        } else if (w < 4 && floor) {
          const size_t n = std::strlen(s.c_str());
          for (size_t k = 0; k <= n; ++k) {
            const char c = s[k];
            out[k] = c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
          }
          r += out[0];
        } else if (w < 4 && buffer) {
          r += builds[v].lookup_buf(reinterpret_cast<const uint8_t *>(s.c_str()),
                                    reinterpret_cast<uint8_t *>(out.data()), 256, flags);
        } else {
          char *result = nullptr;
          r += w == 4 ? builds[v].to_unicode(s.c_str(), &result, 0)
                      : builds[v].lookup(reinterpret_cast<const uint8_t *>(s.c_str()),
                                         reinterpret_cast<uint8_t **>(&result), flags);
          sink = reinterpret_cast<long>(result);
          builds[v].release(result);
        }
      }
    } else if (w == 5) {
      items = encode_input.size();
      for (const auto &in : encode_input) {
        size_t len = 256;
        r += builds[v].encode(in.size(), in.data(), &len, out.data());
        r += static_cast<long>(len);
      }
    } else {
      items = decode_input.size();
      uint32_t decoded[256];
      for (const auto &p : decode_input) {
        size_t len = 256;
        r += builds[v].decode(p.size(), p.data(), &len, decoded);
        r += static_cast<long>(len);
      }
    }
    sink = r;
    return (cpu_seconds() - start) / static_cast<double>(items);
  };

  std::mt19937 rng(42);
  std::printf("%-18s %8s", "work", "ICU ns");
  for (const build &b : builds) std::printf(" %10s ns %6s", b.name.c_str(), "/ICU");
  std::printf("  %s vs %s\n", builds.back().name.c_str(), builds.front().name.c_str());
  for (int w = 0; w < 7; ++w) {
    if (!only.empty() && std::string(work_names[w]).find(only) == std::string::npos) continue;
    const size_t runners = builds.size() + (w <= 4 ? 1 : 0);
    std::vector<std::vector<double>> times(runners);
    std::vector<size_t> order(runners);
    for (size_t i = 0; i < runners; ++i) order[i] = i;
    for (size_t i = 0; i < runners; ++i) pass(w, i);  // warm the caches
    for (int round = 0; round < rounds; ++round) {
      std::shuffle(order.begin(), order.end(), rng);
      for (size_t i : order) times[i].push_back(pass(w, i));
    }
    std::vector<double> ns(runners);
    for (size_t i = 0; i < runners; ++i) {
      std::sort(times[i].begin(), times[i].end());
      ns[i] = times[i][times[i].size() / 5] * 1e9;
    }
    const double icu_ns = w <= 4 ? ns[runners - 1] : 0;
    std::printf("%-18s %8.1f", work_names[w], icu_ns);
    for (size_t i = 0; i < builds.size(); ++i)
      std::printf(" %13.1f %6.3f", ns[i], icu_ns > 0 ? ns[i] / icu_ns : 0.0);
    std::printf("  %+6.1f%%\n", (ns[builds.size() - 1] / ns[0] - 1) * 100);
  }
  uidna_close(icu);
  return 0;
}
