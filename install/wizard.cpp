/*
 * Runs the install wizard's four dialogs, which share the file-level Config pointer; each sets it
 * from WM_INITDIALOG's lParam. The welcome dialog lets the user browse for a parent folder and
 * checks that the install folder fits before it ends with IDC_FINISH. The progress dialog runs on
 * a 100 ms timer: its first tick starts the install worker, and later ticks, or the worker's
 * WORKER_END_TIMER, poll the worker thread and end the dialog with its exit code. The finished
 * dialog returns whether to run the product, and the removal dialog rolls the install back on its
 * first tick.
 */
#include "install/wizard.h"

#include <commctrl.h>
#include <shlobj.h>

#include "install/engine.h"
#include "install/install_state.h"
#include "install/path_rules.h"
#include "install/wizard_rules.h"
#include "resources/resource.h"
#include "ui/background.h"

namespace {

// The record the open dialog was given.
const ConfigRecord* Config;
// The folder the browser opens at: the parent of the install folder.
char BrowseSelection[INSTALL_FOLDER_SIZE];
// Counts progress timer ticks since WM_INITDIALOG; only the first starts the worker.
int ProgressTicks;

const UINT PROGRESS_TIMER = 1;
const UINT PROGRESS_PERIOD_MS = 100;

// Set while the first tick starts the worker: when no thread could be made
// the install runs inside that call, and the pump hook may deliver more
// ticks that must not end the dialog early.
int WorkerStarting;

void RefuseFolder(HWND owner, const char* folder)
{
    char text[MESSAGE_TEXT_SIZE] = "The folder\n\n";
    AppendText(text, sizeof(text), folder);
    AppendText(text, sizeof(text), "\n\nis too long for the files of ");
    AppendText(text, sizeof(text), Config->ProductName);
    AppendText(text, sizeof(text), ". Please choose a folder with a shorter path.");
    MessageBoxA(owner, text, "Install", MB_OK | MB_ICONEXCLAMATION);
}

int CALLBACK BrowseCallback(HWND browser, UINT message, LPARAM, LPARAM)
{
    // BrowseSelection was filled by BrowseStartFolder just before the browser opened; it is
    // preselected only when an install folder is set.
    if (message == BFFM_INITIALIZED && InstallFolder[0])
        SendMessageA(browser, BFFM_SETSELECTIONA, TRUE, (LPARAM)BrowseSelection);
    return 0;
}

// Lets the user pick the parent folder of the install folder. Returns
// non-zero when InstallFolder was changed.
int BrowseForInstallFolder(HWND owner)
{
    // Opens at the parent when InstallFolder already ends in FolderName, so choosing that parent
    // again yields the same install folder.
    BrowseStartFolder(BrowseSelection, sizeof(BrowseSelection), InstallFolder, Config->FolderName);
    char title[FILE_PATH_SIZE];
    FormatText(title, sizeof(title), "Setup will create a '%s' subdirectory within the directory you choose.",
               Config->FolderName);
    char displayName[MAX_PATH];
    BROWSEINFOA browse = {};
    browse.hwndOwner = owner;
    browse.pszDisplayName = displayName;
    browse.lpszTitle = title;
    browse.lpfn = BrowseCallback;
    LPITEMIDLIST item = SHBrowseForFolderA(&browse);
    if (!item) return 0;
    char chosen[MAX_PATH];
    BOOL isPath = SHGetPathFromIDListA(item, chosen);
    // The item list is freed right after the path is taken, whether or not it had one.
    CoTaskMemFree(item);
    // A folder with no file-system path leaves InstallFolder unchanged.
    if (!isPath) return 0;

    char folder[sizeof(InstallFolder)];
    if (!ChosenInstallFolder(folder, sizeof(folder), chosen, Config->FolderName) ||
        !InstallFolderFits(folder, Config)) {
        // Shows the built folder when ChosenInstallFolder made one, else the chosen folder, since
        // a failed build leaves folder empty.
        RefuseFolder(owner, folder[0] ? folder : chosen);
        return 0;
    }
    lstrcpyA(BrowseSelection, chosen);
    lstrcpyA(InstallFolder, folder);
    return 1;
}

}  // namespace

INT_PTR CALLBACK WelcomeDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG: {
        // Config must be set here first; this dialog's other handlers read it.
        Config = (const ConfigRecord*)lParam;
        char text[WELCOME_TEXT_SIZE];
        FormatWelcomeText(text, sizeof(text), Config->ProductName, Config->ProductVersion);
        SetDlgItemTextA(dialog, IDC_MESSAGE, text);
        SetDlgItemTextA(dialog, IDC_READY, "When you are ready to start installing the program, click Finish.");
        SetDlgItemTextA(dialog, IDC_FOLDER, InstallFolder);
        return TRUE;
    }
    case WM_ACTIVATE:
    case WM_QUERYNEWPALETTE:
    case WM_PALETTEISCHANGING:
    case WM_PALETTECHANGED:
        RepaintOnPaletteChange(dialog, message, wParam, lParam);
        return FALSE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDCANCEL:
        case IDC_CANCEL_BUTTON:
            // Cancel ends the dialog only when ConfirmAbort agrees; otherwise the wizard stays
            // open.
            if (ConfirmAbort(dialog)) EndDialog(dialog, IDCANCEL);
            break;
        case IDC_FINISH:
            // The default folder meets the rule a browsed one does, before
            // anything is written.
            if (InstallFolderFits(InstallFolder, Config))
                EndDialog(dialog, IDC_FINISH);
            else
                RefuseFolder(dialog, InstallFolder);
            break;
        case IDC_BROWSE:
            // The field is refreshed even when the browse was cancelled or refused, and then shows
            // the unchanged folder.
            BrowseForInstallFolder(dialog);
            SetDlgItemTextA(dialog, IDC_FOLDER, InstallFolder);
            break;
        }
        return TRUE;
    }
    return FALSE;
}

INT_PTR CALLBACK ProgressDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG: {
        Config = (const ConfigRecord*)lParam;
        char caption[128];
        FormatText(caption, sizeof(caption), Config->ProgressCaptionFormat, Config->ProductName);
        SetDlgItemTextA(dialog, IDC_CAPTION, caption);
        InstallState.ProgressBar = GetDlgItem(dialog, IDC_PROGRESS_BAR);
        // The bar runs from 0 to Config->TotalBytes.
        SendMessageA(InstallState.ProgressBar, PBM_SETRANGE32, 0, Config->TotalBytes);
        // The cancel and abort flags are cleared before the worker starts, so a request left from
        // an earlier run cannot stop this one.
        InstallState.CancelRequest = 0;
        InstallState.AbortFlag = 0;
        ProgressTicks = 0;
        // The worker is not started here but on the first tick, once the dialog is showing.
        SetTimer(dialog, PROGRESS_TIMER, PROGRESS_PERIOD_MS, 0);
        return TRUE;
    }
    case WM_TIMER: {
        if (WorkerStarting) return FALSE;
        DWORD code;
        if (wParam == WORKER_END_TIMER) {
            // The worker's last act: its exit is a moment away. Polling for
            // it here, for at most one tick, never holds the worker up.
            for (UINT waited = 0; waited < PROGRESS_PERIOD_MS && GetExitCodeThread(InstallState.WorkerThread, &code) &&
                                  code == STILL_ACTIVE;
                 waited++)
                Sleep(1);
        } else if (++ProgressTicks == 1) {
            WorkerStarting = 1;
            StartInstallWorker(dialog, Config);
            WorkerStarting = 0;
            // The first tick returns without polling; the thread is checked from the next tick on.
            return FALSE;
        }
        // When the exit code cannot be read, for instance when no thread was made, the dialog ends
        // with InstallState.WorkerResult instead.
        if (!GetExitCodeThread(InstallState.WorkerThread, &code)) {
            KillTimer(dialog, PROGRESS_TIMER);
            EndDialog(dialog, InstallState.WorkerResult);
        } else if (code != STILL_ACTIVE) {
            KillTimer(dialog, PROGRESS_TIMER);
            // The thread's exit code becomes the dialog's result.
            EndDialog(dialog, code);
        }
        return FALSE;
    }
    case WM_COMMAND:
        // Cancel only sets CancelRequest, and not at all once AbortFlag is set; the dialog stays
        // open until the worker ends.
        if (LOWORD(wParam) == IDCANCEL && !InstallState.AbortFlag) InstallState.CancelRequest = 1;
        return TRUE;
    }
    return FALSE;
}

INT_PTR CALLBACK FinishedDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG: {
        Config = (const ConfigRecord*)lParam;
        char text[MESSAGE_TEXT_SIZE];
        FormatFinishedText(text, sizeof(text), Config->ProductName, Config->ProductVersion, Config->SamplesNoun,
                           InstallFolder, Config->FolderName, Config->SubFolderName);
        SetDlgItemTextA(dialog, IDC_MESSAGE, text);
        // The option to run the product starts out checked.
        InstallState.RunFlag = 1;
        char run[64];
        FormatText(run, sizeof(run), "Run %s", Config->ProductName);
        SetDlgItemTextA(dialog, IDC_RUN_PROGRAM, run);
        SendDlgItemMessageA(dialog, IDC_RUN_PROGRAM, BM_SETCHECK, InstallState.RunFlag, 0);
        return TRUE;
    }
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDC_RUN_PROGRAM:
            InstallState.RunFlag =
                SendDlgItemMessageA(dialog, IDC_RUN_PROGRAM, BM_GETCHECK, 0, 0) == BST_CHECKED ? 1 : 0;
            break;
        case IDC_FINISH:
        case IDOK:
        case IDCANCEL:
            // Every way out, Cancel included, returns the run choice, 1 or 0.
            EndDialog(dialog, InstallState.RunFlag);
            break;
        }
        return TRUE;
    }
    return FALSE;
}

INT_PTR CALLBACK RemovalDialogProc(HWND dialog, UINT message, WPARAM, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        Config = (const ConfigRecord*)lParam;
        InstallState.ProgressBar = GetDlgItem(dialog, IDC_PROGRESS_BAR);
        SetDlgItemTextA(dialog, IDC_CAPTION, "Removing installed files:");
        // The rollback cannot be cancelled, and the bar shows full from the start, at 10 of a
        // range of 10.
        EnableWindow(GetDlgItem(dialog, IDCANCEL), FALSE);
        SendMessageA(InstallState.ProgressBar, PBM_SETRANGE32, 0, 10);
        SendMessageA(InstallState.ProgressBar, PBM_SETPOS, 10, 0);
        SetTimer(dialog, PROGRESS_TIMER, PROGRESS_PERIOD_MS, 0);
        return TRUE;
    case WM_TIMER: {
        // The timer is killed before the rollback so that only one tick triggers it; the timer
        // only lets the dialog show first.
        KillTimer(dialog, PROGRESS_TIMER);
        RollBackInstall(Config, dialog);
        // Ends with 1 whatever the rollback did.
        EndDialog(dialog, 1);
        return FALSE;
    }
    }
    return FALSE;
}
