// The LZHUF decoder on any bytes: into memory with a bounded room, and to a
// file. The first two bytes choose the room; the rest is the stream.
#include <stdlib.h>

#include <vector>

#include "fuzz_support.h"
#include "lzhuf/lzhuf.h"
#include "platform/file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2) return 0;
    int32_t room = data[0] | (data[1] << 8);
    const std::string& path = WriteScratch("stream", data + 2, size - 2);

    std::vector<uint8_t> memory(static_cast<size_t>(room));
    FileHandle source = FileOpenRead(path.c_str());
    LzhufSetMemoryDestination(memory.data(), room);
    int ok = LzhufDecode(source, INVALID_FILE_HANDLE);
    FileClose(source);
    if (LzhufBytesWritten < 0 || LzhufBytesWritten > room) abort();

    source = FileOpenRead(path.c_str());
    FileHandle out = FileCreate(ScratchPath("decoded").c_str());
    int okFile = LzhufDecode(source, out);
    FileClose(source);
    FileClose(out);
    // A stream that fits the room decodes the same way to a file.
    if (ok && !okFile) abort();
    return 0;
}
