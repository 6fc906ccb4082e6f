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

#endif
