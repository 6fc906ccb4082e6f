// mksetup compress IN OUT / decompress IN OUT: raw LZHUF streams, no archive.
// OUT appears only when the whole result is there: it is written under a
// temporary name and renamed at the end.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "builder/commands.h"
#include "lzhuf/encode.h"
#include "lzhuf/lzhuf.h"
#include "platform/file.h"

namespace fs = std::filesystem;

namespace {

struct Paths {
    std::string in;
    std::string out;
};

std::string TempNameFor(const std::string& out)
{
    return out + ".tmp-" + std::to_string(getpid());
}

void Publish(const std::string& temp, const std::string& out)
{
    std::error_code error;
    fs::rename(temp, out, error);
    if (error) {
        fs::remove(temp, error);
        throw CommandError{"cannot write " + out};
    }
}

void Compress(const Paths& p)
{
    std::ifstream in(p.in, std::ios::binary);
    if (!in) throw CommandError{"cannot read " + p.in};
    std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw CommandError{"cannot read " + p.in};

    std::vector<uint8_t> stream;
    if (!LzhufEncode(data.data(), data.size(), stream)) {
        throw CommandError{p.in + ": " + std::to_string(data.size()) +
                           " bytes have no LZHUF stream that every decoder reads back (store them instead)"};
    }
    std::string temp = TempNameFor(p.out);
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(stream.data()), static_cast<std::streamsize>(stream.size()));
        out.close();
        if (!out) {
            std::error_code ignored;
            fs::remove(temp, ignored);
            throw CommandError{"cannot write " + p.out};
        }
    }
    Publish(temp, p.out);
}

void Decompress(const Paths& p)
{
    FileHandle source = FileOpenRead(p.in.c_str());
    if (source == INVALID_FILE_HANDLE) throw CommandError{"cannot read " + p.in};
    std::string temp = TempNameFor(p.out);
    FileHandle destination = FileCreate(temp.c_str());
    if (destination == INVALID_FILE_HANDLE) {
        FileClose(source);
        throw CommandError{"cannot write " + p.out};
    }
    int result = LzhufDecode(source, destination);
    int32_t written = LzhufBytesWritten;
    FileClose(source);
    FileClose(destination);
    if (!result) {
        std::error_code ignored;
        fs::remove(temp, ignored);
        throw CommandError{p.in + ": damaged or truncated LZHUF stream (" + std::to_string(written) +
                           " bytes decoded before the failure)"};
    }
    Publish(temp, p.out);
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
