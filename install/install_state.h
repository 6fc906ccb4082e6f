// The install folder and the install state: process-wide records shared by
// the install worker, its decoder hooks, the wizard dialogs, shortcuts,
// registration and the uninstaller's removal. Zero at process start.
#ifndef PINEMARSH_INSTALL_INSTALL_STATE_H
#define PINEMARSH_INSTALL_INSTALL_STATE_H

#include <windows.h>

#include "install/path_rules.h"
#include "setup/settings_entry.h"

// Full path of the folder the files go into, without a trailing backslash.
extern char InstallFolder[INSTALL_FOLDER_SIZE];

// Whole 32-bit fields with one writer each, except CancelRequest, which the
// user-interface thread sets and the worker clears.
struct InstallStateRecord {
    volatile LONG AbortFlag;            // 1: stop the install / Cancel no longer matters
    volatile LONG CancelRequest;        // 1: a press of Cancel waits to be asked about
    volatile LONG BytesWritten;         // decoded bytes written so far
    volatile LONG PumpCount;            // calls of PumpHook
    volatile LONG RunFlag;              // 1: start the main program at the end
    HANDLE WorkerThread;                // null when the worker runs inline
    volatile LONG WorkerResult;         // 1 with a thread, else the worker's result
    HWND ProgressBar;                   // control 1002 of the current dialog, or null
    volatile LONG Silent;               // 1: /S, no window and no message box
    volatile LONG ExitCode;             // what the run ends with (ExitCode of command_line_rules.h)
};

extern InstallStateRecord InstallState;

// The publisher's settings of the running setup or uninstaller, from its
// settings entry; cleared (as without the entry) until LoadInstallSettings.
extern SettingsRecord InstallSettings;

#endif
