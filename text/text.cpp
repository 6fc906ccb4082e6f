/*
 * Implements the ASCII case folding, comparison and bounded copy helpers with plain loops and no C
 * library calls.
 */
#include "text/text.h"

char LowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

int TextLength(const char* text)
{
    int n = 0;
    while (text[n]) n++;
    return n;
}

int FindSubstringNoCase(const char* text, const char* pattern)
{
    int m = TextLength(pattern);
    // d is the last start position a match may have; when pattern is longer than text it is
    // negative, the loop never runs and 0 is returned.
    int d = TextLength(text) - m;
    for (int p = 0; d - p >= 0; p++) {
        int k = 0;
        while (k < m && LowerAscii(text[p + k]) == LowerAscii(pattern[k])) k++;
        // The result is 1-based so that 0 can mean not found: "xAB" with "ab" matches at p 1 and
        // returns 2.
        if (k == m) return p + 1;
    }
    return 0;
}

int SameText(const char* a, const char* b)
{
    for (; *a == *b; a++, b++)
        if (!*a) return 1;
    return 0;
}

int EqualNoCase(const char* a, const char* b)
{
    for (;; a++, b++) {
        if (LowerAscii(*a) != LowerAscii(*b)) return 0;
        if (!*a) return 1;
    }
}

int HasSuffixNoCase(const char* name, const char* suffix)
{
    int n = TextLength(name);
    int m = TextLength(suffix);
    if (n < m || m == 0) return 0;
    return EqualNoCase(name + n - m, suffix);
}

int CopyText(char* out, int size, const char* text)
{
    if (size <= 0) return 0;
    out[0] = 0;
    return AppendText(out, size, text);
}

int AppendText(char* out, int size, const char* text)
{
    if (size <= 0) return 0;
    // out must already hold a NUL within its size bytes.
    int length = TextLength(out);
    while (*text) {
        // One byte is always left for the NUL, so cut text is still terminated.
        if (length >= size - 1) {
            out[length] = 0;
            return 0;
        }
        out[length++] = *text++;
    }
    out[length] = 0;
    return 1;
}

int FormatText(char* out, int size, const char* format, const char* text)
{
    if (size <= 0) return 0;
    int n = 0;
    int filled = 0;
    for (const char* p = format; *p; p++) {
        const char* piece = p;
        int length = 1;
        if (p[0] == '%' && p[1] == 's' && !filled) {
            piece = text;
            length = TextLength(text);
            filled = 1;
            p++;
        } else if (p[0] == '%' && p[1] == '%') {
            // For "%%" the second '%' is skipped and piece stays on the first, so one '%' is
            // written.
            p++;
        }
        for (int i = 0; i < length; i++) {
            if (n >= size - 1) {
                out[n] = 0;
                return 0;
            }
            out[n++] = piece[i];
        }
    }
    out[n] = 0;
    return 1;
}
