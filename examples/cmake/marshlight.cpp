// Marshlight: a window with a lantern's glow, the program the example setup installs.
#include <windows.h>

static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_PAINT) {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, &paint);
        RECT area;
        GetClientRect(window, &area);
        // Rings are drawn from the largest (ring 8, radius 96, paler RGB(255,246,200)) down to the
        // smallest (ring 1, radius 12, deeper RGB(255,162,60)), so each smaller ring is painted
        // over the larger one and stays visible.
        for (int ring = 8; ring > 0; --ring) {
            HBRUSH brush = CreateSolidBrush(RGB(255, 150 + ring * 12, 40 + ring * 20));
            HGDIOBJ old = SelectObject(dc, brush);
            const int x = area.right / 2, y = area.bottom / 2, r = ring * 12;
            Ellipse(dc, x - r, y - r, x + r, y + r);
            SelectObject(dc, old);
            // The old brush is selected back first because a brush still selected into a device
            // context should not be deleted.
            DeleteObject(brush);
        }
        // 14 is the exact character count of the text, which has no terminator passed.
        TextOutA(dc, 12, 12, "Marshlight 1.0", 14);
        EndPaint(window, &paint);
        return 0;
    }
    if (message == WM_DESTROY) {
        // Makes GetMessageA in WinMain return 0, which ends its loop.
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show)
{
    // The setup asks a running copy to quit by this class (product.window_class).
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursor(NULL, IDC_ARROW);
    windowClass.hbrBackground = (HBRUSH)GetStockObject(BLACK_BRUSH);
    windowClass.lpszClassName = "MarshlightWindow";
    if (!RegisterClassA(&windowClass))
        return 1;
    // Must name the class registered above, or creation fails and WinMain returns 1.
    HWND window = CreateWindowA("MarshlightWindow", "Marshlight", WS_OVERLAPPEDWINDOW,
                                CW_USEDEFAULT, CW_USEDEFAULT, 320, 240, NULL, NULL, instance, NULL);
    if (!window)
        return 1;
    ShowWindow(window, show);
    MSG message;
    // Testing for > 0 ends the loop both on WM_QUIT (0) and on an error (-1).
    while (GetMessageA(&message, NULL, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return 0;
}
