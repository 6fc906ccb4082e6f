// Uninstall mode ("UnInstallProg"): the same background as install mode, a
// confirmation, the removal, a finish note and the self-deletion.
#include <windows.h>

#include "archive/archive.h"
#include "install/engine.h"
#include "install/install_state.h"
#include "install/path_rules.h"
#include "install/registration.h"
#include "install/wizard_rules.h"
#include "platform/file.h"
#include "resources/resource.h"
#include "setup/command_line_rules.h"
#include "setup/modes.h"
#include "ui/background.h"
#include "uninstall/front_end_rules.h"
#include "uninstall/removal.h"
#include "uninstall/self_delete.h"

namespace {

const char DAMAGED_UNINSTALLER_TEXT[] =
    "This uninstall program is damaged, so it removes nothing.  Install the product again to get a sound copy.";


enum UninstallStep {
    UNINSTALL_STEP_CLOSE = 1,   // the window is destroyed
    UNINSTALL_STEP_REMOVE,      // the removal, the finish note, the self-deletion
    UNINSTALL_STEP_ASK,         // the confirmation, once the images are painted
};

void ScheduleUninstallStep(UninstallStep step)
{
    ScheduleBackgroundStep(step);
}

INT_PTR CALLBACK UninstallWelcomeDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG: {
        char text[MESSAGE_TEXT_SIZE];
        FormatUninstallWelcomeText(text, sizeof(text), ConfigBlock.ProductName);
        SetDlgItemTextA(dialog, IDC_MESSAGE, text);
        return TRUE;
    }
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK:
            EndDialog(dialog, 1);
            break;
        case IDCANCEL:
        case IDC_CANCEL_BUTTON:
            EndDialog(dialog, 2);
            break;
        }
        return TRUE;
    case WM_ACTIVATE:
    case WM_QUERYNEWPALETTE:
    case WM_PALETTEISCHANGING:
    case WM_PALETTECHANGED:
        RepaintOnPaletteChange(dialog, message, wParam, lParam);
        return FALSE;
    }
    return FALSE;
}

INT_PTR CALLBACK UninstallFinishedDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG: {
        char text[MESSAGE_TEXT_SIZE];
        FormatUninstallFinishedText(text, sizeof(text), ConfigBlock.ProductName, ConfigBlock.ProductVersion);
        SetDlgItemTextA(dialog, IDC_MESSAGE, text);
        return TRUE;
    }
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) EndDialog(dialog, 2);
        return TRUE;
    }
    return FALSE;
}

// Whether command starts the program at own under the name it was started
// by, its long name or its short (8.3) one: an install into a folder given
// by its short name is registered under that name, and its uninstaller is
// still started through the long one.
int CommandStartsOwnProgram(const char* command, const char* own)
{
    if (CommandStartsProgram(command, own)) return 1;
    typedef DWORD(WINAPI * OtherName)(LPCSTR, LPSTR, DWORD);
    // Looked up: Windows 95 and NT 4 have no GetLongPathNameA and would not
    // start a program that imports it.
    const OtherName names[2] = {
        (OtherName)(void*)GetProcAddress(GetModuleHandleA("KERNEL32.DLL"), "GetLongPathNameA"), GetShortPathNameA};
    for (int k = 0; k < 2; k++) {
        char other[FILE_PATH_SIZE];
        const DWORD n = names[k] ? names[k](own, other, sizeof(other)) : 0;
        if (n && n < sizeof(other) && CommandStartsProgram(command, other)) return 1;
    }
    return 0;
}

// An uninstaller that is not the one the product's uninstall entry names
// (a copy, or another product's under the same name) removes nothing: its
// folder may be anyone's.
int IsRegisteredUninstaller(HWND window)
{
    char command[INSTALL_FOLDER_SIZE];
    char own[FILE_PATH_SIZE];
    if (!ReadUninstallValue(&ConfigBlock, "UninstallString", command, sizeof(command)) ||
        !OwnProgramPath(own, sizeof(own)) || CommandStartsOwnProgram(command, own))
        return 1;
    InstallState.ExitCode = EXIT_REFUSED;
    if (InstallState.Silent) return 0;
    char text[MESSAGE_TEXT_SIZE];
    FormatForeignUninstallerText(text, sizeof(text), ConfigBlock.ProductName, command);
    MessageBoxA(window, text, "Uninstall", MB_OK | MB_ICONSTOP);
    return 0;
}

void RunUninstallStep(HWND window, int step)
{
    switch (step) {
    case UNINSTALL_STEP_CLOSE:
        DestroyWindow(window);
        break;
    case UNINSTALL_STEP_ASK: {
        if (!IsRegisteredUninstaller(window)) {
            ScheduleUninstallStep(UNINSTALL_STEP_CLOSE);
            break;
        }
        INT_PTR answer = DialogBoxParamA(AppInstance, MAKEINTRESOURCEA(IDD_UNINSTALL_WELCOME), window,
                                         UninstallWelcomeDlgProc, 0);
        if (answer != 1) InstallState.ExitCode = EXIT_CANCELLED;
        ScheduleUninstallStep(answer == 1 ? UNINSTALL_STEP_REMOVE : UNINSTALL_STEP_CLOSE);
        break;
    }
    case UNINSTALL_STEP_REMOVE:
        if (RemoveInstallation(&ConfigBlock, window)) {
            DialogBoxParamA(AppInstance, MAKEINTRESOURCEA(IDD_UNINSTALL_FINISHED), window, UninstallFinishedDlgProc,
                            0);
            ScheduleSelfDeletion();
        } else {
            InstallState.ExitCode = EXIT_PROGRAM_RUNNING;
        }
        ScheduleUninstallStep(UNINSTALL_STEP_CLOSE);
        break;
    }
}

// Uninstall mode leaves PaletteDisplay at 0: its dialogs have no palette
// variants.
const BackgroundMode UNINSTALL_MODE = {0, RunUninstallStep, UNINSTALL_STEP_ASK};

// The removal without a window (/S): it returns once the product's files
// are gone; the batch file deletes the uninstaller itself afterwards.
int RunSilentRemoval()
{
    InstallState.Silent = 1;
    if (!IsRegisteredUninstaller(0)) return EXIT_REFUSED;
    if (!RemoveInstallation(&ConfigBlock, 0)) return EXIT_PROGRAM_RUNNING;
    ScheduleSelfDeletion();
    return EXIT_DONE;
}

}  // namespace

int RunUninstallMode(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int)
{
    CommandLineOptions options;
    ParseCommandLine(commandLine, &options);
    // A damaged uninstaller removes nothing: what it would remove is unknown.
    if (!ArchiveCheckOwnFile()) {
        if (!options.Silent) MessageBoxA(0, DAMAGED_UNINSTALLER_TEXT, "Uninstall", MB_ICONERROR);
        return EXIT_DAMAGED;
    }
    // The settings the install used (where its shortcuts went) travel in
    // the uninstaller's own archive.
    if (ArchiveOpen(0) != INVALID_FILE_HANDLE) {
        LoadInstallSettings();
        ArchiveClose(ArchiveReadHandle);
    }
    if (options.Silent) return RunSilentRemoval();
    int code = RunBackgroundWindow(instance, previous, UNINSTALL_WINDOW_CLASS, LoadIconA(instance, MAKEINTRESOURCEA(IDI_UNINSTALL)),
                                   (HBRUSH)(COLOR_WINDOW + 1), "Uninstall", WS_POPUP | WS_VISIBLE, &UNINSTALL_MODE);
    return code ? (int)EXIT_NO_WINDOW : (int)InstallState.ExitCode;
}
