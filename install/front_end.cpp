// Install mode: the background window with the start-up images, then the
// wizard, one modal dialog per step.
#include <windows.h>
#include <commctrl.h>

#include "archive/archive.h"
#include "install/engine.h"
#include "install/path_rules.h"
#include "install/install_state.h"
#include "install/silent.h"
#include "install/upgrade.h"
#include "install/wizard.h"
#include "resources/resource.h"
#include "setup/modes.h"
#include "ui/background.h"

namespace {

const char TRUNCATED_TEXT[] =
    "This setup program is truncated.  It's most likely that the download wasn't fully completed.  "
    "Please get a new copy.";

enum InstallStep {
    STEP_CLOSE = 1,       // end the wizard: the window is destroyed
    STEP_PROGRESS,        // the install, in the progress dialog
    STEP_FINISHED,        // the finished dialog
    STEP_WELCOME,         // the welcome dialog, once the images are painted
    STEP_ROLLBACK,        // the removal of what a failed install wrote
};

FileHandle WizardArchive = INVALID_FILE_HANDLE;

// The progress bar class lives in COMCTL32; without it the progress dialog
// has no bar.
int LoadCommonControls()
{
    HMODULE library = LoadLibraryA("COMCTL32.DLL");
    if (!library) return 0;
    typedef BOOL(WINAPI * InitFunction)(const INITCOMMONCONTROLSEX*);
    InitFunction init = (InitFunction)(void*)GetProcAddress(library, "InitCommonControlsEx");
    if (!init) return 0;
    INITCOMMONCONTROLSEX controls = {sizeof(controls), ICC_PROGRESS_CLASS};
    init(&controls);
    return 1;
}

void CloseWizardArchive()
{
    if (WizardArchive != INVALID_FILE_HANDLE) ArchiveClose(WizardArchive);
    WizardArchive = INVALID_FILE_HANDLE;
}

INT_PTR ShowDialog(HWND owner, int resource, DLGPROC procedure)
{
    return DialogBoxParamA(AppInstance, MAKEINTRESOURCEA(resource), owner, procedure, (LPARAM)&ConfigBlock);
}

void ScheduleStep(InstallStep step)
{
    ScheduleBackgroundStep(step);
}

void InstallCreated(HWND window)
{
    DetectPaletteDisplay(window);
    DefaultInstallFolder(&ConfigBlock);
    ProposeEarlierFolder(&ConfigBlock);
}

void RunStep(HWND window, int step)
{
    switch (step) {
    case STEP_CLOSE:
        CloseWizardArchive();
        DestroyWindow(window);
        break;
    case STEP_PROGRESS: {
        int resource = LoadCommonControls() ? IDD_PROGRESS : IDD_PROGRESS_PLAIN;
        INT_PTR result = ShowDialog(window, resource, ProgressDialogProc);
        CloseWizardArchive();
        ScheduleStep(result == 1 ? STEP_FINISHED : STEP_ROLLBACK);
        break;
    }
    case STEP_FINISHED:
        ShowDialog(window, IDD_FINISHED + PaletteDisplay, FinishedDialogProc);
        ScheduleStep(STEP_CLOSE);
        break;
    case STEP_WELCOME:
        // A configuration block damaged in the file deciphers to noise: the
        // setup is as unusable as a truncated one.
        WizardArchive = ConfigBlockFault(&ConfigBlock) ? INVALID_FILE_HANDLE : ArchiveOpen(0);
        if (WizardArchive == INVALID_FILE_HANDLE) {
            InstallState.ExitCode = EXIT_DAMAGED;
            MessageBoxA(window, TRUNCATED_TEXT, "Install", MB_ICONERROR);
            ScheduleStep(STEP_CLOSE);
        } else {
            LoadInstallSettings();
            INT_PTR result = ShowDialog(window, IDD_WELCOME + PaletteDisplay, WelcomeDialogProc);
            if (result != IDC_FINISH) InstallState.ExitCode = EXIT_CANCELLED;
            ScheduleStep(result == IDC_FINISH ? STEP_PROGRESS : STEP_CLOSE);
        }
        break;
    case STEP_ROLLBACK:
        ShowDialog(window, IDD_PROGRESS, RemovalDialogProc);
        ScheduleStep(STEP_CLOSE);
        break;
    }
}

const BackgroundMode INSTALL_MODE = {InstallCreated, RunStep, STEP_WELCOME};

}  // namespace

int RunInstallMode(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int)
{
    CommandLineOptions options;
    ParseCommandLine(commandLine, &options);
    // A damaged or incomplete setup says so before it shows or writes anything.
    if (!ArchiveCheckOwnFile()) {
        if (!options.Silent) MessageBoxA(0, TRUNCATED_TEXT, "Install", MB_ICONERROR);
        return EXIT_DAMAGED;
    }
    if (options.Silent) return RunSilentInstall(&ConfigBlock, &options);
    HBRUSH background = previous ? 0 : CreateSolidBrush(ConfigBlock.BackgroundColor);
    int code = RunBackgroundWindow(instance, previous, SETUP_WINDOW_CLASS, LoadIconA(instance, MAKEINTRESOURCEA(IDI_SETUP)),
                                   background, "Install", WS_POPUP | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN,
                                   &INSTALL_MODE);
    RunInstalledProgram(&ConfigBlock);
    return code ? (int)EXIT_NO_WINDOW : (int)InstallState.ExitCode;
}
