/* Prints ICU's medium date with short time for a few moments in two locales and
 * two zones, through ICU's C API (udat_open with UDAT_SHORT time and UDAT_MEDIUM
 * date), independently of the library's C++ formatter. Non-ASCII characters are
 * printed as \u escapes. The output is frozen in LocaleDateTests.cpp.
 *
 *   cc date-times.c -o /tmp/date-times $(pkg-config --cflags --libs icu-i18n icu-uc) && /tmp/date-times
 */
#include <stdio.h>
#include <unicode/udat.h>
#include <unicode/ustring.h>

int main(void) {
    const char* locales[] = {"en_US", "de_DE"};
    const char* zones[] = {"Etc/UTC", "America/New_York"};
    /* seconds since 1970: 2025-03-05T14:07:09Z, 2026-12-31T23:30:00Z, 1970-01-01T00:00:00Z */
    const double moments[] = {1741183629, 1798759800, 0};
    for (int z = 0; z < 2; ++z)
    for (int l = 0; l < 2; ++l) {
        UErrorCode status = U_ZERO_ERROR;
        UChar zone[32];
        u_uastrcpy(zone, zones[z]);
        UDateFormat* format = udat_open(UDAT_SHORT, UDAT_MEDIUM, locales[l], zone, -1, NULL, 0, &status);
        for (int m = 0; m < 3; ++m) {
            UChar text[64];
            int length = udat_format(format, moments[m] * 1000.0, text, 64, NULL, &status);
            printf("%s %s %.0f \"", zones[z], locales[l], moments[m]);
            for (int i = 0; i < length; ++i) {
                if (text[i] < 128) putchar((char)text[i]); else printf("\\u%04X", text[i]);
            }
            printf("\"\n");
        }
        udat_close(format);
        if (U_FAILURE(status)) return 1;
    }
    return 0;
}
