// Tidewright: the demo product that the example manifest installs. A small
// window that draws a day of tides for a harbour. Its window class is the
// one the manifest names, so that setup can ask a running copy to quit.
#include <windows.h>

static const char WINDOW_CLASS[] = "TidewrightMainWindow";

// Water height in tenths of a metre for each hour of a semi-diurnal day.
static const int TIDE[25] = {32, 38, 43, 45, 43, 38, 31, 24, 18, 15, 16, 20, 27,
                             34, 40, 44, 44, 40, 34, 27, 21, 17, 16, 19, 25};

static void PaintTides(HWND window, HDC dc)
{
    RECT client;
    GetClientRect(window, &client);
    const int left = 40, top = 50;
    const int width = client.right - 2 * left, height = client.bottom - top - 40;
    if (width < 50 || height < 50) return;

    SetBkMode(dc, TRANSPARENT);
    static const char title[] = "Tidewright 1.0 - Saltmere harbour, hourly heights";
    TextOutA(dc, left, 16, title, sizeof(title) - 1);

    HBRUSH water = CreateSolidBrush(RGB(184, 210, 232));
    POINT points[27];
    for (int h = 0; h < 25; ++h) {
        points[h].x = left + width * h / 24;
        points[h].y = top + height - height * TIDE[h] / 50;
    }
    points[25].x = left + width;
    points[25].y = top + height;
    points[26].x = left;
    points[26].y = top + height;
    HGDIOBJ oldBrush = SelectObject(dc, water);
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
    Polygon(dc, points, 27);
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(water);
}

static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, &paint);
        PaintTides(window, dc);
        EndPaint(window, &paint);
        return 0;
    }
    case WM_SIZE:
        InvalidateRect(window, 0, TRUE);
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int showCommand)
{
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursor(0, IDC_ARROW);
    windowClass.hIcon = LoadIcon(0, IDI_APPLICATION);
    windowClass.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
    windowClass.lpszClassName = WINDOW_CLASS;
    if (!RegisterClassA(&windowClass)) return 1;

    HWND window = CreateWindowA(WINDOW_CLASS, "Tidewright", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, 560,
                                360, 0, 0, instance, 0);
    if (!window) return 1;
    ShowWindow(window, showCommand);
    UpdateWindow(window);

    // Setup and the uninstaller post WM_QUIT to this window's thread to ask
    // a running copy to close; GetMessage returns 0 for it and the loop ends.
    MSG message;
    while (GetMessageA(&message, 0, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return int(message.wParam);
}
