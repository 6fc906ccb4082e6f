/*
 * Probes windows, the screen, BMP files, the registry and shell shortcuts on Windows, each call
 * returning a value or false for a test driver. Window lookups pass a small search struct through
 * EnumWindows' LPARAM to a callback that filters by owning process, visibility and class.
 * Message-box detection walks a dialog's children and leaves the decision to IsMessageTextControl.
 * CaptureScreen, Screenshot::Pixel and SaveBitmap share one layout: 24-bit BGR rows, top row
 * first, each padded to a multiple of 4 bytes. LoadPicture parses BMP bytes by hand with Le and
 * maps 8-bit indices through a second file's colour table. ReadShortcut needs COM to be
 * initialised on the calling thread, which nothing here does.
 */
#include "probes.h"
#include "window_log.h"

#include <commctrl.h>
#include <string.h>
#include <objbase.h>
#include <shlobj.h>
#include <stdio.h>

namespace {

// Carries CollectDialog's filter and output; with anyClass false only windows of the standard
// dialog class "#32770" are kept.
struct DialogSearch {
    DWORD processId;
    std::vector<HWND>* found;
    bool anyClass;
};

// Always returns TRUE so EnumWindows visits every top-level window, appending each visible match
// to the vector in enumeration order.
BOOL CALLBACK CollectDialog(HWND window, LPARAM param)
{
    DialogSearch* search = reinterpret_cast<DialogSearch*>(param);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == search->processId && IsWindowVisible(window) && (search->anyClass || ClassOf(window) == "#32770"))
        search->found->push_back(window);
    return TRUE;
}

struct ClassSearch {
    const std::string* className;
    HWND found;
};

// Returning FALSE stops EnumWindows at the first visible window of the class; found stays NULL if
// none matches.
BOOL CALLBACK MatchClass(HWND window, LPARAM param)
{
    ClassSearch* search = reinterpret_cast<ClassSearch*>(param);
    if (IsWindowVisible(window) && ClassOf(window) == *search->className) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

// Scans direct children only and returns the first one IsMessageTextControl accepts. Its last
// argument is true only for a child with id 0xFFFF and non-empty text.
HWND MessageTextControl(HWND dialog)
{
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        const int id = GetDlgCtrlID(child);
        if (IsMessageTextControl(id, ClassOf(child).c_str(), GetWindowLongA(child, GWL_STYLE),
                                 id == 0xFFFF && !WindowText(child).empty()))
            return child;
    }
    return NULL;
}

// Only the exact strings "HKLM" and "HKCU" are recognised; anything else, lowercase included,
// yields NULL.
HKEY RootKey(const std::string& root)
{
    if (root == "HKLM")
        return HKEY_LOCAL_MACHINE;
    if (root == "HKCU")
        return HKEY_CURRENT_USER;
    return NULL;
}

} // namespace

// Same enumeration as ProcessWindows but limited to dialog-class windows.
std::vector<HWND> ProcessDialogs(DWORD processId)
{
    std::vector<HWND> found;
    DialogSearch search = {processId, &found, false};
    EnumWindows(CollectDialog, reinterpret_cast<LPARAM>(&search));
    return found;
}

std::vector<HWND> ProcessWindows(DWORD processId)
{
    std::vector<HWND> found;
    DialogSearch search = {processId, &found, true};
    EnumWindows(CollectDialog, reinterpret_cast<LPARAM>(&search));
    return found;
}

HWND FindWindowOfClass(const std::string& className)
{
    ClassSearch search = {&className, NULL};
    EnumWindows(MatchClass, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// SMTO_ABORTIFHUNG with a 5000 ms timeout keeps a hung target from blocking the driver; failure or
// timeout gives an empty string. Text longer than 4095 chars is cut to 4095.
std::string WindowText(HWND window)
{
    char text[4096];
    DWORD_PTR length = 0;
    if (!SendMessageTimeoutA(window, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text),
                             SMTO_ABORTIFHUNG, 5000, &length))
        return std::string();
    // Forces a terminator even if the target filled the whole buffer.
    text[sizeof text - 1] = 0;
    return std::string(text, length < sizeof text ? length : sizeof text - 1);
}

// GetClassNameA returns 0 on failure, giving an empty string; names beyond 255 chars are
// truncated.
std::string ClassOf(HWND window)
{
    char name[256];
    int length = GetClassNameA(window, name, sizeof name);
    return std::string(name, length > 0 ? length : 0);
}

bool IsMessageBox(HWND dialog)
{
    return MessageTextControl(dialog) != NULL;
}

std::string MessageBoxText(HWND dialog)
{
    HWND control = MessageTextControl(dialog);
    return control ? WindowText(control) : std::string();
}

// PBM_GETRANGE with TRUE returns the low limit and with FALSE the high one. If any of the three
// calls fails or times out, none of the outputs is written.
bool ReadProgress(HWND bar, int* position, int* low, int* high)
{
    DWORD_PTR pos = 0, lo = 0, hi = 0;
    if (!SendMessageTimeoutA(bar, PBM_GETPOS, 0, 0, SMTO_ABORTIFHUNG, 5000, &pos) ||
        !SendMessageTimeoutA(bar, PBM_GETRANGE, TRUE, 0, SMTO_ABORTIFHUNG, 5000, &lo) ||
        !SendMessageTimeoutA(bar, PBM_GETRANGE, FALSE, 0, SMTO_ABORTIFHUNG, 5000, &hi))
        return false;
    *position = static_cast<int>(pos);
    *low = static_cast<int>(lo);
    *high = static_cast<int>(hi);
    return true;
}

// Returns 0x00RRGGBB, or -1 outside the image. Each row is padded to 4 bytes and stored B, G, R.
// Example: width 5 gives 15 bytes, so stride 16, and pixel (2,1) starts at byte 16 + 6 = 22.
long Screenshot::Pixel(int x, int y) const
{
    if (x < 0 || y < 0 || x >= width || y >= height)
        return -1;
    const int stride = (width * 3 + 3) & ~3;
    const unsigned char* p = &pixels[static_cast<size_t>(y) * stride + x * 3];
    return (static_cast<long>(p[2]) << 16) | (p[1] << 8) | p[0];
}

// Captures the primary screen only, at SM_CXSCREEN by SM_CYSCREEN. If the DIB cannot be created,
// shot is left unchanged and false is returned. If only BitBlt fails, shot is still filled but
// false is returned.
bool CaptureScreen(Screenshot* shot)
{
    const int width = GetSystemMetrics(SM_CXSCREEN);
    const int height = GetSystemMetrics(SM_CYSCREEN);
    HDC screen = GetDC(NULL);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    // Negative height makes row 0 the top of the screen, the order Pixel assumes.
    info.bmiHeader.biHeight = -height;  // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = NULL;
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, NULL, 0);
    bool ok = false;
    if (bitmap && bits) {
        HGDIOBJ old = SelectObject(memory, bitmap);
        ok = BitBlt(memory, 0, 0, width, height, screen, 0, 0, SRCCOPY) != 0;
        // Makes sure GDI has finished drawing into the DIB before its bits are copied.
        GdiFlush();
        SelectObject(memory, old);
        const int stride = (width * 3 + 3) & ~3;
        shot->width = width;
        shot->height = height;
        shot->pixels.assign(static_cast<unsigned char*>(bits),
                            static_cast<unsigned char*>(bits) + static_cast<size_t>(stride) * height);
    }
    if (bitmap)
        DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(NULL, screen);
    return ok;
}

// Writes a 24-bit BMP with a positive height, so the loop writes the last row first. Returns false
// on any open, write or close failure, possibly leaving a partial file behind.
bool SaveBitmap(const Screenshot& shot, const std::string& path)
{
    const int stride = (shot.width * 3 + 3) & ~3;
    const DWORD imageSize = static_cast<DWORD>(stride) * shot.height;
    BITMAPFILEHEADER file = {};
    BITMAPINFOHEADER header = {};
    // BMP file signature.
    file.bfType = 0x4D42;
    file.bfOffBits = sizeof file + sizeof header;
    file.bfSize = file.bfOffBits + imageSize;
    header.biSize = sizeof header;
    header.biWidth = shot.width;
    header.biHeight = shot.height;  // a file is bottom-up: rows are written reversed
    header.biPlanes = 1;
    header.biBitCount = 24;
    header.biSizeImage = imageSize;
    FILE* out = fopen(path.c_str(), "wb");
    if (!out)
        return false;
    bool ok = fwrite(&file, sizeof file, 1, out) == 1 && fwrite(&header, sizeof header, 1, out) == 1;
    for (int row = shot.height - 1; ok && row >= 0; --row)
        ok = fwrite(&shot.pixels[static_cast<size_t>(row) * stride], stride, 1, out) == 1;
    return fclose(out) == 0 && ok;
}

namespace {

// Appends to data without clearing it; a read error ends the loop as if at end of file, still
// returning true.
bool ReadWholeFile(const std::string& path, std::vector<unsigned char>* data)
{
    FILE* in = fopen(path.c_str(), "rb");
    if (!in)
        return false;
    unsigned char buffer[65536];
    size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, in)) > 0)
        data->insert(data->end(), buffer, buffer + got);
    fclose(in);
    return true;
}

// Reads `bytes` bytes at `at` as little-endian, treating bytes past the end as 0 so short files
// never read out of bounds. Example: bytes 0x42 0x4D read with bytes=2 give 0x4D42.
unsigned long Le(const std::vector<unsigned char>& d, size_t at, int bytes)
{
    unsigned long value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = (value << 8) | (at + i < d.size() ? d[at + i] : 0);
    return value;
}

// The colour table of a BMP file (0x00RRGGBB each), empty for 24 bpp.
std::vector<long> ColourTable(const std::vector<unsigned char>& d)
{
    // Offsets 14, 28 and 46 hold the info-header size, bit count and colours-used count, the last
    // clipped to 16 bits. A count of 0 means all 2^bits entries; for 8 bpp that is 256 entries of
    // 4 bytes starting at 14 + header size.
    std::vector<long> table;
    const unsigned long headerSize = Le(d, 14, 4);
    const unsigned bits = Le(d, 28, 2);
    unsigned long count = Le(d, 46, 4) & 0xFFFF;
    if (bits == 24)
        return table;
    if (count == 0)
        count = 1ul << bits;
    for (unsigned long i = 0; i < count; ++i) {
        const size_t at = 14 + headerSize + 4 * i;
        table.push_back((Le(d, at + 2, 1) << 16) | (Le(d, at + 1, 1) << 8) | Le(d, at, 1));
    }
    return table;
}

} // namespace

// Fills pixels with 0x00RRGGBB per pixel, top row first. For 8 bpp it also fills indices. The
// file's own colour table is only skipped over; colours come from the palette file's table. Pixel
// data is assumed to start right after that table.
bool LoadPicture(const std::string& path, const std::string& palette, Picture* picture)
{
    std::vector<unsigned char> d, p;
    if (!ReadWholeFile(path, &d) || !ReadWholeFile(palette, &p) || Le(d, 0, 2) != 0x4D42)
        return false;
    const unsigned long headerSize = Le(d, 14, 4);
    const int width = static_cast<int>(Le(d, 18, 4) & 0xFFFF);
    const int height = static_cast<int>(Le(d, 22, 4) & 0xFFFF);
    const unsigned bits = Le(d, 28, 2);
    if (bits != 8 && bits != 24)
        return false;
    const std::vector<long> own = ColourTable(d);
    const std::vector<long> table = ColourTable(p);
    const size_t start = 14 + headerSize + 4 * own.size();
    // Rows are padded to 32 bits. Example: width 10 at 8 bpp is (80+31)/32*4 = 12 bytes; at 24 bpp
    // it is (240+31)/32*4 = 32 bytes.
    const size_t stride = ((static_cast<size_t>(width) * bits + 31) / 32) * 4;
    picture->width = width;
    picture->height = height;
    picture->pixels.assign(static_cast<size_t>(width) * height, -1);
    picture->indices.assign(static_cast<size_t>(width) * height, -1);
    for (int y = 0; y < height; ++y) {
        // BMP rows are stored bottom-up, so picture row y reads file row height-1-y.
        const size_t row = start + static_cast<size_t>(height - 1 - y) * stride;
        for (int x = 0; x < width; ++x) {
            long colour;
            if (bits == 24) {
                // Bytes stored B, G, R read little-endian give 0x00RRGGBB directly; indices stay
                // -1 for 24 bpp.
                colour = static_cast<long>(Le(d, row + 3 * x, 3));
            } else {
                const unsigned long index = Le(d, row + x, 1);
                // An index beyond the palette's table gives colour -1.
                colour = index < table.size() ? table[index] : -1;
                picture->indices[static_cast<size_t>(y) * width + x] = static_cast<int>(index);
            }
            picture->pixels[static_cast<size_t>(y) * width + x] = colour;
        }
    }
    return true;
}

// A 4-byte REG_DWORD comes back as decimal text with kind "dword". REG_SZ and REG_EXPAND_SZ come
// back unexpanded with kind "sz". Other types, or data over 2047 bytes, give false; kind may be
// NULL.
bool ReadRegistryString(const std::string& root, const std::string& key,
                        const std::string& value, std::string* text, std::string* kind)
{
    HKEY handle;
    if (RegOpenKeyExA(RootKey(root), key.c_str(), 0, KEY_QUERY_VALUE, &handle) != ERROR_SUCCESS)
        return false;
    char data[2048];
    // One byte is held back so data[size] below always has room for a terminator.
    DWORD size = sizeof data - 1;
    DWORD type = 0;
    LONG result = RegQueryValueExA(handle, value.c_str(), NULL, &type,
                                   reinterpret_cast<BYTE*>(data), &size);
    RegCloseKey(handle);
    if (result == ERROR_SUCCESS && type == REG_DWORD && size == 4) {
        DWORD number;
        memcpy(&number, data, 4);
        *text = std::to_string(number);
        if (kind) *kind = "dword";
        return true;
    }
    if (result != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ))
        return false;
    data[size] = 0;
    *text = data;
    if (kind) *kind = "sz";
    return true;
}

bool RegistryKeyExists(const std::string& root, const std::string& key)
{
    HKEY handle;
    if (RegOpenKeyExA(RootKey(root), key.c_str(), 0, KEY_QUERY_VALUE, &handle) != ERROR_SUCCESS)
        return false;
    RegCloseKey(handle);
    return true;
}

// Creates the key if missing, then stores text as REG_SZ; the size counts its terminating null.
bool WriteRegistryString(const std::string& root, const std::string& key,
                         const std::string& value, const std::string& text)
{
    HKEY handle;
    if (RegCreateKeyExA(RootKey(root), key.c_str(), 0, NULL, 0, KEY_SET_VALUE, NULL, &handle,
                        NULL) != ERROR_SUCCESS)
        return false;
    LONG result = RegSetValueExA(handle, value.c_str(), 0, REG_SZ,
                                 reinterpret_cast<const BYTE*>(text.c_str()),
                                 static_cast<DWORD>(text.size() + 1));
    RegCloseKey(handle);
    return result == ERROR_SUCCESS;
}

// Loads the .lnk through IPersistFile after converting the path with the ANSI code page.
// SLGP_RAWPATH keeps environment variables in the target unexpanded.
bool ReadShortcut(const std::string& path, ShortcutInfo* info)
{
    if (!PathExists(path))
        return false;
    IShellLinkA* link = NULL;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, NULL, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                reinterpret_cast<void**>(&link))))
        return false;
    IPersistFile* file = NULL;
    bool ok = SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)));
    if (ok) {
        wchar_t widePath[MAX_PATH];
        MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, widePath, MAX_PATH);
        ok = SUCCEEDED(file->Load(widePath, STGM_READ));
        file->Release();
    }
    if (ok) {
        char text[MAX_PATH * 2] = "";
        link->GetPath(text, sizeof text, NULL, SLGP_RAWPATH);
        info->target = text;
        // Clearing the buffer before each getter keeps a failing getter from repeating the
        // previous field's text.
        text[0] = 0;
        link->GetArguments(text, sizeof text);
        info->arguments = text;
        text[0] = 0;
        link->GetDescription(text, sizeof text);
        info->description = text;
        text[0] = 0;
        int index = 0;
        link->GetIconLocation(text, sizeof text, &index);
        info->iconFile = text;
        info->iconIndex = index;
    }
    link->Release();
    return ok;
}

// Any attribute result counts, so directories also exist; an invalid path or an access failure
// reads as missing.
bool PathExists(const std::string& path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}
