// The switches an administrator's script gives a setup or uninstaller, as
// NSIS users know them:
//
//   Setup.exe /S                         no window: install, exit code says how it went
//   Setup.exe /S /D=C:\Program Files\X   into that folder, used as given
//   Uninst.exe /S                        remove without asking
//
// "/D=" must come last and is not quoted: everything after it, spaces
// included, is the folder. The switch letters may be small or capital, a
// switch may stand in quotes ("/S"), and any other argument is ignored.
// Kept free of Win32 so that native tests reach it.
#ifndef PINEMARSH_SETUP_COMMAND_LINE_RULES_H
#define PINEMARSH_SETUP_COMMAND_LINE_RULES_H

const int COMMAND_FOLDER_SIZE = 1024;

// What a run of the setup or the uninstaller ends with, with or without
// /S: each message box that ends a wizard stands for one of these, and a
// silent run ends with the code instead of showing the box.
enum ExitCode {
    EXIT_DONE = 0,              // installed, or removed
    EXIT_CANCELLED = 1,         // the user cancelled the wizard
    EXIT_DAMAGED = 2,           // the setup or uninstaller is truncated or damaged; nothing written
    EXIT_FOLDER_REFUSED = 3,    // the install folder is too long, not absolute, or cannot be made
    EXIT_PROGRAM_RUNNING = 4,   // a running copy of the product did not close
    EXIT_NOT_WRITTEN = 5,       // a file could not be written; the install was rolled back
    EXIT_REFUSED = 6,           // the uninstaller refuses: the registered installation is another one
    EXIT_NO_WINDOW = 7,         // the wizard's window could not be made
};

struct CommandLineOptions {
    int Silent;                         // 1: /S
    int FolderGiven;                    // 1: /D= was given (Folder may still be empty or refused)
    char Folder[COMMAND_FOLDER_SIZE];   // its text without trailing spaces; empty when it did not fit
};

// Parses a whole command line as GetCommandLineA gives it: the program's
// own name first (quoted or not), which is skipped, then the arguments.
// Null reads as an empty line.
void ParseCommandLine(const char* commandLine, CommandLineOptions* options);

// 1 when folder names a folder on its own: "X:\..." or "\\server\share...",
// nothing relative to a current drive or folder, and no "." or ".." step.
int IsAbsoluteFolder(const char* folder);

// The install folder from /D=: the given folder without trailing
// backslashes (a drive's root keeps its one). Returns 0, with out empty,
// when it is not an absolute folder or does not fit.
int GivenInstallFolder(char* out, int size, const char* given);

#endif
