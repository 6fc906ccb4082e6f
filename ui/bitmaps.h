// The start-up images: read one per timer tick from the program's own
// archive into movable memory, recorded in slots, and painted on every
// WM_PAINT through one shared palette.
#ifndef PINEMARSH_UI_BITMAPS_H
#define PINEMARSH_UI_BITMAPS_H

#include <windows.h>

#include "platform/file.h"

// Loads start-up image index (0..7) into its slot and invalidates its area.
// Returns 1 while more images follow, 0 after the last.
int LoadStartupImage(int index);

// Reads and prepares one image entry into a new current block. Returns 1 on
// success.
int LoadImageEntry(FileHandle archive, const char* name);

// Records the current block in slot index if the last load succeeded.
void RecordImageSlot(int index, int x, int y, int mode);

// WM_PAINT of both modes' windows. Always returns 1.
int PaintImageSlots(HWND window);

// Paints the current block at (x, y), tiled by mode; first is set for slot 0.
void PaintImage(HWND window, HDC dc, int x, int y, int mode, int first);

#endif
