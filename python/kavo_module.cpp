// kavo._kavo: the Python module's conversions, over the C interface of
// include/kavo.h. The Python half of the package (kavo/__init__.py) defines
// the flag and code enumerations, kavo.Error and kavo.Diagnosis, and hands
// their factories to _setup() when it is imported; this file converts names.
//
// A name reaches the library as UTF-8 with a terminator: the bytes of an
// ASCII str or of a bytes object as they are, other str encoded here. A NUL
// or a lone surrogate in the input is refused with KAVO_ENCODING_ERROR
// rather than cut short or replaced.

#include <pybind11/pybind11.h>

#include <kavo.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace py = pybind11;

namespace {

// ---- The Python-side types, set by _setup() ---------------------------------

// Held for the life of the process: the module cannot be unloaded, and
// releasing them at exit would run after the interpreter is gone.
struct python_types {
  PyObject *error = nullptr;      // error(code, input, detail, diagnosis, index) -> kavo.Error
  PyObject *diagnosis = nullptr;  // diagnosis(code, label, offset, length, codepoint, span, ...)
  PyObject *code = nullptr;       // code(int) -> kavo.Code member (or the int)
};
python_types types;

void setup(py::object error, py::object diagnosis, py::object code) {
  types.error = error.release().ptr();
  types.diagnosis = diagnosis.release().ptr();
  types.code = code.release().ptr();
}

py::object code_object(int code) { return py::reinterpret_borrow<py::object>(types.code)(code); }

// ---- Names as the library takes them -----------------------------------------

// What became of one input object on its way to UTF-8.
enum class input_state : std::uint8_t {
  ready,       // data and size hold the name
  none,        // the object is None
  wrong_type,  // neither str nor bytes
  bad_char,    // a NUL or a lone surrogate at char_index
};

struct input {
  input_state state = input_state::ready;
  const char *data = nullptr;  // NUL-terminated UTF-8 (after resolve())
  std::size_t size = 0;
  std::size_t arena_offset = SIZE_MAX;  // where in the arena, when encoded here
  bool is_str = false;
  Py_ssize_t char_index = 0;    // bad_char: the offending character's index
  std::size_t byte_offset = 0;  // bad_char: its offset in the UTF-8 written so far
  std::uint32_t bad_codepoint = 0;
};

constexpr bool is_surrogate(std::uint32_t c) { return c >= 0xD800 && c <= 0xDFFF; }

// Growing storage for the UTF-8 forms of names, written in place.
class utf8_arena {
 public:
  std::size_t size() const { return size_; }
  const char *data() const { return data_.get(); }
  void clear() { size_ = 0; }

  // Room for n more bytes after the current end; commit() what was written.
  char *room(std::size_t n) {
    if (capacity_ - size_ < n) {
      std::size_t capacity = std::max(size_ + n, 2 * capacity_);
      std::unique_ptr<char[]> data(new char[capacity]);
      if (size_ != 0) std::memcpy(data.get(), data_.get(), size_);
      data_ = std::move(data);
      capacity_ = capacity;
    }
    return data_.get() + size_;
  }
  void commit(std::size_t n) { size_ += n; }

 private:
  std::unique_ptr<char[]> data_;
  std::size_t size_ = 0, capacity_ = 0;
};

// Appends the UTF-8 form of n code points of one str kind, and a NUL, to
// out; stops at the first NUL or surrogate and records it in in.
template <typename Char>
bool append_utf8(const Char *p, Py_ssize_t n, utf8_arena &out, input &in) {
  constexpr std::size_t most = sizeof(Char) == 1 ? 2 : sizeof(Char) == 2 ? 3 : 4;
  auto *const begin =
      reinterpret_cast<unsigned char *>(out.room(static_cast<std::size_t>(n) * most + 1));
  unsigned char *w = begin;
  for (Py_ssize_t i = 0; i < n; ++i) {
    std::uint32_t c = p[i];
    if (c < 0x80 && c != 0) {
      *w++ = static_cast<unsigned char>(c);
    } else if (c == 0 || is_surrogate(c)) {
      in.state = input_state::bad_char;
      in.char_index = i;
      in.byte_offset = static_cast<std::size_t>(w - begin);
      in.bad_codepoint = c;
      return false;
    } else if (c < 0x800) {
      *w++ = static_cast<unsigned char>(0xC0 | (c >> 6));
      *w++ = static_cast<unsigned char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      *w++ = static_cast<unsigned char>(0xE0 | (c >> 12));
      *w++ = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
      *w++ = static_cast<unsigned char>(0x80 | (c & 0x3F));
    } else {
      *w++ = static_cast<unsigned char>(0xF0 | (c >> 18));
      *w++ = static_cast<unsigned char>(0x80 | ((c >> 12) & 0x3F));
      *w++ = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
      *w++ = static_cast<unsigned char>(0x80 | (c & 0x3F));
    }
  }
  *w++ = 0;
  out.commit(static_cast<std::size_t>(w - begin));  // with the terminator
  return true;
}

// Takes obj as a name: an ASCII str or bytes in place, another str encoded
// into arena (resolve() points data there once the arena stops growing).
// Needs the GIL; raises nothing (a Python error only on a failed string
// representation, which it leaves set and reports as false).
bool take_input(PyObject *obj, utf8_arena &arena, input &in) {
  if (PyUnicode_Check(obj)) {
#if PY_VERSION_HEX < 0x030C0000
    if (PyUnicode_READY(obj) < 0) return false;
#endif
    in.is_str = true;
    Py_ssize_t n = PyUnicode_GET_LENGTH(obj);
    if (PyUnicode_IS_ASCII(obj)) {
      const char *p = static_cast<const char *>(PyUnicode_DATA(obj));
      if (const void *nul = std::memchr(p, 0, static_cast<std::size_t>(n))) {
        in.state = input_state::bad_char;
        in.char_index = static_cast<const char *>(nul) - p;
        in.byte_offset = static_cast<std::size_t>(in.char_index);
        return true;
      }
      in.data = p;  // a compact ASCII str ends with a NUL
      in.size = static_cast<std::size_t>(n);
      return true;
    }
    std::size_t offset = arena.size();
    bool ok = false;
    switch (PyUnicode_KIND(obj)) {
      case PyUnicode_1BYTE_KIND:
        ok = append_utf8(PyUnicode_1BYTE_DATA(obj), n, arena, in);
        break;
      case PyUnicode_2BYTE_KIND:
        ok = append_utf8(PyUnicode_2BYTE_DATA(obj), n, arena, in);
        break;
      default:
        ok = append_utf8(PyUnicode_4BYTE_DATA(obj), n, arena, in);
        break;
    }
    if (ok) {
      in.arena_offset = offset;
      in.size = arena.size() - offset - 1;
    }
    return true;
  }
  if (PyBytes_Check(obj)) {
    const char *p = PyBytes_AS_STRING(obj);
    auto n = static_cast<std::size_t>(PyBytes_GET_SIZE(obj));
    if (const void *nul = std::memchr(p, 0, n)) {
      in.state = input_state::bad_char;
      in.char_index = static_cast<const char *>(nul) - p;
      in.byte_offset = static_cast<std::size_t>(in.char_index);
      return true;
    }
    in.data = p;  // bytes objects end with a NUL
    in.size = n;
    return true;
  }
  in.state = obj == Py_None ? input_state::none : input_state::wrong_type;
  return true;
}

void resolve(const utf8_arena &arena, input &in) {
  if (in.arena_offset != SIZE_MAX) in.data = arena.data() + in.arena_offset;
}

// One name for a single call: the object's own bytes or its encoded copy.
struct single_name {
  utf8_arena arena;
  input in;
};

std::string type_name(PyObject *obj) { return Py_TYPE(obj)->tp_name; }

// ---- Results and failures ----------------------------------------------------

// The library's result, an ASCII string with its terminator in a buffer of
// KAVO_LOOKUP_BUF_SIZE initialised bytes, as a str: the input object itself
// when it is an exact str of the same characters (most names come back as
// they went in; compared with the terminators, so the result is not measured
// first), else a new compact ASCII str.
PyObject *ascii_str(const char *s, PyObject *input_obj) {
  if (input_obj != nullptr && PyUnicode_CheckExact(input_obj) && PyUnicode_IS_ASCII(input_obj)) {
    auto n = static_cast<std::size_t>(PyUnicode_GET_LENGTH(input_obj));
    if (n < KAVO_LOOKUP_BUF_SIZE && std::memcmp(PyUnicode_DATA(input_obj), s, n + 1) == 0) {
      Py_INCREF(input_obj);
      return input_obj;
    }
  }
  std::size_t n = std::strlen(s);
  unsigned char high = 0;
  for (std::size_t i = 0; i < n; ++i) high |= static_cast<unsigned char>(s[i]);
  if (high >= 0x80) return PyUnicode_DecodeUTF8(s, static_cast<Py_ssize_t>(n), "strict");
  PyObject *u = PyUnicode_New(static_cast<Py_ssize_t>(n), 127);
  if (u != nullptr) std::memcpy(PyUnicode_1BYTE_DATA(u), s, n);
  return u;
}

// The index in the input object of a byte offset into its UTF-8 form: the
// characters before it for a str, the offset itself for bytes.
std::size_t input_index(const input &in, std::size_t byte_offset) {
  if (!in.is_str) return byte_offset;
  std::size_t chars = 0;
  for (std::size_t i = 0; i < byte_offset && i < in.size; ++i)
    chars += (static_cast<unsigned char>(in.data[i]) & 0xC0) != 0x80;
  return chars;
}

// The diagnosis of an input that never reached the library.
py::object bad_char_diagnosis(const input &in) {
  std::size_t length = in.bad_codepoint == 0 ? 1 : 3;  // U+0000 / a surrogate's three bytes
  py::object codepoint =
      in.bad_codepoint == 0 ? py::object(py::none()) : py::int_(in.bad_codepoint);
  auto index = static_cast<std::size_t>(in.char_index);
  py::tuple span = py::make_tuple(index, index + 1);
  py::object diagnosis = py::reinterpret_borrow<py::object>(types.diagnosis);
  return diagnosis(code_object(KAVO_ENCODING_ERROR), py::none(), in.byte_offset, length, codepoint,
                   span);
}

std::string bad_char_detail(const input &in) {
  char detail[80];
  if (in.bad_codepoint == 0)
    std::snprintf(detail, sizeof detail, "NUL character at index %zd", in.char_index);
  else
    std::snprintf(detail, sizeof detail, "lone surrogate U+%04X at index %zd",
                  static_cast<unsigned>(in.bad_codepoint), in.char_index);
  return detail;
}

// kavo_diagnose_lookup of a name, as a kavo.Diagnosis.
py::object lookup_diagnosis(const input &in, int flags) {
  if (in.state == input_state::bad_char) return bad_char_diagnosis(in);
  kavo_diagnosis d{};
  d.size = sizeof d;
  kavo_diagnose_lookup(reinterpret_cast<const std::uint8_t *>(in.data), flags, &d);
  py::object label = d.label == SIZE_MAX ? py::object(py::none()) : py::int_(d.label);
  py::object codepoint = d.codepoint == 0 ? py::object(py::none()) : py::int_(d.codepoint);
  py::tuple span = py::make_tuple(input_index(in, d.offset), input_index(in, d.offset + d.length));
  py::object diagnosis = py::reinterpret_borrow<py::object>(types.diagnosis);
#ifdef KAVO_DIAGNOSIS_LABEL_RANGE
  // The failing label's byte range, where the library reports it.
  py::object label_offset = py::none(), label_length = py::none();
  if (d.label != SIZE_MAX) {
    label_offset = py::int_(d.label_offset);
    label_length = py::int_(d.label_length);
  }
  return diagnosis(code_object(d.code), label, d.offset, d.length, codepoint, span, label_offset,
                   label_length);
#else
  // A kavo.h from before the label range.
  return diagnosis(code_object(d.code), label, d.offset, d.length, codepoint, span);
#endif
}

// Raises the failure of a conversion: MemoryError for KAVO_MALLOC, else a
// kavo.Error carrying the input, the diagnosis (or None) and the index of the
// name in a bulk call (or None).
[[noreturn]] void raise_failure(int code, PyObject *input_obj, py::object diagnosis,
                                py::object index, const std::string &detail = {}) {
  if (code == KAVO_MALLOC) {
    PyErr_SetString(PyExc_MemoryError, kavo_strerror(code));
    throw py::error_already_set();
  }
  py::object make = py::reinterpret_borrow<py::object>(types.error);
  py::object input_value =
      input_obj == nullptr ? py::object(py::none()) : py::reinterpret_borrow<py::object>(input_obj);
  py::object error =
      make(code, input_value, detail.empty() ? py::object(py::none()) : py::str(detail),
           std::move(diagnosis), std::move(index));
  PyErr_SetObject(reinterpret_cast<PyObject *>(Py_TYPE(error.ptr())), error.ptr());
  throw py::error_already_set();
}

// Turns what a single call's input could not be into its exception.
void check_input(const input &in, PyObject *obj, const char *function, const char *argument,
                 bool none_allowed, py::object (*diagnose)(const input &, int), int flags) {
  switch (in.state) {
    case input_state::ready:
      return;
    case input_state::none:
      if (none_allowed) return;
      [[fallthrough]];
    case input_state::wrong_type:
      throw py::type_error(std::string(function) + "() argument '" + argument +
                           "' must be str or bytes, not " + type_name(obj));
    case input_state::bad_char:
      raise_failure(KAVO_ENCODING_ERROR, obj,
                    diagnose ? diagnose(in, flags) : py::object(py::none()), py::none(),
                    bad_char_detail(in));
  }
}

py::object no_diagnosis(const input &, int) { return py::none(); }

// Takes one argument of a single call; a Python error raised while reading
// the str is passed on.
void take_argument(py::handle obj, single_name &name) {
  if (!take_input(obj.ptr(), name.arena, name.in)) throw py::error_already_set();
  resolve(name.arena, name.in);
}

// ---- The conversions ---------------------------------------------------------

py::object lookup(py::handle name, int flags) {
  single_name n;
  take_argument(name, n);
  check_input(n.in, name.ptr(), "lookup", "name", false, lookup_diagnosis, flags);
  char out[KAVO_LOOKUP_BUF_SIZE] = {};
  int rc = kavo_lookup_u8_buf(reinterpret_cast<const std::uint8_t *>(n.in.data),
                              reinterpret_cast<std::uint8_t *>(out), sizeof out, flags);
  if (rc != KAVO_OK) raise_failure(rc, name.ptr(), lookup_diagnosis(n.in, flags), py::none());
  PyObject *result = ascii_str(out, name.ptr());
  if (result == nullptr) throw py::error_already_set();
  return py::reinterpret_steal<py::object>(result);
}

py::object diagnose(py::handle name, int flags) {
  single_name n;
  take_argument(name, n);
  // A NUL or a lone surrogate is diagnosed, not raised.
  if (n.in.state != input_state::bad_char)
    check_input(n.in, name.ptr(), "diagnose", "name", false, no_diagnosis, flags);
  return lookup_diagnosis(n.in, flags);
}

// Releases memory the library handed out.
struct kavo_release {
  void operator()(void *p) const noexcept { kavo_free(p); }
};
using kavo_string = std::unique_ptr<char, kavo_release>;

py::object register_label(py::handle ulabel, py::handle alabel, int flags) {
  single_name u, a;
  take_argument(ulabel, u);
  take_argument(alabel, a);
  check_input(u.in, ulabel.ptr(), "register", "ulabel", true, no_diagnosis, flags);
  check_input(a.in, alabel.ptr(), "register", "alabel", true, no_diagnosis, flags);
  if (u.in.state == input_state::none && a.in.state == input_state::none)
    throw py::type_error("register() needs a U-label, an A-label or both");
  const char *up = u.in.state == input_state::none ? nullptr : u.in.data;
  const char *ap = a.in.state == input_state::none ? nullptr : a.in.data;
  char *raw = nullptr;
  int rc = kavo_register_u8(up, ap, &raw, flags);
  kavo_string out(raw);
  if (rc != KAVO_OK) raise_failure(rc, (ap ? alabel : ulabel).ptr(), py::none(), py::none());
  PyObject *result = ascii_str(out ? out.get() : "", nullptr);
  if (result == nullptr) throw py::error_already_set();
  return py::reinterpret_steal<py::object>(result);
}

// A UTF-8 result as a str (an empty one for a null result, which the
// library gives only for a null input).
py::object utf8_str(const char *s) {
  if (s == nullptr) s = "";
  PyObject *result = PyUnicode_DecodeUTF8(s, static_cast<Py_ssize_t>(std::strlen(s)), "strict");
  if (result == nullptr) throw py::error_already_set();
  return py::reinterpret_steal<py::object>(result);
}

py::object to_unicode(py::handle name) {
  single_name n;
  take_argument(name, n);
  check_input(n.in, name.ptr(), "to_unicode", "name", false, no_diagnosis, 0);
  char *raw = nullptr;
  int rc = kavo_to_unicode_8z8z(n.in.data, &raw, 0);
  kavo_string out(raw);
  if (rc != KAVO_OK) raise_failure(rc, name.ptr(), py::none(), py::none());
  return utf8_str(out.get());
}

#ifdef kavo_to_unicode_display_u8
py::tuple to_unicode_display(py::handle name, int flags) {
  single_name n;
  take_argument(name, n);
  check_input(n.in, name.ptr(), "to_unicode_display", "name", false, no_diagnosis, flags);
  std::uint8_t *raw = nullptr;
  int label_error = 0;
  int rc = kavo_to_unicode_display_u8(reinterpret_cast<const std::uint8_t *>(n.in.data), &raw,
                                      flags, &label_error);
  kavo_string out(reinterpret_cast<char *>(raw));
  if (rc != KAVO_OK) raise_failure(rc, name.ptr(), py::none(), py::none());
  py::object error = label_error == KAVO_OK ? py::object(py::none()) : code_object(label_error);
  return py::make_tuple(utf8_str(out.get()), error);
}
#endif

// ---- lookup_many -------------------------------------------------------------

// Names are taken from the iterable a batch at a time; the batch is
// converted without the GIL, so other threads run meanwhile, and pending
// signals (KeyboardInterrupt) are handled between batches.
constexpr std::size_t batch_names = 512;
constexpr std::size_t batch_bytes = 1 << 20;  // UTF-8 encoded here, per batch

// The items of an iterable one at a time: a list or a tuple by index, with
// its length read anew each time, anything else through its iterator.
class item_source {
 public:
  explicit item_source(py::handle names) {
    if (PyList_CheckExact(names.ptr()) || PyTuple_CheckExact(names.ptr())) {
      sequence_ = py::reinterpret_borrow<py::object>(names);
    } else {
      PyObject *iterator = PyObject_GetIter(names.ptr());
      if (iterator == nullptr) throw py::error_already_set();
      iterator_ = py::reinterpret_steal<py::object>(iterator);
    }
  }

  // A new reference, or null at the end or on an error (then set).
  PyObject *next() {
    if (!sequence_) return PyIter_Next(iterator_.ptr());
    if (next_ >= PySequence_Fast_GET_SIZE(sequence_.ptr())) return nullptr;
    PyObject *item = PySequence_Fast_GET_ITEM(sequence_.ptr(), next_++);
    Py_INCREF(item);
    return item;
  }

 private:
  py::object sequence_, iterator_;
  Py_ssize_t next_ = 0;
};

struct batch {
  explicit batch(std::size_t names)
      : size(std::clamp<std::size_t>(names, 1, batch_names)),
        out(new char[size * KAVO_LOOKUP_BUF_SIZE]()) {}

  std::size_t size;  // names at most
  std::vector<py::object> items;
  std::vector<input> inputs;
  std::vector<int> codes;
  utf8_arena arena;
  // A result's room each, initialised (ascii_str compares past a result's end).
  std::unique_ptr<char[]> out;

  void clear() {
    items.clear();
    inputs.clear();
    arena.clear();
  }

  char *result(std::size_t i) { return out.get() + i * KAVO_LOOKUP_BUF_SIZE; }

  // Without the GIL: touches no Python object.
  void convert(int flags) {
    codes.assign(inputs.size(), KAVO_OK);
    for (std::size_t i = 0; i < inputs.size(); ++i) {
      if (inputs[i].state != input_state::ready) continue;
      codes[i] = kavo_lookup_u8_buf(reinterpret_cast<const std::uint8_t *>(inputs[i].data),
                                    reinterpret_cast<std::uint8_t *>(result(i)),
                                    KAVO_LOOKUP_BUF_SIZE, flags);
    }
  }
};

py::list lookup_many(py::handle names, int flags, const std::string &errors) {
  bool errors_none;
  if (errors == "raise")
    errors_none = false;
  else if (errors == "none")
    errors_none = true;
  else
    throw py::value_error("lookup_many() errors must be \"raise\" or \"none\", not \"" + errors +
                          "\"");
  if (PyUnicode_Check(names.ptr()) || PyBytes_Check(names.ptr()))
    throw py::type_error("lookup_many() takes an iterable of names, not a single " +
                         type_name(names.ptr()) + "; use lookup() for one name");
  item_source source(names);

  py::list results;
  // A list of three names needs no room for 512.
  Py_ssize_t hint = PyObject_LengthHint(names.ptr(), static_cast<Py_ssize_t>(batch_names));
  if (hint < 0) throw py::error_already_set();
  batch b(static_cast<std::size_t>(hint));
  Py_ssize_t first = 0;  // index of the batch's first name
  for (bool more = true; more;) {
    b.clear();
    while (b.items.size() < b.size && b.arena.size() < batch_bytes) {
      PyObject *item = source.next();
      if (item == nullptr) {
        if (PyErr_Occurred()) throw py::error_already_set();
        more = false;
        break;
      }
      b.items.push_back(py::reinterpret_steal<py::object>(item));
      b.inputs.emplace_back();
      if (!take_input(item, b.arena, b.inputs.back())) throw py::error_already_set();
    }
    for (input &in : b.inputs) resolve(b.arena, in);
    if (!b.inputs.empty()) {
      py::gil_scoped_release unlocked;
      b.convert(flags);
    }
    for (std::size_t i = 0; i < b.inputs.size(); ++i) {
      const input &in = b.inputs[i];
      PyObject *item = b.items[i].ptr();
      auto index = [&] { return py::int_(first + static_cast<Py_ssize_t>(i)); };
      PyObject *result = nullptr;
      switch (in.state) {
        case input_state::ready:
          if (b.codes[i] == KAVO_OK) {
            result = ascii_str(b.result(i), item);
            if (result == nullptr) throw py::error_already_set();
          } else if (!errors_none || b.codes[i] == KAVO_MALLOC) {
            raise_failure(b.codes[i], item, lookup_diagnosis(in, flags), index());
          }
          break;
        case input_state::none:
          if (errors_none) break;
          [[fallthrough]];
        case input_state::wrong_type:
          throw py::type_error("lookup_many() item " +
                               std::to_string(first + static_cast<Py_ssize_t>(i)) +
                               " must be str or bytes, not " + type_name(item));
        case input_state::bad_char:
          if (!errors_none)
            raise_failure(KAVO_ENCODING_ERROR, item, bad_char_diagnosis(in), index(),
                          bad_char_detail(in));
          break;
      }
      if (result == nullptr) {
        Py_INCREF(Py_None);
        result = Py_None;
      }
      int appended = PyList_Append(results.ptr(), result);
      Py_DECREF(result);
      if (appended != 0) throw py::error_already_set();
    }
    first += static_cast<Py_ssize_t>(b.inputs.size());
    if (PyErr_CheckSignals() != 0) throw py::error_already_set();
  }
  return results;
}

// ---- The tables the Python side builds its enumerations from -----------------

py::list flag_table() {
  py::list flags;
  auto add = [&](const char *name, int value) { flags.append(py::make_tuple(name, value)); };
  add("NORMALIZE_NFC", KAVO_NORMALIZE_NFC);
  add("ALABEL_ROUNDTRIP", KAVO_ALABEL_ROUNDTRIP);
  add("TRANSITIONAL", KAVO_TRANSITIONAL);
  add("NONTRANSITIONAL", KAVO_NONTRANSITIONAL);
  add("USE_STD3_ASCII_RULES", KAVO_USE_STD3_ASCII_RULES);
  add("NO_TR46", KAVO_NO_TR46);
  add("NO_ALABEL_ROUNDTRIP", KAVO_NO_ALABEL_ROUNDTRIP);
#ifdef KAVO_UTS46
  add("UTS46", KAVO_UTS46);
#endif
#ifdef KAVO_NO_CHECK_HYPHENS
  add("NO_CHECK_HYPHENS", KAVO_NO_CHECK_HYPHENS);
#endif
#ifdef KAVO_VERIFY_DNS_LENGTH
  add("VERIFY_DNS_LENGTH", KAVO_VERIFY_DNS_LENGTH);
#endif
#ifdef KAVO_URL
  add("URL", KAVO_URL);
#endif
  return flags;
}

// Every code the library names, asked of the library itself.
py::list code_table() {
  py::list codes;
  for (int code = 0; code >= -999; --code) {
    std::string_view symbol = kavo_strerror_symbol(code);
    if (symbol == "KAVO_UNKNOWN" || symbol.substr(0, 5) != "KAVO_") continue;
    codes.append(py::make_tuple(py::str(symbol.substr(5).data(), symbol.size() - 5), code));
  }
  return codes;
}

py::tuple diagnosis_fields() {
#ifdef KAVO_DIAGNOSIS_LABEL_RANGE
  return py::make_tuple("label_offset", "label_length");
#else
  return py::make_tuple();
#endif
}

}  // namespace

PYBIND11_MODULE(_kavo, m) {
  // The first line of each docstring is its signature, as Python writes it.
  py::options options;
  options.disable_function_signatures();

  m.doc() = "The conversions of the kavo package; import kavo, not this module.";

  m.def("lookup", &lookup, py::arg("name"), py::kw_only(), py::arg("flags") = 0,
        R"(lookup(name: str | bytes, *, flags: int = 0) -> str

The ASCII form a domain name is looked up under: UTS #46 processing
(non-transitional unless Flag.TRANSITIONAL), the IDNA2008 rules for each
label, and Punycode. For example lookup("Bücher.example") returns
"xn--bcher-kva.example".

name is a str, or bytes taken as UTF-8. flags or's kavo.Flag members.
Raises kavo.Error (a ValueError) when the name is refused, with the code,
its symbol, and where it failed (label, offset, length, codepoint); a NUL or
a lone surrogate in name is refused with Code.ENCODING_ERROR. Raises
MemoryError when memory runs out, TypeError for a name that is neither str
nor bytes.)");

  m.def(
      "lookup_many", &lookup_many, py::arg("names"), py::kw_only(), py::arg("flags") = 0,
      py::arg("errors") = "raise",
      R"(lookup_many(names: Iterable[str | bytes | None], *, flags: int = 0, errors: str = "raise") -> list[str | None]

lookup() of every name of an iterable, as a list in the same order.

errors="raise" raises kavo.Error for the first name that fails, with its
.index in names; errors="none" puts None in the place of a name that fails,
and of an item that is None. An item that is neither str nor bytes raises
TypeError in both modes, and an exception raised by the iterable is passed
on. The names are converted in batches without the GIL, so threads calling
lookup_many run in parallel; KeyboardInterrupt is honoured between batches.)");

  m.def(
      "register", &register_label, py::arg("ulabel") = py::none(), py::arg("alabel") = py::none(),
      py::kw_only(), py::arg("flags") = 0,
      R"(register(ulabel: str | bytes | None = None, alabel: str | bytes | None = None, *, flags: int = 0) -> str

The A-label of a single label held to the rules for registering it (RFC 5891
section 4): given as U-label, as A-label ("xn--..."), or both, which must
then match. register("bücher") returns "xn--bcher-kva". Only
Flag.NORMALIZE_NFC is honoured, and only for a U-label given alone.
Raises kavo.Error when the label is refused, TypeError when neither label
is given.)");

  m.def("to_unicode", &to_unicode, py::arg("name"),
        R"(to_unicode(name: str | bytes) -> str

An ASCII-compatible name back to Unicode: every "xn--" label is Punycode
decoded, the others are kept; nothing is mapped or checked beyond encodings
and lengths. to_unicode("xn--bcher-kva.example") returns "bücher.example".
Raises kavo.Error when a label does not decode.)");

  m.def("diagnose", &diagnose, py::arg("name"), py::kw_only(), py::arg("flags") = 0,
        R"(diagnose(name: str | bytes, *, flags: int = 0) -> kavo.Diagnosis

What lookup(name, flags=flags) makes of the name: its code, and when it
fails, which label, which bytes of the name's UTF-8 form (offset, length;
span gives the same range as indices into name) and which character.)");

#ifdef kavo_to_unicode_display_u8
  m.def("to_unicode_display", &to_unicode_display, py::arg("name"), py::kw_only(),
        py::arg("flags") = 0,
        R"(to_unicode_display(name: str | bytes, *, flags: int = 0) -> tuple[str, kavo.Code | None]

The form of a name to show a reader, and the code of its first label that
fails the checks (None when every label passes). A failing label is still
part of the display form; only a failure of the whole name raises
kavo.Error.)");
#endif

  m.def(
      "_raise_failure",
      [](int code, py::handle input) { raise_failure(code, input.ptr(), py::none(), py::none()); },
      "Raises what a conversion failing with code raises (for the tests).");
  m.def("_setup", &setup, "Hands over the factories of kavo.Error, kavo.Diagnosis and kavo.Code.");
  m.def("flag_table", &flag_table, "(name, value) of every flag of the C interface.");
  m.def("code_table", &code_table, "(name, value) of every result code the library names.");
  m.def("diagnosis_fields", &diagnosis_fields,
        "The fields the library's diagnosis has beyond code, label, offset, length and codepoint.");
  m.def("strerror", [](int code) { return std::string(kavo_strerror(code)); });
  m.def("strerror_symbol", [](int code) { return std::string(kavo_strerror_symbol(code)); });
  m.attr("version") = kavo_check_version(nullptr);
}
