// mksetup build: a manifest and an application's files to a setup.exe.
//
// Output layout: [configured stub image][archive entries][trailer], where
// the entries are "MAIN" (the same configured image, stored, so that the
// uninstaller written at install time carries the same block), the eight
// start-up images and "File1".."FileN". Everything is prepared in memory
// first because the configuration block, at the front, holds TotalBytes.
//
// With --sign-command, "MAIN" is instead the whole uninstaller (the image
// with its own archive of the images and the settings, as install mode would
// make it), signed, which install mode writes as it is; then the setup
// itself is signed.
#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <utility>

#include "archive/archive.h"
#include "builder/bitmap_rules.h"
#include "builder/commands.h"
#include "builder/default_art.h"
#include "builder/files.h"
#include "builder/inspect.h"
#include "builder/manifest.h"
#include "builder/parallel.h"
#include "builder/signing.h"
#include "builder/stub_resources.h"
#include "install/uninstaller_rules.h"
#include "setup/config_block.h"
#include "setup/entry_names.h"
#include "setup/settings_entry.h"

#include "lzhuf/encode.h"
#include "resources/resource.h"

namespace fs = std::filesystem;

namespace {

struct BuildOptions {
    std::string manifest;
    std::string output;
    std::string stub;
    std::vector<std::string> search;
    std::string signCommand;
    bool quiet = false;
    unsigned jobs = DefaultJobs();
};

// One archive entry as it will be written.
struct Entry {
    std::string name;
    int kind = ENTRY_STORED;
    std::vector<uint8_t> stored;
    int32_t unpacked = 0;
    int32_t placeholder = -1;
};

std::string DefaultStubPath()
{
    std::error_code error;
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    return error ? std::string("pinemarsh-stub.exe") : (self.parent_path() / "pinemarsh-stub.exe").string();
}

// The offset of the one configuration block in the stub image.
size_t FindStubConfigBlock(const std::vector<uint8_t>& image, const std::string& stubPath)
{
    const std::vector<long> blocks = FindConfiguredBlocks(image);
    if (blocks.size() != 1)
        Refuse(stubPath + ": holds " + std::to_string(blocks.size()) +
               " configuration blocks; a setup stub holds exactly one");
    return size_t(blocks[0]);
}

Entry Pack(const std::string& name, const std::vector<uint8_t>& data)
{
    Entry entry{name, ENTRY_STORED, {}, int32_t(data.size()), -1};
    if (LzhufEncode(data.data(), data.size(), entry.stored) && entry.stored.size() < data.size()) {
        entry.kind = ENTRY_COMPRESSED;
    } else {
        entry.stored = data;
    }
    return entry;
}

std::vector<uint8_t> LoadImage(const Manifest& manifest, int index)
{
    const std::string name = ImageEntryNames[index];
    const auto given = manifest.images.find(name);
    if (given == manifest.images.end()) return DefaultImage(name);
    const std::string label = given->second.where + ": " + given->second.path;
    std::vector<uint8_t> data = ReadWholeFile(given->second.path, given->second.where);
    if (IsPng(data)) {
        std::string error;
        data = PngToBitmap(data, error);
        if (data.empty()) Refuse(label + " " + error);
    }
    const std::string problem = BitmapProblem(data);
    if (!problem.empty()) Refuse(label + " " + problem + "; the stub cannot paint it");
    const std::string tiling = TilingProblem(index, data);
    if (!tiling.empty()) Refuse(label + " " + tiling);
    return data;
}

// The stub paints every image that has a colour table through the palette
// of the first such image, so all of them must share its depth and table.
// The refusal points at the image the manifest gave of the two that differ.
void CheckSharedColours(const Manifest& manifest, const std::vector<std::vector<uint8_t>>& images)
{
    int first = -1;
    BitmapColours reference{};
    for (size_t i = 0; i < images.size(); ++i) {
        const BitmapColours colours = BitmapColourTable(images[i]);
        if (colours.bitCount == 24) continue;
        if (first < 0) {
            first = int(i);
            reference = colours;
        } else if (colours.bitCount != reference.bitCount || colours.table != reference.table) {
            const auto given = manifest.images.find(ImageEntryNames[i]);
            const bool blameThis = given != manifest.images.end();
            const char* other = ImageEntryNames[blameThis ? first : int(i)];
            const std::string where = (blameThis ? given : manifest.images.find(ImageEntryNames[first]))->second.where;
            Refuse(where + ": its colour table differs from " + other +
                   "'s; images with colour tables are all painted through the first one's palette "
                   "(use the same table and depth, or 24 bits per pixel)");
        }
    }
}

std::string Grouped(uint64_t n)
{
    std::string digits = std::to_string(n);
    for (int at = int(digits.size()) - 3; at > 0; at -= 3) digits.insert(size_t(at), ",");
    return digits;
}

void CheckSetupSize(const std::vector<uint8_t>& image, const std::vector<Entry>& entries)
{
    int64_t total = int64_t(image.size()) + int64_t(entries.size()) * DIR_RECORD_SIZE;
    for (const Entry& entry : entries) total += int64_t(entry.stored.size());
    if (total > FORMAT_LIMIT)
        Refuse("the setup would be " + Grouped(uint64_t(total)) + " bytes; the setup format ends at 2 GiB");
}

// Writes front and the entries behind it, with their trailer, to path;
// output names it in messages.
void WriteArchive(const std::string& path, const std::string& output, const std::vector<uint8_t>& front,
                  const std::vector<Entry>& entries)
{
    if (ArchiveCreate(path.c_str()) == INVALID_FILE_HANDLE) Refuse(output + ": cannot write: " + strerror(errno));
    bool written = ArchiveAppendData(front.data(), int32_t(front.size()));
    for (const Entry& entry : entries) {
        const int32_t at = ArchiveWriteOffset;
        written = written && ArchiveAppendData(entry.stored.data(), int32_t(entry.stored.size())) &&
                  ArchiveAddRecord(entry.name.c_str(), entry.kind, 0, int32_t(entry.stored.size()), entry.unpacked,
                                   at, entry.placeholder);
    }
    const int appendError = errno;
    const bool closed = ArchiveClose(ArchiveWriteHandle);
    if (!written || !closed) Refuse(output + ": cannot write: " + strerror(written ? errno : appendError));
}

// Writes the configured stub and the entries behind it; the output appears
// only once everything, the trailer included, was written. Returns its size.
int64_t WriteSetup(const std::string& output, const std::vector<uint8_t>& image, const std::vector<Entry>& entries)
{
    const OutputDirectory directory(ParentDirectory(output), false);
    PartialFile file(directory, FileNameOf(output));
    WriteArchive(file.ReopenPath(), output, image, entries);
    struct stat status;
    if (fstat(file.Descriptor(), &status) != 0) Refuse(output + ": cannot write: " + strerror(errno));
    file.Publish(0777);  // a setup program is meant to be run
    return int64_t(status.st_size);
}

// The signed setup: the first uninstallerEntries entries (MAIN, the images,
// the settings) make the uninstaller, which is signed and stored whole as
// "MAIN"; then the setup is signed. Both are made in a private folder; the
// output appears only once both are signed. Returns its size.
int64_t WriteSignedSetup(const std::string& output, const std::string& command, const std::vector<uint8_t>& image,
                         std::vector<Entry> entries, size_t uninstallerEntries)
{
    const OutputDirectory directory(ParentDirectory(output), false);
    const SigningFolder folder(output);
    const std::string uninstaller = folder.PathOf("uninstaller.exe"), setup = folder.PathOf("setup.exe");
    WriteArchive(uninstaller, uninstaller, {},
                 std::vector<Entry>(entries.begin(), entries.begin() + long(uninstallerEntries)));
    entries[0].stored = SignFile(command, uninstaller, folder.PathOf("uninstaller-signed.exe"), "the uninstaller");
    entries[0].unpacked = int32_t(entries[0].stored.size());
    CheckSetupSize(image, entries);
    WriteArchive(setup, setup, image, entries);
    const std::vector<uint8_t> signedSetup = SignFile(command, setup, folder.PathOf("setup-signed.exe"), "the setup");
    PartialFile file(directory, FileNameOf(output));
    file.Write(signedSetup.data(), signedSetup.size());
    file.Publish(0777);
    return int64_t(signedSetup.size());
}

void RunBuild(const BuildOptions& options)
{
    const auto started = std::chrono::steady_clock::now();
    const bool progress = !options.quiet && isatty(STDERR_FILENO);
    // A command without its placeholders is refused before any work.
    if (!options.signCommand.empty()) SignsInPlace(options.signCommand);
    const Manifest manifest = LoadManifest(options.manifest, options.search);

    const std::string stubPath = options.stub.empty() ? DefaultStubPath() : options.stub;
    if (access(stubPath.c_str(), F_OK) != 0 && errno == ENOENT)
        Refuse("stub not found at " + stubPath + " (build the stub flavour, or name it with --stub)");
    std::vector<uint8_t> image = ReadWholeFile(stubPath, "stub");
    const size_t blockAt = FindStubConfigBlock(image, stubPath);
    // Install mode writes a "MAIN" that goes on past its program image as it
    // is, taking it for a whole uninstaller: a bare stub must not.
    if (IsWholeUninstaller(image.data(), int32_t(std::min<size_t>(image.size(), ARCHIVE_HEAD_SIZE)), uint32_t(image.size())))
        Refuse(stubPath + ": carries data behind its program image; a setup stub ends with its last section");
    const std::pair<const char*, int> dialogBitmaps[] = {{DIALOG_BITMAP_KEY, IDB_PANEL},
                                                         {DIALOG_PALETTE_BITMAP_KEY, IDB_PANEL_PALETTE}};
    for (const auto& [key, id] : dialogBitmaps) {
        const auto given = manifest.images.find(key);
        if (given == manifest.images.end()) continue;
        ReplaceBitmapResource(image, id, ReadWholeFile(given->second.path, given->second.where),
                              given->second.where + ": " + given->second.path);
    }

    std::vector<std::vector<uint8_t>> bitmaps;
    for (int i = 0; i < IMAGE_ENTRY_COUNT; ++i) bitmaps.push_back(LoadImage(manifest, i));
    CheckSharedColours(manifest, bitmaps);

    std::vector<uint8_t> settings;
    if (manifest.hasSettings) {
        settings.resize(SETTINGS_MAX_SIZE);
        settings.resize(size_t(WriteSettingsRecord(&manifest.settings, settings.data(), int32_t(settings.size()))));
        if (settings.empty()) Refuse("the publisher settings do not fit their entry");
    }

    // The images and the files are compressed at once, each entry on its
    // own, and taken in order: the setup is the same byte for byte whatever
    // the number of jobs. The progress bar moves only while compressed data
    // is decoded, so its range is what the compressed file entries unpack to.
    const size_t images = bitmaps.size();
    const size_t count = manifest.files.size();
    std::vector<Entry> packed(images + (count > 0 ? count - 1 : 0));
    int64_t totalBytes = 0, filesIn = 0, filesOut = 0;
    auto pack = [&](size_t k) {
        if (k < images) {
            packed[k] = Pack(ImageEntryNames[k], bitmaps[k]);
            return;
        }
        const ManifestFile& file = manifest.files[k - images + 1];
        packed[k] = Pack("File" + std::to_string(k - images + 1), ReadWholeFile(file.source.path, file.source.where));
    };
    auto take = [&](size_t k) {
        if (k < images) return;
        const size_t i = k - images + 1;
        const ManifestFile& file = manifest.files[i];
        if (packed[k].kind == ENTRY_COMPRESSED) totalBytes += packed[k].unpacked;
        if (totalBytes > FORMAT_LIMIT)
            Refuse(file.source.where + ": the files up to this one unpack to more than 2 GiB; the setup format ends at 2 GiB");
        filesIn += packed[k].unpacked;
        filesOut += int64_t(packed[k].stored.size());
        if (progress)
            fprintf(stderr, "\rmksetup: [%zu/%zu] %-40.40s %s -> %s bytes\n", i, count - 1, file.name.c_str(),
                    Grouped(uint64_t(packed[k].unpacked)).c_str(), Grouped(packed[k].stored.size()).c_str());
    };
    RunInOrder(packed.size(), options.jobs, pack, take);

    std::vector<Entry> entries;
    entries.push_back({"MAIN", ENTRY_STORED, {}, 0, int32_t(blockAt)});
    for (size_t k = 0; k < images; ++k) entries.push_back(std::move(packed[k]));
    if (manifest.hasSettings)
        entries.push_back({SETTINGS_ENTRY_NAME, ENTRY_STORED, settings, int32_t(settings.size()), -1});
    const size_t uninstallerEntries = entries.size();
    for (size_t k = images; k < packed.size(); ++k) entries.push_back(std::move(packed[k]));

    ConfigRecord config = manifest.config;
    // A range of 0..0 is no range at all; with nothing to decode the bar has
    // nothing to show, so any positive end will do.
    config.TotalBytes = int32_t(totalBytes > 0 ? totalBytes : 1);
    EncodeConfigBlock(&config);
    memcpy(&image[blockAt], &config, sizeof config);
    // The uninstaller ("MAIN") differs from the setup only in what its
    // version information calls it.
    const std::string product = manifest.config.ProductName;
    VersionStrings version{product, manifest.config.ProductVersion, manifest.settings.Publisher, product + " Uninstall",
                           manifest.settings.Copyright};
    std::vector<uint8_t> uninstaller = image;
    ReplaceVersionResource(uninstaller, version);
    version.description = product + " Setup";
    ReplaceVersionResource(image, version);
    entries[0].stored = uninstaller;
    entries[0].unpacked = int32_t(uninstaller.size());

    CheckSetupSize(image, entries);

    const int64_t written =
        options.signCommand.empty()
            ? WriteSetup(options.output, image, entries)
            : WriteSignedSetup(options.output, options.signCommand, image, entries, uninstallerEntries);

    // One line for every build, terminal or log, unless asked for quiet.
    if (!options.quiet) {
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        fprintf(stderr, "mksetup: wrote %s (%s bytes): %zu files packed, %s -> %s bytes", options.output.c_str(),
                Grouped(uint64_t(written)).c_str(), count - 1, Grouped(uint64_t(filesIn)).c_str(),
                Grouped(uint64_t(filesOut)).c_str());
        if (filesIn > 0) fprintf(stderr, " (%.1f%%)", 100.0 * double(filesOut) / double(filesIn));
        fprintf(stderr, " in %.1f s\n", seconds);
    }
}

}  // namespace

void AddBuildCommand(CLI::App& app)
{
    auto options = std::make_shared<BuildOptions>();
    CLI::App* build = app.add_subcommand("build", "Build a setup program from a TOML manifest");
    build->add_option("manifest", options->manifest, "The product's manifest (TOML)")->required();
    build->add_option("-o,--output", options->output, "The setup program to write")->required();
    build->add_option("--stub", options->stub, "The setup stub to configure (default: pinemarsh-stub.exe beside mksetup)");
    build->add_option("--search", options->search,
                      "Directory to look in for sources not found beside the manifest (repeatable, in order)");
    build->add_option("--sign-command", options->signCommand,
                      "Code-sign the uninstaller and the setup with this command, run by /bin/sh -c: {file} is "
                      "the file to sign in place (signtool), or {in} and {out} the file to sign and the signed "
                      "file to write (osslsigncode); mksetup quotes the paths, so write them bare");
    build->add_flag("-q,--quiet", options->quiet, "No progress and no summary line");
    build->add_option("-j,--jobs", options->jobs,
                      "Entries compressed at once (default: one per processor); the setup is the same whatever N")
        ->check(CLI::Range(1u, 256u));
    build->footer("Every manifest key, its type, default and limits, and what the user sees of it: "
                  "docs/manifest.md in the source, share/doc/pinemarsh-setup/manifest.md where installed\n");
    build->callback([options] { RunBuild(*options); });
}
