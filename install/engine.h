// The install engine behind the wizard: the default folder, the worker
// thread that writes the uninstaller and the files, makes the shortcuts and
// the uninstall entry, the decoder hooks that move the progress bar and
// honour Cancel, and the run of the main program at the end.
#ifndef PINEMARSH_INSTALL_ENGINE_H
#define PINEMARSH_INSTALL_ENGINE_H

#include <stdint.h>
#include <windows.h>

// Fills InstallFolder: the program-files folder (registry, then the
// environment, then "C:\Program Files") followed by "\" and FolderName.
void DefaultInstallFolder();

// Asks running copies of the installed program (windows of AppWindowClass)
// to quit, giving up on one that stays after four requests.
void CloseRunningInstances();

// Runs InstallWorker on a thread of its own (inline when none can be made).
// Always returns 1. The thread's last act posts the dialog a WM_TIMER with
// WORKER_END_TIMER (a timer id that is never set), so that the dialog reads
// the exit code at once instead of at its next tick.
int StartInstallWorker(HWND dialog);
const UINT WORKER_END_TIMER = 2;

// The worker: 1 when everything was installed, 2 when the user cancelled or
// a file could not be written (the user has been told which); the removal
// dialog then deletes the FilesBegun files.
DWORD WINAPI InstallWorker(LPVOID dialog);

// Decoder hooks (WrittenHook and TickHook).
void ProgressHook(int32_t bytes);
void PumpHook();

// "The setup is not finished! Do you really want to abort?"; TRUE for Yes.
BOOL ConfirmAbort(HWND owner);

// Starts the main program when RunFlag is set.
void RunInstalledProgram();

#endif
