// bench_timer: times a program or a plain file copy from inside Wine, so that
// Wine's own start-up (wineserver, the loader of this program) is not counted.
// Prints key=value lines on stdout.
//
//   bench_timer                          does nothing: the trivial program
//   bench_timer warm                     starts what Wine starts on first use in a prefix
//                                        (the desktop, COM and its shell-link object)
//   bench_timer run COMMAND LINE         runs it and waits: ms=<elapsed> exit=<code>
//   bench_timer probe SECONDS COMMAND LINE
//                                        the same, but ends the program when it shows a
//                                        window (exit=window) or outlives SECONDS (exit=timeout)
//   bench_timer copy FROMDIR TODIR       copies every file of FROMDIR into TODIR (made
//                                        first, not timed): ms=<elapsed> files=<n> bytes=<n>
#include <windows.h>
#include <objbase.h>
#include <shlobj.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace {

double Milliseconds(LARGE_INTEGER from, LARGE_INTEGER to)
{
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return (to.QuadPart - from.QuadPart) * 1000.0 / frequency.QuadPart;
}

// The command line after its first `words` words, as the system received it,
// so that the timed program gets its arguments quoted exactly as given.
const char* SkipWords(const char* line, int words)
{
    for (int i = 0; i < words; i++) {
        while (*line == ' ' || *line == '\t') line++;
        bool quoted = false;
        while (*line && (quoted || (*line != ' ' && *line != '\t'))) {
            if (*line == '"') quoted = !quoted;
            line++;
        }
    }
    while (*line == ' ' || *line == '\t') line++;
    return line;
}

struct WindowSearch {
    DWORD processId;
    bool found;
};

BOOL CALLBACK FindVisibleWindow(HWND window, LPARAM context)
{
    WindowSearch* search = reinterpret_cast<WindowSearch*>(context);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == search->processId && IsWindowVisible(window)) {
        search->found = true;
        return FALSE;
    }
    return TRUE;
}

// limitMs 0: wait as long as it takes, and do nothing else meanwhile.
int Run(const char* commandLine, DWORD limitMs)
{
    char* buffer = _strdup(commandLine);
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    LARGE_INTEGER start, end;
    QueryPerformanceCounter(&start);
    if (!CreateProcessA(NULL, buffer, NULL, NULL, FALSE, 0, NULL, NULL, &startup, &process)) {
        fprintf(stderr, "bench_timer: cannot start %s (error %lu)\n", commandLine, GetLastError());
        return 1;
    }
    const char* verdict = NULL;
    if (limitMs == 0) {
        WaitForSingleObject(process.hProcess, INFINITE);
    } else {
        const DWORD begun = GetTickCount();
        while (WaitForSingleObject(process.hProcess, 20) == WAIT_TIMEOUT) {
            WindowSearch search = {process.dwProcessId, false};
            EnumWindows(FindVisibleWindow, reinterpret_cast<LPARAM>(&search));
            if (search.found || GetTickCount() - begun > limitMs) {
                verdict = search.found ? "window" : "timeout";
                TerminateProcess(process.hProcess, 1);
                WaitForSingleObject(process.hProcess, INFINITE);
                break;
            }
        }
    }
    QueryPerformanceCounter(&end);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    if (verdict)
        printf("ms=%.1f exit=%s\n", Milliseconds(start, end), verdict);
    else
        printf("ms=%.1f exit=%lu\n", Milliseconds(start, end), code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    free(buffer);
    return 0;
}

int Copy(const char* from, const char* to)
{
    char pattern[MAX_PATH], source[MAX_PATH], target[MAX_PATH];
    snprintf(pattern, sizeof pattern, "%s\\*", from);
    if (!CreateDirectoryA(to, NULL) && GetLastError() != ERROR_ALREADY_EXISTS) {
        fprintf(stderr, "bench_timer: cannot make %s\n", to);
        return 1;
    }
    int files = 0;
    double bytes = 0;
    LARGE_INTEGER start, end;
    QueryPerformanceCounter(&start);
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(pattern, &found);
    if (search == INVALID_HANDLE_VALUE) {
        fprintf(stderr, "bench_timer: nothing in %s\n", from);
        return 1;
    }
    do {
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
        snprintf(source, sizeof source, "%s\\%s", from, found.cFileName);
        snprintf(target, sizeof target, "%s\\%s", to, found.cFileName);
        if (!CopyFileA(source, target, FALSE)) {
            fprintf(stderr, "bench_timer: cannot copy %s (error %lu)\n", source, GetLastError());
            FindClose(search);
            return 1;
        }
        files++;
        bytes += found.nFileSizeLow + 4294967296.0 * found.nFileSizeHigh;
    } while (FindNextFileA(search, &found));
    FindClose(search);
    QueryPerformanceCounter(&end);
    printf("ms=%.1f files=%d bytes=%.0f\n", Milliseconds(start, end), files, bytes);
    return 0;
}

// Wine starts its desktop process and COM's helpers on their first use in a
// prefix, which would be counted against whichever setup came first.
int Warm()
{
    HWND window = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 1, 1, NULL, NULL, NULL, NULL);
    if (window) DestroyWindow(window);
    if (SUCCEEDED(CoInitialize(NULL))) {
        IShellLinkA* link = NULL;
        if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, NULL, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                       reinterpret_cast<void**>(&link))))
            link->Release();
        CoUninitialize();
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 1) return 0;
    const char* line = GetCommandLineA();
    if (strcmp(argv[1], "warm") == 0 && argc == 2) return Warm();
    if (strcmp(argv[1], "run") == 0 && argc > 2) return Run(SkipWords(line, 2), 0);
    if (strcmp(argv[1], "probe") == 0 && argc > 3 && atoi(argv[2]) > 0)
        return Run(SkipWords(line, 3), static_cast<DWORD>(atoi(argv[2])) * 1000);
    if (strcmp(argv[1], "copy") == 0 && argc == 4) return Copy(argv[2], argv[3]);
    fprintf(stderr, "usage: bench_timer [warm | run COMMAND | probe SECONDS COMMAND | copy FROMDIR TODIR]\n");
    return 2;
}
