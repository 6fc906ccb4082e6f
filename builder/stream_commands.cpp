// mksetup compress IN OUT / decompress IN OUT: raw LZHUF streams, no archive.
// OUT appears only when the whole result is there.
#include <errno.h>
#include <string.h>

#include <memory>

#include "builder/commands.h"
#include "builder/files.h"
#include "lzhuf/encode.h"
#include "lzhuf/lzhuf.h"
#include "platform/file.h"

namespace {

// Held through shared_ptr, so the fields that CLI11 options bind to are still alive when a
// callback runs after AddStreamCommands has returned.
struct Paths {
    std::string in;
    std::string out;
};

void Compress(const Paths& p)
{
    const std::vector<uint8_t> data = ReadWholeFile(p.in);
    std::vector<uint8_t> stream;
    // The whole stream is built in memory before OUT is touched, so WriteWholeFile only ever
    // receives a complete stream.
    if (!LzhufEncode(data.data(), data.size(), stream)) {
        Refuse(p.in + ": " + std::to_string(data.size()) +
               " bytes have no LZHUF stream that every decoder reads back (store them instead)");
    }
    WriteWholeFile(p.out, stream);
}

void Decompress(const Paths& p)
{
    // The result goes to a PartialFile in OUT's folder, and only Publish makes it appear as OUT,
    // so a failed decode leaves no truncated OUT.
    const OutputDirectory directory(ParentDirectory(p.out), false);
    PartialFile out(directory, FileNameOf(p.out));
    FileHandle source = FileOpenRead(p.in.c_str());
    if (source == INVALID_FILE_HANDLE) Refuse(p.in + ": cannot read: " + strerror(errno));
    const int result = LzhufDecode(source, out.Descriptor());
    // The count is taken right after the decode, so the failure message can say how far decoding
    // got.
    const int32_t written = LzhufBytesWritten;
    FileClose(source);
    if (!result)
        Refuse(p.in + ": damaged or truncated LZHUF stream (" + std::to_string(written) +
               " bytes decoded before the failure)");
    out.Publish();
}

}  // namespace

void AddStreamCommands(CLI::App& app)
{
    auto compress = std::make_shared<Paths>();
    CLI::App* c = app.add_subcommand("compress", "Compress a file into a raw LZHUF stream");
    c->add_option("IN", compress->in, "File to compress")->required();
    c->add_option("OUT", compress->out, "Stream to write")->required();
    c->callback([compress] { Compress(*compress); });

    auto decompress = std::make_shared<Paths>();
    CLI::App* d = app.add_subcommand("decompress", "Decode a raw LZHUF stream into a file");
    d->add_option("IN", decompress->in, "Stream to decode")->required();
    d->add_option("OUT", decompress->out, "File to write")->required();
    d->callback([decompress] { Decompress(*decompress); });
}
