// mksetup compress IN OUT / decompress IN OUT: raw LZHUF streams, no archive.
// OUT appears only when the whole result is there.
#include <fstream>
#include <memory>

#include "builder/commands.h"
#include "builder/files.h"
#include "lzhuf/encode.h"
#include "lzhuf/lzhuf.h"
#include "platform/file.h"

namespace {

struct Paths {
    std::string in;
    std::string out;
};

void Compress(const Paths& p)
{
    std::vector<uint8_t> data;
    if (!ReadWholeFile(p.in, data)) throw CommandError{"cannot read " + p.in};

    std::vector<uint8_t> stream;
    if (!LzhufEncode(data.data(), data.size(), stream)) {
        throw CommandError{p.in + ": " + std::to_string(data.size()) +
                           " bytes have no LZHUF stream that every decoder reads back (store them instead)"};
    }
    std::string partial = PartialName(p.out);
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(stream.data()), static_cast<std::streamsize>(stream.size()));
        out.close();
        if (!out) {
            DiscardPartial(partial);
            throw CommandError{"cannot write " + p.out};
        }
    }
    PublishPartial(partial, p.out);
}

void Decompress(const Paths& p)
{
    FileHandle source = FileOpenRead(p.in.c_str());
    if (source == INVALID_FILE_HANDLE) throw CommandError{"cannot read " + p.in};
    std::string partial = PartialName(p.out);
    FileHandle destination = FileCreate(partial.c_str());
    if (destination == INVALID_FILE_HANDLE) {
        FileClose(source);
        throw CommandError{"cannot write " + p.out};
    }
    int result = LzhufDecode(source, destination);
    int32_t written = LzhufBytesWritten;
    FileClose(source);
    FileClose(destination);
    if (!result) {
        DiscardPartial(partial);
        throw CommandError{p.in + ": damaged or truncated LZHUF stream (" + std::to_string(written) +
                           " bytes decoded before the failure)"};
    }
    PublishPartial(partial, p.out);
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
