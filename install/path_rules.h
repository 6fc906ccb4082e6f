// Pure decisions of the install engine and the removal: every path, name,
// registry key, command line and batch text they build, composed into
// fixed buffers that are never overrun. Portable, so native tests reach it.
//
// Builders return 1 on success; on failure they return 0 and leave out
// empty (when size > 0).
#ifndef PINEMARSH_INSTALL_PATH_RULES_H
#define PINEMARSH_INSTALL_PATH_RULES_H

#include "setup/config_block.h"

const int INSTALL_FOLDER_SIZE = 1024;
const int FILE_PATH_SIZE = 256;           // every path built from the install folder
const int UNINSTALL_COMMAND_SIZE = 128;   // "UninstallString"
const int UNINSTALL_KEY_SIZE = 128;
const int RUN_COMMAND_SIZE = 260;         // a quoted file path always fits
const int SHORTCUT_NAME_SIZE = 32;        // 31 characters and the NUL
const int SHORTCUT_PATH_SIZE = 384;
const int SHELL_FOLDER_SIZE = 260;

// A file that an install replaces is first moved aside, in its folder, to
// its own name with this suffix, hidden; the install puts it back when it
// does not finish and deletes it when it does. A crash leaves it beside the
// file: the next setup restores it and the uninstaller removes it.
extern const char MOVED_ASIDE_SUFFIX[];   // ".~pm"
const int MOVED_ASIDE_PATH_SIZE = FILE_PATH_SIZE + 4;

// ShortcutPlace
const int SHORTCUT_PROGRAMS = 0;
const int SHORTCUT_STARTUP = 1;
const int SHORTCUT_DESKTOP = 2;

// 1 when name can only mean a file directly inside a folder: not empty, no
// "\" "/" ":" or other character Windows refuses in a name, not "." or ".."
// or any other name made only of dots and spaces, and not a device name
// (CON, NUL, COM1, ... with or without an extension).
int IsPlainFileName(const char* name);

// The classes of the setup's own full-screen windows.
extern const char SETUP_WINDOW_CLASS[];       // "PinemarshSetupClass"
extern const char UNINSTALL_WINDOW_CLASS[];   // "UnInstallProg"

// Whether running copies may be asked to close through windows of class
// name: not empty, not one of the setup's own classes (ignoring case), and
// not a class of the system ("#32770" and every name starting with "#").
int IsClosableWindowClass(const char* name);

// 1 when name can be one key below the uninstall key: not empty, no "\".
int IsPlainKeyName(const char* name);

// Builds folder [+ "\Samples" when index >= 10] + "\" + name into out (size
// chars). Returns 0 (out empty) when it does not fit or name is not a plain
// file name.
int BuildInstallPath(char* out, int size, const char* folder, int index, const char* name);

// path + MOVED_ASIDE_SUFFIX; out holds MOVED_ASIDE_PATH_SIZE chars, so that
// every install path has its moved-aside name.
int BuildMovedAsidePath(char* out, int size, const char* path);

// The longest Program Files folder the install proposes by default: that of
// a 32-bit program on 64-bit Windows. mksetup refuses names that would not
// fit below it, since the install refuses such a folder before it writes.
inline constexpr char LONGEST_PROGRAM_FILES[] = "C:\\Program Files (x86)";

// folder + "\Samples", where the files from index 10 on go.
int BuildSamplesFolder(char* out, int size, const char* folder);

// 1 when every file of the block fits below 256 chars under folder and the
// quoted uninstall command (folder + "\" + file 0) fits its 128 chars.
// Names that are not plain do not count here; the install refuses them.
int InstallFolderFits(const char* folder, const ConfigRecord* block);

// "\"folder\name\"": the quoted uninstall command and the command line that
// starts the main program, so a folder with spaces cannot start another
// program. Refuses names that are not plain.
int BuildQuotedFilePath(char* out, int size, const char* folder, const char* name);

// The uninstall command for scripts: the quoted uninstaller followed by " /S".
int BuildQuietUninstallCommand(char* out, int size, const char* folder, const char* uninstaller);

// The file Add/Remove Programs takes its icon from: the file of config
// named iconName (any case), or the main program (file 1) when iconName is
// empty. 0 when there is no such file or its path does not fit.
int BuildDisplayIconPath(char* out, int size, const char* folder, const ConfigRecord* config, const char* iconName);

// The value of the Shell Folders key that holds place's folder: the
// current user's ("Programs", "Startup", "Desktop"; below HKEY_CURRENT_USER)
// or, with allUsers, the machine's ("Common Programs", "Common StartUp",
// "Common Desktop"; below HKEY_LOCAL_MACHINE).
const char* ShellFolderValueName(int place, int allUsers);

// "SOFTWARE\Microsoft\Windows\CurrentVersion\UnInstall\<product>"; 0 when
// the product name is not a plain key name, so that no other key is named.
int BuildUninstallKey(char* out, int size, const char* productName);

// One shortcut that a file gets: its name (without ".lnk"), where it goes,
// which of the target's icons it shows.
struct ShortcutPlan {
    char name[SHORTCUT_NAME_SIZE];
    int place;
    int iconIndex;
};
const int MAX_FILE_SHORTCUTS = 3;

// The shortcuts of file index with name, so that install and removal agree.
// Every ".exe" gets a Programs shortcut: file 0, the uninstaller, named by
// uninstallFormat and showing the uninstall icon (number 1); file 1, the
// main program, named after the product; any other program after its own
// file name without the extension, so that no two collide. With desktop,
// the programs but the uninstaller get a Desktop shortcut of the same name.
// A ".hlp" or ".chm" gets "<product> Help". With startup, file 1 gets a
// Startup shortcut named after the product. A shortcut whose name would not
// be a plain file name is left out. Fills plan, returns how many (0 to 3).
int PlanFileShortcuts(ShortcutPlan plan[MAX_FILE_SHORTCUTS], int index, const char* name, const char* productName,
                      const char* uninstallFormat, int desktop, int startup);

// Formats a shortcut name from a format with at most one "%s" ("%%" gives
// "%", other "%" are copied as they are) and text, cut to size - 1 chars.
// Returns 0 (out empty) when the result is not a plain file name.
int FormatShortcutName(char* out, int size, const char* format, const char* text);

// The full shortcut file path: base + "\" + name + ".lnk" for Startup and
// Desktop; for Programs base + "\" + folderName [+ "\" + subFolderName] +
// "\" + name + ".lnk". folderEnd and subFolderEnd (may be null) receive the
// length of the path up to the end of each Start-menu level (0 when there
// is none). Returns 0 when it does not fit, base is empty, or a folder name
// is not plain.
int BuildShortcutPath(char* out, int size, const char* base, int place, const char* folderName,
                      const char* subFolderName, const char* name, int* folderEnd, int* subFolderEnd);

// The side files of help file path: which 0 and 1 give ".gid" and ".fts"
// for ".hlp", ".gid" and ".hlp" for ".chm". Returns 0 (no side file) for
// other names, other which, or no room.
int BuildHelpSideFile(char* out, int size, const char* path, int which);

// The self-deletion batch file: a bounded loop that deletes the uninstaller
// once its process has ended, then its directory if empty, then itself.
// "%" in the paths is doubled so the interpreter takes it literally.
int BuildDeletionBatch(char* out, int size, const char* uninstallerPath, const char* directory);

// The command interpreter reads a batch file in the OEM code page while the
// paths are ANSI: rewrites every byte from 0x80 on through map (map[b -
// 0x80] is the OEM byte for ANSI byte b, 0 when it has none). Returns 0,
// leaving text unchanged, when a byte has no OEM counterpart: the caller
// then names the paths by their short forms.
int ConvertHighBytes(char* text, const unsigned char map[128]);

// The command line that runs the batch through the interpreter, or 0 when
// it does not fit (the caller then starts the batch file itself).
int BuildInterpreterCommand(char* out, int size, const char* comspec);

extern const char DELETION_BATCH_PATH[];   // "\DelUS.bat"

#endif
