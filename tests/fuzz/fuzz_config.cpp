// The configuration block: the decode of any head, and walks of FileList
// whatever FileCount and the names say.
#include <stdlib.h>
#include <string.h>

#include "setup/config_block.h"
#include "text/text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ConfigRecord block;
    memset(&block, 0, sizeof(block));
    if (size > 0) memcpy(&block, data, size < sizeof(block) ? size : sizeof(block));
    // An odd byte after the block marks the input as a plain body, so that
    // the walks see the fuzzer's names rather than deciphered noise.
    if (size > sizeof(block) && (data[sizeof(block)] & 1)) EncodeConfigBlock(&block);
    DecodeConfigBlock(&block);
    // What the stub relies on once a block is found sound.
    if (!ConfigBlockFault(&block)) {
        if (block.FileCount < 1 || !FileListName(&block, block.FileCount - 1)) abort();
        if (strnlen(block.ProductName, sizeof(block.ProductName)) >= sizeof(block.ProductName)) abort();
        if (strnlen(block.ProgressCaptionFormat, sizeof(block.ProgressCaptionFormat)) >= sizeof(block.ProgressCaptionFormat))
            abort();
    }

    const char* const first = block.FileList;
    const char* const end = block.FileList + FILE_LIST_SIZE;
    int32_t count = block.FileCount < 0 ? 0 : (block.FileCount > 4096 ? 4096 : block.FileCount);
    for (int32_t i = 0; i <= count; i++) {
        const char* name = FileListName(&block, i);
        if (!name) break;
        if (name < first || name >= end || name + strnlen(name, end - name) >= end) abort();
        FindSubstringNoCase(name, "uninst");
        HasSuffixNoCase(name, ".exe");
    }
    return 0;
}
