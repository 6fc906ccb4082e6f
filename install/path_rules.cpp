/*
 * Builds and checks the paths, names, registry keys and command lines the installer uses, each
 * into a caller's fixed-size buffer. Every builder goes through Compose and AppendWhole, which add
 * a part only when it fits whole. On an overflow or a refused name, out is emptied and 0 returned,
 * so a caller never gets a cut-off path. File, shortcut and key names are checked first: no
 * separators, reserved or control characters, no names of only dots and spaces, and no device
 * names. The deletion batch doubles each percent sign of the paths it embeds.
 */
#include "install/path_rules.h"

#include <string.h>

#include "text/text.h"

const char DELETION_BATCH_PATH[] = "\\DelUS.bat";
const char MOVED_ASIDE_SUFFIX[] = ".~pm";
// Both window classes are refused by IsClosableWindowClass, so closing running copies never
// reaches a setup or an uninstaller window.
const char SETUP_WINDOW_CLASS[] = "PinemarshSetupClass";
const char UNINSTALL_WINDOW_CLASS[] = "UnInstallProg";

// The trailing backslash lets BuildUninstallKey append the product name directly.
static const char UNINSTALL_KEY_BASE[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\UnInstall\\";

// CON, PRN, AUX, NUL, COM1-9, LPT1-9, CONIN$, CONOUT$, alone or before a
// dot: opening such a name reaches a device, not a file in the folder.
static int IsDeviceName(const char* name)
{
    // Measures the part before the first dot: "com3.log" gives n = 4, "nul" gives 3.
    int n = 0;
    while (name[n] && name[n] != '.') n++;
    while (n > 0 && name[n - 1] == ' ') n--;   // "NUL .txt" still names the device
    char stem[8];
    // A stem of eight or more characters is longer than any device name, and the check also keeps
    // the memcpy inside stem.
    if (n >= (int)sizeof(stem)) return 0;
    memcpy(stem, name, n);
    stem[n] = 0;
    static const char* const devices[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
    for (const char* device : devices)
        if (EqualNoCase(stem, device)) return 1;
    // Only a four-character stem ending in 1 to 9 can be COMn or LPTn, so "LPT0" and "COM10" pass
    // as ordinary names.
    if (n != 4 || stem[3] < '1' || stem[3] > '9') return 0;
    // Cutting off the digit leaves "COM" or "LPT" to compare.
    stem[3] = 0;
    return EqualNoCase(stem, "COM") || EqualNoCase(stem, "LPT");
}

// What Windows refuses in a file name, besides control characters.
static const char NOT_IN_NAMES[] = "\\/:*?\"<>|";

int IsPlainFileName(const char* name)
{
    if (!name || !name[0]) return 0;
    // Catches names such as "." , ".." or " . ", which do not name a file in the folder.
    int onlyDotsAndSpaces = 1;
    for (const char* p = name; *p; p++) {
        unsigned char c = (unsigned char)*p;
        // sizeof - 1 keeps the array's own NUL out of the search, so only the listed characters
        // are matched.
        if (c < 0x20 || memchr(NOT_IN_NAMES, c, sizeof(NOT_IN_NAMES) - 1)) return 0;
        if (c != '.' && c != ' ') onlyDotsAndSpaces = 0;
    }
    if (onlyDotsAndSpaces) return 0;
    return !IsDeviceName(name);
}

int IsClosableWindowClass(const char* name)
{
    // Refuses empty names and names starting with '#', besides the two classes of this program.
    return name[0] && name[0] != '#' && !EqualNoCase(name, SETUP_WINDOW_CLASS) &&
           !EqualNoCase(name, UNINSTALL_WINDOW_CLASS);
}

int IsPlainKeyName(const char* name)
{
    // A backslash in the name would reach a deeper key than the one built under
    // UNINSTALL_KEY_BASE.
    return name && name[0] && !memchr(name, '\\', (size_t)TextLength(name));
}

// Appends text when it fits whole; otherwise returns 0 and leaves out as it was.
static int AppendWhole(char* out, int size, const char* text)
{
    size_t used = (size_t)TextLength(out);
    size_t n = (size_t)TextLength(text);
    // There must be room left for the NUL: with size 10 and used 4, a 6-byte text is refused (4 +
    // 6 = 10), while a 5-byte one fits.
    if (used + n >= (size_t)size) return 0;
    memcpy(out + used, text, n + 1);
    return 1;
}

static int Fail(char* out, int size)
{
    // A zero or negative size leaves out untouched.
    if (size > 0) out[0] = 0;
    return 0;
}

// Concatenates up to five parts (null ends the list early) into out.
static int Compose(char* out, int size, const char* a, const char* b = 0, const char* c = 0, const char* d = 0,
                   const char* e = 0)
{
    // Starts from an empty buffer, so the parts are concatenated from the start of out.
    if (size <= 0) return 0;
    out[0] = 0;
    const char* parts[] = {a, b, c, d, e};
    for (const char* part : parts) {
        if (!part) break;
        if (!AppendWhole(out, size, part)) return Fail(out, size);
    }
    return 1;
}

static int JoinInstallPath(char* out, int size, const char* folder, int index, const char* name)
{
    // Files from SAMPLES_FIRST_INDEX on go one level down: "C:\App" + "\Samples\" + name.
    return Compose(out, size, folder, index >= SAMPLES_FIRST_INDEX ? "\\Samples\\" : "\\", name);
}

// Adds a shortcut named by format (one "%s", filled with text) when that
// gives a plain name.
static int AddShortcut(ShortcutPlan* plan, const char* format, const char* text, int place, int iconIndex)
{
    // A name that formats to something not plain is left out; the caller's count does not advance,
    // so the next shortcut reuses this slot.
    if (!FormatShortcutName(plan->name, sizeof(plan->name), format, text)) return 0;
    plan->place = place;
    plan->iconIndex = iconIndex;
    return 1;
}

int PlanFileShortcuts(ShortcutPlan plan[MAX_FILE_SHORTCUTS], int index, const char* name, const char* productName,
                      const char* uninstallFormat, int desktop, int startup)
{
    int n = 0;
    if (HasSuffixNoCase(name, ".exe")) {
        // File 0 gets only the uninstall shortcut, with icon index 1, so at most one entry is
        // returned for it.
        if (index == 0) return AddShortcut(&plan[0], uninstallFormat, productName, SHORTCUT_PROGRAMS, 1);
        char stem[SHORTCUT_NAME_SIZE];
        const char* title = productName;
        // File 1 is titled by the product name; later programs are titled by their own name
        // without ".exe". For example, "tool.exe" has length 4 and is copied with its NUL as 5
        // bytes, cut to the buffer when longer.
        if (index > 1) {
            int length = TextLength(name) - 4;
            CopyText(stem, length + 1 < (int)sizeof(stem) ? length + 1 : (int)sizeof(stem), name);
            title = stem;
        }
        n += AddShortcut(&plan[n], "%s", title, SHORTCUT_PROGRAMS, 0);
        if (desktop) n += AddShortcut(&plan[n], "%s", title, SHORTCUT_DESKTOP, 0);
    } else if (HasSuffixNoCase(name, ".hlp") || HasSuffixNoCase(name, ".chm")) {
        n += AddShortcut(&plan[n], "%s Help", productName, SHORTCUT_PROGRAMS, 0);
    }
    // The startup shortcut goes to file 1 whatever its extension.
    if (startup && index == 1) n += AddShortcut(&plan[n], "%s", productName, SHORTCUT_STARTUP, 0);
    return n;
}

int BuildMovedAsidePath(char* out, int size, const char* path)
{
    return Compose(out, size, path, MOVED_ASIDE_SUFFIX);
}

int BuildSamplesFolder(char* out, int size, const char* folder)
{
    return Compose(out, size, folder, "\\Samples");
}

int BuildInstallPath(char* out, int size, const char* folder, int index, const char* name)
{
    // A name that is not plain yields an empty path, so nothing can be written outside folder.
    if (!IsPlainFileName(name)) return Fail(out, size);
    return JoinInstallPath(out, size, folder, index, name);
}

int InstallFolderFits(const char* folder, const ConfigRecord* block)
{
    char path[FILE_PATH_SIZE];
    // Only checks that each joined path fits FILE_PATH_SIZE; names are not tested for plainness
    // here.
    for (int32_t i = 0; i < block->FileCount; i++) {
        const char* name = FileListName(block, i);
        if (!name) break;
        if (!JoinInstallPath(path, sizeof(path), folder, i, name)) return 0;
    }
    const char* uninstaller = FileListName(block, 0);
    char command[UNINSTALL_COMMAND_SIZE];
    // The quoted uninstaller command must also fit UNINSTALL_COMMAND_SIZE.
    if (block->FileCount > 0 && uninstaller &&
        !Compose(command, sizeof(command), "\"", folder, "\\", uninstaller, "\""))
        return 0;
    return 1;
}

int BuildQuotedFilePath(char* out, int size, const char* folder, const char* name)
{
    if (!IsPlainFileName(name)) return Fail(out, size);
    return Compose(out, size, "\"", folder, "\\", name, "\"");
}

int BuildQuietUninstallCommand(char* out, int size, const char* folder, const char* uninstaller)
{
    if (!IsPlainFileName(uninstaller)) return Fail(out, size);
    return Compose(out, size, "\"", folder, "\\", uninstaller, "\" /S");
}

int BuildDisplayIconPath(char* out, int size, const char* folder, const ConfigRecord* config, const char* iconName)
{
    // With no icon name, the icon comes from file 1. Otherwise it comes from the first file whose
    // name matches, ignoring case. When nothing matches, or there is no file 1, index stays out of
    // range and the call fails.
    int32_t index = iconName[0] ? -1 : 1;
    for (int32_t i = 0; index < 0 && i < config->FileCount; i++) {
        const char* name = FileListName(config, i);
        if (!name) break;
        if (EqualNoCase(name, iconName)) index = i;
    }
    const char* name = index >= 0 && index < config->FileCount ? FileListName(config, index) : 0;
    if (!name) return Fail(out, size);
    return BuildInstallPath(out, size, folder, index, name);
}

const char* ShellFolderValueName(int place, int allUsers)
{
    static const char* const user[] = {"Programs", "Startup", "Desktop"};
    static const char* const machine[] = {"Common Programs", "Common StartUp", "Common Desktop"};
    // An out-of-range place counts as Programs, since both arrays are indexed by place directly.
    if (place < SHORTCUT_PROGRAMS || place > SHORTCUT_DESKTOP) place = SHORTCUT_PROGRAMS;
    return allUsers ? machine[place] : user[place];
}

int BuildUninstallKey(char* out, int size, const char* productName)
{
    if (!IsPlainKeyName(productName)) return Fail(out, size);
    return Compose(out, size, UNINSTALL_KEY_BASE, productName);
}

int FormatShortcutName(char* out, int size, const char* format, const char* text)
{
    if (size <= 0) return 0;
    // The whole formatted result is tested, so the text the format adds is checked as well.
    FormatText(out, size, format, text);
    if (!IsPlainFileName(out)) return Fail(out, size);
    return 1;
}

int BuildShortcutPath(char* out, int size, const char* base, int place, const char* folderName,
                      const char* subFolderName, const char* name, int* folderEnd, int* subFolderEnd)
{
    // Clearing both offsets first means every failure leaves them 0.
    if (folderEnd) *folderEnd = 0;
    if (subFolderEnd) *subFolderEnd = 0;
    if (!base[0] || !IsPlainFileName(name) || !Compose(out, size, base)) return Fail(out, size);
    if (place == SHORTCUT_PROGRAMS) {
        if (!IsPlainFileName(folderName) || !AppendWhole(out, size, "\\") || !AppendWhole(out, size, folderName))
            return Fail(out, size);
        // Records the offsets in out where the group folder and the optional subfolder end; both
        // stay 0 for places other than Programs.
        int folderLength = TextLength(out);
        int subFolderLength = 0;
        // subFolderName is read directly, so it must not be null.
        if (subFolderName[0]) {
            if (!IsPlainFileName(subFolderName) || !AppendWhole(out, size, "\\") ||
                !AppendWhole(out, size, subFolderName))
                return Fail(out, size);
            subFolderLength = TextLength(out);
        }
        if (folderEnd) *folderEnd = folderLength;
        if (subFolderEnd) *subFolderEnd = subFolderLength;
    }
    if (!AppendWhole(out, size, "\\") || !AppendWhole(out, size, name) || !AppendWhole(out, size, ".lnk")) {
        // out is emptied below, so offsets into it would be meaningless.
        if (folderEnd) *folderEnd = 0;
        if (subFolderEnd) *subFolderEnd = 0;
        return Fail(out, size);
    }
    return 1;
}

int BuildHelpSideFile(char* out, int size, const char* path, int which)
{
    const char* ending;
    if (HasSuffixNoCase(path, ".hlp"))
        ending = which == 0 ? ".gid" : ".fts";
    else if (HasSuffixNoCase(path, ".chm"))
        ending = which == 0 ? ".gid" : ".hlp";
    else
        return Fail(out, size);
    // Any other value of which fails even for a help file.
    if (which != 0 && which != 1) return Fail(out, size);
    int stem = TextLength(path) - 4;
    // The 5 counts a four-character ending plus its NUL. For example, "a.hlp" with which 0 gives
    // stem 1 and needs size 6 to become "a.gid".
    if (stem + 5 > size) return Fail(out, size);
    memcpy(out, path, stem);
    memcpy(out + stem, ending, 5);
    return 1;
}

// Appends text with every "%" doubled: in a batch file "%%" is a literal
// "%", while a single one would start a variable reference.
static int AppendBatchLiteral(char* out, int size, const char* text)
{
    int n = TextLength(out);
    for (const char* p = text; *p; p++) {
        int width = *p == '%' ? 2 : 1;
        // width covers the doubled percent sign, and >= keeps a byte free for the NUL.
        if (n + width >= size) return 0;
        out[n++] = *p;
        if (width == 2) out[n++] = '%';
    }
    out[n] = 0;
    return 1;
}

int BuildDeletionBatch(char* out, int size, const char* uninstallerPath, const char* directory)
{
    if (size <= 0) return 0;
    out[0] = 0;
    // Line 3 waits about a second (ping) between tries and gives up after
    // 60. "%DelUSTry%" is expanded when the line is read, before the "set /a"
    // on it runs, and is empty on the first pass; the appended "0" makes that
    // a number, so n tries done read as n * 10 and are compared with 600.
    static const char retry[] =
        "\" (set /a DelUSTry+=1 >nul & if %DelUSTry%0 lss 600 (ping -n 2 127.0.0.1 >nul & goto Repeat))\r\n";
    // All parts are chained with &&, so the first part that does not fit stops the chain and Fail
    // empties out.
    int ok = AppendWhole(out, size, ":Repeat\r\ndel \"") && AppendBatchLiteral(out, size, uninstallerPath) &&
             AppendWhole(out, size, "\"\r\nif exist \"") && AppendBatchLiteral(out, size, uninstallerPath) &&
             AppendWhole(out, size, retry) && AppendWhole(out, size, "rmdir \"") &&
             AppendBatchLiteral(out, size, directory) && AppendWhole(out, size, "\"\r\ndel \"") &&
             AppendWhole(out, size, DELETION_BATCH_PATH) && AppendWhole(out, size, "\"\r\n");
    return ok ? 1 : Fail(out, size);
}

int ConvertHighBytes(char* text, const unsigned char map[128])
{
    // The first pass rejects any high byte with a zero mapping before anything changes, so on
    // failure text stays as it was.
    for (const char* p = text; *p; p++)
        if ((unsigned char)*p >= 0x80 && !map[(unsigned char)*p - 0x80]) return 0;
    for (char* p = text; *p; p++)
        if ((unsigned char)*p >= 0x80) *p = (char)map[(unsigned char)*p - 0x80];
    return 1;
}

int BuildInterpreterCommand(char* out, int size, const char* comspec)
{
    if (!comspec[0]) return Fail(out, size);
    // The leading backslash of DELETION_BATCH_PATH roots the batch at the current drive.
    return Compose(out, size, comspec, " /C ", DELETION_BATCH_PATH);
}
