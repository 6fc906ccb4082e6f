// The stub's LZHUF decoder on Windows (run under Wine): decodes one stream
// file into memory several times, as the stub's build compiles it, and
// prints the best and median rate in MB/s (10^6 bytes per second, wall
// clock), and the best run's CPU time, which a busy machine disturbs less.
//
//   wine lzhuf_bench_win32.exe STREAM [RUNS [ORIGINAL]]
//
// With ORIGINAL, the output must equal that file.
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <vector>

#include "lzhuf/lzhuf.h"

static double Seconds(const LARGE_INTEGER& from, const LARGE_INTEGER& to, const LARGE_INTEGER& frequency)
{
    return static_cast<double>(to.QuadPart - from.QuadPart) / static_cast<double>(frequency.QuadPart);
}

static double ThreadCpuSeconds()
{
    FILETIME created, exited, kernel, user;
    // GetThreadTimes reports FILETIME counts of 100 ns, so kernel plus user time divided by 10^7
    // gives the seconds of CPU this thread has used.
    GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user);
    ULARGE_INTEGER k, u;
    k.LowPart = kernel.dwLowDateTime;
    k.HighPart = kernel.dwHighDateTime;
    u.LowPart = user.dwLowDateTime;
    u.HighPart = user.dwHighDateTime;
    return static_cast<double>(k.QuadPart + u.QuadPart) / 1e7;
}

int main(int argc, char** argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: lzhuf_bench_win32 STREAM [RUNS [ORIGINAL]]\n");
        return 2;
    }
    // RUNS defaults to 5; zero, negative or non-numeric values become 1.
    int runs = argc > 2 ? atoi(argv[2]) : 5;
    if (runs < 1) runs = 1;
    FileHandle source = FileOpenRead(argv[1]);
    if (source == INVALID_FILE_HANDLE) {
        fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    uint8_t header[LZHUF_FIRST_CHUNK_SIZE];
    if (FileRead(source, header, LZHUF_FIRST_CHUNK_SIZE) != LZHUF_FIRST_CHUNK_SIZE) return 1;
    // The decoded size is read as a little-endian 32-bit value from bytes 6 to 9 of the first
    // chunk, and it sizes the output buffer.
    int32_t size = header[6] | header[7] << 8 | header[8] << 16 | header[9] << 24;
    std::vector<uint8_t> output(static_cast<size_t>(size));
    // Static, so one decoder object serves every run.
    static LzhufDecoder decoder;

    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    std::vector<double> rates;
    double bestCpu = 0;
    for (int run = 0; run < runs; run++) {
        // Reading the header moved the file position, and each run must decode the whole stream
        // from its start.
        FileSeek(source, 0);
        LzhufOutput out = {INVALID_FILE_HANDLE, output.data(), size};
        int32_t delivered = 0;
        LARGE_INTEGER start, end;
        double cpuStart = ThreadCpuSeconds();
        QueryPerformanceCounter(&start);
        int ok = LzhufDecodeStream(&decoder, source, out, 0, &delivered);
        QueryPerformanceCounter(&end);
        double cpu = ThreadCpuSeconds() - cpuStart;
        if (!ok || delivered != size) {
            fprintf(stderr, "decode failed (cause %d)\n", static_cast<int>(decoder.result));
            return 1;
        }
        double rate = size / Seconds(start, end, frequency) / 1e6;
        // The CPU time kept is that of the fastest run so far; a tie keeps the earlier run.
        if (rates.empty() || rate > *std::max_element(rates.begin(), rates.end())) bestCpu = cpu;
        rates.push_back(rate);
    }
    if (argc > 3) {
        FileHandle original = FileOpenRead(argv[3]);
        // One byte more than the output size is requested, so an original longer than the output
        // reads size + 1 bytes and fails the length check.
        std::vector<uint8_t> expected(output.size() + 1);
        int32_t n = FileRead(original, expected.data(), static_cast<int32_t>(expected.size()));
        FileClose(original);
        if (n != size || memcmp(expected.data(), output.data(), output.size()) != 0) {
            fprintf(stderr, "output differs from %s\n", argv[3]);
            return 1;
        }
    }
    std::vector<double> sorted = rates;
    std::sort(sorted.begin(), sorted.end());
    // For an even count the median is the upper middle value, e.g. index 2 of 4 runs.
    printf("%d bytes, %d runs: best %.1f MB/s, median %.1f MB/s; best run %.3f s CPU = %.1f MB/s per CPU second\n",
           size, runs, sorted.back(), sorted[sorted.size() / 2], bestCpu, size / bestCpu / 1e6);
    FileClose(source);
    return 0;
}
