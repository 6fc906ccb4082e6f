// Band painting and palette handling shared by the install and uninstall
// windows.
#include "ui/background.h"

HINSTANCE AppInstance;
HWND BackgroundWindow;
int PaletteDisplay;

namespace {

const COLORREF BAND_BLUE = 0x00AA8056;
const int TOP_BAND_HEIGHT = 96;
const int BLUE_BAND_START = 92;
const int BOTTOM_BAND_HEIGHT = 61;

HBRUSH WhiteBrush;
HBRUSH BlueBrush;

}  // namespace

void DetectPaletteDisplay(HWND window)
{
    HDC dc = GetDC(window);
    int depth = GetDeviceCaps(dc, PLANES) * GetDeviceCaps(dc, BITSPIXEL);
    ReleaseDC(window, dc);
    PaletteDisplay = depth <= 8 ? 100 : 0;
}

void RepaintOnPaletteChange(HWND, UINT message, WPARAM wParam, LPARAM)
{
    if (!PaletteDisplay) return;
    if ((message == WM_ACTIVATE && LOWORD(wParam) != WA_INACTIVE) || message == WM_QUERYNEWPALETTE ||
        (message == WM_PALETTECHANGED && (HWND)wParam != BackgroundWindow))
        InvalidateRect(BackgroundWindow, 0, FALSE);
}

HWND CreateDesktopWindow(HINSTANCE instance, HINSTANCE previous, const char* className, WNDPROC procedure,
                         HICON icon, HBRUSH background, const char* caption, DWORD style)
{
    AppInstance = instance;
    if (!previous) {
        WNDCLASSEXA windowClass = {};
        windowClass.cbSize = sizeof(windowClass);
        windowClass.style = CS_HREDRAW | CS_VREDRAW;
        windowClass.lpfnWndProc = procedure;
        windowClass.hInstance = instance;
        windowClass.hIcon = icon;
        windowClass.hCursor = LoadCursorA(0, IDC_ARROW);
        windowClass.hbrBackground = background;
        windowClass.lpszClassName = className;
        RegisterClassExA(&windowClass);
    }
    RECT desktop;
    GetWindowRect(GetDesktopWindow(), &desktop);
    return CreateWindowExA(0, className, caption, style, desktop.left, desktop.top, desktop.right - desktop.left,
                           desktop.bottom - desktop.top, 0, 0, instance, 0);
}

int RunMessageLoop()
{
    MSG message;
    while (GetMessageA(&message, 0, 0, 0)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return (int)message.wParam;
}

void PaintBackgroundBands(HDC dc)
{
    if (!WhiteBrush) {
        WhiteBrush = CreateSolidBrush(0x00FFFFFF);
        BlueBrush = CreateSolidBrush(BAND_BLUE);
    }
    HBRUSH blue = BlueBrush;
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
