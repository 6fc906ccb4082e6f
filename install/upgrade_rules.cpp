/*
 * Turns the uninstall entry's location and command into the earlier install folder and compares
 * file names loosely to find files the earlier version shipped but the current one drops. It also
 * picks what to do at an existing path. To find a configuration block inside a program file, it
 * scans the file's first CONFIG_SCAN_LIMIT bytes in overlapping pieces. ReadProgramConfig uses
 * FindConfigHead on each piece and accepts the block only through DecodeConfigBlock and
 * ConfigBlockFault; IsDroppedFile relies on MaySameFileName.
 */
#include "install/upgrade_rules.h"

#include <string.h>

#include "platform/file.h"
#include "setup/command_line_rules.h"
#include "text/text.h"

namespace {

// Where the last "\" or "/" of path is, or -1.
int LastSeparator(const char* path)
{
    // Both separators count: for "C:\a/b.exe" the result is 4.
    int last = -1;
    for (int i = 0; path[i]; i++)
        if (path[i] == '\\' || path[i] == '/') last = i;
    return last;
}

}  // namespace

int CommandProgram(char* out, int size, const char* command)
{
    while (*command == ' ' || *command == '\t') command++;
    const char* end;
    if (*command == '"') {
        end = ++command;
        while (*end && *end != '"') end++;
    } else {
        // Unquoted, the whole rest is the program with trailing blanks trimmed; arguments are not
        // split off.
        end = command + TextLength(command);
        while (end > command && (end[-1] == ' ' || end[-1] == '\t')) end--;
    }
    const int length = (int)(end - command);
    // Empty and too-long results both return 0 with out cleared; length must leave room for the
    // NUL.
    if (length == 0 || length >= size) {
        if (size > 0) out[0] = 0;
        return 0;
    }
    memcpy(out, command, (size_t)length);
    out[length] = 0;
    return 1;
}

int EarlierInstallFolder(char* out, int size, const char* installLocation, const char* uninstallCommand)
{
    if (GivenInstallFolder(out, size, installLocation)) return 1;
    char program[COMMAND_FOLDER_SIZE];
    // Its result is not needed: on failure program is empty, LastSeparator gives -1, the NUL lands
    // at 0 and GivenInstallFolder sees an empty folder.
    CommandProgram(program, sizeof(program), uninstallCommand);
    const int last = LastSeparator(program);
    program[last < 0 ? 0 : last] = 0;
    return GivenInstallFolder(out, size, program);
}

int MaySameFileName(const char* a, const char* b)
{
    for (;; a++, b++) {
        const unsigned char x = (unsigned char)*a, y = (unsigned char)*b;
        // Two non-ASCII bytes count as equal whatever their values.
        if (x >= 0x80 && y >= 0x80) continue;
        // A non-ASCII byte against an ASCII one differs here; the NUL test comes after, so both
        // names must end together to return 1.
        if (LowerAscii((char)x) != LowerAscii((char)y)) return 0;
        if (!x) return 1;
    }
}

int IsDroppedFile(const ConfigRecord* earlier, int index, const ConfigRecord* current)
{
    // An index past the earlier FileCount, or one without a name, is never dropped.
    const char* name = index < earlier->FileCount ? FileListName(earlier, index) : 0;
    if (!name) return 0;
    const int inSamples = index >= SAMPLES_FIRST_INDEX;
    for (int32_t i = 0; i < current->FileCount; i++) {
        const char* shipped = FileListName(current, i);
        if (!shipped) break;
        // A match counts only within the same place: a Samples file does not keep an
        // install-folder file of the same name, nor the reverse.
        if ((i >= SAMPLES_FIRST_INDEX) == inSamples && MaySameFileName(name, shipped)) return 0;
    }
    return 1;
}

FileAction ChooseFileAction(const SettingsRecord* settings, int index, int exists, int isFolder)
{
    if (!exists) return FILE_WRITE;
    if (isFolder) return FILE_REFUSE;
    // Index 0 and indices at or past SETTINGS_MAX_FILES are never kept; index 3 is kept when bit 3
    // of KeepExisting is set.
    const int kept = index > 0 && index < SETTINGS_MAX_FILES && (settings->KeepExisting >> index & 1);
    return kept ? FILE_KEEP : FILE_REPLACE;
}

int32_t FindConfigHead(const uint8_t* data, int32_t size)
{
    // Compared as two words: the eight bytes of a head must not stand
    // together in our own image, which holds exactly one block.
    for (int32_t at = 0; at + 8 <= size; at++) {
        uint32_t marker;
        int32_t length;
        memcpy(&marker, data + at, 4);
        memcpy(&length, data + at + 4, 4);
        if (marker == CONFIG_MARKER && length == CONFIG_BODY_LENGTH) return at;
    }
    return -1;
}

int ReadProgramConfig(const char* path, ConfigRecord* block)
{
    FileHandle file = FileOpenRead(path);
    if (file == INVALID_FILE_HANDLE) return 0;
    // Pieces overlap by 7 bytes, so that a head across two is found.
    uint8_t buffer[2048];
    int32_t found = -1;
    // Each piece starts 2041 bytes after the previous one, so a head starting in the last 7 bytes
    // of one piece lies whole in the next.
    for (int32_t base = 0; found < 0 && base < CONFIG_SCAN_LIMIT; base += (int32_t)sizeof(buffer) - 7) {
        // A failed seek gives n of 0, which finds nothing and ends the loop.
        const int32_t n = FileSeek(file, base) ? FileRead(file, buffer, (int32_t)sizeof(buffer)) : 0;
        const int32_t at = FindConfigHead(buffer, n);
        if (at >= 0) found = base + at;
        // A short read means the file ended, so no later piece is tried.
        if (n < (int32_t)sizeof(buffer)) break;
    }
    // The block is read whole from the head's offset, deciphered in place and checked; any step
    // failing makes the result 0.
    const int ok = found >= 0 && FileSeek(file, found) &&
                   FileRead(file, block, (int32_t)sizeof(*block)) == (int32_t)sizeof(*block) &&
                   DecodeConfigBlock(block) && !ConfigBlockFault(block);
    FileClose(file);
    return ok;
}
