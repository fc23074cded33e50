// The option parser of the kavo tool, on the platform's getopt_long.
#include "options.h"

#include <getopt.h>

#include <cstdlib>
#include <cstring>

#include "kavo.h"

namespace {

// Both names are printed by cmdline_parser_print_version, and parser_package also heads the
// messages that are not tied to one parse.
const char *const parser_package = "kavo";
const char *const parser_version = KAVO_VERSION;

}  // namespace

// cmdline_parser_print_help prints each of these four texts only when its first character is not
// the terminator.
const char *const argspec_args_info_purpose = "";
const char *const argspec_args_info_usage = "Usage: kavo [OPTION]... [FILE]...";
const char *const argspec_args_info_versiontext = "";
const char *const argspec_args_info_description = "";

// Entries 0 to 16 are indexed by position in cmdline_parser_init, so reordering them would attach
// the wrong help text to an option. The null entry ends the print loop. An entry with an embedded
// newline prints as two lines but is still one entry.
const char *const argspec_args_info_help[] = {
    "  -h, --help                Print help and exit",
    "  -V, --version             Print version and exit",
    "  -d, --decode              Decode (punycode) domain name",
    "  -l, --lookup              Lookup domain name (default)",
    "  -r, --register            Register label",
    "  -T, --tr46t               Enable TR46 transitional processing  (default=off)",
    "  -N, --tr46nt              Enable TR46 non-transitional processing\n"
    "                              (default=off)",
    "      --no-tr46             Disable TR46 processing  (default=off)",
    "      --usestd3asciirules   Enable STD3 ASCII rules  (default=off)",
    "      --no-alabelroundtrip  Disable A-label roundtrip for lookups\n"
    "                              (default=off)",
    "      --uts46               Process by UTS #46 alone (no IDNA2008 rules)\n"
    "                              (default=off)",
    "      --url                 Process as in URLs: --uts46 --no-check-hyphens\n"
    "                              (default=off)",
    "      --no-check-hyphens    Allow hyphens at label ends and in places 3-4\n"
    "                              (default=off)",
    "      --verify-dns-length   Reject empty labels, too long labels and names\n"
    "                              (default=off)",
    "      --debug               Print debugging information  (default=off)",
    "      --quiet               Silent operation  (default=off)",
    "  -k, --keep-going          Go on after a string that fails  (default=off)",
    nullptr,
};

// The long options, in table order; none takes an argument.
static const struct option long_options[] = {
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {"decode", no_argument, nullptr, 'd'},
    {"lookup", no_argument, nullptr, 'l'},
    {"register", no_argument, nullptr, 'r'},
    {"tr46t", no_argument, nullptr, 'T'},
    {"tr46nt", no_argument, nullptr, 'N'},
    {"no-tr46", no_argument, nullptr, 0},
    {"usestd3asciirules", no_argument, nullptr, 0},
    {"no-alabelroundtrip", no_argument, nullptr, 0},
    {"uts46", no_argument, nullptr, 0},
    {"url", no_argument, nullptr, 0},
    {"no-check-hyphens", no_argument, nullptr, 0},
    {"verify-dns-length", no_argument, nullptr, 0},
    {"debug", no_argument, nullptr, 0},
    {"quiet", no_argument, nullptr, 0},
    {"keep-going", no_argument, nullptr, 'k'},
    {nullptr, 0, nullptr, 0},
};

// The program name of the latest parse, for the parser's messages.
static const char *package_name = nullptr;

// Prefers argv[0] of the latest parse and falls back to the package name when no parse has run or
// argv[0] was null.
static const char *program_label() { return package_name ? package_name : parser_package; }

// Copies s, with its terminator, into malloc'd memory, so "ab" takes 3 bytes. The copy is released
// with free, as free_inputs does. A null string or a failed allocation yields null.
char *argspec_strdup(const char *s) {
  if (!s) return nullptr;
  size_t size = std::strlen(s) + 1;
  auto *copy = static_cast<char *>(std::malloc(size));
  if (copy) std::memcpy(copy, s, size);
  return copy;
}

// Tolerates a null record, which lets cmdline_parser_params_create pass a failed malloc straight
// through.
void cmdline_parser_params_init(cmdline_parser_params *params) {
  if (!params) return;
  params->override = 0;
  params->initialize = 1;
  params->check_required = 1;
  params->check_ambiguity = 0;
  params->print_errors = 1;
}

// Returns null when malloc fails; otherwise the caller owns the record and releases it with free.
cmdline_parser_params *cmdline_parser_params_create(void) {
  auto *params = static_cast<cmdline_parser_params *>(std::malloc(sizeof(cmdline_parser_params)));
  cmdline_parser_params_init(params);
  return params;
}

// Only the counts are reset here: flags, help texts and inputs keep their values.
static void clear_given(argspec_args_info *args_info) {
  args_info->help_given = 0;
  args_info->version_given = 0;
  args_info->decode_given = 0;
  args_info->lookup_given = 0;
  args_info->register_given = 0;
  args_info->tr46t_given = 0;
  args_info->tr46nt_given = 0;
  args_info->no_tr46_given = 0;
  args_info->usestd3asciirules_given = 0;
  args_info->no_alabelroundtrip_given = 0;
  args_info->uts46_given = 0;
  args_info->url_given = 0;
  args_info->no_check_hyphens_given = 0;
  args_info->verify_dns_length_given = 0;
  args_info->debug_given = 0;
  args_info->quiet_given = 0;
  args_info->keep_going_given = 0;
}

// The inputs pointer is overwritten without releasing what it held, so a record that already holds
// inputs should go through cmdline_parser_free first.
void cmdline_parser_init(argspec_args_info *args_info) {
  clear_given(args_info);
  args_info->tr46t_flag = 0;
  args_info->tr46nt_flag = 0;
  args_info->no_tr46_flag = 0;
  args_info->usestd3asciirules_flag = 0;
  args_info->no_alabelroundtrip_flag = 0;
  args_info->uts46_flag = 0;
  args_info->url_flag = 0;
  args_info->no_check_hyphens_flag = 0;
  args_info->verify_dns_length_flag = 0;
  args_info->debug_flag = 0;
  args_info->quiet_flag = 0;
  args_info->keep_going_flag = 0;

  // Each help pointer refers to the shared static table, so nothing here needs releasing.
  args_info->help_help = argspec_args_info_help[0];
  args_info->version_help = argspec_args_info_help[1];
  args_info->decode_help = argspec_args_info_help[2];
  args_info->lookup_help = argspec_args_info_help[3];
  args_info->register_help = argspec_args_info_help[4];
  args_info->tr46t_help = argspec_args_info_help[5];
  args_info->tr46nt_help = argspec_args_info_help[6];
  args_info->no_tr46_help = argspec_args_info_help[7];
  args_info->usestd3asciirules_help = argspec_args_info_help[8];
  args_info->no_alabelroundtrip_help = argspec_args_info_help[9];
  args_info->uts46_help = argspec_args_info_help[10];
  args_info->url_help = argspec_args_info_help[11];
  args_info->no_check_hyphens_help = argspec_args_info_help[12];
  args_info->verify_dns_length_help = argspec_args_info_help[13];
  args_info->debug_help = argspec_args_info_help[14];
  args_info->quiet_help = argspec_args_info_help[15];
  args_info->keep_going_help = argspec_args_info_help[16];

  args_info->inputs = nullptr;
  args_info->inputs_num = 0;
}

// Each string is released before the array that holds it. A zero count means no array was
// allocated.
static void free_inputs(argspec_args_info *args_info) {
  for (uint32_t i = 0; i < args_info->inputs_num; ++i) std::free(args_info->inputs[i]);
  if (args_info->inputs_num) std::free(args_info->inputs);
  // Forget them, so that a second release or a later parse into the same
  // record cannot free them again.
  args_info->inputs = nullptr;
  args_info->inputs_num = 0;
}

// Releases the operand strings and clears the counts, but leaves the flags as they are.
void cmdline_parser_free(argspec_args_info *args_info) {
  free_inputs(args_info);
  clear_given(args_info);
}

// No option of this parser is required, so the check always succeeds.
int cmdline_parser_required(argspec_args_info *, const char *) { return 0; }

// Writes the name of each given option on its own line, in table order, and returns 1 only for a
// null stream.
int cmdline_parser_dump(FILE *outfile, argspec_args_info *args_info) {
  if (!outfile) {
    std::fprintf(stderr, "%s: cannot dump options to stream\n", parser_package);
    return 1;
  }
  const struct {
    uint32_t given;
    const char *name;
  } options[] = {
      {args_info->help_given, "help"},
      {args_info->version_given, "version"},
      {args_info->decode_given, "decode"},
      {args_info->lookup_given, "lookup"},
      {args_info->register_given, "register"},
      {args_info->tr46t_given, "tr46t"},
      {args_info->tr46nt_given, "tr46nt"},
      {args_info->no_tr46_given, "no-tr46"},
      {args_info->usestd3asciirules_given, "usestd3asciirules"},
      {args_info->no_alabelroundtrip_given, "no-alabelroundtrip"},
      {args_info->uts46_given, "uts46"},
      {args_info->url_given, "url"},
      {args_info->no_check_hyphens_given, "no-check-hyphens"},
      {args_info->verify_dns_length_given, "verify-dns-length"},
      {args_info->debug_given, "debug"},
      {args_info->quiet_given, "quiet"},
      {args_info->keep_going_given, "keep-going"},
  };
  // No option of this table carries a value; one that did would be written
  // as name="value".
  for (const auto &o : options)
    if (o.given) std::fprintf(outfile, "%s\n", o.name);
  return 0;
}

// A file that cannot be opened returns 1 before anything is written.
int cmdline_parser_file_save(const char *filename, argspec_args_info *args_info) {
  FILE *outfile = std::fopen(filename, "w");
  if (!outfile) {
    std::fprintf(stderr, "%s: cannot open file for writing: %s\n", parser_package, filename);
    return 1;
  }
  int result = cmdline_parser_dump(outfile, args_info);
  // A file that could not be written in full is not saved.
  bool write_failed = std::ferror(outfile) != 0;
  // fclose flushes buffered output, so a write error can first show up here rather than in ferror.
  if (std::fclose(outfile) != 0) write_failed = true;
  if (write_failed) {
    std::fprintf(stderr, "%s: cannot write file: %s\n", parser_package, filename);
    return 1;
  }
  // Reaching here means the file was written and closed, and the result is that of the dump.
  return result;
}

// Prints the usage and purpose lines, then one blank line if either was printed, then the
// description, then every help entry.
void cmdline_parser_print_help(void) {
  bool printed = false;
  if (argspec_args_info_usage[0]) {
    std::printf("%s\n", argspec_args_info_usage);
    printed = true;
  }
  if (argspec_args_info_purpose[0]) {
    std::printf("%s\n", argspec_args_info_purpose);
    printed = true;
  }
  if (printed) std::printf("\n");
  if (argspec_args_info_description[0]) std::printf("%s\n\n", argspec_args_info_description);
  for (int i = 0; argspec_args_info_help[i]; ++i) std::printf("%s\n", argspec_args_info_help[i]);
}

// The version text, when present, follows after a blank line.
void cmdline_parser_print_version(void) {
  std::printf("%s %s\n", parser_package, parser_version);
  if (argspec_args_info_versiontext[0]) std::printf("\n%s\n", argspec_args_info_versiontext);
}

// Records one occurrence of an option. flag is the on/off value, or null for
// a plain option; short_opt is 0 for an option without a short form.
static int update_arg(int *flag, uint32_t *field_given, uint32_t *prev_given, const char *long_opt,
                      char short_opt, const cmdline_parser_params *params,
                      const char *additional_error) {
  // prev_given counts this parse only, so a repeat within one command line is always an error.
  // With check_ambiguity, an option already recorded by an earlier parse into the same record is
  // an error too.
  if (*prev_given || (params->check_ambiguity && *field_given)) {
    if (short_opt)
      std::fprintf(stderr, "%s: `--%s' (`-%c') option given more than once%s\n",
                   program_label(), long_opt, short_opt, additional_error);
    else
      std::fprintf(stderr, "%s: `--%s' option given more than once%s\n", program_label(),
                   long_opt, additional_error);
    return 1;
  }
  // Without override, a repeat carried over from an earlier parse is silently ignored, and neither
  // count nor flag changes.
  if (*field_given && !params->override) return 0;
  ++*prev_given;
  ++*field_given;
  // Each accepted occurrence toggles the flag. For example, -T on a fresh record turns tr46t_flag
  // from 0 to 1, and -T accepted again in a later parse with override and without initialize turns
  // it back to 0.
  if (flag) *flag = !*flag;
  return 0;
}

// The options that have only a long name: each a flag.
struct long_flag {
  const char *name;
  int argspec_args_info::*flag;
  uint32_t argspec_args_info::*given;
};
// Holds one entry for each long_options row whose value is 0. Lookup is by name, so the order is
// free, but a name missing here would be accepted and then ignored.
constexpr long_flag long_flags[] = {
    {"no-tr46", &argspec_args_info::no_tr46_flag, &argspec_args_info::no_tr46_given},
    {"usestd3asciirules", &argspec_args_info::usestd3asciirules_flag,
     &argspec_args_info::usestd3asciirules_given},
    {"no-alabelroundtrip", &argspec_args_info::no_alabelroundtrip_flag,
     &argspec_args_info::no_alabelroundtrip_given},
    {"uts46", &argspec_args_info::uts46_flag, &argspec_args_info::uts46_given},
    {"url", &argspec_args_info::url_flag, &argspec_args_info::url_given},
    {"no-check-hyphens", &argspec_args_info::no_check_hyphens_flag,
     &argspec_args_info::no_check_hyphens_given},
    {"verify-dns-length", &argspec_args_info::verify_dns_length_flag,
     &argspec_args_info::verify_dns_length_given},
    {"debug", &argspec_args_info::debug_flag, &argspec_args_info::debug_given},
    {"quiet", &argspec_args_info::quiet_flag, &argspec_args_info::quiet_given},
};

// Parses the options into args_info and copies the operands. It returns 0 on success or after help
// and version, and 1 on an error, leaving the exit decision to the caller.
static int cmdline_parser_internal(int argc, char **argv, argspec_args_info *args_info,
                                   cmdline_parser_params *params, const char *additional_error) {
  // additional_error is appended to the messages; null becomes the empty suffix.
  if (!additional_error) additional_error = "";
  // Stored for program_label, so messages name the program as it was invoked.
  package_name = argv[0];

  // Without initialize, the new options add to what earlier parses stored, and update_arg applies
  // override and check_ambiguity against those earlier counts.
  if (params->initialize) cmdline_parser_init(args_info);
  // Counts the options of this parse only, to find repeats.
  argspec_args_info local_args_info;
  // Starts zeroed, so its counts reflect this parse only.
  cmdline_parser_init(&local_args_info);

  // Reset the scanner: optind 0 makes getopt_long start over completely.
  optarg = nullptr;
  optind = 0;
  // With print_errors off, getopt_long stays silent about unknown options but still returns '?'.
  opterr = params->print_errors;
  optopt = '?';

  argspec_args_info *a = args_info;
  argspec_args_info *l = &local_args_info;
  for (;;) {
    int option_index = 0;
    // No colon appears in the short option string, so no option takes an argument.
    int c = getopt_long(argc, argv, "hVdlrTNk", long_options, &option_index);
    // By default, GNU getopt_long permutes argv so the operands end up from optind onward once -1
    // is returned.
    if (c == -1) break;

    int failed = 0;
    switch (c) {
      // These return before the operands are copied. The caller sees help_given or version_given
      // set and acts on it.
      case 'h':
      case 'V':
        failed = c == 'h' ? update_arg(nullptr, &a->help_given, &l->help_given, "help", 'h', params,
                                       additional_error)
                          : update_arg(nullptr, &a->version_given, &l->version_given, "version",
                                       'V', params, additional_error);
        // A repeated help or version is an error, like any other repeat.
        if (failed) goto failure;
        // Help and version end the parse: nothing after them is examined.
        cmdline_parser_free(&local_args_info);
        return 0;
      case 'd':
        failed = update_arg(nullptr, &a->decode_given, &l->decode_given, "decode", 'd', params,
                            additional_error);
        break;
      case 'l':
        failed = update_arg(nullptr, &a->lookup_given, &l->lookup_given, "lookup", 'l', params,
                            additional_error);
        break;
      case 'r':
        failed = update_arg(nullptr, &a->register_given, &l->register_given, "register", 'r',
                            params, additional_error);
        break;
      case 'T':
        failed = update_arg(&a->tr46t_flag, &a->tr46t_given, &l->tr46t_given, "tr46t", 'T',
                            params, additional_error);
        break;
      case 'N':
        failed = update_arg(&a->tr46nt_flag, &a->tr46nt_given, &l->tr46nt_given, "tr46nt", 'N',
                            params, additional_error);
        break;
      case 'k':
        failed = update_arg(&a->keep_going_flag, &a->keep_going_given, &l->keep_going_given,
                            "keep-going", 'k', params, additional_error);
        break;
      // Options with only a long form return 0, and option_index then selects their long_options
      // row.
      case 0: {
        const char *name = long_options[option_index].name;
        for (const long_flag &f : long_flags) {
          if (std::strcmp(name, f.name) != 0) continue;
          failed = update_arg(&(a->*f.flag), &(a->*f.given), &(l->*f.given), f.name, 0, params,
                              additional_error);
          break;
        }
        break;
      }
      case '?':
        // An unknown option or another scanner error, already reported.
        goto failure;
      // Every value the option tables can produce is handled above, so reaching here means the
      // tables and the switch disagree.
      default:
        std::fprintf(stderr, "%s: option unknown: %c%s\n", parser_package, c, additional_error);
        std::abort();
    }
    // Stops at the first repeated option, and the options after it are not examined.
    if (failed) goto failure;
  }

  // The local record holds no inputs, so this only clears its counts.
  cmdline_parser_free(&local_args_info);

  // For example, argv {"kavo", "-d", "a", "b"} leaves optind at 2, so count is 2.
  if (optind < argc) {
    // The strings replace those of an earlier parse into the same record.
    free_inputs(args_info);
    auto count = static_cast<uint32_t>(argc - optind);
    // calloc zeroes the slots, and the count is stored before they are filled, so after a failed
    // copy free_inputs frees the filled strings and null slots alike.
    auto **inputs = static_cast<char **>(std::calloc(count, sizeof(char *)));
    if (!inputs) goto out_of_memory;
    args_info->inputs = inputs;
    args_info->inputs_num = count;
    for (uint32_t i = 0; i < count; ++i) {
      inputs[i] = argspec_strdup(argv[optind + static_cast<int>(i)]);
      if (!inputs[i]) goto out_of_memory;
    }
  }
  return 0;

// Failures here leave whatever inputs were already copied in args_info, for the caller to release.
out_of_memory:
  std::fprintf(stderr, "%s: out of memory%s\n", program_label(), additional_error);
  return 1;

// Only the local record is released here. args_info is left for the caller to free.
failure:
  cmdline_parser_free(&local_args_info);
  return 1;
}

// On any error it releases args_info and exits the process with failure, so a return always
// carries 0.
int cmdline_parser_ext(int argc, char **argv, argspec_args_info *args_info,
                       cmdline_parser_params *params) {
  int result = cmdline_parser_internal(argc, argv, args_info, params, nullptr);
  if (result) {
    cmdline_parser_free(args_info);
    std::exit(EXIT_FAILURE);
  }
  return result;
}

// Builds the parameters from the three arguments, with ambiguity checks off and error printing on,
// then exits on failure the same way cmdline_parser_ext does.
int cmdline_parser2(int argc, char **argv, argspec_args_info *args_info, int override,
                    int initialize, int check_required) {
  cmdline_parser_params params;
  params.override = override;
  params.initialize = initialize;
  params.check_required = check_required;
  params.check_ambiguity = 0;
  params.print_errors = 1;
  int result = cmdline_parser_internal(argc, argv, args_info, &params, nullptr);
  if (result) {
    cmdline_parser_free(args_info);
    std::exit(EXIT_FAILURE);
  }
  return result;
}

// Uses no override, a fresh record and the required-option check, which always passes here.
int cmdline_parser(int argc, char **argv, argspec_args_info *args_info) {
  return cmdline_parser2(argc, argv, args_info, 0, 1, 1);
}

// Uses the default parameters, but returns 1 after releasing args_info instead of exiting, so the
// caller decides what follows.
int cmdline_parser_noexit(int argc, char **argv, argspec_args_info *args_info) {
  cmdline_parser_params params;
  cmdline_parser_params_init(&params);
  if (cmdline_parser_internal(argc, argv, args_info, &params, nullptr) == 0) return 0;
  cmdline_parser_free(args_info);
  return 1;
}
