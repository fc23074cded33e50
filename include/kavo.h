/* kavo.h - internationalized domain names: IDNA2008, UTS #46 and Punycode.
 *
 * Copyright (c) 2026 the libkavo authors. MIT licence; see LICENSE.
 *
 * Conventions that hold for every conversion below:
 *   - the result is a kavo_rc: KAVO_OK (0) or a negative code; kavo_strerror()
 *     and kavo_strerror_symbol() describe it;
 *   - a null input is not an error: the call returns KAVO_OK and stores a null
 *     pointer (or an empty string / zero length for the caller-buffer forms);
 *   - an output argument may be null: the conversion runs and only the code
 *     is returned;
 *   - on failure nothing is stored through any output argument;
 *   - every string or array handed out is newly allocated, belongs to the
 *     caller and is released with kavo_free();
 *   - calls keep no state and may run on any number of threads at once.
 *
 * Suffixes name the argument forms: 8z UTF-8 zero-terminated, 4z code points
 * zero-terminated, 4i code points with a count, lz the current locale's
 * encoding zero-terminated; u8 / ul mark the UTF-8 and locale forms.
 */
#ifndef KAVO_H
#define KAVO_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
#define KAVO_NOEXCEPT noexcept
extern "C" {
#else
#define KAVO_NOEXCEPT
#endif

#if defined(__GNUC__) && defined(KAVO_BUILDING)
#define KAVO_API __attribute__((visibility("default")))
#else
#define KAVO_API
#endif

/* Version of this header; kavo_check_version() reports the library's. */
#define KAVO_VERSION "2.3.2"
#define KAVO_VERSION_MAJOR 2
#define KAVO_VERSION_MINOR 3
#define KAVO_VERSION_PATCH 2
/* 0xMMmmpp, for compile-time checks: #if KAVO_VERSION_NUMBER >= 0x020302 */
#define KAVO_VERSION_NUMBER 0x020302

/* Result codes. Their values are fixed and never renumbered. Each constant is
 * also a macro of the same name, so callers can test for it with #ifdef. */
typedef enum {
  KAVO_OK = 0,
  /* resources and locale conversion */
  KAVO_MALLOC = -100,
  KAVO_NO_NODESET = -101, /* never returned; kept for its value */
  KAVO_ICONV_FAIL = -102,
  /* encoding, normalisation, Punycode, lengths, A-labels, flags */
  KAVO_ENCODING_ERROR = -200,
  KAVO_NFC = -201,
  KAVO_PUNYCODE_BAD_INPUT = -202,
  KAVO_PUNYCODE_BIG_OUTPUT = -203,
  KAVO_PUNYCODE_OVERFLOW = -204,
  KAVO_TOO_BIG_DOMAIN = -205,
  KAVO_TOO_BIG_LABEL = -206,
  KAVO_INVALID_ALABEL = -207,
  KAVO_UALABEL_MISMATCH = -208,
  KAVO_INVALID_FLAGS = -209,
  KAVO_EMPTY_LABEL = -210,
  /* IDNA2008 and UTS #46 label rules */
  KAVO_NOT_NFC = -300,
  KAVO_2HYPHEN = -301,
  KAVO_HYPHEN_STARTEND = -302,
  KAVO_LEADING_COMBINING = -303,
  KAVO_DISALLOWED = -304,
  KAVO_CONTEXTJ = -305,
  KAVO_CONTEXTJ_NO_RULE = -306,
  KAVO_CONTEXTO = -307,
  KAVO_CONTEXTO_NO_RULE = -308,
  KAVO_UNASSIGNED = -309,
  KAVO_BIDI = -310,
  KAVO_DOT_IN_LABEL = -311,
  KAVO_INVALID_TRANSITIONAL = -312,
  KAVO_INVALID_NONTRANSITIONAL = -313,
  KAVO_ALABEL_ROUNDTRIP_FAILED = -314
} kavo_rc;

#define KAVO_OK KAVO_OK
#define KAVO_MALLOC KAVO_MALLOC
#define KAVO_NO_NODESET KAVO_NO_NODESET
#define KAVO_ICONV_FAIL KAVO_ICONV_FAIL
#define KAVO_ENCODING_ERROR KAVO_ENCODING_ERROR
#define KAVO_NFC KAVO_NFC
#define KAVO_PUNYCODE_BAD_INPUT KAVO_PUNYCODE_BAD_INPUT
#define KAVO_PUNYCODE_BIG_OUTPUT KAVO_PUNYCODE_BIG_OUTPUT
#define KAVO_PUNYCODE_OVERFLOW KAVO_PUNYCODE_OVERFLOW
#define KAVO_TOO_BIG_DOMAIN KAVO_TOO_BIG_DOMAIN
#define KAVO_TOO_BIG_LABEL KAVO_TOO_BIG_LABEL
#define KAVO_INVALID_ALABEL KAVO_INVALID_ALABEL
#define KAVO_UALABEL_MISMATCH KAVO_UALABEL_MISMATCH
#define KAVO_INVALID_FLAGS KAVO_INVALID_FLAGS
#define KAVO_EMPTY_LABEL KAVO_EMPTY_LABEL
#define KAVO_NOT_NFC KAVO_NOT_NFC
#define KAVO_2HYPHEN KAVO_2HYPHEN
#define KAVO_HYPHEN_STARTEND KAVO_HYPHEN_STARTEND
#define KAVO_LEADING_COMBINING KAVO_LEADING_COMBINING
#define KAVO_DISALLOWED KAVO_DISALLOWED
#define KAVO_CONTEXTJ KAVO_CONTEXTJ
#define KAVO_CONTEXTJ_NO_RULE KAVO_CONTEXTJ_NO_RULE
#define KAVO_CONTEXTO KAVO_CONTEXTO
#define KAVO_CONTEXTO_NO_RULE KAVO_CONTEXTO_NO_RULE
#define KAVO_UNASSIGNED KAVO_UNASSIGNED
#define KAVO_BIDI KAVO_BIDI
#define KAVO_DOT_IN_LABEL KAVO_DOT_IN_LABEL
#define KAVO_INVALID_TRANSITIONAL KAVO_INVALID_TRANSITIONAL
#define KAVO_INVALID_NONTRANSITIONAL KAVO_INVALID_NONTRANSITIONAL
#define KAVO_ALABEL_ROUNDTRIP_FAILED KAVO_ALABEL_ROUNDTRIP_FAILED

/* Flags, or'ed together and passed by value. Other bits are ignored. */
typedef enum {
  /* Normalise each label to NFC before it is tested. */
  KAVO_NORMALIZE_NFC = 0x01,
  /* No effect of its own (the round trip is the default); conflicts with
   * KAVO_NO_ALABEL_ROUNDTRIP. */
  KAVO_ALABEL_ROUNDTRIP = 0x02,
  /* UTS #46 transitional processing; the IDNA2008 label tests are skipped. */
  KAVO_TRANSITIONAL = 0x04,
  /* UTS #46 non-transitional processing (the default of a lookup). */
  KAVO_NONTRANSITIONAL = 0x08,
  /* Apply the STD3 ASCII rules (letters, digits and hyphen only): a code
   * point whose UTS #46 status is disallowed_STD3_valid or
   * disallowed_STD3_mapped ("_", a space, U+2474, ...) makes the lookup fail
   * with KAVO_DISALLOWED. */
  KAVO_USE_STD3_ASCII_RULES = 0x20,
  /* Skip UTS #46 processing altogether. */
  KAVO_NO_TR46 = 0x40,
  /* Take "xn--" labels as they are; do not decode U-labels back. */
  KAVO_NO_ALABEL_ROUNDTRIP = 0x80,
  /* UTS #46 processing exactly as UTS #46 (Unicode 13.0.0 table) defines it,
   * instead of the IDNA2008 label rules on top of it: mapping (with
   * KAVO_USE_STD3_ASCII_RULES and KAVO_TRANSITIONAL as UseSTD3ASCIIRules and
   * Transitional_Processing), NFC, and the validity criteria of section 4.1
   * with CheckHyphens, CheckJoiners (RFC 5892 Appendix A.1, A.2) and
   * CheckBidi (RFC 5893 section 2, every rule, on every label of a name that
   * holds a right-to-left character); then ToASCII. The IDNA2008 derived
   * property, the CONTEXTO rules and the A-label round trip do not apply.
   * Lengths are tested only with KAVO_VERIFY_DNS_LENGTH; without it a label
   * may be long, up to a Punycode part of 1024 bytes (longer ones fail with
   * KAVO_PUNYCODE_BIG_OUTPUT, which keeps hostile input linear). Conflicts
   * with KAVO_NO_TR46. */
  KAVO_UTS46 = 0x100,
  /* CheckHyphens false: no test of "--" in the third and fourth places or of
   * "-" at either end. A label still may not begin with "xn--" once decoded
   * (UTS #46 since Unicode 15.1: "xn--xn---3ra" fails with KAVO_2HYPHEN, as
   * it would not look up again from its Unicode form). In the default mode
   * this lifts the UTS #46 step's tests; a label that is not ASCII is still
   * held to the IDNA2008 hyphen rule (RFC 5891 section 4.2.3.1). */
  KAVO_NO_CHECK_HYPHENS = 0x200,
  /* VerifyDnsLength true: no empty label but a final root label
   * (KAVO_EMPTY_LABEL), labels of 1 to 63 bytes and a name of 1 to 253 bytes
   * in ASCII form. With KAVO_UTS46 it switches the length tests on; the
   * default mode always tests lengths, and gains the empty-label test. */
  KAVO_VERIFY_DNS_LENGTH = 0x400
} kavo_flags;

#define KAVO_NORMALIZE_NFC KAVO_NORMALIZE_NFC
#define KAVO_ALABEL_ROUNDTRIP KAVO_ALABEL_ROUNDTRIP
#define KAVO_TRANSITIONAL KAVO_TRANSITIONAL
#define KAVO_NONTRANSITIONAL KAVO_NONTRANSITIONAL
#define KAVO_USE_STD3_ASCII_RULES KAVO_USE_STD3_ASCII_RULES
#define KAVO_NO_TR46 KAVO_NO_TR46
#define KAVO_NO_ALABEL_ROUNDTRIP KAVO_NO_ALABEL_ROUNDTRIP
#define KAVO_UTS46 KAVO_UTS46
#define KAVO_NO_CHECK_HYPHENS KAVO_NO_CHECK_HYPHENS
#define KAVO_VERIFY_DNS_LENGTH KAVO_VERIFY_DNS_LENGTH
/* The URL Standard's "domain to ASCII" when it is not strict:
 * non-transitional UTS #46 with CheckBidi and CheckJoiners, without the STD3
 * rules, CheckHyphens or VerifyDnsLength; an empty result fails
 * (KAVO_EMPTY_LABEL). */
#define KAVO_URL (KAVO_UTS46 | KAVO_NO_CHECK_HYPHENS)

/* ---- Result texts, memory, version --------------------------------------- */

/* The message of a result code ("Unknown error" for an unknown one). Constant
 * text: never null, never to be freed. */
KAVO_API const char *kavo_strerror(int rc) KAVO_NOEXCEPT;

/* The name of a result code, e.g. "KAVO_DISALLOWED" ("KAVO_UNKNOWN" for an
 * unknown one). Constant text. */
KAVO_API const char *kavo_strerror_symbol(int rc) KAVO_NOEXCEPT;

/* Releases memory handed out by the library. Accepts null; keeps errno. */
KAVO_API void kavo_free(void *ptr) KAVO_NOEXCEPT;

/* Returns the library's version string when req_version is null or not newer
 * (in strverscmp order) than it, else null. Constant text. */
KAVO_API const char *kavo_check_version(const char *req_version) KAVO_NOEXCEPT;

/* ---- Lookup: a whole domain name to its ASCII form ------------------------- */

/* UTF-8 domain name to ASCII (UTS #46 processing unless KAVO_NO_TR46, then
 * the IDNA2008 rules per label, Punycode). *lookupname receives a new string;
 * free it with kavo_free. */
KAVO_API int kavo_lookup_u8(const uint8_t *src, uint8_t **lookupname, int flags) KAVO_NOEXCEPT;

/* As kavo_lookup_u8 for input in the locale's encoding; adds
 * KAVO_NORMALIZE_NFC. KAVO_ICONV_FAIL when the input does not convert. */
KAVO_API int kavo_lookup_ul(const char *src, char **lookupname, int flags) KAVO_NOEXCEPT;

/* ---- Lookup into the caller's buffer; what failed, and where --------------
 * Since libkavo.so.0 version node KAVO_0.1.0. Each entry point below is also
 * a macro of its own name, so callers can test for it with #ifdef. */

/* Room that always holds the result of kavo_lookup_u8_buf: a looked-up name
 * has at most 254 bytes, and the terminator follows it (but under KAVO_UTS46
 * without KAVO_VERIFY_DNS_LENGTH, where a name may be longer). */
#define KAVO_LOOKUP_BUF_SIZE 256

/* kavo_lookup_u8 without allocating: for every input and flag word the same
 * code and the same name, written with its terminator into dst, which has
 * room for dstlen bytes. KAVO_TOO_BIG_DOMAIN when the name and its
 * terminator need more than dstlen bytes (never with KAVO_LOOKUP_BUF_SIZE
 * but for the long names of KAVO_UTS46 without KAVO_VERIFY_DNS_LENGTH).
 * On failure nothing is written to dst. A null src stores the empty string
 * (when dstlen > 0) and returns KAVO_OK; a null dst only returns the code.
 * Allocates nothing but what the conversion itself needs on its rare paths
 * (a label that needs normalising, a huge A-label). */
KAVO_API int kavo_lookup_u8_buf(const uint8_t *src, uint8_t *dst, size_t dstlen,
                                int flags) KAVO_NOEXCEPT;
#define kavo_lookup_u8_buf kavo_lookup_u8_buf

/* What made a conversion fail, and where. The caller sets size to
 * sizeof(kavo_diagnosis) before the call; later versions may add fields at
 * the end, never reorder these, and the library writes only the fields that
 * lie wholly within the first size bytes (size itself is never written). */
typedef struct kavo_diagnosis {
  size_t size;        /* set by the caller: sizeof(kavo_diagnosis) */
  int code;           /* the conversion's result code, as returned */
  size_t label;       /* 0-based index of the failing label of the input;
                       * SIZE_MAX when the failure is about no single label
                       * (flags, the name's length, memory) or on success */
  size_t offset;      /* byte range of the input that failed: the offending */
  size_t length;      /* character, else the whole label (0 and 0 on success) */
  uint32_t codepoint; /* the offending character, else 0 */
  /* Since libkavo 2.4 (KAVO_DIAGNOSIS_LABEL_RANGE): */
  size_t label_offset; /* byte range of the failing label in the input */
  size_t label_length; /* (0 and 0 when label is SIZE_MAX) */
} kavo_diagnosis;
/* Defined when kavo_diagnosis has label_offset and label_length. */
#define KAVO_DIAGNOSIS_LABEL_RANGE 1

/* Runs kavo_lookup_u8(src, NULL, flags), returns its code and stores it in
 * d->code; only on failure does it work out what failed:
 *   - a character-level failure (disallowed, unassigned, CONTEXTJ, CONTEXTO,
 *     a UTS #46 status, a character that keeps the label from being in NFC,
 *     a combining mark that begins a label, a character that Punycode cannot
 *     carry back) names the character: its bytes in src and its code point
 *     as it stands there, also when UTS #46 mapping or normalisation turned
 *     it into something else before it failed;
 *   - in an A-label ("xn--..."), the range is the whole A-label and
 *     codepoint the decoded character that failed;
 *   - ill-formed UTF-8: the first ill-formed byte (length: the bytes of the
 *     broken sequence), codepoint 0;
 *   - any other failure of a label: the whole label, codepoint 0;
 *   - failures about no single label: label SIZE_MAX, the whole input for
 *     KAVO_TOO_BIG_DOMAIN and for an empty result (KAVO_EMPTY_LABEL under
 *     KAVO_UTS46), an empty range otherwise;
 *   - should memory run out while the failure is being located (the code
 *     is still the conversion's): label SIZE_MAX, the whole input.
 * Labels are counted as the conversion cuts them: after UTS #46 mapping
 * (which also makes U+3002 and its kind into dots) unless KAVO_NO_TR46.
 * A null src gives KAVO_OK. d may be null (only the code is returned). */
KAVO_API int kavo_diagnose_lookup(const uint8_t *src, int flags,
                                  kavo_diagnosis *d) KAVO_NOEXCEPT;
#define kavo_diagnose_lookup kavo_diagnose_lookup

/* The same for kavo_register_u8(ulabel, alabel, NULL, flags): its code,
 * and on failure what failed. label is 0 (there is one). When an A-label is
 * given, the range refers to it (the whole A-label, codepoint the decoded
 * character that failed); otherwise to the U-label. */
KAVO_API int kavo_diagnose_register(const uint8_t *ulabel, const uint8_t *alabel, int flags,
                                    kavo_diagnosis *d) KAVO_NOEXCEPT;
#define kavo_diagnose_register kavo_diagnose_register

/* ---- To Unicode for display, validated ---------------------------------------
 * Since libkavo.so.0 version node KAVO_0.2.0 (test with #ifdef). */

/* UTS #46 ToUnicode under flags: the name is mapped (capitals become small
 * letters), normalised to NFC and cut into labels; every "xn--" label (any
 * case) is decoded, and every label is validated: by UTS #46 section 4.1
 * with KAVO_UTS46, else by the default mode's label rules (those of the
 * lookup). The display form holds each label that passes in Unicode, and
 * each label that fails as the mapped input gave it (an A-label stays an
 * A-label), as browsers show such labels. Returns KAVO_OK with the display
 * form in *dst (free with kavo_free) and *label_error set to 0, or to the
 * code of the first label that failed; a caller must not show the form as
 * validated when *label_error is not 0. Lengths are not tested (only the
 * empty labels of KAVO_VERIFY_DNS_LENGTH are). A hard failure
 * (KAVO_MALLOC, KAVO_ENCODING_ERROR for ill-formed UTF-8,
 * KAVO_INVALID_FLAGS) stores nothing. A null src stores a null *dst and
 * *label_error 0; dst and label_error may be null. */
KAVO_API int kavo_to_unicode_display_u8(const uint8_t *src, uint8_t **dst, int flags,
                                        int *label_error) KAVO_NOEXCEPT;
#define kavo_to_unicode_display_u8 kavo_to_unicode_display_u8

/* ---- To ASCII: other input forms ------------------------------------------- */

/* Exactly kavo_lookup_u8. */
KAVO_API int kavo_to_ascii_8z(const char *input, char **output, int flags) KAVO_NOEXCEPT;
/* Exactly kavo_lookup_ul. */
KAVO_API int kavo_to_ascii_lz(const char *input, char **output, int flags) KAVO_NOEXCEPT;
/* Zero-terminated code points; KAVO_ENCODING_ERROR for a surrogate or a value
 * above U+10FFFF. */
KAVO_API int kavo_to_ascii_4z(const uint32_t *input, char **output, int flags) KAVO_NOEXCEPT;
/* inlen code points (a zero among them ends the name). */
KAVO_API int kavo_to_ascii_4i_alloc(const uint32_t *input, size_t inlen, char **output,
                                    int flags) KAVO_NOEXCEPT;
/* As kavo_to_ascii_4i_alloc, written into output, a caller buffer of 64
 * bytes; KAVO_TOO_BIG_DOMAIN (buffer untouched) when the result exceeds 63. */
KAVO_API int kavo_to_ascii_4i(const uint32_t *input, size_t inlen, char *output,
                              int flags) KAVO_NOEXCEPT;

/* ---- Registration of a single label (RFC 5891 section 4) ------------------ */

/* Checks a label given as U-label (UTF-8), A-label ("xn--..."), or both (they
 * must match), and stores its A-label in *insertname (free with kavo_free).
 * Only KAVO_NORMALIZE_NFC is honoured, and only for a U-label given alone. */
KAVO_API int kavo_register_u8(const char *ulabel, const char *alabel, char **insertname,
                              int flags) KAVO_NOEXCEPT;
/* As kavo_register_u8 with the U-label in the locale's encoding; adds
 * KAVO_NORMALIZE_NFC. */
KAVO_API int kavo_register_ul(const char *ulabel, const char *alabel, char **insertname,
                              int flags) KAVO_NOEXCEPT;

/* ---- To Unicode: ASCII-compatible name back to Unicode -------------------- */
/* Every "xn--" label (any case of the prefix) is Punycode-decoded, others are
 * kept; nothing is mapped or checked beyond encodings and lengths. The flags
 * are ignored. */

/* UTF-8 in, newly allocated zero-terminated code points out. */
KAVO_API int kavo_to_unicode_8z4z(const char *input, uint32_t **output, int flags) KAVO_NOEXCEPT;
/* Zero-terminated code points in and out. */
KAVO_API int kavo_to_unicode_4z4z(const uint32_t *input, uint32_t **output,
                                  int flags) KAVO_NOEXCEPT;
/* inlen code points in; at most *outlen code points copied to output (no
 * terminator); *outlen receives the full length of the result, which may
 * exceed the capacity. */
KAVO_API int kavo_to_unicode_44i(const uint32_t *in, size_t inlen, uint32_t *out, size_t *outlen,
                                 int flags) KAVO_NOEXCEPT;
/* UTF-8 in, newly allocated UTF-8 out. */
KAVO_API int kavo_to_unicode_8z8z(const char *input, char **output, int flags) KAVO_NOEXCEPT;
/* UTF-8 in, newly allocated string in the locale's encoding out. */
KAVO_API int kavo_to_unicode_8zlz(const char *input, char **output, int flags) KAVO_NOEXCEPT;
/* Locale's encoding in and out. */
KAVO_API int kavo_to_unicode_lzlz(const char *input, char **output, int flags) KAVO_NOEXCEPT;

/* ---- Punycode (RFC 3492), one label without the "xn--" prefix ------------- */

/* Encodes input_length code points into output; *output_length holds the
 * capacity in bytes on entry and, on success only, the bytes written. No
 * terminator is written; the buffer is undefined after a failure. */
KAVO_API int _kavo_punycode_encode(size_t input_length, const uint32_t *input,
                                   size_t *output_length, char *output) KAVO_NOEXCEPT;
/* Decodes input_length bytes into output; *output_length holds the capacity in
 * code points on entry and, on success only, the count written. */
KAVO_API int _kavo_punycode_decode(size_t input_length, const char *input, size_t *output_length,
                                   uint32_t *output) KAVO_NOEXCEPT;

#ifdef __cplusplus
}
#endif

#endif /* KAVO_H */
