// Command-line options of the kavo tool: the option table, the record the
// parse fills, and the functions that parse, release, dump and print it.
// The scanner is the platform's getopt_long; its state is process-global,
// so parses are not reentrant.
#ifndef KAVO_OPTIONS_H
#define KAVO_OPTIONS_H

#include <cstdint>
#include <cstdio>

// Texts of the option table.
extern const char *const argspec_args_info_purpose;
extern const char *const argspec_args_info_usage;
extern const char *const argspec_args_info_versiontext;
extern const char *const argspec_args_info_description;
// The thirteen help lines in table order, then a null pointer.
extern const char *const argspec_args_info_help[];

// What the parse found. Counters say how often each option was given; an
// on/off value is 0 or 1 and flips with every counted occurrence.
struct argspec_args_info {
  const char *help_help;
  const char *version_help;
  const char *decode_help;
  const char *lookup_help;
  const char *register_help;
  int tr46t_flag;
  const char *tr46t_help;
  int tr46nt_flag;
  const char *tr46nt_help;
  int no_tr46_flag;
  const char *no_tr46_help;
  int usestd3asciirules_flag;
  const char *usestd3asciirules_help;
  int no_alabelroundtrip_flag;
  const char *no_alabelroundtrip_help;
  int debug_flag;
  const char *debug_help;
  int quiet_flag;
  const char *quiet_help;
  int keep_going_flag;
  const char *keep_going_help;

  uint32_t help_given;
  uint32_t version_given;
  uint32_t decode_given;
  uint32_t lookup_given;
  uint32_t register_given;
  uint32_t tr46t_given;
  uint32_t tr46nt_given;
  uint32_t no_tr46_given;
  uint32_t usestd3asciirules_given;
  uint32_t no_alabelroundtrip_given;
  uint32_t debug_given;
  uint32_t quiet_given;
  uint32_t keep_going_given;

  char **inputs;        // the arguments that are not options, copied
  uint32_t inputs_num;  // entries of inputs
};

struct cmdline_parser_params {
  int override;         // a repeated parse may change options already set
  int initialize;       // clear the record before parsing
  int check_required;   // check required options (there are none)
  int check_ambiguity;  // an option the record already has counts as repeated
  int print_errors;     // let the scanner print its own diagnostics
};

// Parse with override 0, initialize 1, check_required 1.
int cmdline_parser(int argc, char **argv, argspec_args_info *args_info);
// Parse with check_ambiguity 0 and print_errors 1. Returns 0; a command line
// that cannot be used releases the record and ends the process with status 1.
int cmdline_parser2(int argc, char **argv, argspec_args_info *args_info, int override,
                    int initialize, int check_required);
// Parse with the given parameters; failure as for cmdline_parser2.
int cmdline_parser_ext(int argc, char **argv, argspec_args_info *args_info,
                       cmdline_parser_params *params);
// As cmdline_parser, except that a command line that cannot be used releases
// the record and returns 1: the caller may add to the parser's messages
// before it ends the process.
int cmdline_parser_noexit(int argc, char **argv, argspec_args_info *args_info);

void cmdline_parser_params_init(cmdline_parser_params *params);
// A new parameter record (malloc'd, release with free), initialised as above;
// null when memory is exhausted.
cmdline_parser_params *cmdline_parser_params_create(void);

void cmdline_parser_init(argspec_args_info *args_info);
void cmdline_parser_free(argspec_args_info *args_info);
int cmdline_parser_required(argspec_args_info *args_info, const char *prog_name);

// Writes the long name of every given option, one a line. 0, or 1 for a
// null stream.
int cmdline_parser_dump(FILE *outfile, argspec_args_info *args_info);
// cmdline_parser_dump into a file opened for writing; 1 if it cannot be opened.
int cmdline_parser_file_save(const char *filename, argspec_args_info *args_info);

void cmdline_parser_print_help(void);
void cmdline_parser_print_version(void);

// malloc'd copy; null for a null argument or when memory is exhausted.
char *argspec_strdup(const char *s);

#endif
