// What both modes' full-screen windows share: the window itself, whether the
// display works through a palette, the band painting, and install mode's
// step machine.
#ifndef PINEMARSH_UI_BACKGROUND_H
#define PINEMARSH_UI_BACKGROUND_H

#include <windows.h>

extern HINSTANCE AppInstance;
extern HWND BackgroundWindow;
// 100 on displays of 8 bits per pixel or fewer, else 0: also the offset from
// the welcome and finished dialogs to their palette-display variants.
extern int PaletteDisplay;

// Both windows' timers: the one-shot step timer and the image sequence.
const UINT STEP_TIMER = 1;
const UINT IMAGE_TIMER = 2;
const UINT STEP_DELAY_MS = 50;
const UINT IMAGE_DELAY_MS = 10;

void DetectPaletteDisplay(HWND window);
void RepaintOnPaletteChange(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void PaintBackgroundBands(HDC dc);

// Sets AppInstance, registers the window class (unless previous is set) and
// creates a window of it with caption and style over the whole desktop.
// Null when the window cannot be made.
HWND CreateDesktopWindow(HINSTANCE instance, HINSTANCE previous, const char* className, WNDPROC procedure,
                         HICON icon, HBRUSH background, const char* caption, DWORD style);

// Dispatches the thread's messages until WM_QUIT; returns its code.
int RunMessageLoop();

// Install mode: the background window and its wizard steps.
extern int WizardStep;
void ScheduleStep(int step);
LRESULT CALLBACK InstallWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

#endif
