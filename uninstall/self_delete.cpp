#include "uninstall/self_delete.h"

#include <windows.h>

#include "install/path_rules.h"
#include "platform/file.h"
#include "text/text.h"
#include "uninstall/removal.h"

namespace {

const int COMMAND_SIZE = 256;

// Two paths and a directory, each at most doubled by "%" escapes.
char BatchText[4 * 2 * MAX_PATH];

// The OEM byte of every ANSI byte from 0x80 on, 0 where there is none (and
// for the lead bytes of double-byte code pages).
void MakeOemMap(unsigned char map[128])
{
    for (int b = 0x80; b < 0x100; b++) {
        char ansi = (char)b;
        WCHAR wide;
        char oem = 0;
        BOOL lossy = FALSE;
        map[b - 0x80] = 0;
        if (MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, &ansi, 1, &wide, 1) == 1 &&
            WideCharToMultiByte(CP_OEMCP, 0, &wide, 1, &oem, 1, 0, &lossy) == 1 && !lossy &&
            (unsigned char)oem >= 0x80)
            map[b - 0x80] = (unsigned char)oem;
    }
}

// The batch text for the uninstaller at path in directory, in the OEM code
// page: as it is when every byte has an OEM counterpart, else with both
// paths in their short forms. Returns 0 when it cannot be made.
int BuildOemBatch(const char* path, const char* directory)
{
    unsigned char map[128];
    MakeOemMap(map);
    if (!BuildDeletionBatch(BatchText, sizeof(BatchText), path, directory)) return 0;
    if (ConvertHighBytes(BatchText, map)) return 1;
    char shortPath[MAX_PATH];
    char shortDirectory[MAX_PATH];
    DWORD n = GetShortPathNameA(path, shortPath, sizeof(shortPath));
    DWORD m = GetShortPathNameA(directory, shortDirectory, sizeof(shortDirectory));
    if (n == 0 || n >= sizeof(shortPath) || m == 0 || m >= sizeof(shortDirectory) ||
        !BuildDeletionBatch(BatchText, sizeof(BatchText), shortPath, shortDirectory))
        return 0;
    ConvertHighBytes(BatchText, map);
    return 1;
}

}  // namespace

void ScheduleSelfDeletion()
{
    char path[MAX_PATH];
    if (!OwnProgramPath(path, sizeof(path))) return;
    char directory[MAX_PATH];
    lstrcpyA(directory, path);
    if (!CutAtLastBackslash(directory)) return;
    if (!BuildOemBatch(path, directory)) return;

    HANDLE file = CreateFileA(DELETION_BATCH_PATH, GENERIC_WRITE, 0, 0, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, 0);
    if (file == INVALID_HANDLE_VALUE) return;
    DWORD written;
    WriteFile(file, BatchText, TextLength(BatchText), &written, 0);
    CloseHandle(file);

    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_HIDE;
    PROCESS_INFORMATION process = {};
    const DWORD flags = CREATE_SUSPENDED | IDLE_PRIORITY_CLASS;

    // Windows 9x needs the interpreter named by COMSPEC; elsewhere, and when
    // COMSPEC is unset or too long for its buffer, the batch file is started
    // directly.
    char command[COMMAND_SIZE];
    OSVERSIONINFOA version = {};
    version.dwOSVersionInfoSize = sizeof(version);
    char comspec[COMMAND_SIZE];
    DWORD comspecLength = 0;
    if (GetVersionExA(&version) && version.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS)
        comspecLength = GetEnvironmentVariableA("COMSPEC", comspec, sizeof(comspec));
    if (comspecLength == 0 || comspecLength >= sizeof(comspec) ||
        !BuildInterpreterCommand(command, sizeof(command), comspec))
        lstrcpyA(command, DELETION_BATCH_PATH);
    if (!CreateProcessA(0, command, 0, 0, FALSE, flags, 0, "\\", &startup, &process)) return;

    SetThreadPriority(process.hThread, THREAD_PRIORITY_IDLE);
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL);
    SetPriorityClass(GetCurrentProcess(), HIGH_PRIORITY_CLASS);
    CloseHandle(process.hProcess);
    ResumeThread(process.hThread);
    CloseHandle(process.hThread);
}
