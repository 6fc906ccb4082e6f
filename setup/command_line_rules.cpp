/*
 * Turns a Win32 command line into CommandLineOptions and checks the install folder it names.
 * ParseCommandLine skips the program's name, then walks blank-separated arguments: a two-character
 * /S, bare or quoted, sets Silent, and an unquoted /D= hands the rest of the line to TakeFolder
 * and ends the walk. IsAbsoluteFolder accepts a drive-rooted or server-and-share path with no "."
 * or ".." step, and GivenInstallFolder applies it before copying and trimming the folder.
 */
#include "setup/command_line_rules.h"

#include "text/text.h"

namespace {

int IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

int EndsArgument(char c)
{
    return c == 0 || IsBlank(c);
}

// The end of the argument at p: the closing quote's position for a quoted
// one (or the end of the line when it has none), else the next blank.
const char* ArgumentEnd(const char* p, int quoted)
{
    while (*p && (quoted ? *p != '"' : !IsBlank(*p))) p++;
    return p;
}

void TakeFolder(const char* text, CommandLineOptions* options)
{
    options->FolderGiven = 1;
    int length = TextLength(text);
    while (length > 0 && IsBlank(text[length - 1])) length--;
    // Folder needs room for its NUL, so 1024 characters are refused; FolderGiven stays 1 and
    // Folder stays empty as ParseCommandLine cleared it.
    if (length >= COMMAND_FOLDER_SIZE) return;
    for (int i = 0; i < length; i++) options->Folder[i] = text[i];
    options->Folder[length] = 0;
}

int IsSeparator(char c)
{
    return c == '\\' || c == '/';
}

}  // namespace

void ParseCommandLine(const char* commandLine, CommandLineOptions* options)
{
    options->Silent = 0;
    options->FolderGiven = 0;
    options->Folder[0] = 0;
    const char* p = commandLine ? commandLine : "";
    while (IsBlank(*p)) p++;
    // The program's name is skipped first: a quoted name ends at its closing quote, which is
    // stepped over, and an unquoted one ends at the first blank.
    int quoted = *p == '"';
    p = ArgumentEnd(p + quoted, quoted);
    if (quoted && *p) p++;
    for (;;) {
        while (IsBlank(*p)) p++;
        if (!*p) return;
        quoted = *p == '"';
        const char* start = p + quoted;
        // /D= is tested before ArgumentEnd, because its folder runs to the end of the line, blanks
        // included.
        if (!quoted && start[0] == '/' && LowerAscii(start[1]) == 'd' && start[2] == '=') {
            TakeFolder(start + 3, options);
            return;
        }
        const char* end = ArgumentEnd(start, quoted);
        // Only exactly two characters count: "/S" and "/s" do, and so do they in quotes, but "/Sx"
        // does not.
        if (end - start == 2 && start[0] == '/' && LowerAscii(start[1]) == 's' && (quoted || EndsArgument(*end)))
            options->Silent = 1;
        // Steps past a closing quote only when there is one; an unclosed quote leaves end at the
        // NUL.
        p = quoted && *end ? end + 1 : end;
    }
}

int IsAbsoluteFolder(const char* folder)
{
    const char* rest;
    char drive = LowerAscii(folder[0]);
    // "C:\x" passes, but "C:x" (relative to the drive's current folder) fails because the third
    // character must be a separator.
    if (drive >= 'a' && drive <= 'z' && folder[1] == ':' && IsSeparator(folder[2])) {
        rest = folder + 3;
    } else if (IsSeparator(folder[0]) && IsSeparator(folder[1])) {
        // A server and a share at least.
        rest = folder + 2;
        // Only non-empty parts count, so "\\server" gives 1 and is refused, while "\\server\share"
        // gives 2.
        int parts = 0;
        for (const char* p = rest; *p;) {
            const char* start = p;
            while (*p && !IsSeparator(*p)) p++;
            if (p > start) parts++;
            if (*p) p++;
        }
        if (parts < 2) return 0;
    } else {
        return 0;
    }
    // Every step after the root is checked, so "C:\a\..\b" returns 0.
    for (const char* p = rest; *p;) {
        const char* start = p;
        while (*p && !IsSeparator(*p)) p++;
        int length = (int)(p - start);
        if ((length == 1 && start[0] == '.') || (length == 2 && start[0] == '.' && start[1] == '.')) return 0;
        if (*p) p++;
    }
    return 1;
}

int GivenInstallFolder(char* out, int size, const char* given)
{
    // With no room at all, nothing is written to out.
    if (size <= 0) return 0;
    out[0] = 0;
    // A failed CopyText leaves out empty as well, so a caller never sees a partial folder.
    if (!IsAbsoluteFolder(given) || !CopyText(out, size, given)) {
        out[0] = 0;
        return 0;
    }
    // The length floor of 3 keeps a drive root's separator: "C:\\" becomes "C:\", and "D:\Apps\"
    // becomes "D:\Apps".
    int length = TextLength(out);
    while (length > 3 && IsSeparator(out[length - 1])) out[--length] = 0;
    return 1;
}
