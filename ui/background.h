// The full-screen background window both modes run in: the window itself,
// whether the display works through a palette, the band painting, the
// start-up image sequence and a step machine that a mode drives with its own
// steps. This layer knows nothing of what the steps do.
#ifndef PINEMARSH_UI_BACKGROUND_H
#define PINEMARSH_UI_BACKGROUND_H

#include <windows.h>

extern HINSTANCE AppInstance;
extern HWND BackgroundWindow;
// 100 on displays of 8 bits per pixel or fewer, else 0: also the offset from
// the welcome and finished dialogs to their palette-display variants.
extern int PaletteDisplay;

void DetectPaletteDisplay(HWND window);
void RepaintOnPaletteChange(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// What a mode does in the background window: created runs in WM_CREATE once
// BackgroundWindow is set (may be null); runStep runs each step that
// ScheduleBackgroundStep armed, from the message loop after the handler
// that armed it has returned; firstStep is armed once the last start-up
// image is loaded.
struct BackgroundMode {
    void (*created)(HWND window);
    void (*runStep)(HWND window, int step);
    int firstStep;
};

// Sets AppInstance, registers the window class (unless previous is set),
// covers the desktop with a window of it and runs the message loop until
// the window is destroyed. Returns the loop's exit code, or 1 when the
// window cannot be made (nothing would ever end the loop).
int RunBackgroundWindow(HINSTANCE instance, HINSTANCE previous, const char* className, HICON icon,
                        HBRUSH background, const char* caption, DWORD style, const BackgroundMode* mode);

// Arms the one-shot step timer: step runs in about 50 ms.
void ScheduleBackgroundStep(int step);

#endif
