// Text helpers for NUL-terminated ANSI strings: ASCII-only case folding
// and bounded copies. A leaf: every layer may use it, it uses nothing.
//
// Every function that writes into out (size bytes, NUL included) leaves a
// NUL-terminated text there whenever size > 0, cutting what does not fit,
// and returns 1 when the whole text fitted, 0 when it had to be cut.
#ifndef PINEMARSH_TEXT_TEXT_H
#define PINEMARSH_TEXT_TEXT_H

// c with ASCII capitals made small; every other byte as it is.
char LowerAscii(char c);

// Length of a NUL-terminated text.
int TextLength(const char* text);

// 1-based position of the first occurrence of pattern in text, ignoring the
// case of ASCII letters, or 0 when there is none. An empty pattern gives 1.
int FindSubstringNoCase(const char* text, const char* pattern);

// Whether two NUL-terminated texts are the same, byte for byte.
int SameText(const char* a, const char* b);

// Compares two NUL-terminated strings ignoring the case of ASCII letters only.
// Returns 1 when equal.
int EqualNoCase(const char* a, const char* b);

// Whether name ends in suffix (".exe", ".hlp", ".chm"), ignoring case; an
// empty suffix ends nothing.
int HasSuffixNoCase(const char* name, const char* suffix);

// Copies text into out.
int CopyText(char* out, int size, const char* text);

// Appends text to the NUL-terminated text already in out.
int AppendText(char* out, int size, const char* text);

// Fills a format that takes one text argument, the way wsprintfA would with
// that one argument but without ever reading another: the first "%s" is
// replaced by text, "%%" gives "%", and every other "%" (a later "%s", any
// other conversion, a lone "%" at the end) is copied as it stands.
int FormatText(char* out, int size, const char* format, const char* text);

#endif
