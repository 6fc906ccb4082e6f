#include "ui/bitmaps.h"

#include "archive/archive.h"
#include "ui/background.h"
#include "ui/image_rules.h"

namespace {

// Room past an image's bytes in its block: the decoder's margin.
const SIZE_T IMAGE_BLOCK_MARGIN = 256;

struct ImageSlot {
    int present;
    int x, y, mode;
    HGLOBAL block;
    PreparedImage image;
    int tileWidth, tileHeight;   // of one copy when image is a strip of copies, else 0
};

ImageSlot ImageSlots[IMAGE_SLOT_COUNT];

HPALETTE SharedPalette;
HGLOBAL SharedIndexHeader;
FileHandle ImageArchive = INVALID_FILE_HANDLE;

HPALETTE MakeSharedPalette(const BITMAPINFOHEADER* header)
{
    int n = header->biClrUsed;
    LOGPALETTE* logical = (LOGPALETTE*)LocalAlloc(LMEM_FIXED, 4 * n + 8);
    if (!logical) return 0;
    logical->palVersion = 0x300;
    logical->palNumEntries = (WORD)n;
    const RGBQUAD* table = (const RGBQUAD*)((const BYTE*)header + header->biSize);
    for (int i = 0; i < n; i++) {
        logical->palPalEntry[i].peRed = table[i].rgbRed;
        logical->palPalEntry[i].peGreen = table[i].rgbGreen;
        logical->palPalEntry[i].peBlue = table[i].rgbBlue;
        logical->palPalEntry[i].peFlags = 0;
    }
    HPALETTE palette = CreatePalette(logical);
    LocalFree(logical);
    return palette;
}

// A plain 40-byte header followed by palette indices 0..n-1, for painting
// with DIB_PAL_COLORS. Longer (V4/V5) headers are cut to the plain one so
// that no stale extension fields follow it.
HGLOBAL MakeSharedIndexHeader(const BITMAPINFOHEADER* header)
{
    int n = header->biClrUsed;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, sizeof(BITMAPINFOHEADER) + 2 * n);
    if (!block) return 0;
    BITMAPINFOHEADER* copy = (BITMAPINFOHEADER*)GlobalLock(block);
    if (!copy) return 0;
    *copy = *header;
    copy->biSize = sizeof(BITMAPINFOHEADER);
    WORD* indices = (WORD*)(copy + 1);
    for (int i = 0; i < n; i++) indices[i] = (WORD)i;
    GlobalUnlock(block);
    return block;
}

// Reads and prepares one image entry into slot's block. Returns 1 when the
// image can be painted.
int LoadImageEntry(FileHandle archive, const char* name, ImageSlot* slot)
{
    if (archive == INVALID_FILE_HANDLE) return 0;
    int32_t size = ArchiveEntryUnpackedSize(name);
    if (size < 0) return 0;
    slot->block = GlobalAlloc(GMEM_MOVEABLE, (SIZE_T)size + IMAGE_BLOCK_MARGIN);
    if (!slot->block) return 0;
    BYTE* data = (BYTE*)GlobalLock(slot->block);
    if (!data) return 0;
    ZeroMemory(data, size);
    int prepared = ArchiveExtractToMemory(name, data, size) && PrepareImage(data, (uint32_t)size, &slot->image);
    GlobalUnlock(slot->block);
    return prepared;
}

// Paints slot's image at its place, tiled by its mode; first is set for
// slot 0, which realizes the shared palette.
// Replaces a tiny tiled image by a strip of copies, so that painting it
// takes a bounded number of blits. The image stays as it is when no strip
// is needed or none can be made.
void MakeStrip(ImageSlot* slot)
{
    int kx, ky;
    const PreparedImage& image = slot->image;
    if (!StripFactors(slot->mode, image.width, image.height, &kx, &ky)) return;
    int width = image.width * kx, height = image.height * ky;
    uint32_t bitsSize = (uint32_t)ImageBitsSize(width, height, image.bitCount);
    HGLOBAL strip = GlobalAlloc(GMEM_MOVEABLE, image.bitsOffset + bitsSize);
    if (!strip) return;
    BYTE* to = (BYTE*)GlobalLock(strip);
    BYTE* from = (BYTE*)GlobalLock(slot->block);
    if (to && from) {
        CopyMemory(to, from, image.bitsOffset);
        TileImageBits(from + image.bitsOffset, image.width, image.height, image.bitCount, kx, ky,
                      to + image.bitsOffset);
        BITMAPINFOHEADER* header = (BITMAPINFOHEADER*)(to + 14);
        header->biWidth = width;
        header->biHeight = height;
        header->biSizeImage = bitsSize;
    }
    if (from) GlobalUnlock(slot->block);
    if (to) GlobalUnlock(strip);
    if (!to || !from) {
        GlobalFree(strip);
        return;
    }
    GlobalFree(slot->block);
    slot->block = strip;
    slot->tileWidth = image.width;
    slot->tileHeight = image.height;
    slot->image.width = width;
    slot->image.height = height;
    slot->image.bitsAvailable = bitsSize;
}

struct StripPaint {
    HDC dc;
    const BYTE* bits;
    const BITMAPINFO* header;
    UINT colorUse;
    int width, height;
};

void PaintStrip(const StripBlit* strip, void* context)
{
    const StripPaint* paint = (const StripPaint*)context;
    SaveDC(paint->dc);
    IntersectClipRect(paint->dc, strip->x, strip->clipTop, strip->x + paint->width, strip->clipBottom);
    SetDIBitsToDevice(paint->dc, strip->x, strip->y, paint->width, paint->height, 0, 0, 0, paint->height,
                      paint->bits, paint->header, paint->colorUse);
    RestoreDC(paint->dc, -1);
}

void PaintImage(HDC dc, const ImageSlot* slot, int first)
{
    BYTE* file = (BYTE*)GlobalLock(slot->block);
    if (!file) return;
    BITMAPINFOHEADER* own = (BITMAPINFOHEADER*)(file + 14);
    BITMAPINFOHEADER* header = own;
    UINT colorUse = DIB_RGB_COLORS;
    HPALETTE previous = 0;
    int selected = 0;
    BITMAPINFOHEADER* indexHeader = 0;

    if (own->biClrUsed) {
        if (!SharedPalette) SharedPalette = MakeSharedPalette(own);
        if (!SharedPalette) goto done;
        previous = SelectPalette(dc, SharedPalette, FALSE);
        selected = 1;
        if (first) RealizePalette(dc);
        if (!SharedIndexHeader) SharedIndexHeader = MakeSharedIndexHeader(own);
        if (!SharedIndexHeader) goto done;
        indexHeader = (BITMAPINFOHEADER*)GlobalLock(SharedIndexHeader);
        if (!indexHeader) goto done;
        header = indexHeader;
        colorUse = DIB_PAL_COLORS;
    }
    header->biWidth = own->biWidth;
    header->biHeight = own->biHeight;

    // Every image with a colour table is drawn through the first one's
    // header, bit depth included: never let that header read past this
    // image's bits.
    if (!ImageFitsDepth(&slot->image, header->biBitCount)) goto done;
    if (!PaletteDisplay && first) goto done;
    {
        const BYTE* bits = file + slot->image.bitsOffset;
        int width = slot->image.width, height = slot->image.height;
        int x = slot->x, y = slot->y, mode = slot->mode;
        int startX = x;
        if (slot->tileWidth) {
            StripPaint paint = {dc, bits, (BITMAPINFO*)header, colorUse, width, height};
            ForEachStripBlit(mode, x, y, slot->tileWidth, slot->tileHeight, width, height, PaintStrip, &paint);
            goto done;
        }
        do {
            SetDIBitsToDevice(dc, x, y, width, height, 0, 0, 0, height, bits, (BITMAPINFO*)header, colorUse);
        } while (NextTilePosition(mode, startX, width, height, &x, &y));
    }

done:
    if (selected) SelectPalette(dc, previous, FALSE);
    if (indexHeader) GlobalUnlock(SharedIndexHeader);
    GlobalUnlock(slot->block);
}

}  // namespace

int LoadStartupImage(int index)
{
    RECT client;
    GetClientRect(BackgroundWindow, &client);
    ImagePlacement place;
    if (!StartupImagePlacement(index, client.right, client.bottom, &place)) return 0;
    if (index == 0) ImageArchive = ArchiveOpen(0);
    ImageSlot& slot = ImageSlots[index];
    slot.x = place.x;
    slot.y = place.y;
    slot.mode = place.mode;
    slot.present = LoadImageEntry(ImageArchive, ImageEntryNames[index], &slot);
    if (slot.present) MakeStrip(&slot);
    if (index == IMAGE_ENTRY_COUNT - 1) {
        ArchiveClose(ImageArchive);
        ImageArchive = INVALID_FILE_HANDLE;
    }
    RECT area = {place.left, place.top, place.right, place.bottom};
    InvalidateRect(BackgroundWindow, &area, FALSE);
    return index < IMAGE_ENTRY_COUNT - 1;
}

int PaintImageSlots(HWND window)
{
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    for (int i = 0; i < IMAGE_SLOT_COUNT; i++) {
        const ImageSlot& slot = ImageSlots[i];
        if (slot.present) PaintImage(dc, &slot, i == 0);
    }
    EndPaint(window, &paint);
    return 1;
}
