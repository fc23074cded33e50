// The kavo tool, run as a process: arguments, standard input from a pipe, a
// directory or a pseudo-terminal; standard output, standard error and the
// exit status compared exactly. Also the option parser, compiled in.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "options.h"
#include "test_util.h"

extern char **environ;

namespace {

using kavo_test::hex;

const char *const utf8_locale = "C.UTF-8";
const char *const latin1_locale = "en_US.ISO-8859-1";

enum class Input { pipe, directory, terminal };

struct Outcome {
  std::string out;
  std::string err;
  int status = -1;  // the exit status, or 128 plus the signal number
};

bool locale_exists(const char *name) {
  locale_t l = newlocale(LC_ALL_MASK, name, static_cast<locale_t>(nullptr));
  if (!l) return false;
  freelocale(l);
  return true;
}

// The test's environment with the locale replaced and nothing that would
// change getopt's or the messages' behaviour.
std::vector<std::string> child_environment(const char *locale) {
  std::vector<std::string> env;
  for (char **e = environ; *e; ++e) {
    std::string_view v(*e);
    if (v.starts_with("LC_") || v.starts_with("LANG=") || v.starts_with("LANGUAGE=") ||
        v.starts_with("POSIXLY_CORRECT="))
      continue;
    env.emplace_back(v);
  }
  env.push_back(std::string("LC_ALL=") + locale);
  return env;
}

std::vector<char *> pointers(std::vector<std::string> &strings) {
  std::vector<char *> p;
  for (auto &s : strings) p.push_back(s.data());
  p.push_back(nullptr);
  return p;
}

void set_flag(int fd, int flag) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | flag); }
void set_cloexec(int fd) { fcntl(fd, F_SETFD, FD_CLOEXEC); }

// Runs the tool as "kavo" with the given arguments. Standard input is a pipe
// fed with input, a directory, or the slave side of a pseudo-terminal on
// which input (whole lines) is typed and then end of file (^D). A data limit
// (bytes of heap and other private writable memory) is set before any input
// reaches the tool.
Outcome run_kavo(const std::vector<std::string> &args, const std::string &input = "",
                 const char *locale = utf8_locale, Input how = Input::pipe,
                 bool stdout_full = false, rlim_t data_limit = 0, bool stdout_terminal = false,
                 bool stderr_terminal = false) {
  Outcome o;
  if (!locale_exists(locale)) {
    ADD_FAILURE() << "the locale " << locale
                  << " is missing on this machine (tools/bootstrap.sh installs it)";
    return o;
  }
  std::vector<std::string> argv_strings{"kavo"};
  argv_strings.insert(argv_strings.end(), args.begin(), args.end());
  std::vector<std::string> env_strings = child_environment(locale);
  std::vector<char *> argv = pointers(argv_strings), envp = pointers(env_strings);

  int out[2], err[2];
  if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "pipe: " << std::strerror(errno);
    return o;
  }
  int child_in = -1, feed = -1, master = -1;
  switch (how) {
    case Input::pipe: {
      int p[2];
      if (pipe2(p, O_CLOEXEC) != 0) ADD_FAILURE() << "pipe: " << std::strerror(errno);
      child_in = p[0];
      feed = p[1];
      set_flag(feed, O_NONBLOCK);
      break;
    }
    case Input::directory:
      child_in = open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      break;
    case Input::terminal:
      if (openpty(&master, &child_in, nullptr, nullptr, nullptr) != 0) {
        ADD_FAILURE() << "openpty: " << std::strerror(errno);
        return o;
      }
      set_cloexec(master);
      set_cloexec(child_in);
      {
        // Typed lines, then ^D at the start of a line: end of file. The
        // terminal holds them until the tool reads (or exits without).
        std::string typed = input + "\x04";
        if (write(master, typed.data(), typed.size()) != static_cast<ssize_t>(typed.size()))
          ADD_FAILURE() << "write to the terminal: " << std::strerror(errno);
        set_flag(master, O_NONBLOCK);
      }
      break;
  }
  int child_out = out[1];
  if (stdout_full) child_out = open("/dev/full", O_WRONLY | O_CLOEXEC);
  // Standard output or standard error on a pseudo-terminal in raw mode (no
  // "\r" added), read from its master side in place of the pipe.
  auto to_terminal = [](int (&ends)[2]) {
    int tty_master = -1, tty_slave = -1;
    if (openpty(&tty_master, &tty_slave, nullptr, nullptr, nullptr) != 0) {
      ADD_FAILURE() << "openpty: " << std::strerror(errno);
      return false;
    }
    termios raw;
    tcgetattr(tty_slave, &raw);
    cfmakeraw(&raw);
    tcsetattr(tty_slave, TCSANOW, &raw);
    set_cloexec(tty_master);
    set_cloexec(tty_slave);
    close(ends[0]);
    close(ends[1]);
    ends[0] = tty_master;
    ends[1] = tty_slave;
    return true;
  };
  if (stdout_terminal) {
    if (!to_terminal(out)) return o;
    child_out = out[1];
  }
  if (stderr_terminal && !to_terminal(err)) return o;

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, child_in, 0);
  posix_spawn_file_actions_adddup2(&actions, child_out, 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  // The test ignores SIGPIPE; the tool gets the default back.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);
  pid_t pid;
  int rc = posix_spawn(&pid, KAVO_TOOL, &actions, &attr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  close(child_in);
  close(out[1]);
  close(err[1]);
  if (stdout_full) close(child_out);
  if (rc != 0) {
    ADD_FAILURE() << "posix_spawn " << KAVO_TOOL << ": " << std::strerror(rc);
    return o;
  }
  if (data_limit) {
    rlimit limit{data_limit, data_limit};
    if (prlimit(pid, RLIMIT_DATA, &limit, nullptr) != 0)
      ADD_FAILURE() << "prlimit: " << std::strerror(errno);
  }

  int out_fd = out[0], err_fd = err[0];
  if (stdout_full) {
    close(out_fd);
    out_fd = -1;
  }
  size_t written = 0;
  if (feed >= 0 && input.empty()) {
    close(feed);
    feed = -1;
  }
  char buf[65536];
  while (out_fd >= 0 || err_fd >= 0) {
    pollfd fds[4];
    nfds_t n = 0;
    if (out_fd >= 0) fds[n++] = {out_fd, POLLIN, 0};
    if (err_fd >= 0) fds[n++] = {err_fd, POLLIN, 0};
    if (feed >= 0) fds[n++] = {feed, POLLOUT, 0};
    if (master >= 0) fds[n++] = {master, POLLIN, 0};  // the terminal's echo
    if (poll(fds, n, -1) < 0) {
      if (errno == EINTR) continue;
      ADD_FAILURE() << "poll: " << std::strerror(errno);
      break;
    }
    for (nfds_t i = 0; i < n; ++i) {
      if (fds[i].revents == 0) continue;
      int fd = fds[i].fd;
      if (fd == feed) {
        ssize_t w = write(feed, input.data() + written, input.size() - written);
        if (w > 0) written += static_cast<size_t>(w);
        if ((w < 0 && errno != EAGAIN) || written == input.size()) {
          close(feed);  // done, or the tool stopped reading
          feed = -1;
        }
        continue;
      }
      ssize_t r = read(fd, buf, sizeof buf);
      if (r < 0 && errno == EAGAIN) continue;
      // (A pseudo-terminal's master reads EIO once the tool has exited.)
      if (r <= 0) {
        close(fd);
        if (fd == out_fd) out_fd = -1;
        if (fd == err_fd) err_fd = -1;
        if (fd == master) master = -1;
        continue;
      }
      if (fd == out_fd) o.out.append(buf, static_cast<size_t>(r));
      if (fd == err_fd) o.err.append(buf, static_cast<size_t>(r));
    }
  }
  if (feed >= 0) close(feed);

  int status = 0;
  if (waitpid(pid, &status, 0) != pid) ADD_FAILURE() << "waitpid: " << std::strerror(errno);
  if (master >= 0) close(master);
  o.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return o;
}

std::string describe(const std::vector<std::string> &args, const std::string &input,
                     const char *locale) {
  std::string s = "kavo";
  for (const auto &a : args) s += " " + hex(a);
  return s + " < " + hex(input.size() > 64 ? input.substr(0, 64) + "..." : input) +
         " under " + locale;
}

// The failure line of a string that does not convert.
std::string failure(const char *mode, int rc) {
  return std::string("kavo: ") + mode + ": " + kavo_strerror(rc) + "\n";
}

// The same under --keep-going for line n of standard input.
std::string failure_at(int n, const char *mode, int rc) {
  return "kavo: line " + std::to_string(n) + ": " + failure(mode, rc).substr(6);
}

// The debug dump of an ASCII string: its bytes, then the same values as code
// points.
std::string ascii_dump(const char *label, const std::string &s) {
  std::string d;
  char line[64];
  for (size_t i = 0; i < s.size(); ++i) {
    std::snprintf(line, sizeof line, "%s[%zu] = 0x%02x\n", label, i, s[i]);
    d += line;
  }
  for (size_t i = 0; i < s.size(); ++i) {
    std::snprintf(line, sizeof line, "UCS-4 %s[%zu] = U+%04x\n", label, i, s[i]);
    d += line;
  }
  return d;
}

// Paragraph n (from 0) of the licence file.
std::string licence_paragraph(int n) {
  std::ifstream f(KAVO_SOURCE_DIR "/LICENSE");
  std::stringstream ss;
  ss << f.rdbuf();
  std::string text = ss.str();
  size_t start = 0;
  for (int i = 0; i < n; ++i) start = text.find("\n\n", start) + 2;
  size_t end = text.find("\n\n", start);
  if (end == std::string::npos) end = text.find_last_not_of('\n') + 1;
  return text.substr(start, end - start);
}

// The year of the copyright line of the licence file.
std::string licence_year() {
  const std::string first = licence_paragraph(1);  // "Copyright (c) YYYY the libkavo authors"
  const size_t digits = first.find_first_of("0123456789");
  return digits == std::string::npos ? "(none)" : first.substr(digits, 4);
}

// The parser's message, then the pointer to --help.
std::string rejected(const std::string &message) {
  return message + "Try 'kavo --help' for more information.\n";
}

const std::string help_text =
    "Usage: kavo [OPTION]... [STRINGS]...\n"
    "Internationalized Domain Name (IDNA2008) convert STRINGS, or standard input.\n"
    "\n"
    "Command line interface to the Libkavo implementation of IDNA2008.\n"
    "\n"
    "All strings are expected to be encoded in the locale charset.\n"
    "\n"
    "To process a string that starts with `-', for example `-foo', use `--'\n"
    "to signal the end of parameters, as in `kavo --quiet -- -foo'.\n"
    "\n"
    "Mandatory arguments to long options are mandatory for short options too.\n"
    "  -h, --help                Print help and exit\n"
    "  -V, --version             Print version and exit\n"
    "  -d, --decode              Decode (punycode) domain name\n"
    "  -l, --lookup              Lookup domain name (default)\n"
    "  -r, --register            Register label\n"
    "  -T, --tr46t               Enable TR46 transitional processing\n"
    "  -N, --tr46nt              Enable TR46 non-transitional processing\n"
    "      --no-tr46             Disable TR46 processing\n"
    "      --usestd3asciirules   Enable STD3 ASCII rules\n"
    "      --no-alabelroundtrip  Disable A-label roundtrip for lookups\n"
    "      --debug               Print debugging information\n"
    "      --quiet               Silent operation\n"
    "  -k, --keep-going          Go on after a string that fails\n"
    "\n"
    "Report bugs to: bug-libkavo@libkavo.org\n"
    "Libkavo home page: <https://libkavo.org/>\n"
    "General help: <https://libkavo.org/help/>\n";

const std::string version_text =
    "kavo (Libkavo) 2.3.2\n"
    "Copyright (C) " + licence_year() + " the libkavo authors.\n"
    "\n"
    "License MIT: <https://opensource.org/licenses/MIT>.\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n"
    "\n"
    "Written by the libkavo authors.\n";

const std::string greeting =
    "libkavo 2.3.2\n"
    "Copyright (C) " + licence_year() + " the libkavo authors.\n"
    "This program comes with ABSOLUTELY NO WARRANTY; for details type `show w'.\n"
    "This is free software, and you are welcome to redistribute it\n"
    "under certain conditions; type `show c' for details.\n"
    "\n";

const std::string hint =
    "Type each input string on a line by itself, terminated by a newline character.\n";

class Tool : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { std::signal(SIGPIPE, SIG_IGN); }
};

struct Case {
  std::vector<std::string> args = {};
  std::string input = {};
  std::string out = {};
  std::string err = {};
  int status = 0;
  const char *locale = utf8_locale;
  Input how = Input::pipe;
  rlim_t data_limit = 0;
  bool stdout_terminal = false;
  bool stderr_terminal = false;
};

void check(const Case &c) {
  Outcome o = run_kavo(c.args, c.input, c.locale, c.how, false, c.data_limit, c.stdout_terminal,
                       c.stderr_terminal);
  std::string what = describe(c.args, c.input, c.locale);
  EXPECT_EQ(o.out, c.out) << what << "\nstdout " << hex(o.out) << "\nwanted " << hex(c.out);
  EXPECT_EQ(o.err, c.err) << what;
  EXPECT_EQ(o.status, c.status) << what;
}

TEST_F(Tool, OptionsHelpVersionAndRepeats) {
  const std::string show_w = licence_paragraph(4) + "\n";
  const Case cases[] = {
      {.args = {"-h"}, .out = help_text},
      {.args = {"--help"}, .out = help_text},
      {.args = {"-V"}, .out = version_text},
      {.args = {"--version"}, .out = version_text},
      // The first of -h and -V ends the parse; the other is not seen.
      {.args = {"-h", "-V"}, .out = help_text},
      {.args = {"-V", "-h"}, .out = version_text},
      {.args = {"-hV"}, .out = help_text},
      // After -h nothing is examined: no repeat, no unknown option, no string.
      {.args = {"-h", "-h", "--bogus", "-d", "-d"}, .out = help_text},
      {.args = {"-V", "bücher.example", "x"}, .input = "y\n", .out = version_text},
      {.args = {"-d", "-h", "bücher.example"}, .out = help_text},
      // An error before -h decides.
      {.args = {"--bogus", "-h"},
       .err = rejected("kavo: unrecognized option '--bogus'\n"),
       .status = 1},
      {.args = {"-d", "-d", "-h"},
       .err = rejected("kavo: `--decode' (`-d') option given more than once\n"),
       .status = 1},
      {.args = {"-x"}, .err = rejected("kavo: invalid option -- 'x'\n"), .status = 1},
      {.args = {"-xh"}, .err = rejected("kavo: invalid option -- 'x'\n"), .status = 1},
      {.args = {"--help=1"},
       .err = rejected("kavo: option '--help' doesn't allow an argument\n"),
       .status = 1},
      {.args = {"--d", "a"},
       .err = rejected("kavo: option '--d' is ambiguous; possibilities: '--decode' '--debug'\n"),
       .status = 1},
      // Repeats, counted however the option is spelt.
      {.args = {"-r", "--register", "a"},
       .err = rejected("kavo: `--register' (`-r') option given more than once\n"),
       .status = 1},
      {.args = {"-l", "-d", "-l"},
       .err = rejected("kavo: `--lookup' (`-l') option given more than once\n"),
       .status = 1},
      {.args = {"-T", "-NT"},
       .err = rejected("kavo: `--tr46t' (`-T') option given more than once\n"),
       .status = 1},
      {.args = {"--quiet", "--quiet", "a"},
       .err = rejected("kavo: `--quiet' option given more than once\n"),
       .status = 1},
      {.args = {"--deb", "--debug"},
       .err = rejected("kavo: `--debug' option given more than once\n"),
       .status = 1},
      {.args = {"--no-tr46", "--no-tr46"},
       .err = rejected("kavo: `--no-tr46' option given more than once\n"),
       .status = 1},
      // A rejected command line converts nothing, not even the strings before it.
      {.args = {"show w", "--bogus"},
       .err = rejected("kavo: unrecognized option '--bogus'\n"),
       .status = 1},
      // --keep-going, given twice, is a repeat like any other.
      {.args = {"-k", "--keep-going", "a"},
       .err = rejected("kavo: `--keep-going' (`-k') option given more than once\n"),
       .status = 1},
      // Options may follow the strings; after "--" everything is a string.
      {.args = {"show w", "--quiet"}, .out = show_w},
      {.args = {"-d", "--", "-foo", "--quiet"}, .out = "-foo\n--quiet\n"},
  };
  for (const Case &c : cases) check(c);
}

TEST_F(Tool, ShowWarrantyAndConditions) {
  const std::string show_w = licence_paragraph(4) + "\n";
  const std::string show_c = licence_paragraph(2) + "\n\n" + licence_paragraph(3) + "\n";
  ASSERT_TRUE(show_w.starts_with("THE SOFTWARE IS PROVIDED \"AS IS\"")) << show_w;
  ASSERT_TRUE(show_c.starts_with("Permission is hereby granted")) << show_c;
  const Case cases[] = {
      {.args = {"show w"}, .out = show_w},
      {.args = {"show c"}, .out = show_c},
      {.input = "show w\nshow c\n", .out = show_w + show_c},
      {.input = "show c", .out = show_c},  // a last line without newline
      // Never converted, whatever the mode.
      {.args = {"-d", "show w"}, .out = show_w},
      {.args = {"-r", "show c"}, .out = show_c},
      {.args = {"--debug", "show w"}, .out = show_w, .err = "Charset: UTF-8\n"},
      // Anything else is a string like any other (decoding keeps it as it is).
      {.args = {"-d", "show w "}, .out = "show w \n"},
      {.args = {"-d", "Show w"}, .out = "Show w\n"},
      // (A line ending in CR LF is taken without its CR.)
      {.args = {"-d"}, .input = "show w\r\n", .out = show_w},
      {.args = {"-d"}, .input = "show w\r\r\n", .out = "show w\r\n"},
  };
  for (const Case &c : cases) check(c);
}

// A NUL byte would cut a line short: the line fails as a whole, through the
// mode's usual failure path, after the results of the lines before it.
TEST_F(Tool, ALineHoldingANulByteFails) {
  using namespace std::string_literals;
  const Case cases[] = {
      {.input = "bücher.de\0evil.com\n"s, .err = failure("toAscii", KAVO_ENCODING_ERROR), .status = 1},
      {.input = "a.com\nb\0c\nd.com\n"s,
       .out = "a.com\n",
       .err = failure("toAscii", KAVO_ENCODING_ERROR),
       .status = 1},
      {.input = "\0\n"s, .err = failure("toAscii", KAVO_ENCODING_ERROR), .status = 1},
      {.input = "abc\0"s, .err = failure("toAscii", KAVO_ENCODING_ERROR), .status = 1},
      {.args = {"-d"}, .input = "xn--tda\0x\n"s, .err = failure("decode", KAVO_ENCODING_ERROR), .status = 1},
      {.args = {"-r"}, .input = "ü\0\n"s, .err = failure("register", KAVO_ENCODING_ERROR), .status = 1},
      // Not the special input either.
      {.input = "show w\0\n"s, .err = failure("toAscii", KAVO_ENCODING_ERROR), .status = 1},
  };
  for (const Case &c : cases) check(c);
}

// On a terminal, control characters in a result are shown as \uXXXX; to a
// pipe the result is written byte for byte.
TEST_F(Tool, ControlCharactersAreEscapedOnATerminalOnly) {
  const Case cases[] = {
      // U+009B is the one-byte CSI of C1.
      {.args = {"-d", "xn--31mRED-ofa"}, .out = "\\u009B31mRED\n", .stdout_terminal = true},
      {.args = {"-d", "xn--31mRED-ofa"}, .out = "\xC2\x9B" "31mRED\n"},
      {.args = {"-d", "xn--31mRED-ofa"},
       .out = "\\u009B31mRED\n",
       .locale = latin1_locale,
       .stdout_terminal = true},
      {.args = {"-d", "xn--31mRED-ofa"}, .out = "\x9B" "31mRED\n", .locale = latin1_locale},
      // C0 controls and DEL, which the lookup without the STD3 rules passes.
      {.args = {"a\x1b" "b", "a\x7f" "b"}, .out = "a\\u001Bb\na\\u007Fb\n", .stdout_terminal = true},
      {.args = {"a\x1b" "b"}, .out = "a\x1b" "b\n"},
      {.args = {"--no-tr46", "a\x01" "b"}, .out = "a\\u0001b\n", .stdout_terminal = true},
      {.args = {"-r", "a\x01"}, .out = "a\\u0001\n", .stdout_terminal = true},
      {.args = {"-d", "\x1b]0;x\x07"}, .out = "\\u001B]0;x\\u0007\n", .stdout_terminal = true},
      // Everything else is written as it is.
      {.args = {"-d", "xn--bcher-kva.example"}, .out = "bücher.example\n", .stdout_terminal = true},
      {.args = {"-d", "xn--bcher-kva.example"},
       .out = "b\xfc" "cher.example\n",
       .locale = latin1_locale,
       .stdout_terminal = true},
      {.args = {"show w"}, .out = licence_paragraph(4) + "\n", .stdout_terminal = true},
  };
  for (const Case &c : cases) check(c);
}

// After its failure line, a person reading standard error (a terminal), or
// --debug, is told which label and which character failed; standard error
// through a pipe gets the failure line alone, as before.
TEST_F(Tool, FailuresNameTheLabelAndTheCharacterForAPerson) {
  const std::string disallowed = failure("register", KAVO_DISALLOWED);
  const Case cases[] = {
      {.args = {"-r", "Bücher"},
       .err = disallowed +
              "kavo: label 1 \"Bücher\": U+0042 LATIN CAPITAL LETTER B at byte 0 is not allowed\n",
       .status = 1,
       .stderr_terminal = true},
      {.args = {"-r", "bü_cher"},
       .err = disallowed + "kavo: label 1 \"bü_cher\": U+005F LOW LINE at byte 3 is not allowed\n",
       .status = 1,
       .stderr_terminal = true},
      {.args = {"-r", "bücher.example"},
       .err = disallowed +
              "kavo: label 1 \"bücher.example\": U+002E FULL STOP at byte 7 is not allowed\n",
       .status = 1,
       .stderr_terminal = true},
      {.args = {"bücher.dé😀"},
       .err = failure("toAscii", KAVO_DISALLOWED) +
              "kavo: label 2 \"dé😀\": U+1F600 GRINNING FACE at byte 11 is not allowed\n",
       .status = 1,
       .stderr_terminal = true},
      {.args = {"bü cher.de"},
       .err = failure("toAscii", KAVO_ALABEL_ROUNDTRIP_FAILED) +
              "kavo: label 1 \"bü cher\": U+0020 SPACE at byte 3 cannot be carried by an A-label\n",
       .status = 1,
       .stderr_terminal = true},
      {.args = {"a.xn--wca"},
       .err = failure("toAscii", KAVO_INVALID_NONTRANSITIONAL) +
              "kavo: label 2 \"xn--wca\": it decodes to U+00DC LATIN CAPITAL LETTER U WITH "
              "DIAERESIS, which is not valid in UTS #46 non-transitional processing\n",
       .status = 1,
       .stderr_terminal = true},
      {.args = {"a\u3002-b"},
       .err = failure("toAscii", KAVO_HYPHEN_STARTEND) + "kavo: label 2 \"-b\": \"-\" at byte 4: " +
              kavo_strerror(KAVO_HYPHEN_STARTEND) + "\n",
       .status = 1,
       .stderr_terminal = true},
      // Results before the failure are written as usual; a control character
      // in the label is escaped.
      {.args = {"--usestd3asciirules", "ok", "a\x1b" "b"},
       .out = "ok\n",
       .err = failure("toAscii", KAVO_DISALLOWED) +
              "kavo: label 1 \"a\\u001Bb\": U+001B at byte 1 is not allowed\n",
       .status = 1,
       .stderr_terminal = true},
      // The locale's encoding: the label shown in it; bytes of the UTF-8 form.
      {.args = {"-r", "B\xfc" "cher"},
       .err = disallowed +
              "kavo: label 1 \"B\xfc" "cher\": U+0042 LATIN CAPITAL LETTER B at byte 0 is not "
              "allowed\n",
       .status = 1,
       .locale = latin1_locale,
       .stderr_terminal = true},
      // --debug asks for the line too.
      {.args = {"--debug", "--usestd3asciirules", "a_b"},
       .err = "Charset: UTF-8\n" + ascii_dump("input", "a_b") + failure("toAscii", KAVO_DISALLOWED) +
              "kavo: label 1 \"a_b\": U+005F LOW LINE at byte 1 is not allowed\n",
       .status = 1},
      // A failure about no single label, and decoding, get no such line.
      {.args = {std::string(63, 'a') + "." + std::string(63, 'a') + "." + std::string(63, 'a') +
                "." + std::string(62, 'a')},
       .err = failure("toAscii", KAVO_TOO_BIG_DOMAIN),
       .status = 1,
       .stderr_terminal = true},
      {.args = {"-d", "xn--x"},
       .err = failure("decode", KAVO_PUNYCODE_BAD_INPUT),
       .status = 1,
       .stderr_terminal = true},
      // Registration wins over decoding, its line too.
      {.args = {"-r", "-d", "Bücher"},
       .err = disallowed +
              "kavo: label 1 \"Bücher\": U+0042 LATIN CAPITAL LETTER B at byte 0 is not allowed\n",
       .status = 1,
       .stderr_terminal = true},
      // Through a pipe: the failure line alone.
      {.args = {"-r", "Bücher"}, .err = disallowed, .status = 1},
  };
  for (const Case &c : cases) check(c);
}

TEST_F(Tool, ConvertsArgumentsAndLinesInEachMode) {
  const std::string long_label(64, 'a');
  const Case cases[] = {
      {.args = {"bücher.example"}, .out = "xn--bcher-kva.example\n"},
      {.args = {"-l", "bücher.example", "faß.de"}, .out = "xn--bcher-kva.example\nxn--fa-hia.de\n"},
      {.input = "bücher.example\nfaß.de\n", .out = "xn--bcher-kva.example\nxn--fa-hia.de\n"},
      {.input = "bücher.example", .out = "xn--bcher-kva.example\n"},  // no final newline
      {.input = "", .out = ""},
      {.input = "\n", .out = "\n"},  // the empty name
      {.args = {"-r", "bücher"}, .out = "xn--bcher-kva\n"},
      {.args = {"--register"}, .input = "bücher\n", .out = "xn--bcher-kva\n"},
      {.args = {"-d", "xn--bcher-kva.example"}, .out = "bücher.example\n"},
      {.args = {"--decode"}, .input = "xn--bcher-kva.example\n", .out = "bücher.example\n"},
      // Registration wins over decoding.
      {.args = {"-r", "-d", "bücher"}, .out = "xn--bcher-kva\n"},
      {.args = {"-d", "-r", "bücher"}, .out = "xn--bcher-kva\n"},
      // With strings on the command line standard input is not read.
      {.args = {"-d", "abc"}, .input = "xn--bcher-kva\n", .out = "abc\n"},
      // Failures name the mode and the code's message.
      {.args = {long_label}, .err = failure("toAscii", KAVO_TOO_BIG_LABEL), .status = 1},
      {.args = {"-r", "Bücher"}, .err = failure("register", KAVO_DISALLOWED), .status = 1},
      {.args = {"-d", long_label}, .err = failure("decode", KAVO_TOO_BIG_LABEL), .status = 1},
      // The first failure ends the run; what came before is already out.
      {.args = {"a.example", long_label, "b.example"},
       .out = "a.example\n",
       .err = failure("toAscii", KAVO_TOO_BIG_LABEL),
       .status = 1},
      {.args = {long_label, "a.example"}, .err = failure("toAscii", KAVO_TOO_BIG_LABEL), .status = 1},
      {.input = "bücher.example\n" + long_label + "\nfaß.de\n",
       .out = "xn--bcher-kva.example\n",
       .err = failure("toAscii", KAVO_TOO_BIG_LABEL),
       .status = 1},
      {.args = {"-r"},
       .input = "bücher\nBücher\nfaß\n",
       .out = "xn--bcher-kva\n",
       .err = failure("register", KAVO_DISALLOWED),
       .status = 1},
      {.args = {"-d"},
       .input = "xn--bcher-kva\nshow c\n" + long_label + "\nabc\n",
       .out = "bücher\n" + licence_paragraph(2) + "\n\n" + licence_paragraph(3) + "\n",
       .err = failure("decode", KAVO_TOO_BIG_LABEL),
       .status = 1},
      // Latin-1: input and decoded output in that encoding.
      {.args = {"b\xfc" "cher.example"}, .out = "xn--bcher-kva.example\n", .locale = latin1_locale},
      {.args = {"-r"}, .input = "b\xfc" "cher\n", .out = "xn--bcher-kva\n", .locale = latin1_locale},
      {.args = {"-d", "xn--bcher-kva.example"},
       .out = "b\xfc" "cher.example\n",
       .locale = latin1_locale},
      {.args = {"-d", "xn--1-qic9a"},
       .err = failure("decode", KAVO_ENCODING_ERROR),
       .status = 1,
       .locale = latin1_locale},
  };
  for (const Case &c : cases) check(c);
}

// Under --keep-going a string that fails does not end the run: its failure
// line names its line of standard input, an empty line takes the result's
// place on standard output, and the status is 1 at the end.
TEST_F(Tool, KeepGoingKeepsOutputLinesPairedWithInputLines) {
  using namespace std::string_literals;
  const std::string long_label(64, 'a');
  // A file with bad lines from start to end: output line i is the result of
  // input line i, or empty.
  std::string file, results, failures;
  for (int i = 1; i <= 300; ++i) {
    if (i % 7 == 1) {
      file += long_label + "\n";
      results += "\n";
      failures += failure_at(i, "toAscii", KAVO_TOO_BIG_LABEL);
    } else {
      file += "Name" + std::to_string(i) + ".Bücher.example\n";
      results += "name" + std::to_string(i) + ".xn--bcher-kva.example\n";
    }
  }
  const Case cases[] = {
      {.args = {"-k"}, .input = file, .out = results, .err = failures, .status = 1},
      {.args = {"--keep-going"},
       .input = "a.example\n" + long_label + "\nb.example\n" + long_label,  // no final newline
       .out = "a.example\n\nb.example\n\n",
       .err = failure_at(2, "toAscii", KAVO_TOO_BIG_LABEL) +
              failure_at(4, "toAscii", KAVO_TOO_BIG_LABEL),
       .status = 1},
      {.args = {"-k"}, .input = "a\nb\n", .out = "a\nb\n"},  // nothing failed: status 0
      {.args = {"-k", "-r"},
       .input = "Bücher\nbücher\n",
       .out = "\nxn--bcher-kva\n",
       .err = failure_at(1, "register", KAVO_DISALLOWED),
       .status = 1},
      {.args = {"-k", "-d"},
       .input = "xn--x\nxn--tda\n",
       .out = "\nü\n",
       .err = failure_at(1, "decode", KAVO_PUNYCODE_BAD_INPUT),
       .status = 1},
      // A NUL byte, bytes that are not UTF-8, CR LF line ends.
      {.args = {"-k"},
       .input = "a\0b\r\n\xff\r\nc\r\n"s,
       .out = "\n\nc\n",
       .err = failure_at(1, "toAscii", KAVO_ENCODING_ERROR) +
              failure_at(2, "toAscii", KAVO_ICONV_FAIL),
       .status = 1},
      // Strings on the command line have no line number.
      {.args = {"-k", "a.example", long_label, "b.example"},
       .out = "a.example\n\nb.example\n",
       .err = failure("toAscii", KAVO_TOO_BIG_LABEL),
       .status = 1},
      // A person reading standard error also gets the label and the character.
      {.args = {"-k", "-r"},
       .input = "Bücher\nbücher\n",
       .out = "\nxn--bcher-kva\n",
       .err = failure_at(1, "register", KAVO_DISALLOWED) +
              "kavo: label 1 \"Bücher\": U+0042 LATIN CAPITAL LETTER B at byte 0 is not allowed\n",
       .status = 1,
       .stderr_terminal = true},
  };
  for (const Case &c : cases) check(c);
}

// A line of standard input that ends in CR LF (a file written on Windows) is
// taken without its CR; any other CR stays.
TEST_F(Tool, ALineEndingInCrLfIsTakenWithoutItsCr) {
  const Case cases[] = {
      {.input = "Bücher.example\r\nfaß.de\r\n", .out = "xn--bcher-kva.example\nxn--fa-hia.de\n"},
      {.input = "a.example\nb.example\r\n", .out = "a.example\nb.example\n"},
      {.input = "\r\n", .out = "\n"},
      {.args = {"-r"}, .input = "bücher\r\n", .out = "xn--bcher-kva\n"},
      {.args = {"-d"}, .input = "xn--bcher-kva.example\r\n", .out = "bücher.example\n"},
      {.args = {"-d"}, .input = "a\rb\r\r\n", .out = "a\rb\r\n"},
      {.args = {"-d"}, .input = "a\r", .out = "a\r\n"},  // a last line without LF
  };
  for (const Case &c : cases) check(c);
}

// A string that does not convert from an ASCII locale (C, POSIX: where no
// locale is set) is followed by one line, once a run, on the way out.
TEST_F(Tool, UnderAnAsciiLocaleAFailureNamesTheWayOut) {
  const std::string way_out =
      "kavo: strings are read as ASCII under the locale \"C\"; for UTF-8 input, set "
      "LC_ALL=C.UTF-8\n";
  const Case cases[] = {
      {.args = {"bücher.example"},
       .err = failure("toAscii", KAVO_ICONV_FAIL) + way_out,
       .status = 1,
       .locale = "C"},
      {.args = {"-r", "bücher"},
       .err = failure("register", KAVO_ICONV_FAIL) + way_out,
       .status = 1,
       .locale = "POSIX"},
      {.args = {"-d"},
       .input = "bücher\n",
       .err = failure("decode", KAVO_ICONV_FAIL) + way_out,
       .status = 1,
       .locale = "C",
       .stderr_terminal = true},
      {.args = {"-k"},
       .input = "bücher.example\nfaß.de\na.example\n",
       .out = "\n\na.example\n",
       .err = failure_at(1, "toAscii", KAVO_ICONV_FAIL) + way_out +
              failure_at(2, "toAscii", KAVO_ICONV_FAIL),
       .status = 1,
       .locale = "C"},
      // ASCII converts as ever; other failures, and other locales, get no hint.
      {.args = {"A.example"}, .out = "a.example\n", .locale = "C"},
      {.args = {"a_b", "--usestd3asciirules"},
       .err = failure("toAscii", KAVO_DISALLOWED),
       .status = 1,
       .locale = "C"},
      {.args = {"b\xff"}, .err = failure("toAscii", KAVO_ICONV_FAIL), .status = 1},
  };
  for (const Case &c : cases) check(c);
}

// The year of the copyright line is the same in LICENSE, in --version and
// in the manual page.
TEST_F(Tool, TheYearAgreesWithTheLicence) {
  const std::string year = licence_year();
  ASSERT_EQ(year.size(), 4u) << licence_paragraph(1);
  const Outcome version = run_kavo({"--version"});
  EXPECT_NE(version.out.find("Copyright (C) " + year + " "), std::string::npos) << version.out;
  std::ifstream f(KAVO_SOURCE_DIR "/doc/kavo.1");
  std::string line, title, copyright;
  while (std::getline(f, line)) {
    if (line.starts_with(".TH ")) title = line;
    if (line.starts_with("Copyright ")) copyright = line;
  }
  EXPECT_NE(title.find("\"" + year + "\""), std::string::npos) << title;
  EXPECT_NE(copyright.find(" " + year + " "), std::string::npos) << copyright;
}

TEST_F(Tool, ProcessingOptionsAndTheirPrecedence) {
  const Case cases[] = {
      {.args = {"faß.de"}, .out = "xn--fa-hia.de\n"},  // non-transitional by default
      {.args = {"-N", "faß.de"}, .out = "xn--fa-hia.de\n"},
      {.args = {"-T", "faß.de"}, .out = "fass.de\n"},
      {.args = {"--tr46t", "Faß.de"}, .out = "fass.de\n"},
      // -T wins over -N and --no-tr46, -N over --no-tr46, without a message.
      {.args = {"-T", "-N", "faß.de"}, .out = "fass.de\n"},
      {.args = {"-N", "-T", "faß.de"}, .out = "fass.de\n"},
      {.args = {"--no-tr46", "-T", "Faß.de"}, .out = "fass.de\n"},
      {.args = {"-N", "--no-tr46", "Faß.de"}, .out = "xn--fa-hia.de\n"},
      {.args = {"--no-tr46", "--tr46nt", "Faß.de"}, .out = "xn--fa-hia.de\n"},
      // Without TR46 nothing maps the capital letter.
      {.args = {"--no-tr46", "Faß.de"}, .err = failure("toAscii", KAVO_DISALLOWED), .status = 1},
      {.args = {"--no-tr46", "faß.de"}, .out = "xn--fa-hia.de\n"},
      // The STD3 rules disallow the underscore; without them it is tolerated.
      {.args = {"_ü"}, .out = "xn--_-eha\n"},
      {.args = {"--usestd3asciirules", "_ü"},
       .err = failure("toAscii", KAVO_DISALLOWED),
       .status = 1},
      {.args = {"-T", "--usestd3asciirules", "_443._tcp.example.com"},
       .err = failure("toAscii", KAVO_DISALLOWED),
       .status = 1},
      {.args = {"--usestd3asciirules", "example.com", "a b.com"},
       .out = "example.com\n",
       .err = failure("toAscii", KAVO_DISALLOWED),
       .status = 1},
      {.args = {"--no-tr46", "--usestd3asciirules", "_ü"},
       .err = failure("toAscii", KAVO_DISALLOWED),
       .status = 1},
      // Without the round trip an "xn--" label is taken as it is.
      {.args = {"--no-tr46", "xn--te_"},
       .err = failure("toAscii", KAVO_ALABEL_ROUNDTRIP_FAILED),
       .status = 1},
      {.args = {"--no-tr46", "--no-alabelroundtrip", "xn--te_"}, .out = "xn--te_\n"},
      // Decoding ignores them all.
      {.args = {"-d", "-T", "--no-tr46", "--usestd3asciirules", "--no-alabelroundtrip",
                "xn--fa-hia.de", "Faß.de"},
       .out = "faß.de\nFaß.de\n"},
  };
  for (const Case &c : cases) check(c);
}

TEST_F(Tool, DebugDumpsUnderUtf8AndLatin1) {
  const Case cases[] = {
      {.args = {"--debug", "ab"},
       .out = "ab\n",
       .err = "Charset: UTF-8\n"
              "input[0] = 0x61\n"
              "input[1] = 0x62\n"
              "UCS-4 input[0] = U+0061\n"
              "UCS-4 input[1] = U+0062\n"
              "output[0] = 0x61\n"
              "output[1] = 0x62\n"
              "UCS-4 output[0] = U+0061\n"
              "UCS-4 output[1] = U+0062\n"},
      // UTF-8 is the locale's encoding: no "UTF-8" lines.
      {.args = {"--debug", "ü"},
       .out = "xn--tda\n",
       .err = "Charset: UTF-8\n"
              "input[0] = 0xc3\n"
              "input[1] = 0xbc\n"
              "UCS-4 input[0] = U+00fc\n" +
              ascii_dump("output", "xn--tda")},
      {.args = {"--debug", "\xfc"},
       .out = "xn--tda\n",
       .err = "Charset: ISO-8859-1\n"
              "input[0] = 0xfc\n"
              "UTF-8 input[0] = 0xc3\n"
              "UTF-8 input[1] = 0xbc\n"
              "UCS-4 input[0] = U+00fc\n" +
              ascii_dump("output", "xn--tda"),
       .locale = latin1_locale},
      {.args = {"-d", "--debug", "xn--tda"},
       .out = "\xfc\n",
       .err = "Charset: ISO-8859-1\n" + ascii_dump("input", "xn--tda") +
              "output[0] = 0xfc\n"
              "UTF-8 output[0] = 0xc3\n"
              "UTF-8 output[1] = 0xbc\n"
              "UCS-4 output[0] = U+00fc\n",
       .locale = latin1_locale},
      // Code points beyond U+FFFF keep their digits.
      {.args = {"-d", "--debug", "\xf0\x9f\x98\x80"},
       .out = "\xf0\x9f\x98\x80\n",
       .err = "Charset: UTF-8\n"
              "input[0] = 0xf0\ninput[1] = 0x9f\ninput[2] = 0x98\ninput[3] = 0x80\n"
              "UCS-4 input[0] = U+1f600\n"
              "output[0] = 0xf0\noutput[1] = 0x9f\noutput[2] = 0x98\noutput[3] = 0x80\n"
              "UCS-4 output[0] = U+1f600\n"},
      // A failed conversion dumps the input only; bytes that are not UTF-8
      // get no UCS-4 lines.
      {.args = {"--debug", "\xff"},
       .err = "Charset: UTF-8\ninput[0] = 0xff\n" + failure("toAscii", KAVO_ICONV_FAIL),
       .status = 1},
      {.args = {"--debug"},
       .input = "a\n\xff\nb\n",
       .out = "a\n",
       .err = "Charset: UTF-8\n" + ascii_dump("input", "a") + ascii_dump("output", "a") +
              "input[0] = 0xff\n" + failure("toAscii", KAVO_ICONV_FAIL),
       .status = 1},
  };
  for (const Case &c : cases) check(c);
}

TEST_F(Tool, GreetingAndHintOnlyOnATerminalWithoutQuiet) {
  const std::string show_c = licence_paragraph(2) + "\n\n" + licence_paragraph(3) + "\n";
  const Case cases[] = {
      {.input = "show c\n", .out = show_c, .err = greeting + hint, .how = Input::terminal},
      {.input = "bücher.example\nfaß.de\n",
       .out = "xn--bcher-kva.example\nxn--fa-hia.de\n",
       .err = greeting + hint,
       .how = Input::terminal},
      {.args = {"--debug"},
       .err = greeting + "Charset: UTF-8\n" + hint,
       .how = Input::terminal},
      {.args = {"--quiet"}, .input = "show c\n", .out = show_c, .how = Input::terminal},
      // Strings on the command line: no greeting, and the terminal is not read.
      {.args = {"-d", "abc"}, .input = "xyz\n", .out = "abc\n", .how = Input::terminal},
      // Not a terminal: neither greeting nor hint, even without --quiet.
      {.input = "show c\n", .out = show_c},
  };
  for (const Case &c : cases) check(c);
}

TEST_F(Tool, ReadAndWriteErrors) {
  const Case cases[] = {
      {.err = "kavo: input error: Is a directory\n", .status = 1, .how = Input::directory},
      {.args = {"--quiet"}, .err = "kavo: input error: Is a directory\n", .status = 1,
       .how = Input::directory},
      {.args = {"-d", "abc"}, .out = "abc\n", .how = Input::directory},  // not read
  };
  for (const Case &c : cases) check(c);

  // Results that cannot be written are not a success.
  for (const auto &args : {std::vector<std::string>{"-h"}, {"-V"}, {"show w"}}) {
    Outcome o = run_kavo(args, "", utf8_locale, Input::pipe, true);
    EXPECT_EQ(o.err, "kavo: write error: No space left on device\n") << args[0];
    EXPECT_EQ(o.status, 1) << args[0];
  }
}

// Input that is not valid in the locale's encoding, very long lines, and
// very many lines: each gets its message or result.
TEST_F(Tool, BadInput) {
  const std::string huge(4 << 20, 'a');
#if defined(__SANITIZE_ADDRESS__)
  const rlim_t limit = 0;  // the sanitizer's own memory cannot be limited
#else
  const rlim_t limit = 8 * huge.size();  // memory in proportion to the line
#endif
  const Case cases[] = {
      {.input = "a.example\nb\xff" "cher.example\nc.example\n",
       .out = "a.example\n",
       .err = failure("toAscii", KAVO_ICONV_FAIL),
       .status = 1},
      {.args = {"-r"}, .input = "\xc3\n", .err = failure("register", KAVO_ICONV_FAIL), .status = 1},
      {.args = {"-d"}, .input = "\xed\xa0\x80\n", .err = failure("decode", KAVO_ICONV_FAIL),
       .status = 1},
      // C1 controls are valid Latin-1 but not in a domain name.
      {.input = "a\x85" "b\n", .err = failure("toAscii", KAVO_DISALLOWED), .status = 1,
       .locale = latin1_locale},
      // A NUL byte does not end the string: the line fails as a whole.
      {.args = {"-d"},
       .input = std::string("ab\0cd\n", 6),
       .err = failure("decode", KAVO_ENCODING_ERROR),
       .status = 1},
      {.input = huge + "\n", .err = failure("toAscii", KAVO_TOO_BIG_DOMAIN), .status = 1,
       .data_limit = limit},
      {.input = "a.example\n" + huge, .out = "a.example\n",
       .err = failure("toAscii", KAVO_TOO_BIG_DOMAIN), .status = 1, .data_limit = limit},
      {.args = {"-r"}, .input = huge + "\n", .err = failure("register", KAVO_TOO_BIG_LABEL),
       .status = 1, .data_limit = limit},
      {.args = {"-d"}, .input = huge + "\n", .err = failure("decode", KAVO_TOO_BIG_LABEL),
       .status = 1, .data_limit = limit},
      {.input = std::string(4 << 20, '\xff') + "\n", .err = failure("toAscii", KAVO_ICONV_FAIL),
       .status = 1, .data_limit = limit},
      {.args = {"-d"}, .input = std::string(4 << 20, '.') + "\n",
       .err = failure("decode", KAVO_TOO_BIG_DOMAIN), .status = 1, .data_limit = limit},
  };
  for (const Case &c : cases) check(c);
}

TEST_F(Tool, AMillionLinesInBoundedMemory) {
  const int lines = 1000000;
  const std::string line = "bücher.example\n";
  std::string input;
  input.reserve(line.size() * lines);
  for (int i = 0; i < lines; ++i) input += line;
#if defined(__SANITIZE_ADDRESS__)
  // The sanitizer's own memory cannot be limited; its leak check at exit
  // stands in for the limit.
  const rlim_t limit = 0;
#else
  // The line buffer is reused and every result released, so a million lines
  // run in the little memory that one needs.
  const rlim_t limit = 8 << 20;
#endif
  Outcome many = run_kavo({}, input, utf8_locale, Input::pipe, false, limit);
  EXPECT_EQ(many.err, "");
  EXPECT_EQ(many.status, 0);
  const std::string result = "xn--bcher-kva.example\n";
  ASSERT_EQ(many.out.size(), result.size() * lines);
  for (size_t pos = 0; pos < many.out.size(); pos += result.size())
    ASSERT_EQ(many.out.compare(pos, result.size(), result), 0) << "at byte " << pos;
}

// ---------------------------------------------------------------------------
// The option parser itself.
// ---------------------------------------------------------------------------

// An argument vector that getopt_long may permute.
struct Argv {
  explicit Argv(std::vector<std::string> a) : strings(std::move(a)) {
    for (auto &s : strings) ptrs.push_back(s.data());
    ptrs.push_back(nullptr);
  }
  int argc() const { return static_cast<int>(strings.size()); }
  char **argv() { return ptrs.data(); }
  std::vector<std::string> strings;
  std::vector<char *> ptrs;
};

std::string dump_of(argspec_args_info *args_info) {
  char *text = nullptr;
  size_t size = 0;
  FILE *f = open_memstream(&text, &size);
  EXPECT_EQ(cmdline_parser_dump(f, args_info), 0);
  std::fclose(f);
  std::string s(text, size);
  std::free(text);
  return s;
}

TEST(OptionParser, InitSetsEverythingToItsDefault) {
  argspec_args_info a;
  std::memset(&a, 0x5a, sizeof a);
  cmdline_parser_init(&a);
  const char *const *help = argspec_args_info_help;
  const char *helps[] = {a.help_help, a.version_help, a.decode_help, a.lookup_help,
                         a.register_help, a.tr46t_help, a.tr46nt_help, a.no_tr46_help,
                         a.usestd3asciirules_help, a.no_alabelroundtrip_help, a.debug_help,
                         a.quiet_help, a.keep_going_help};
  for (size_t i = 0; i < std::size(helps); ++i) EXPECT_EQ(helps[i], help[i]) << i;
  EXPECT_EQ(help[13], nullptr);
  uint32_t given[] = {a.help_given, a.version_given, a.decode_given, a.lookup_given,
                      a.register_given, a.tr46t_given, a.tr46nt_given, a.no_tr46_given,
                      a.usestd3asciirules_given, a.no_alabelroundtrip_given, a.debug_given,
                      a.quiet_given, a.keep_going_given};
  for (uint32_t g : given) EXPECT_EQ(g, 0u);
  for (int flag : {a.tr46t_flag, a.tr46nt_flag, a.no_tr46_flag, a.usestd3asciirules_flag,
                   a.no_alabelroundtrip_flag, a.debug_flag, a.quiet_flag, a.keep_going_flag})
    EXPECT_EQ(flag, 0);
  EXPECT_EQ(a.inputs, nullptr);
  EXPECT_EQ(a.inputs_num, 0u);
  EXPECT_EQ(cmdline_parser_required(&a, "kavo"), 0);
}

TEST(OptionParser, ParsesCountsFlagsAndStrings) {
  Argv v({"prog", "-d", "x", "--debug", "--", "-y", "--quiet"});
  argspec_args_info a;
  ASSERT_EQ(cmdline_parser(v.argc(), v.argv(), &a), 0);
  EXPECT_EQ(a.decode_given, 1u);
  EXPECT_EQ(a.debug_given, 1u);
  EXPECT_EQ(a.debug_flag, 1);
  EXPECT_EQ(a.quiet_given, 0u);
  EXPECT_EQ(a.quiet_flag, 0);
  ASSERT_EQ(a.inputs_num, 3u);
  EXPECT_STREQ(a.inputs[0], "x");
  EXPECT_STREQ(a.inputs[1], "-y");
  EXPECT_STREQ(a.inputs[2], "--quiet");
  EXPECT_NE(a.inputs[0], v.strings[2].data());  // copies
  EXPECT_EQ(dump_of(&a), "decode\ndebug\n");
  cmdline_parser_free(&a);
  EXPECT_EQ(a.decode_given, 0u);
  cmdline_parser_free(&a);  // a second release finds nothing to free

  // A new parse starts the scanner over.
  Argv w({"prog", "-T", "--no-alabelroundtrip", "-k", "-N", "--usestd3asciirules", "--no-tr46",
          "-l", "-r", "-V"});
  ASSERT_EQ(cmdline_parser(w.argc(), w.argv(), &a), 0);
  EXPECT_EQ(dump_of(&a),
            "version\nlookup\nregister\ntr46t\ntr46nt\nno-tr46\nusestd3asciirules\n"
            "no-alabelroundtrip\nkeep-going\n");
  EXPECT_EQ(a.tr46t_flag + a.tr46nt_flag + a.no_tr46_flag + a.usestd3asciirules_flag +
                a.no_alabelroundtrip_flag + a.keep_going_flag,
            6);
  cmdline_parser_free(&a);
}

TEST(OptionParser, RepeatedParsesFollowTheParameters) {
  cmdline_parser_params *params = cmdline_parser_params_create();
  ASSERT_NE(params, nullptr);
  EXPECT_EQ(params->override, 0);
  EXPECT_EQ(params->initialize, 1);
  EXPECT_EQ(params->check_required, 1);
  EXPECT_EQ(params->check_ambiguity, 0);
  EXPECT_EQ(params->print_errors, 1);
  cmdline_parser_params_init(nullptr);

  argspec_args_info a;
  Argv first({"prog", "-d", "one"});
  ASSERT_EQ(cmdline_parser_ext(first.argc(), first.argv(), &a, params), 0);
  // Without initialize the record keeps what it has; an option it already
  // counts is left alone without override, counted again with it.
  params->initialize = 0;
  Argv second({"prog", "-d", "--quiet", "two", "three"});
  ASSERT_EQ(cmdline_parser_ext(second.argc(), second.argv(), &a, params), 0);
  EXPECT_EQ(a.decode_given, 1u);
  EXPECT_EQ(a.quiet_given, 1u);
  ASSERT_EQ(a.inputs_num, 2u);  // the new strings replace the old
  EXPECT_STREQ(a.inputs[0], "two");
  params->override = 1;
  Argv third({"prog", "-d"});
  ASSERT_EQ(cmdline_parser_ext(third.argc(), third.argv(), &a, params), 0);
  EXPECT_EQ(a.decode_given, 2u);
  EXPECT_EQ(a.inputs_num, 2u);
  cmdline_parser_free(&a);
  std::free(params);
}

TEST(OptionParserDeathTest, RejectedCommandLinesEndTheProcess) {
  argspec_args_info a;
  Argv twice({"prog", "-d", "-d"});
  EXPECT_EXIT(cmdline_parser(twice.argc(), twice.argv(), &a), ::testing::ExitedWithCode(1),
              "^prog: `--decode' \\(`-d'\\) option given more than once\n$");
  Argv quiet({"prog", "--quiet", "--quiet"});
  EXPECT_EXIT(cmdline_parser2(quiet.argc(), quiet.argv(), &a, 0, 1, 1),
              ::testing::ExitedWithCode(1), "^prog: `--quiet' option given more than once\n$");

  // With check_ambiguity an option the record already has is a repeat.
  cmdline_parser_params params;
  cmdline_parser_params_init(&params);
  Argv first({"prog", "-T"});
  ASSERT_EQ(cmdline_parser_ext(first.argc(), first.argv(), &a, &params), 0);
  params.initialize = 0;
  params.check_ambiguity = 1;
  Argv again({"prog", "--tr46t"});
  EXPECT_EXIT(cmdline_parser_ext(again.argc(), again.argv(), &a, &params),
              ::testing::ExitedWithCode(1),
              "^prog: `--tr46t' \\(`-T'\\) option given more than once\n$");
  // print_errors 0 silences the scanner, not the failure.
  params.print_errors = 0;
  params.initialize = 1;
  Argv unknown({"prog", "--bogus"});
  EXPECT_EXIT(cmdline_parser_ext(unknown.argc(), unknown.argv(), &a, &params),
              ::testing::ExitedWithCode(1), "^$");
  cmdline_parser_free(&a);
}

// The parse the tool runs: a command line that cannot be used is returned,
// with the record released, so that the tool can point to --help.
TEST(OptionParser, NoexitReturnsARejectedCommandLine) {
  argspec_args_info a;
  Argv bad({"prog", "-k", "-x", "one"});
  testing::internal::CaptureStderr();
  EXPECT_EQ(cmdline_parser_noexit(bad.argc(), bad.argv(), &a), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "prog: invalid option -- 'x'\n");
  EXPECT_EQ(a.keep_going_given, 0u);
  EXPECT_EQ(a.inputs, nullptr);
  EXPECT_EQ(a.inputs_num, 0u);
  Argv good({"prog", "-k", "one"});
  ASSERT_EQ(cmdline_parser_noexit(good.argc(), good.argv(), &a), 0);
  EXPECT_EQ(a.keep_going_given, 1u);
  EXPECT_EQ(a.keep_going_flag, 1);
  ASSERT_EQ(a.inputs_num, 1u);
  EXPECT_STREQ(a.inputs[0], "one");
  cmdline_parser_free(&a);
}

TEST(OptionParser, DumpAndSave) {
  testing::internal::CaptureStderr();
  EXPECT_EQ(cmdline_parser_dump(nullptr, nullptr), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "kavo: cannot dump options to stream\n");

  argspec_args_info a;
  Argv v({"prog", "--quiet", "-r", "x"});
  ASSERT_EQ(cmdline_parser(v.argc(), v.argv(), &a), 0);
  char path[] = "/tmp/kavo_cli_test_XXXXXX";
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  EXPECT_EQ(cmdline_parser_file_save(path, &a), 0);
  std::ifstream f(path);
  std::stringstream saved;
  saved << f.rdbuf();
  EXPECT_EQ(saved.str(), "register\nquiet\n");
  unlink(path);

  testing::internal::CaptureStderr();
  EXPECT_EQ(cmdline_parser_file_save("/nonexistent/dir/options", &a), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "kavo: cannot open file for writing: /nonexistent/dir/options\n");
  // A save that could not be written is not reported as done.
  testing::internal::CaptureStderr();
  EXPECT_EQ(cmdline_parser_file_save("/dev/full", &a), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "kavo: cannot write file: /dev/full\n");
  cmdline_parser_free(&a);
}

TEST(OptionParser, HelpAndVersionOfTheTable) {
  testing::internal::CaptureStdout();
  cmdline_parser_print_help();
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Usage: kavo [OPTION]... [FILE]...\n"
            "\n"
            "  -h, --help                Print help and exit\n"
            "  -V, --version             Print version and exit\n"
            "  -d, --decode              Decode (punycode) domain name\n"
            "  -l, --lookup              Lookup domain name (default)\n"
            "  -r, --register            Register label\n"
            "  -T, --tr46t               Enable TR46 transitional processing  (default=off)\n"
            "  -N, --tr46nt              Enable TR46 non-transitional processing\n"
            "                              (default=off)\n"
            "      --no-tr46             Disable TR46 processing  (default=off)\n"
            "      --usestd3asciirules   Enable STD3 ASCII rules  (default=off)\n"
            "      --no-alabelroundtrip  Disable A-label roundtrip for lookups\n"
            "                              (default=off)\n"
            "      --debug               Print debugging information  (default=off)\n"
            "      --quiet               Silent operation  (default=off)\n"
            "  -k, --keep-going          Go on after a string that fails  (default=off)\n");
  testing::internal::CaptureStdout();
  cmdline_parser_print_version();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "kavo 2.3.2\n");
  EXPECT_STREQ(argspec_args_info_purpose, "");
  EXPECT_STREQ(argspec_args_info_versiontext, "");
  EXPECT_STREQ(argspec_args_info_description, "");
}

TEST(OptionParser, Strdup) {
  EXPECT_EQ(argspec_strdup(nullptr), nullptr);
  const char *s = "bücher";
  char *copy = argspec_strdup(s);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, s);
  EXPECT_STREQ(copy, s);
  std::free(copy);
}

}  // namespace
