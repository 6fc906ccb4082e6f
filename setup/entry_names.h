// The names of the archive entries a setup program carries, shared by the
// stub, mksetup and the tests so that writer and reader cannot drift apart.
// Entry names are at most 15 characters and compared ignoring ASCII case.
#ifndef PINEMARSH_SETUP_ENTRY_NAMES_H
#define PINEMARSH_SETUP_ENTRY_NAMES_H

#include "text/text.h"

// The configured stub image: install mode writes it out as the uninstaller.
inline constexpr const char MAIN_ENTRY_NAME[] = "MAIN";

// The data of file i (i >= 1) of FileList is the entry "File<i>".
inline constexpr const char FILE_ENTRY_PREFIX[] = "File";
const int FILE_ENTRY_NAME_SIZE = 16;

// The publisher's settings beyond the configuration block (settings_entry.h);
// carried only by setups built with such settings.
inline constexpr const char SETTINGS_ENTRY_NAME[] = "SETTINGS";

// Whether the name field of a directory record (width bytes, NUL-ended or
// full) is "File<digits>", ignoring the case of the prefix: the entry of
// one of the product's files.
inline int IsFileEntryName(const char* field, int width)
{
    int n = 0;
    for (const char* p = FILE_ENTRY_PREFIX; *p; p++, n++)
        if (n >= width || LowerAscii(field[n]) != LowerAscii(*p)) return 0;
    int digits = 0;
    for (; n < width && field[n]; n++, digits++)
        if (field[n] < '0' || field[n] > '9') return 0;
    return digits > 0;
}

const int IMAGE_ENTRY_COUNT = 8;

// The start-up images, in painting order. The install engine copies the
// same entries, in this order, into the uninstaller.
inline constexpr const char* ImageEntryNames[IMAGE_ENTRY_COUNT] = {
    "BLUE", "DIMENSION", "LOGO", "PINEMARSH", "TOPSHADOW", "ORANGE", "BLUEWHITE", "WHITEBLUE",
};

// Writes "File<index>" into out (FILE_ENTRY_NAME_SIZE chars); index >= 0.
inline void FormatFileEntryName(char* out, int index)
{
    int n = 0;
    for (const char* p = FILE_ENTRY_PREFIX; *p; p++) out[n++] = *p;
    char digits[12];
    int d = 0;
    unsigned value = (unsigned)index;
    do {
        digits[d++] = (char)('0' + value % 10);
        value /= 10;
    } while (value);
    while (d) out[n++] = digits[--d];
    out[n] = 0;
}

#endif
