// The background window both modes share: band painting, palette handling,
// the start-up images and the step timer.
#include "ui/background.h"

#include "ui/bitmaps.h"
#include "ui/image_rules.h"

HINSTANCE AppInstance;
HWND BackgroundWindow;
int PaletteDisplay;

namespace {

const int TOP_BAND_HEIGHT = 96;
// The blue band starts 4 pixels inside the 96-pixel top band; the top band is painted last and
// covers that overlap.
const int BLUE_BAND_START = 92;
const int BOTTOM_BAND_HEIGHT = 61;

// The one-shot step timer and the image sequence.
const UINT STEP_TIMER = 1;
const UINT IMAGE_TIMER = 2;
const UINT STEP_DELAY_MS = 50;
const UINT IMAGE_DELAY_MS = 10;
// Steps run from a posted message, so that a step's modal dialog never runs
// inside the timer's handler.
const UINT STEP_MESSAGE = WM_USER;

HBRUSH WhiteBrush;
HBRUSH BlueBrush;

const BackgroundMode* Mode;
int PendingStep;
int ImageStep;

void PaintBackgroundBands(HDC dc)
{
    if (!WhiteBrush) {
        WhiteBrush = CreateSolidBrush(0x00FFFFFF);
        BlueBrush = CreateSolidBrush(BAND_BLUE);
    }
    HBRUSH blue = BlueBrush;
    // On palette displays a brush of the nearest colour the device can show is made for each
    // paint, and it is deleted at the end.
    if (PaletteDisplay) blue = CreateSolidBrush(GetNearestColor(dc, BAND_BLUE));

    RECT client;
    GetClientRect(BackgroundWindow, &client);
    RECT band = client;
    band.top = client.bottom - BOTTOM_BAND_HEIGHT;
    FillRect(dc, &band, WhiteBrush);
    band.top = BLUE_BAND_START;
    band.bottom = client.bottom - BOTTOM_BAND_HEIGHT;
    FillRect(dc, &band, blue);
    band.top = 0;
    band.bottom = TOP_BAND_HEIGHT;
    FillRect(dc, &band, WhiteBrush);

    if (blue != BlueBrush) DeleteObject(blue);
}

LRESULT CALLBACK BackgroundWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE:
        BackgroundWindow = window;
        // Mode is set before the window is created, because this handler uses it.
        if (Mode->created) Mode->created(window);
        SetTimer(window, IMAGE_TIMER, IMAGE_DELAY_MS, 0);
        return 1;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 1;
    case WM_ACTIVATE:
        RepaintOnPaletteChange(window, message, wParam, lParam);
        break;
    case WM_PAINT:
        // Only the images are drawn here; the bands are painted in WM_ERASEBKGND.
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
        // Both timers fire once: each is killed here and must be armed again to fire again.
        KillTimer(window, wParam);
        if (wParam == STEP_TIMER) {
            // Only the latest step is kept in PendingStep, so two steps scheduled before the timer
            // fires run just the second one.
            PostMessageA(window, STEP_MESSAGE, PendingStep, 0);
        } else if (wParam == IMAGE_TIMER) {
            // Each load that returns nonzero arms the next image in 10 ms; the first load that
            // returns 0 hands control to the mode's first step.
            if (LoadStartupImage(ImageStep++))
                SetTimer(window, IMAGE_TIMER, IMAGE_DELAY_MS, 0);
            else
                ScheduleBackgroundStep(Mode->firstStep);
        }
        break;
    case STEP_MESSAGE:
        Mode->runStep(window, (int)wParam);
        break;
    }
    // Cases that break still reach DefWindowProcA; only the cases that return skip it.
    return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

void DetectPaletteDisplay(HWND window)
{
    HDC dc = GetDC(window);
    int depth = GetDeviceCaps(dc, PLANES) * GetDeviceCaps(dc, BITSPIXEL);
    ReleaseDC(window, dc);
    // Planes times bits per pixel: for example 1 × 8 = 8 gives 100, while 1 × 32 gives 0.
    PaletteDisplay = depth <= 8 ? 100 : 0;
}

void RepaintOnPaletteChange(HWND, UINT message, WPARAM wParam, LPARAM)
{
    if (!PaletteDisplay) return;
    // Repaints on activation, when the window may realize its palette, or when another window
    // changed the palette; a change made by the background window itself causes no repaint.
    if ((message == WM_ACTIVATE && LOWORD(wParam) != WA_INACTIVE) || message == WM_QUERYNEWPALETTE ||
        (message == WM_PALETTECHANGED && (HWND)wParam != BackgroundWindow))
        InvalidateRect(BackgroundWindow, 0, FALSE);
}

void ScheduleBackgroundStep(int step)
{
    PendingStep = step;
    // Setting the same timer ID again replaces a pending step timer, restarting its 50 ms delay.
    SetTimer(BackgroundWindow, STEP_TIMER, STEP_DELAY_MS, 0);
}

int RunBackgroundWindow(HINSTANCE instance, HINSTANCE previous, const char* className, HICON icon,
                        HBRUSH background, const char* caption, DWORD style, const BackgroundMode* mode)
{
    AppInstance = instance;
    Mode = mode;
    if (!previous) {
        WNDCLASSEXA windowClass = {};
        windowClass.cbSize = sizeof(windowClass);
        windowClass.style = CS_HREDRAW | CS_VREDRAW;
        windowClass.lpfnWndProc = BackgroundWindowProc;
        windowClass.hInstance = instance;
        windowClass.hIcon = icon;
        windowClass.hCursor = LoadCursorA(0, IDC_ARROW);
        windowClass.hbrBackground = background;
        windowClass.lpszClassName = className;
        RegisterClassExA(&windowClass);
    }
    RECT desktop;
    GetWindowRect(GetDesktopWindow(), &desktop);
    // The window is given the desktop window's full rectangle.
    HWND window = CreateWindowExA(0, className, caption, style, desktop.left, desktop.top,
                                  desktop.right - desktop.left, desktop.bottom - desktop.top, 0, 0, instance, 0);
    if (!window) return 1;
    MSG message;
    while (GetMessageA(&message, 0, 0, 0)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    // This is WM_QUIT's wParam, which is 0 because WM_DESTROY posts PostQuitMessage(0).
    return (int)message.wParam;
}
