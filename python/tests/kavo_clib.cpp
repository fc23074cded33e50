// _kavo_clib: the C library called as a C program calls it, for the tests
// that hold the Python module against it and for bench/python_bench.py,
// which times kavo_lookup_u8 beside the module. Built in the build tree
// only; linked against the shared library, not the module's static copy.

#include <pybind11/pybind11.h>

#include <kavo.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace py = pybind11;

namespace {

std::vector<std::string> byte_strings(const py::list &names) {
  std::vector<std::string> out;
  out.reserve(names.size());
  for (py::handle name : names) out.push_back(name.cast<std::string>());
  return out;
}

// Each result as a str, or the code (an int) where the call failed.
template <typename Convert>
py::list convert_all(const py::list &names, Convert convert) {
  py::list results;
  for (const std::string &name : byte_strings(names)) {
    char *out = nullptr;
    int rc = convert(name.c_str(), &out);
    if (rc == KAVO_OK)
      results.append(py::str(out));
    else
      results.append(rc);
    kavo_free(out);
  }
  return results;
}

py::list lookup(const py::list &names, int flags) {
  return convert_all(names, [flags](const char *name, char **out) {
    return kavo_lookup_u8(reinterpret_cast<const std::uint8_t *>(name),
                          reinterpret_cast<std::uint8_t **>(out), flags);
  });
}

py::list to_unicode(const py::list &names) {
  return convert_all(
      names, [](const char *name, char **out) { return kavo_to_unicode_8z8z(name, out, 0); });
}

#ifdef kavo_to_unicode_display_u8
// Each display form with the code of its first failing label, or the code
// where the call failed.
py::list to_unicode_display(const py::list &names, int flags) {
  py::list results;
  for (const std::string &name : byte_strings(names)) {
    std::uint8_t *out = nullptr;
    int label_error = 0;
    int rc = kavo_to_unicode_display_u8(reinterpret_cast<const std::uint8_t *>(name.c_str()), &out,
                                        flags, &label_error);
    if (rc == KAVO_OK)
      results.append(py::make_tuple(py::str(reinterpret_cast<char *>(out)), label_error));
    else
      results.append(rc);
    kavo_free(out);
  }
  return results;
}
#endif

// Nanoseconds per name of kavo_lookup_u8 and kavo_free over the names, the
// fastest of rounds passes; the names are copied out before the clock runs.
double time_lookup(const py::list &names, int flags, int rounds) {
  std::vector<std::string> input = byte_strings(names);
  if (input.empty()) return 0.0;
  py::gil_scoped_release unlocked;
  double best = 0.0;
  std::size_t sink = 0;
  for (int round = 0; round < rounds; ++round) {
    auto start = std::chrono::steady_clock::now();
    for (const std::string &name : input) {
      std::uint8_t *out = nullptr;
      if (kavo_lookup_u8(reinterpret_cast<const std::uint8_t *>(name.c_str()), &out, flags) ==
          KAVO_OK)
        sink += out[0];
      kavo_free(out);
    }
    std::chrono::duration<double, std::nano> took = std::chrono::steady_clock::now() - start;
    double per_name = took.count() / static_cast<double>(input.size());
    best = round == 0 ? per_name : std::min(best, per_name);
  }
  volatile std::size_t kept = sink;  // the results were read
  (void)kept;
  return best;
}

}  // namespace

PYBIND11_MODULE(_kavo_clib, m) {
  m.doc() = "The C library called directly, for the tests and the benchmark of the kavo module.";
  m.def("lookup", &lookup, py::arg("names"), py::arg("flags") = 0,
        "kavo_lookup_u8 of each bytes name: the result, or the code where it failed.");
  m.def("to_unicode", &to_unicode, py::arg("names"),
        "kavo_to_unicode_8z8z of each bytes name: the result, or the code where it failed.");
#ifdef kavo_to_unicode_display_u8
  m.def("to_unicode_display", &to_unicode_display, py::arg("names"), py::arg("flags") = 0,
        "kavo_to_unicode_display_u8 of each bytes name: (display form, label code), or the code.");
#endif
  m.def("time_lookup", &time_lookup, py::arg("names"), py::arg("flags") = 0, py::arg("rounds") = 5,
        "Nanoseconds per name of kavo_lookup_u8 (and kavo_free), best of rounds passes.");
}
