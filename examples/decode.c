/* Decodes each argument from its ASCII-compatible form to Unicode (UTF-8). */
#include <kavo.h>
#include <stdio.h>

int main(int argc, char **argv) {
  for (int i = 1; i < argc; i++) {
    char *unicode = NULL;
    int rc = kavo_to_unicode_8z8z(argv[i], &unicode, 0);
    if (rc != KAVO_OK) {
      fprintf(stderr, "%s: %s (%s)\n", argv[i], kavo_strerror(rc), kavo_strerror_symbol(rc));
      return 1;
    }
    printf("%s\n", unicode);
    kavo_free(unicode);
  }
  return 0;
}
