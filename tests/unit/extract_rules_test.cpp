// The install's parallel extraction: how many threads, and when the bar moves.
#include <gtest/gtest.h>

#include "install/extract_rules.h"

namespace {

TEST(ExtractRules, WorkersFollowTheProcessorsUpToFourAndTheFiles)
{
    // Cases fix the count as the least of processors, 4 and files, but never below 1, so zero or
    // negative processors and zero files still get one worker.
    struct Case {
        int processors, files, expected;
    } const cases[] = {
        {1, 14, 1}, {2, 14, 2}, {3, 14, 3}, {4, 14, 4}, {8, 14, 4}, {64, 14, 4},
        {8, 3, 3}, {2, 1, 1}, {4, 0, 1}, {0, 14, 1}, {-1, 14, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ExtractWorkerCount(c.processors, c.files), c.expected) << c.processors << " processors, " << c.files
                                                                         << " files";
}

TEST(ExtractRules, ProcessorCountFromTheSystemsVariable)
{
    // Only plain digits parse; signs, spaces, letters and empty text give 0, leading zeros are
    // allowed, and 9999 passes while 99999 gives 0.
    struct Case {
        const char* text;
        int expected;
    } const cases[] = {
        {"2", 2}, {"16", 16}, {"1", 1}, {"0", 0}, {"", 0}, {" 2", 0}, {"2 ", 0},
        {"-2", 0}, {"4x", 0}, {"x", 0}, {"99999", 0}, {"9999", 9999}, {"0012", 12},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseProcessorCount(c.text), c.expected) << '"' << c.text << '"';
}

TEST(ExtractRules, BarPixelAtTheEdges)
{
    // Results may sit one below the exact quotient: 0x3FFFFFFF of 0x7FFFFFFE is exactly half, yet
    // 4000 pixels give 1999, not 2000; done past total clamps to the full width, and a zero total
    // or a non-positive width gives 0.
    struct Case {
        uint32_t done, total;
        int32_t pixels, expected;
    } const cases[] = {
        {0, 1000, 280, 0},          {999, 1000, 280, 279},       {1000, 1000, 280, 280},
        {1500, 1000, 280, 280},     {500, 1000, 280, 140},       {0, 0, 280, 0},
        {10, 0, 280, 0},            {10, 100, 0, 0},             {10, 100, -5, 0},
        {0x7FFFFFFF, 0x7FFFFFFF, 4000, 4000},                    {0x3FFFFFFF, 0x7FFFFFFE, 4000, 1999},
        {20971520 / 2, 20971520, 279, 139},                      {1, 0xFFFFFFFF, 1, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ProgressBarPixel(c.done, c.total, c.pixels), c.expected)
            << c.done << " of " << c.total << " on " << c.pixels;
}

// Over whole installs of several sizes and bar widths: never more than a
// pixel from the exact fill, never back, and every pixel reached, so that
// posting only on a change moves the bar once per pixel.
TEST(ExtractRules, BarPixelIsCloseMonotonicAndReachesEveryPixel)
{
    const uint32_t totals[] = {1, 7, 1000, 65536, 20987392, 0x7FFFFFFF};
    const int32_t widths[] = {1, 179, 280, 1023, 4096};
    for (uint32_t total : totals) {
        for (int32_t pixels : widths) {
            int32_t last = 0, changes = 0;
            // total / 5000 + 1 keeps each walk near 5000 samples; running one step past total and
            // clamping makes the last sample exactly total.
            const uint32_t step = total / 5000 + 1;
            for (uint64_t done = 0; done <= total + uint64_t(step); done += step) {
                const uint32_t d = uint32_t(done > total ? total : done);
                const int32_t pixel = ProgressBarPixel(d, total, pixels);
                // done * pixels needs 64 bits: 0x7FFFFFFF times 4096 exceeds 32.
                const int64_t exact = int64_t(uint64_t(d) * uint64_t(pixels) / total);
                ASSERT_LE(exact - pixel, 1) << d << " of " << total << " on " << pixels;
                ASSERT_GE(exact - pixel, 0) << d << " of " << total << " on " << pixels;
                // A pixel below the previous one would move the bar backwards.
                ASSERT_GE(pixel, last) << d << " of " << total << " on " << pixels;
                if (pixel != last) ++changes;
                last = pixel;
            }
            EXPECT_EQ(last, pixels) << total << " on " << pixels;
            EXPECT_LE(changes, pixels) << total << " on " << pixels;
        }
    }
}

TEST(ExtractRules, BarMovesForwardAtMostOncePerPeriodButAtOnceToItsEnd)
{
    const uint32_t P = BAR_MOVE_PERIOD_MS;
    // Per the cases, a move is due only when pixel is past drawn and since is at least
    // BAR_MOVE_PERIOD_MS, except that reaching the last pixel is due at once whatever since is.
    struct Case {
        int32_t pixel, drawn, pixels;
        uint32_t since;
        int expected;
    } const cases[] = {
        {10, 9, 280, P, 1},      {10, 9, 280, P - 1, 0},  {10, 9, 280, 0, 0},     {10, 9, 280, 0xFFFFFFFF, 1},
        {9, 9, 280, P, 0},       {8, 9, 280, P, 0},       {280, 279, 280, 0, 1},  {280, 280, 280, 0, 0},
        {280, 0, 280, 1, 1},     {279, 0, 280, 1, 0},     {1, 0, 1, 0, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BarMoveDue(c.pixel, c.drawn, c.pixels, c.since), c.expected)
            << c.pixel << " from " << c.drawn << " of " << c.pixels << ", " << c.since << " ms since the last move";
}

}  // namespace
