// The start-up images: read one per timer tick from the program's own
// archive into movable memory, recorded in slots, and painted on every
// WM_PAINT through one shared palette.
#ifndef PINEMARSH_UI_BITMAPS_H
#define PINEMARSH_UI_BITMAPS_H

#include <windows.h>

// Loads start-up image index (0..7) into its slot and invalidates its area
// of BackgroundWindow. Returns 1 while more images follow, 0 after the last.
int LoadStartupImage(int index);

// WM_PAINT of the background window. Always returns 1.
int PaintImageSlots(HWND window);

#endif
