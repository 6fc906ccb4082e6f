// What the end-to-end driver can see and do in a Wine prefix: windows of a
// process, their controls, the screen, the registry, shortcuts and files.
// Every function here works on one thing and reports plainly; waiting and
// reporting results are the interpreter's business (driver.cpp).
#ifndef PINEMARSH_E2E_PROBES_H
#define PINEMARSH_E2E_PROBES_H

#include <windows.h>

#include <string>
#include <vector>

// Visible top-level dialogs ("#32770") of the process with this id, in
// z-order.
std::vector<HWND> ProcessDialogs(DWORD processId);
// Its visible top-level windows of any class.
std::vector<HWND> ProcessWindows(DWORD processId);

// A visible top-level window of this class, of any process, or null.
HWND FindWindowOfClass(const std::string& className);

std::string WindowText(HWND window);
std::string ClassOf(HWND window);
bool IsMessageBox(HWND dialog);
// The text of a message box (its text control), empty if it has none.
std::string MessageBoxText(HWND dialog);

// Reads a progress bar; false when the window does not answer.
bool ReadProgress(HWND bar, int* position, int* low, int* high);

// The whole screen as 24-bit pixels, rows top-down, 3 bytes each (B, G, R).
struct Screenshot {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> pixels;
    // 0x00RRGGBB of one pixel, or -1 outside the picture.
    long Pixel(int x, int y) const;
};
bool CaptureScreen(Screenshot* shot);
bool SaveBitmap(const Screenshot& shot, const std::string& path);

// A BMP file as painted: 0x00RRGGBB per pixel, rows top-down. An image with
// a colour table takes its colours from palette's table instead (the stub
// paints every such image through the palette of the first one).
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<long> pixels;
    std::vector<int> indices;  // colour-table index per pixel, -1 for 24 bpp
};
bool LoadPicture(const std::string& path, const std::string& palette, Picture* picture);

// Registry. root is "HKLM" or "HKCU". A missing value or key gives false. A
// REG_DWORD reads as its decimal number; kind (when given) is "sz" or "dword".
bool ReadRegistryString(const std::string& root, const std::string& key,
                        const std::string& value, std::string* text, std::string* kind = NULL);
bool RegistryKeyExists(const std::string& root, const std::string& key);
bool WriteRegistryString(const std::string& root, const std::string& key,
                         const std::string& value, const std::string& text);

struct ShortcutInfo {
    std::string target;
    std::string arguments;
    std::string description;
    std::string iconFile;
    int iconIndex = 0;
};
// Loads a .lnk through the shell-link object; false when it does not load.
bool ReadShortcut(const std::string& path, ShortcutInfo* info);

bool PathExists(const std::string& path);

#endif
