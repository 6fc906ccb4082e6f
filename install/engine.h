// The install engine behind the wizard: the default folder, the worker
// thread that has the uninstaller and the files written (several at once),
// makes the shortcuts and the uninstall entry, the decoder hooks that move
// the progress bar and honour Cancel, and the run of the main program at
// the end.
#ifndef PINEMARSH_INSTALL_ENGINE_H
#define PINEMARSH_INSTALL_ENGINE_H

#include <stdint.h>
#include <windows.h>

#include "setup/config_block.h"

// Fills InstallFolder: the program-files folder (registry, then the
// environment, then "C:\Program Files") followed by "\" and config's
// FolderName.
void DefaultInstallFolder(const ConfigRecord* config);

// Asks running copies of the installed program (windows of config's
// AppWindowClass in other processes; none when the class may not be
// closed) to close, as their user would. A copy still running after about
// three seconds is named in a Retry/Cancel question owned by owner (for
// the removal when removing). Returns 1 when none runs any more, 0 when
// the user cancelled: nothing may then be written over the program.
int CloseRunningInstances(const ConfigRecord* config, HWND owner, int removing);

// Reads the settings entry of the open read archive into InstallSettings
// (cleared when there is none or it cannot be read). Returns 1 when read.
int LoadInstallSettings();

// The install of config's files into InstallFolder on the calling thread,
// with no window and no message box (InstallState.Silent): 1 when
// everything was installed, 2 when not, with InstallState.ExitCode saying
// why; the caller then rolls back with RollBackInstall.
int RunSilentInstallWorker(const ConfigRecord* config);

// Runs the install of config's files into InstallFolder on a thread of its
// own (inline when none can be made), which writes the files on up to one
// worker thread per processor, at most four (itself when none can be made),
// and asks the cancel question when Cancel was pressed. Always returns 1. The worker ends
// with 1 when everything was installed, 2 when the user cancelled or a file
// could not be written (the user has been told which); RollBackInstall
// then undoes it. A file that exists is moved aside before it is replaced
// and deleted once the install is complete. The thread's last act posts the dialog a
// WM_TIMER with WORKER_END_TIMER (a timer id that is never set), so that
// the dialog reads the exit code at once instead of at its next tick.
int StartInstallWorker(HWND dialog, const ConfigRecord* config);
const UINT WORKER_END_TIMER = 2;

// "The setup is not finished! Do you really want to abort?"; TRUE for Yes.
BOOL ConfirmAbort(HWND owner);

// Starts config's main program when RunFlag is set.
void RunInstalledProgram(const ConfigRecord* config);

// Calls remove with the index and path of each of the first count files of
// config in folder (names that are not plain were never written), then
// removes the Samples folder and folder itself when they are empty.
void RemoveInstalledFiles(const ConfigRecord* config, const char* folder, int32_t count,
                          void (*remove)(int index, const char* path, void* context), void* context);

// The most files an install handles (a name and its NUL each take at least
// two bytes of the file list).
const int MAX_INSTALL_FILES = FILE_LIST_SIZE / 2;

// Calls visit with the path of each of the first count files of config in
// folder; names that are not plain are left out (they are never written).
void ForEachInstallPath(const ConfigRecord* config, const char* folder, int32_t count,
                        void (*visit)(int index, const char* path, void* context), void* context);

// Moves the file at path aside (MOVED_ASIDE_SUFFIX, hidden), keeping its
// attributes as they were in *attributes. Returns 0 when it cannot be (in
// use, or an older copy is still beside it).
int MoveAside(const char* path, DWORD* attributes);

// Puts the copy moved aside from path back in its place, over whatever is
// there, with attributes. Returns 1 when there was one and it is back.
int PutBack(const char* path, DWORD attributes);

// Deletes the copy moved aside from path, once the install is complete.
void DeleteMovedAside(const char* path);

// A copy left beside a file by an install that never ended is the file as
// it was before: it goes back before anything is written (a visit of
// ForEachInstallPath).
void RestoreLeftover(int index, const char* path, void* context);

// Undoes what the workers did to each file, showing each in the dialog's
// current-file text: a file they created is deleted, one they replaced is
// put back from where it was moved aside, one they never touched stays.
// Then the Samples and install folders go when empty.
void RollBackInstall(const ConfigRecord* config, HWND dialog);

#endif
