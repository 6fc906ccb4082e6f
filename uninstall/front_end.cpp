#include "uninstall/front_end.h"

#include "resources/resource.h"
#include "setup/modes.h"
#include "ui/background.h"
#include "ui/bitmaps.h"
#include "uninstall/front_end_rules.h"
#include "uninstall/removal.h"
#include "uninstall/self_delete.h"

int UninstallStep;

namespace {

const char CLASS_NAME[] = "UnInstallProg";

int ImageStep;

}  // namespace

void ScheduleUninstallStep(int step)
{
    UninstallStep = step;
    SetTimer(BackgroundWindow, STEP_TIMER, STEP_DELAY_MS, 0);
}

LRESULT CALLBACK UninstallWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE:
        BackgroundWindow = window;
        SetTimer(window, IMAGE_TIMER, IMAGE_DELAY_MS, 0);
        return 1;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 1;
    case WM_ACTIVATE:
    case WM_QUERYNEWPALETTE:
    case WM_PALETTEISCHANGING:
    case WM_PALETTECHANGED:
        RepaintOnPaletteChange(window, message, wParam, lParam);
        break;
    case WM_PAINT:
        return PaintImageSlots(window) ? 1 : 0;
    case WM_ERASEBKGND:
        PaintBackgroundBands((HDC)wParam);
        return 1;
    case WM_TIMER:
        if (wParam == IMAGE_TIMER) {
            KillTimer(window, IMAGE_TIMER);
            if (LoadStartupImage(ImageStep++))
                SetTimer(window, IMAGE_TIMER, IMAGE_DELAY_MS, 0);
            else
                ScheduleUninstallStep(3);
        } else if (wParam == STEP_TIMER) {
            KillTimer(window, STEP_TIMER);
            if (UninstallStep == 1)
                DestroyWindow(BackgroundWindow);
            else if (UninstallStep == 2 || UninstallStep == 3)
                PostMessageA(window, WM_USER + UninstallStep, 0, 0);
        }
        break;
    case WM_USER + 3: {
        INT_PTR answer = DialogBoxParamA(AppInstance, MAKEINTRESOURCEA(IDD_UNINSTALL_WELCOME), window,
                                         UninstallWelcomeDlgProc, 0);
        ScheduleUninstallStep(answer == 1 ? 2 : 1);
        break;
    }
    case WM_USER + 2:
        RemoveInstallation();
        DialogBoxParamA(AppInstance, MAKEINTRESOURCEA(IDD_UNINSTALL_FINISHED), window, UninstallFinishedDlgProc, 0);
        ScheduleSelfDeletion();
        ScheduleUninstallStep(1);
        break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

INT_PTR CALLBACK UninstallWelcomeDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG: {
        char text[512];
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
        char text[512];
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

int RunUninstallMode(HINSTANCE instance, HINSTANCE previous, LPSTR, int)
{
    HWND window = CreateDesktopWindow(instance, previous, CLASS_NAME, UninstallWndProc,
                                      LoadIconA(instance, MAKEINTRESOURCEA(IDI_UNINSTALL)), (HBRUSH)(COLOR_WINDOW + 1),
                                      "Uninstall", WS_POPUP | WS_VISIBLE);
    // No window, no timer: nothing would ever end the message loop.
    if (!window) return 1;
    return RunMessageLoop();
}
