// Placeholder until the decoder lands: every decode fails cleanly.
#include "lzhuf/lzhuf.h"

void (*TickHook)() = 0;
void (*WrittenHook)(int32_t) = 0;
int32_t LzhufBytesWritten = 0;

static uint8_t* MemoryDestination = 0;

void LzhufSetMemoryDestination(uint8_t* address, int32_t)
{
    MemoryDestination = address;
}

int LzhufDecode(FileHandle, FileHandle)
{
    LzhufBytesWritten = 0;
    MemoryDestination = 0;
    return 0;
}

void LzhufAbort()
{
}
