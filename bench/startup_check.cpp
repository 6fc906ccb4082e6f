// The cost of the stub's start-up check (open the archive, read the file up
// to its trailer, compare the integrity value), timed under Wine. Built by
// hand with the cross compiler, see README ("Install speed").
#include <windows.h>

#include <stdio.h>

#include "archive/archive.h"

static ArchiveReader Reader;

int main(int argc, char** argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: startup_check SETUP.EXE\n");
        return 2;
    }
    LARGE_INTEGER frequency, start, end;
    QueryPerformanceFrequency(&frequency);
    double best = 1e9;
    for (int run = 0; run < 5; run++) {
        QueryPerformanceCounter(&start);
        int sound = ArchiveReaderOpen(&Reader, argv[1]) && ArchiveReaderCheckIntegrity(&Reader);
        ArchiveReaderClose(&Reader);
        QueryPerformanceCounter(&end);
        double seconds = double(end.QuadPart - start.QuadPart) / double(frequency.QuadPart);
        if (seconds < best) best = seconds;
        printf("run %d: %s, %.1f ms\n", run + 1, sound ? "sound" : "damaged", seconds * 1000);
    }
    printf("best %.1f ms\n", best * 1000);
    return 0;
}
