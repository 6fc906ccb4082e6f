#include "install/engine.h"

#include <commctrl.h>

#include "archive/archive.h"
#include "install/extract_rules.h"
#include "install/install_state.h"
#include "install/path_rules.h"
#include "install/registration.h"
#include "install/shortcuts.h"
#include "install/uninstaller_rules.h"
#include "install/upgrade.h"
#include "install/upgrade_rules.h"
#include "install/wizard_rules.h"
#include "lzhuf/lzhuf.h"
#include "resources/resource.h"
#include "setup/command_line_rules.h"
#include "setup/entry_names.h"
#include "text/text.h"

namespace {

// How long a running copy is given to close: CLOSE_WAITS x CLOSE_WAIT_MS.
const int CLOSE_WAITS = 15;
const DWORD CLOSE_WAIT_MS = 200;

const ConfigRecord* WorkerConfig;

struct Extraction;

// One worker of the extraction, with its own reader (file handle and decoder).
struct ExtractWorker {
    ArchiveReader reader;
    Extraction* run;
};

// The extraction of an install: files written at once, each by the worker
// that took it (the next one not yet taken). The first worker runs on the
// calling thread, which alone asks the cancel question; the others on
// threads of their own. They change it only through Interlocked calls or
// under its locks.
struct Extraction {
    HWND dialog;                        // the progress dialog; null when silent
    const ConfigRecord* config;
    ExtractWorker workers[EXTRACT_MAX_WORKERS];
    int pumps;                          // on the dialog's thread: one worker, messages kept moving
    volatile LONG running;              // worker threads not yet ended
    volatile LONG nextFile;             // the next file to take
    volatile LONG filesWritten;
    volatile LONG failedFile;           // the first file that could not be written, or -1
    char failedPath[FILE_PATH_SIZE];    // its path (or name, when it has no path)
    volatile LONG paused;               // 1 while the cancel question is asked
    volatile LONG parked;               // worker threads waiting for it to be answered
    volatile LONG beginLock;            // taking a file and naming it in the dialog, in that order
    volatile LONG barLock;              // moving the bar, forward only
    volatile LONG drawnPixel;           // how far the bar's fill reaches
    volatile DWORD lastMove;            // when the bar last moved (GetTickCount)
    int32_t barPixels;                  // the bar's width
};
Extraction Run;

// What the worker did to each file, so that a rollback undoes exactly that.
enum FileFate : uint8_t { FILE_UNTOUCHED, FILE_CREATED, FILE_MOVED_ASIDE };
uint8_t FileFates[MAX_INSTALL_FILES];
DWORD AsideAttributes[MAX_INSTALL_FILES];   // of each file moved aside, as it was

void ShowProgress()
{
    if (!InstallState.ProgressBar) return;
    // Posted, not sent: the worker never waits for the user-interface thread.
    PostMessageA(InstallState.ProgressBar, PBM_SETPOS, InstallState.BytesWritten, 0);
}

// The bytes the installed files take: the unpacked files and the
// uninstaller.
DWORD InstalledBytes(const ConfigRecord* config)
{
    DWORD total = 0;
    for (int32_t i = 1; i < config->FileCount; i++) {
        char entry[FILE_ENTRY_NAME_SIZE];
        FormatFileEntryName(entry, i);
        const int32_t size = ArchiveEntryUnpackedSize(entry);
        if (size > 0) total += (DWORD)size;
    }
    return total + UninstallerSize(&DefaultArchiveReader, &DefaultArchiveWriter);
}

void ReportUnwritten(HWND dialog, const char* file)
{
    InstallState.ExitCode = EXIT_NOT_WRITTEN;
    if (InstallState.Silent) return;
    char text[MESSAGE_TEXT_SIZE];
    wsprintfA(text, "The file\n\n%.300s\n\ncould not be written. Setup will now remove the files it has installed.",
              file);
    MessageBoxA(dialog, text, "Install", MB_OK | MB_ICONSTOP);
}

void PumpHook()
{
    if (++InstallState.PumpCount & 127) return;
    MSG message;
    int paints = 0;
    while (PeekMessageA(&message, 0, 0, 0, PM_REMOVE)) {
        // A window that keeps asking to be painted must not hold up the install.
        if (message.message == WM_PAINT) {
            if (++paints >= 3) break;
        } else {
            if (paints) InstallState.PumpCount = 127;
            paints = 0;
        }
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

// A lock held only for a moment, without a kernel object.
void Lock(volatile LONG* lock)
{
    while (InterlockedExchange(lock, 1)) Sleep(1);
}

void Unlock(volatile LONG* lock)
{
    InterlockedExchange(lock, 0);
}

// Adds bytes decoded by any worker; the bar is moved only when its fill
// reaches another pixel, never back, and not more often than BarMoveDue allows.
void AddProgress(Extraction* run, int32_t bytes)
{
    const LONG done = InterlockedExchangeAdd(&InstallState.BytesWritten, bytes) + bytes;
    if (!InstallState.ProgressBar) return;
    const LONG pixel = ProgressBarPixel((uint32_t)done, (uint32_t)run->config->TotalBytes, run->barPixels);
    const DWORD now = GetTickCount();
    if (!BarMoveDue(pixel, run->drawnPixel, run->barPixels, now - run->lastMove)) return;
    Lock(&run->barLock);
    if (BarMoveDue(pixel, run->drawnPixel, run->barPixels, now - run->lastMove)) {
        run->drawnPixel = pixel;
        run->lastMove = now;
        PostMessageA(InstallState.ProgressBar, PBM_SETPOS, done, 0);
    }
    Unlock(&run->barLock);
}

// The one place the cancel question is asked, by the first worker's
// thread: once every other worker waits, so that nothing is written while
// the user decides, and not before the first file (the uninstaller) is
// written, as it always was.
void AskCancelQuestion(Extraction* run)
{
    if (!InstallState.CancelRequest || !run->filesWritten) return;
    InterlockedExchange(&run->paused, 1);
    while (run->parked < run->running) Sleep(1);
    HWND owner = InstallState.ProgressBar ? GetParent(InstallState.ProgressBar) : run->dialog;
    if (ConfirmAbort(owner)) InterlockedExchange(&InstallState.AbortFlag, 1);
    InstallState.CancelRequest = 0;
    InterlockedExchange(&run->paused, 0);
}

// Where a worker looks at the install between blocks and between files:
// the first asks the cancel question, the others wait while it is asked.
void WorkerCheck(ExtractWorker* worker)
{
    Extraction* run = worker->run;
    if (worker == run->workers) {
        if (run->pumps) PumpHook();
        AskCancelQuestion(run);
    } else if (run->paused) {
        InterlockedIncrement(&run->parked);
        while (run->paused) Sleep(1);
        InterlockedDecrement(&run->parked);
    }
}

// A worker's decoder hooks: about once per 1024 bytes and around every
// block, and with every block written.
void WorkerTick(void* context)
{
    ExtractWorker* worker = (ExtractWorker*)context;
    WorkerCheck(worker);
    if (InstallState.AbortFlag) ArchiveReaderStop(&worker->reader);
}

void WorkerWritten(void* context, int32_t bytes)
{
    AddProgress(((ExtractWorker*)context)->run, bytes);
}

// A top-level window of windowClass that belongs to another process (whose
// id goes to *process): the setup never closes its own windows.
HWND FindRunningCopy(const char* windowClass, DWORD* process)
{
    for (HWND window = 0; (window = FindWindowExA(0, window, windowClass, 0)) != 0;) {
        *process = 0;
        GetWindowThreadProcessId(window, process);
        if (*process != GetCurrentProcessId()) return window;
    }
    return 0;
}

}  // namespace

void ForEachInstallPath(const ConfigRecord* config, const char* folder, int32_t count,
                        void (*visit)(int index, const char* path, void* context), void* context)
{
    char path[FILE_PATH_SIZE];
    for (int32_t i = 0; i < count; i++) {
        const char* name = FileListName(config, i);
        if (!name) break;
        if (BuildInstallPath(path, sizeof(path), folder, i, name)) visit(i, path, context);
    }
}

int PutBack(const char* path, DWORD attributes)
{
    char aside[MOVED_ASIDE_PATH_SIZE];
    if (!BuildMovedAsidePath(aside, sizeof(aside), path) || GetFileAttributesA(aside) == INVALID_FILE_ATTRIBUTES)
        return 0;
    SetFileAttributesA(path, FILE_ATTRIBUTE_NORMAL);
    DeleteFileA(path);
    if (!MoveFileA(aside, path)) return 0;
    SetFileAttributesA(path, attributes);
    return 1;
}

void RestoreLeftover(int, const char* path, void*)
{
    char aside[MOVED_ASIDE_PATH_SIZE];
    DWORD attributes = BuildMovedAsidePath(aside, sizeof(aside), path) ? GetFileAttributesA(aside)
                                                                       : INVALID_FILE_ATTRIBUTES;
    if (attributes != INVALID_FILE_ATTRIBUTES) PutBack(path, attributes & ~FILE_ATTRIBUTE_HIDDEN);
}

int MoveAside(const char* path, DWORD* attributes)
{
    char aside[MOVED_ASIDE_PATH_SIZE];
    *attributes = GetFileAttributesA(path);
    if (!BuildMovedAsidePath(aside, sizeof(aside), path) || !MoveFileA(path, aside)) return 0;
    SetFileAttributesA(aside, *attributes | FILE_ATTRIBUTE_HIDDEN);
    return 1;
}

void DeleteMovedAside(const char* path)
{
    char aside[MOVED_ASIDE_PATH_SIZE];
    if (!BuildMovedAsidePath(aside, sizeof(aside), path)) return;
    SetFileAttributesA(aside, FILE_ATTRIBUTE_NORMAL);
    DeleteFileA(aside);
}

namespace {

// Makes room for file index at path: an existing file is moved aside, or
// left as it is when the manifest keeps it (ROOM_KEPT). Returns 0 when it
// cannot be (a folder, in use, or an older copy is still beside it):
// nothing may then be written over it.
const int ROOM_KEPT = 2;
int MakeRoom(int index, const char* path)
{
    if (index >= MAX_INSTALL_FILES) return 0;
    const DWORD attributes = GetFileAttributesA(path);
    const int exists = attributes != INVALID_FILE_ATTRIBUTES;
    switch (ChooseFileAction(&InstallSettings, index, exists, exists && (attributes & FILE_ATTRIBUTE_DIRECTORY))) {
    case FILE_WRITE:
        FileFates[index] = FILE_CREATED;
        return 1;
    case FILE_KEEP:
        return ROOM_KEPT;
    case FILE_REPLACE:
        if (!MoveAside(path, &AsideAttributes[index])) return 0;
        FileFates[index] = FILE_MOVED_ASIDE;
        return 1;
    default:
        return 0;
    }
}

// A kept file moves the bar as far as its decoding would have.
int KeepFile(Extraction* run, int index)
{
    char entry[FILE_ENTRY_NAME_SIZE];
    FormatFileEntryName(entry, index);
    const DirRecord* record = ArchiveFindEntry(entry, FIND_ENTRIES);
    if (record && record->Kind != ENTRY_STORED) AddProgress(run, record->UnpackedSize);
    return 1;
}

// Once the install is complete, the copies moved aside go.
void DiscardMovedAside(int index, const char* path, void*)
{
    if (FileFates[index] == FILE_MOVED_ASIDE) DeleteMovedAside(path);
}

// The rollback of one file: deleted when the install created it, the
// earlier one put back when it was moved aside, left alone otherwise.
void UndoFile(int index, const char* path, void* dialog)
{
    if (index >= MAX_INSTALL_FILES || FileFates[index] == FILE_UNTOUCHED) return;
    SetDlgItemTextA((HWND)dialog, IDC_CURRENT_FILE, path);
    if (FileFates[index] == FILE_MOVED_ASIDE)
        PutBack(path, AsideAttributes[index]);
    else
        DeleteFileA(path);
}

// Writes file index to path: the uninstaller for the first, else its entry
// through worker's own reader. 1 when it was written whole.
int InstallFile(ExtractWorker* worker, int index, const char* path)
{
    const int room = MakeRoom(index, path);
    if (room == ROOM_KEPT) return KeepFile(worker->run, index);
    if (!room) return 0;
    if (index == 0) return WriteUninstaller(&DefaultArchiveReader, &DefaultArchiveWriter, path);
    char entry[FILE_ENTRY_NAME_SIZE];
    FormatFileEntryName(entry, index);
    return ArchiveReaderExtractToFile(&worker->reader, entry, path);
}

// A worker: takes the next file until none is left, the install is
// stopped, or a file cannot be written, which stops every worker.
void RunExtractWorker(ExtractWorker* worker)
{
    Extraction* run = worker->run;
    for (;;) {
        WorkerCheck(worker);
        if (InstallState.AbortFlag) return;
        char path[FILE_PATH_SIZE];
        Lock(&run->beginLock);
        const LONG index = run->nextFile;
        const char* name = index < run->config->FileCount ? FileListName(run->config, index) : 0;
        // A name that is not a plain file name would be written outside the
        // install folder: it is refused like a file that cannot be written.
        const int plain = name && BuildInstallPath(path, sizeof(path), InstallFolder, index, name);
        if (name) run->nextFile = index + 1;
        if (plain && run->dialog) SetDlgItemTextA(run->dialog, IDC_CURRENT_FILE, path);
        Unlock(&run->beginLock);
        if (!name) return;
        if (plain && InstallFile(worker, index, path)) {
            InterlockedIncrement(&run->filesWritten);
            continue;
        }
        if (InstallState.AbortFlag) continue;
        // A partly written file is not installed: every worker stops, and
        // the first file that failed is the one reported.
        if (InterlockedCompareExchange(&run->failedFile, index, -1) == -1)
            CopyText(run->failedPath, sizeof(run->failedPath), plain ? path : name);
        InterlockedExchange(&InstallState.AbortFlag, 1);
        return;
    }
}

DWORD WINAPI ExtractThreadMain(LPVOID context)
{
    ExtractWorker* worker = (ExtractWorker*)context;
    RunExtractWorker(worker);
    // Its last touch of the extraction: the reader may be closed after it.
    InterlockedDecrement(&worker->run->running);
    return 0;
}

// Writes config's files into InstallFolder with up to one worker per
// processor, each with a reader of its own: the first on the calling
// thread (alone when it is the dialog's, which must keep its messages
// moving), the others on threads of their own. Returns 1 when every file
// was written; 0, with InstallState.ExitCode set (and the user told which
// file could not be written), once every worker has stopped.
int ExtractFiles(Extraction* run, HWND dialog, const ConfigRecord* config)
{
    run->dialog = dialog;
    run->config = config;
    run->failedFile = -1;
    run->pumps = dialog && !InstallState.WorkerThread;
    RECT bar = {0, 0, 0, 0};
    if (InstallState.ProgressBar) GetClientRect(InstallState.ProgressBar, &bar);
    run->barPixels = bar.right - bar.left;
    CreateDirectoryA(InstallFolder, 0);
    char samples[FILE_PATH_SIZE];
    if (config->FileCount > SAMPLES_FIRST_INDEX && BuildSamplesFolder(samples, sizeof(samples), InstallFolder))
        CreateDirectoryA(samples, 0);

    char processors[8];
    if (!GetEnvironmentVariableA("NUMBER_OF_PROCESSORS", processors, sizeof(processors))) processors[0] = 0;
    const int count = run->pumps ? 1 : ExtractWorkerCount(ParseProcessorCount(processors), config->FileCount);
    for (int k = 0; k < count; k++) {
        ExtractWorker* worker = &run->workers[k];
        worker->run = run;
        // One at a time: an open deciphers with the process-wide cipher.
        if (!ArchiveReaderOpen(&worker->reader, 0) && k > 0) break;
        const LzhufHooks hooks = {WorkerTick, WorkerWritten, worker};
        worker->reader.hooks = hooks;
        if (k == 0) continue;
        DWORD id;
        InterlockedIncrement(&run->running);
        HANDLE thread = CreateThread(0, 0, ExtractThreadMain, worker, CREATE_SUSPENDED, &id);
        if (!thread) {
            InterlockedDecrement(&run->running);
            break;
        }
        // Below the dialog's thread, which must still repaint and answer Cancel.
        if (dialog) SetThreadPriority(thread, THREAD_PRIORITY_BELOW_NORMAL);
        ResumeThread(thread);
        CloseHandle(thread);
    }
    RunExtractWorker(&run->workers[0]);
    while (run->running > 0) {
        AskCancelQuestion(run);
        Sleep(1);
    }
    for (int k = 0; k < count; k++) ArchiveReaderClose(&run->workers[k].reader);

    if (run->failedFile >= 0) {
        ReportUnwritten(dialog, run->failedPath);
        return 0;
    }
    if (InstallState.AbortFlag) {
        InstallState.ExitCode = EXIT_CANCELLED;
        return 0;
    }
    return 1;
}

// The worker: 1 when everything was installed, 2 when the user cancelled or
// a file could not be written.
DWORD InstallWorker(HWND dialog, const ConfigRecord* config)
{
    ForEachInstallPath(config, InstallFolder, config->FileCount, RestoreLeftover, 0);
    ReadEarlierInstall(config, &EarlierInstall);
    if (!CloseRunningInstances(config, dialog, 0)) {
        InstallState.ExitCode = EXIT_PROGRAM_RUNNING;
        return 2;
    }
    if (!ExtractFiles(&Run, dialog, config)) return 2;
    char path[FILE_PATH_SIZE];
    if (!WalkDroppedFiles(config, &EarlierInstall, DROPPED_SET_ASIDE, path)) {
        InstallState.AbortFlag = 1;
        ReportUnwritten(dialog, path);
        return 2;
    }
    WalkDroppedFiles(config, &EarlierInstall, DROPPED_DELETE, path);

    InstallState.AbortFlag = 1;
    EnableWindow(GetDlgItem(dialog, IDCANCEL), FALSE);
    ShowProgress();

    char productName[sizeof(config->ProductName) + 1];
    CopyText(productName, sizeof(productName), config->ProductName);
    char uninstallFormat[sizeof(config->UninstallShortcutFormat) + 1];
    CopyText(uninstallFormat, sizeof(uninstallFormat), config->UninstallShortcutFormat);
    char arguments[sizeof(config->StartupArguments) + 1];
    CopyText(arguments, sizeof(arguments), config->StartupArguments);
    // Shortcuts point at the files where they were installed, Samples included.
    for (int32_t i = 0; i < config->FileCount; i++) {
        const char* name = FileListName(config, i);
        if (!name) break;
        if (!BuildInstallPath(path, sizeof(path), InstallFolder, i, name)) continue;
        ShortcutPlan plan[MAX_FILE_SHORTCUTS];
        int count = PlanFileShortcuts(plan, i, name, productName, uninstallFormat, config->DesktopShortcut != 0,
                                      arguments[0] != '|');
        for (int k = 0; k < count; k++)
            CreateShortcut(config, path, &plan[k], plan[k].place == SHORTCUT_STARTUP ? arguments : 0,
                           InstallSettings.AllUsersShortcuts);
    }

    // Kilobytes, rounded up, without a division (which would pull in libgcc's).
    const DWORD bytes = InstalledBytes(config);
    WriteUninstallEntry(config, &InstallSettings, InstallFolder, (bytes >> 10) + ((bytes & 1023) != 0));
    ForEachInstallPath(config, InstallFolder, config->FileCount, DiscardMovedAside, 0);
    InstallState.ExitCode = EXIT_DONE;
    return 1;
}

// The worker's thread: its last act tells the progress dialog to poll now
// rather than at its next tick; the dialog still ends on the exit code.
DWORD WINAPI WorkerThreadMain(LPVOID dialog)
{
    DWORD result = InstallWorker((HWND)dialog, WorkerConfig);
    PostMessageA((HWND)dialog, WM_TIMER, WORKER_END_TIMER, 0);
    return result;
}

}  // namespace

void DefaultInstallFolder(const ConfigRecord* config)
{
    const int size = sizeof(InstallFolder);
    InstallFolder[0] = 0;
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion", 0, KEY_QUERY_VALUE, &key) ==
        ERROR_SUCCESS) {
        DWORD type = 0;
        DWORD length = size - 1;
        if (RegQueryValueExA(key, "ProgramFilesDir", 0, &type, (BYTE*)InstallFolder, &length) == ERROR_SUCCESS &&
            (type == REG_SZ || type == REG_EXPAND_SZ)) {
            InstallFolder[length] = 0;
            if (type == REG_EXPAND_SZ) {
                char expanded[sizeof(InstallFolder)];
                DWORD n = ExpandEnvironmentStringsA(InstallFolder, expanded, size);
                if (n > 0 && n <= (DWORD)size)
                    lstrcpyA(InstallFolder, expanded);
                else
                    InstallFolder[0] = 0;
            }
        } else {
            InstallFolder[0] = 0;
        }
        RegCloseKey(key);
    }
    if (!InstallFolder[0]) {
        DWORD n = GetEnvironmentVariableA("ProgramFiles", InstallFolder, size);
        if (n == 0 || n >= (DWORD)size) InstallFolder[0] = 0;
    }
    if (!InstallFolder[0]) {
        lstrcpyA(InstallFolder, "C:\\Program Files");
        CreateDirectoryA(InstallFolder, 0);
    }
    int length = TextLength(InstallFolder);
    if (length > 0 && InstallFolder[length - 1] == '\\') InstallFolder[--length] = 0;
    char folderName[sizeof(config->FolderName) + 1];
    CopyText(folderName, sizeof(folderName), config->FolderName);
    if (folderName[0] && length + 1 + TextLength(folderName) < size) {
        InstallFolder[length] = '\\';
        lstrcpyA(InstallFolder + length + 1, folderName);
    }
}

int CloseRunningInstances(const ConfigRecord* config, HWND owner, int removing)
{
    char windowClass[sizeof(config->AppWindowClass) + 1];
    CopyText(windowClass, sizeof(windowClass), config->AppWindowClass);
    if (!IsClosableWindowClass(windowClass)) return 1;
    for (;;) {
        DWORD processId;
        HWND window = FindRunningCopy(windowClass, &processId);
        if (!window) return 1;
        // Asked as its user would close it, a program can still save its
        // work; one that stays (asking, or busy) is the user's to close.
        // Once its window is gone, its process may still be on its way out
        // and holds its program file until it ends: that is waited for too.
        HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, processId);
        PostMessageA(window, WM_CLOSE, 0, 0);
        for (int waits = 0; waits < CLOSE_WAITS; waits++) {
            if (IsWindow(window))
                Sleep(CLOSE_WAIT_MS);
            else if (!process || WaitForSingleObject(process, CLOSE_WAIT_MS) != WAIT_TIMEOUT)
                break;
        }
        if (process) CloseHandle(process);
        if (!IsWindow(window)) continue;
        char title[SHORTCUT_NAME_SIZE * 2];
        if (!GetWindowTextA(window, title, sizeof(title))) CopyText(title, sizeof(title), windowClass);
        // A silent run has no one to ask: it ends with its exit code.
        if (InstallState.Silent) return 0;
        char text[MESSAGE_TEXT_SIZE];
        FormatRunningCopyText(text, sizeof(text), config->ProductName, title, removing);
        if (MessageBoxA(owner, text, removing ? "Uninstall" : "Install", MB_RETRYCANCEL | MB_ICONEXCLAMATION) !=
            IDRETRY)
            return 0;
    }
}

BOOL ConfirmAbort(HWND owner)
{
    return MessageBoxA(owner, "The setup is not finished! Do you really want to abort?", "Confirm",
                       MB_YESNO | MB_ICONQUESTION) == IDYES;
}

int LoadInstallSettings()
{
    uint8_t record[SETTINGS_MAX_SIZE];
    const int32_t size = ArchiveEntryUnpackedSize(SETTINGS_ENTRY_NAME);
    const int32_t room = size < SETTINGS_MAX_SIZE ? size : SETTINGS_MAX_SIZE;
    if (room < 0 || !ArchiveExtractToMemory(SETTINGS_ENTRY_NAME, record, room)) {
        ClearSettings(&InstallSettings);
        return 0;
    }
    return ReadSettingsRecord(record, room, &InstallSettings);
}

int RunSilentInstallWorker(const ConfigRecord* config)
{
    InstallState.Silent = 1;
    return (int)InstallWorker(0, config);
}

int StartInstallWorker(HWND dialog, const ConfigRecord* config)
{
    WorkerConfig = config;
    DWORD id;
    HANDLE thread = CreateThread(0, 0, WorkerThreadMain, dialog, CREATE_SUSPENDED, &id);
    InstallState.WorkerThread = thread;
    InstallState.WorkerResult = 1;
    if (!thread) {
        InstallState.WorkerResult = InstallWorker(dialog, config);
        return 1;
    }
    // The dialog's thread keeps its priority: with a worker on every
    // processor it must still repaint and answer Cancel.
    SetThreadPriority(thread, THREAD_PRIORITY_HIGHEST);
    ResumeThread(thread);
    return 1;
}

void RunInstalledProgram(const ConfigRecord* config)
{
    if (!InstallState.RunFlag || config->FileCount < 2) return;
    const char* mainProgram = FileListName(config, 1);
    // Quoted, so that a folder with spaces cannot start another program.
    char command[RUN_COMMAND_SIZE];
    if (mainProgram && BuildQuotedFilePath(command, sizeof(command), InstallFolder, mainProgram))
        WinExec(command, SW_SHOW);
}

void RemoveInstalledFiles(const ConfigRecord* config, const char* folder, int32_t count,
                          void (*remove)(int index, const char* path, void* context), void* context)
{
    ForEachInstallPath(config, folder, count, remove, context);
    char samples[FILE_PATH_SIZE];
    if (BuildSamplesFolder(samples, sizeof(samples), folder)) RemoveDirectoryA(samples);
    RemoveDirectoryA(folder);
}

void RollBackInstall(const ConfigRecord* config, HWND dialog)
{
    char path[FILE_PATH_SIZE];
    WalkDroppedFiles(config, &EarlierInstall, DROPPED_PUT_BACK, path);
    // What each file's record says, whichever worker wrote it and however far.
    RemoveInstalledFiles(config, InstallFolder, config->FileCount, UndoFile, dialog);
}
