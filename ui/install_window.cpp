// Install mode's full-screen background window: the start-up images, then
// the wizard, one modal dialog per step.
#include <windows.h>
#include <commctrl.h>

#include "install/engine.h"
#include "install/wizard.h"
#include "resources/resource.h"
#include "setup/modes.h"
#include "ui/background.h"
#include "ui/bitmaps.h"

#include "archive/archive.h"

// The step the next STEP_TIMER tick runs: 1 destroys the window, and 2 to 5 are posted as WM_USER
// + step for RunStep.
int WizardStep;

namespace {

const char CLASS_NAME[] = "PinemarshSetupClass";
const char TRUNCATED_TEXT[] =
    "This setup program is truncated.  It's most likely that the download wasn't fully completed.  "
    "Please get a new copy.";

// The index passed to LoadStartupImage, counting up once per IMAGE_TIMER tick.
int ImageStep;
// Open from step 4 until the progress dialog returns or step 1 runs; otherwise
// INVALID_FILE_HANDLE.
FileHandle WizardArchive = INVALID_FILE_HANDLE;

// The progress bar class lives in COMCTL32; without it the progress dialog
// has no bar.
int LoadCommonControls()
{
    // Looked up at run time; if the DLL or its InitCommonControlsEx is absent, RunStep picks
    // IDD_PROGRESS_PLAIN.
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
    // Blocks until the dialog ends and returns the value its procedure passed to EndDialog.
    return DialogBoxParamA(AppInstance, MAKEINTRESOURCEA(resource), owner, procedure, 0);
}

void RunStep(HWND window, int step)
{
    // Each step schedules its successor through the timer. After 4 comes 2 on IDC_FINISH,
    // otherwise 1; after 2 comes 3 on result 1, otherwise 5; after 3 and 5 comes 1.
    switch (step) {
    case 2: {
        int resource = LoadCommonControls() ? IDD_PROGRESS : IDD_PROGRESS_PLAIN;
        INT_PTR result = ShowDialog(window, resource, ProgressDialogProc);
        // Closed once the progress dialog returns, whatever its result.
        CloseWizardArchive();
        ScheduleStep(result == 1 ? 3 : 5);
        break;
    }
    case 3:
        // The resource id is offset by PaletteDisplay, the same as for the welcome dialog.
        ShowDialog(window, IDD_FINISHED + PaletteDisplay, FinishedDialogProc);
        ScheduleStep(1);
        break;
    case 4:
        // A configuration block damaged in the file deciphers to noise: the
        // setup is as unusable as a truncated one.
        WizardArchive = ConfigBlockFault(&ConfigBlock) ? INVALID_FILE_HANDLE : ArchiveOpen(0);
        // A faulty configuration block and a failed ArchiveOpen both end at the truncated-setup
        // message and close.
        if (WizardArchive == INVALID_FILE_HANDLE) {
            MessageBoxA(window, TRUNCATED_TEXT, "Install", MB_ICONERROR);
            ScheduleStep(1);
        } else {
            INT_PTR result = ShowDialog(window, IDD_WELCOME + PaletteDisplay, WelcomeDialogProc);
            ScheduleStep(result == IDC_FINISH ? 2 : 1);
        }
        break;
    case 5:
        ShowDialog(window, IDD_PROGRESS, RemovalDialogProc);
        ScheduleStep(1);
        break;
    }
}

}  // namespace

void ScheduleStep(int step)
{
    // The step runs on the tick after STEP_DELAY_MS. Setting the same timer id again replaces it,
    // so only the last scheduled step runs.
    WizardStep = step;
    SetTimer(BackgroundWindow, STEP_TIMER, STEP_DELAY_MS, 0);
}

LRESULT CALLBACK InstallWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE:
        // Set before any timer starts, since ScheduleStep arms its timer on BackgroundWindow.
        BackgroundWindow = window;
        DetectPaletteDisplay(window);
        DefaultInstallFolder();
        // Starts the image chain: each tick loads one image, and the tick after the last schedules
        // step 4.
        SetTimer(window, IMAGE_TIMER, IMAGE_DELAY_MS, 0);
        return 1;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 1;
    case WM_ACTIVATE:
        RepaintOnPaletteChange(window, message, wParam, lParam);
        break;
    case WM_PAINT:
        return PaintImageSlots(window) ? 1 : 0;
    case WM_ERASEBKGND:
        PaintBackgroundBands((HDC)wParam);
        return 1;
    case WM_QUERYNEWPALETTE:
    case WM_PALETTEISCHANGING:
    case WM_PALETTECHANGED:
        RepaintOnPaletteChange(window, message, wParam, lParam);
        return 0;
    case WM_TIMER:
        if (wParam == STEP_TIMER) {
            // Killed on each tick so every schedule fires once.
            KillTimer(window, STEP_TIMER);
            if (WizardStep == 1) {
                CloseWizardArchive();
                DestroyWindow(BackgroundWindow);
            } else if (WizardStep >= 2 && WizardStep <= 5) {
                // Posted rather than run here, so the step's modal dialog starts from its own
                // message instead of inside WM_TIMER.
                PostMessageA(window, WM_USER + WizardStep, 0, 0);
            }
        } else if (wParam == IMAGE_TIMER) {
            KillTimer(window, IMAGE_TIMER);
            // ImageStep is used before it is incremented, so loads go 0, 1, 2 and on; a 0 return
            // after the last image moves to step 4.
            if (LoadStartupImage(ImageStep++))
                SetTimer(window, IMAGE_TIMER, IMAGE_DELAY_MS, 0);
            else
                ScheduleStep(4);
        }
        break;
    case WM_USER + 2:
    case WM_USER + 3:
    case WM_USER + 4:
    case WM_USER + 5:
        RunStep(window, message - WM_USER);
        break;
    }
    // Messages handled above without returning still reach DefWindowProcA.
    return DefWindowProcA(window, message, wParam, lParam);
}

int RunInstallMode(HINSTANCE instance, HINSTANCE previous, LPSTR, int)
{
    // Only the first instance creates a brush in the configured background colour.
    HBRUSH background = previous ? 0 : CreateSolidBrush(ConfigBlock.BackgroundColor);
    HWND window = CreateDesktopWindow(instance, previous, CLASS_NAME, InstallWindowProc,
                                      LoadIconA(instance, MAKEINTRESOURCEA(IDI_SETUP)), background, "Install",
                                      WS_POPUP | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN);
    // Without its window nothing would ever end the message loop.
    if (!window) return 1;
    int code = RunMessageLoop();
    // Runs once the message loop has ended, after the window is destroyed.
    RunInstalledProgram();
    return code;
}
