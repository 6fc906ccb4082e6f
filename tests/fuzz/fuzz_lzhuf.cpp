// The LZHUF decoder on any bytes: into memory with a bounded room, and to a
// file. The first two bytes choose the room; the rest is the stream.
#include <stdlib.h>

#include <vector>

#include "fuzz_support.h"
#include "lzhuf/lzhuf.h"
#include "platform/file.h"

namespace {

LzhufDecoder ToMemory;
LzhufDecoder ToFile;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2) return 0;
    int32_t room = data[0] | (data[1] << 8);
    const std::string& path = WriteScratch("stream", data + 2, size - 2);

    // One byte more than the room: an empty vector's data() may be null,
    // and a null memory means "to the file".
    std::vector<uint8_t> memory(static_cast<size_t>(room) + 1);
    FileHandle source = FileOpenRead(path.c_str());
    LzhufOutput output = {INVALID_FILE_HANDLE, memory.data(), room};
    int32_t delivered = -1;
    int ok = LzhufDecodeStream(&ToMemory, source, output, 0, &delivered);
    FileClose(source);
    if (delivered < 0 || delivered > room) abort();
    if ((ok == 1) != (ToMemory.result == LZHUF_OK)) abort();

    source = FileOpenRead(path.c_str());
    output.file = FileCreate(ScratchPath("decoded").c_str());
    output.memory = 0;
    int32_t deliveredToFile = -1;
    int okFile = LzhufDecodeStream(&ToFile, source, output, 0, &deliveredToFile);
    FileClose(source);
    FileClose(output.file);
    // A stream that fits the room decodes the same way to a file.
    if (ok && (!okFile || deliveredToFile != delivered)) abort();
    // Every other failure is the stream's own and shows in either destination.
    if (!ok && ToMemory.result != LZHUF_ROOM_EXCEEDED && ToMemory.result != ToFile.result) abort();
    return 0;
}
