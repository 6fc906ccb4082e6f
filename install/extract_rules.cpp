#include "install/extract_rules.h"

int ParseProcessorCount(const char* text)
{
    int count = 0;
    for (int i = 0; text[i]; i++) {
        if (text[i] < '0' || text[i] > '9') return 0;
        count = count * 10 + (text[i] - '0');
        if (count > 9999) return 0;
    }
    return count;
}

int ExtractWorkerCount(int processors, int files)
{
    int workers = processors < EXTRACT_MAX_WORKERS ? processors : EXTRACT_MAX_WORKERS;
    if (workers > files) workers = files;
    return workers > 0 ? workers : 1;
}

int32_t ProgressBarPixel(uint32_t done, uint32_t total, int32_t pixels)
{
    if (total == 0 || pixels <= 0) return 0;
    if (done >= total) return pixels;
    // Both scaled down alike until done * pixels fits 32 bits; total stays
    // above half of room, so the fill errs by at most a pixel, and it never
    // goes back as done grows.
    const uint32_t room = 0xFFFFFFFFu / (uint32_t)pixels;
    while (total > room) {
        total >>= 1;
        done >>= 1;
    }
    return (int32_t)(done * (uint32_t)pixels / total);
}

int BarMoveDue(int32_t pixel, int32_t drawnPixel, int32_t pixels, uint32_t sinceLastMove)
{
    return pixel > drawnPixel && (pixel >= pixels || sinceLastMove >= BAR_MOVE_PERIOD_MS);
}
