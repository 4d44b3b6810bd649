/* Prints ICU's short and medium date text for a few days in two locales,
 * through ICU's C API (udat_open), independently of the library's C++ formatter.
 * The output is frozen in LocaleDateTests.cpp.
 *
 *   cc dates.c -o /tmp/dates $(pkg-config --cflags --libs icu-i18n icu-uc) && /tmp/dates
 */
#include <stdio.h>
#include <unicode/udat.h>
#include <unicode/ustring.h>

int main(void) {
    const char* locales[] = {"en_US", "de_DE"};
    /* days since 1970-01-01: 2025-03-05, 2000-02-29, 1999-12-31, 1970-01-01, 2026-12-12 */
    const double days[] = {20152, 11016, 10956, 0, 20799};
    const UDateFormatStyle styles[] = {UDAT_SHORT, UDAT_MEDIUM};
    for (int s = 0; s < 2; ++s)
    for (int l = 0; l < 2; ++l) {
        UErrorCode status = U_ZERO_ERROR;
        UChar zone[8];
        u_uastrcpy(zone, "Etc/UTC");
        UDateFormat* format = udat_open(UDAT_NONE, styles[s], locales[l], zone, -1, NULL, 0, &status);
        for (int d = 0; d < 5; ++d) {
            UChar text[64];
            char utf8[128];
            udat_format(format, days[d] * 86400000.0, text, 64, NULL, &status);
            u_strToUTF8(utf8, sizeof utf8, NULL, text, -1, &status);
            printf("%s %s %.0f \"%s\"\n", s == 0 ? "short" : "medium", locales[l], days[d], utf8);
        }
        udat_close(format);
        if (U_FAILURE(status)) return 1;
    }
    return 0;
}
