// A stand-in for a product that does not go at once when asked to close: a
// window of the demo's class that asks "Save changes?" and stays until the
// question is answered No; or, started with /linger, one that closes its
// window at once and whose process stays a second more, holding its
// program file, as one that saves its settings on the way out.
#include <string.h>
#include <windows.h>

static bool Linger;

static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CLOSE:
        if (Linger || MessageBoxA(window, "Save changes to the tide table?", "Tidewright", MB_YESNOCANCEL) == IDNO)
            DestroyWindow(window);
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int showCommand)
{
    Linger = strstr(commandLine, "/linger") != 0;
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursor(0, IDC_ARROW);
    windowClass.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
    windowClass.lpszClassName = "TidewrightMainWindow";
    if (!RegisterClassA(&windowClass)) return 1;
    HWND window = CreateWindowA(windowClass.lpszClassName, "Tide table (unsaved)", WS_OVERLAPPEDWINDOW,
                                CW_USEDEFAULT, CW_USEDEFAULT, 400, 200, 0, 0, instance, 0);
    if (!window) return 1;
    ShowWindow(window, showCommand);
    MSG message;
    while (GetMessageA(&message, 0, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    if (Linger) Sleep(1000);
    return int(message.wParam);
}
