/* Built against an installed libkavo through pkg-config. */
#include <kavo.h>
#include <stdio.h>
#include <string.h>

#if !defined(KAVO_DISALLOWED) || KAVO_VERSION_NUMBER < 0x020302
#error "kavo.h lacks what this program needs"
#endif

int main(void) {
  /* Exits with 1 unless the linked library accepts the version of the header this program was
     compiled against. */
  if (!kavo_check_version(KAVO_VERSION)) return 1;
  if (strcmp(kavo_strerror_symbol(KAVO_DISALLOWED), "KAVO_DISALLOWED") != 0) return 1;
  char *name = NULL;
  int rc = kavo_to_unicode_8z8z("xn--bcher-kva.example", &name, 0);
  /* The literal is split so that the hex escape "\xbc" does not take the following "c" as another
     hex digit. */
  if (rc != KAVO_OK || strcmp(name, "b\xc3\xbc" "cher.example") != 0) return 1;
  printf("libkavo %s: %s\n", kavo_check_version(NULL), name);
  /* The converted name was allocated by the library, so it is released with the library's own free
     call. */
  kavo_free(name);
  return 0;
}
