#include "uninstall/self_delete.h"

#include <windows.h>

#include "install/path_rules.h"
#include "platform/file.h"
#include "uninstall/removal.h"

namespace {

const int COMMAND_SIZE = 256;

}  // namespace

void ScheduleSelfDeletion()
{
    char path[MAX_PATH];
    if (!OwnProgramPath(path, sizeof(path))) return;
    char directory[MAX_PATH];
    lstrcpyA(directory, path);
    if (!CutAtLastBackslash(directory)) return;
    // Two paths and a directory, each at most doubled by "%" escapes.
    static char text[4 * 2 * MAX_PATH];
    if (!BuildDeletionBatch(text, sizeof(text), path, directory)) return;

    HANDLE file = CreateFileA(DELETION_BATCH_PATH, GENERIC_WRITE, 0, 0, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, 0);
    if (file == INVALID_HANDLE_VALUE) return;
    DWORD written;
    WriteFile(file, text, lstrlenA(text), &written, 0);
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
