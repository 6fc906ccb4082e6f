// mksetup's inspection as a publisher uses it: files by their installed
// names, the installed tree, the version, and the manifest reference that
// --help points to.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <sstream>

#include <nlohmann/json.hpp>

#include "demo_product.h"
#include "test_support.h"

using nlohmann::json;

namespace {

// A small product: the uninstaller, then files named and filled as given,
// the sources beside the manifest. Returns the setup's path.
std::string BuildProduct(const ScratchDir& dir, const std::vector<std::pair<std::string, std::string>>& files)
{
    // The uninstaller entry comes first and has no source. Each given file follows with a source
    // named by its index and written beside the manifest, so file i gets source<i>.bin.
    std::string toml = "[product]\nname = \"Quill\"\n[[files]]\nname = \"Uninst.exe\"\n";
    for (size_t i = 0; i < files.size(); ++i) {
        const std::string source = "source" + std::to_string(i) + ".bin";
        WriteFileBytes(dir.Path(source), Bytes(files[i].second.begin(), files[i].second.end()));
        toml += "[[files]]\nname = \"" + files[i].first + "\"\nsource = \"" + source + "\"\n";
    }
    WriteFileBytes(dir.Path("quill.toml"), Bytes(toml.begin(), toml.end()));
    // Checked with EXPECT, not ASSERT, because this helper returns a value. The path comes back
    // even when the build failed, and the caller's next command then fails.
    const CommandRun run = RunMksetup("build " + dir.Path("quill.toml") + " -o " + dir.Path("Setup.exe") + " --quiet");
    EXPECT_EQ(run.status, 0) << run.err;
    return dir.Path("Setup.exe");
}

// Converts bytes to a string, byte for byte, so extracted contents can be compared with text.
std::string Text(const Bytes& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

TEST(MksetupInspection, ListShowsEachFilesInstalledNameAndFolder)
{
    ScratchDir dir;
    std::vector<std::pair<std::string, std::string>> files = {{"Quill.exe", "program"}};
    // Quill.exe and ten notes, Note2.txt to Note11.txt, give eleven files plus the uninstaller.
    for (int i = 2; i <= 11; ++i) files.push_back({"Note" + std::to_string(i) + ".txt", "note"});
    const std::string setup = BuildProduct(dir, files);
    const CommandRun list = RunMksetup("list --json " + setup);
    ASSERT_EQ(list.status, 0) << list.err;
    const json listed = json::parse(list.out);
    std::map<std::string, json> byName;
    // Entries are keyed by archive name. A name missing from the listing is created empty by
    // operator[], so the checks below fail on it.
    for (const json& entry : listed["entries"]) byName[entry["name"]] = entry;
    // MAIN is the archive entry listed for Uninst.exe, which is installed at the top level.
    EXPECT_EQ(byName["MAIN"]["installed_name"], "Uninst.exe");
    EXPECT_EQ(byName["MAIN"]["folder"], "");
    EXPECT_EQ(byName["File1"]["installed_name"], "Quill.exe");
    // File9 lists no folder while File10 lists Samples, so in this product the folder split falls
    // between the ninth and tenth file.
    EXPECT_EQ(byName["File9"]["installed_name"], "Note9.txt");
    EXPECT_EQ(byName["File9"]["folder"], "");
    EXPECT_EQ(byName["File10"]["installed_name"], "Note10.txt");
    EXPECT_EQ(byName["File10"]["folder"], "Samples");
    EXPECT_FALSE(byName["LOGO"].contains("installed_name")) << "images are not installed as files";

    const CommandRun text = RunMksetup("list " + setup);
    ASSERT_EQ(text.status, 0) << text.err;
    // The text listing joins folder and name with one backslash. The regex needs four backslashes
    // in C++ source to match that one.
    EXPECT_TRUE(std::regex_search(text.out, std::regex("\nFile10 .* Samples\\\\Note10.txt\n"))) << text.out;
    EXPECT_TRUE(std::regex_search(text.out, std::regex("\nMAIN .* Uninst.exe\n"))) << text.out;
}

TEST(MksetupInspection, ExtractTakesInstalledNamesButAnArchiveNameWins)
{
    ScratchDir dir;
    // The second file is installed as "File1", which is also the archive
    // name of the first one.
    const std::string setup = BuildProduct(dir, {{"Quill.exe", "program"}, {"File1", "not the program"},
                                                 {"Readme.txt", "read me"}});
    // File1 matches both an archive name and an installed name, and it resolves to the archive
    // entry, which holds program. README.TXT differs from Readme.txt only in case and still finds
    // it.
    const CommandRun run = RunMksetup("extract " + setup + " -C " + dir.Path("out") + " File1 README.TXT Uninst.exe");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Text(ReadFileBytes(dir.Path("out/File1"))), "program");
    EXPECT_EQ(Text(ReadFileBytes(dir.Path("out/Readme.txt"))), "read me") << "written under its installed name";
    // The uninstaller as install mode writes it: MAIN with the images appended.
    ASSERT_EQ(RunMksetup("extract " + setup + " -C " + dir.Path("out") + " MAIN").status, 0);
    // MAIN extracted by its archive name is the bare entry. Uninst.exe, extracted by installed
    // name above, starts with those same bytes and is longer.
    const Bytes main = ReadFileBytes(dir.Path("out/MAIN"));
    const Bytes uninstaller = ReadFileBytes(dir.Path("out/Uninst.exe"));
    ASSERT_GT(uninstaller.size(), main.size());
    EXPECT_TRUE(std::equal(main.begin(), main.end(), uninstaller.begin()));
    // The written uninstaller is itself an archive that lists MAIN followed by the eight images,
    // in this order.
    const CommandRun list = RunMksetup("list --json " + dir.Path("out/Uninst.exe"));
    ASSERT_EQ(list.status, 0) << list.err;
    const json entries = json::parse(list.out)["entries"];
    ASSERT_GE(entries.size(), 9u);
    const char* carried[] = {"MAIN", "BLUE", "DIMENSION", "LOGO", "PINEMARSH", "TOPSHADOW", "ORANGE", "BLUEWHITE", "WHITEBLUE"};
    for (size_t i = 0; i < 9; ++i) EXPECT_EQ(entries[i]["name"], carried[i]) << "MAIN, then the eight images";

    // A name that is neither an archive entry nor an installed file is refused with status 1.
    const CommandRun missing = RunMksetup("extract " + setup + " -C " + dir.Path("out") + " Quill.ini");
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("no entry named Quill.ini and no file installed under that name"), std::string::npos)
        << missing.err;
}

TEST(MksetupInspection, ExtractAllWritesTheInstalledTree)
{
    ScratchDir dir;
    // The demo manifest plus its search option builds a full product. extract --all then writes
    // every file under its installed name and folder.
    const CommandRun build = RunMksetup("build " + DEMO_MANIFEST + DEMO_SEARCH + " -o " + dir.Path("Setup.exe") + " -q");
    ASSERT_EQ(build.status, 0) << build.err;
    const CommandRun run = RunMksetup("extract " + dir.Path("Setup.exe") + " --all -C " + dir.Path("tree"));
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string demo = std::string(PINEMARSH_DEMO_DIR) + "/files/";
    // The program is compared with the demo's build directory, and the other files with its files
    // directory.
    EXPECT_EQ(ReadFileBytes(dir.Path("tree/Tidewright.exe")),
              ReadFileBytes(std::string(PINEMARSH_DEMO_BUILD_DIR) + "/Tidewright.exe"));
    EXPECT_EQ(ReadFileBytes(dir.Path("tree/Moon.txt")), ReadFileBytes(demo + "Moon.txt"));
    for (const char* sample : {"Saltmere.tide", "Kingsport.tide", "Greyhaven.tide"}) {
        EXPECT_EQ(ReadFileBytes(dir.Path(std::string("tree/Samples/") + sample)), ReadFileBytes(demo + sample)) << sample;
        // Each sample must appear only under Samples, not also at the top level.
        EXPECT_FALSE(FileExists(dir.Path(std::string("tree/") + sample))) << sample << " belongs in Samples";
    }
    EXPECT_TRUE(FileExists(dir.Path("tree/Uninst.exe")));
    EXPECT_FALSE(FileExists(dir.Path("tree/File1"))) << "archive names are not installed names";

    // --all together with a named file is refused.
    const CommandRun both = RunMksetup("extract " + dir.Path("Setup.exe") + " --all -C " + dir.Path("t2") + " Moon.txt");
    EXPECT_EQ(both.status, 1);
    EXPECT_NE(both.err.find("not both"), std::string::npos) << both.err;
}

// A Samples folder or a file planted in the target as a link to elsewhere
// never sends a write outside the target.
TEST(MksetupInspection, ExtractAllNeverWritesThroughAPlantedLink)
{
    ScratchDir dir;
    const CommandRun build = RunMksetup("build " + DEMO_MANIFEST + DEMO_SEARCH + " -o " + dir.Path("Setup.exe") + " -q");
    ASSERT_EQ(build.status, 0) << build.err;
    // elsewhere and victim.txt lie outside tree. Moon.txt and Samples are planted inside tree as
    // relative links to them.
    ASSERT_EQ(mkdir(dir.Path("elsewhere").c_str(), 0777), 0);
    WriteFileBytes(dir.Path("victim.txt"), Bytes{'m', 'i', 'n', 'e'});
    ASSERT_EQ(mkdir(dir.Path("tree").c_str(), 0777), 0);
    ASSERT_EQ(symlink("../victim.txt", dir.Path("tree/Moon.txt").c_str()), 0);
    ASSERT_EQ(symlink("../elsewhere", dir.Path("tree/Samples").c_str()), 0);

    const CommandRun run = RunMksetup("extract " + dir.Path("Setup.exe") + " --all -C " + dir.Path("tree"));
    // The command is refused in one line that names tree/Samples, and neither outside location
    // receives data.
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_NE(run.err.find("tree/Samples"), std::string::npos) << run.err;
    EXPECT_EQ(ReadFileBytes(dir.Path("victim.txt")), (Bytes{'m', 'i', 'n', 'e'}));
    EXPECT_FALSE(FileExists(dir.Path("elsewhere/Saltmere.tide")));
}

TEST(Mksetup, VersionAndHelpPointToTheManifestReference)
{
    // --version prints exactly the program name and version. --help mentions both the version and
    // the --version option.
    const CommandRun version = RunMksetup("--version");
    EXPECT_EQ(version.status, 0) << version.err;
    EXPECT_EQ(version.out, std::string("mksetup ") + PINEMARSH_VERSION + "\n");
    const CommandRun help = RunMksetup("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find(std::string("mksetup ") + PINEMARSH_VERSION), std::string::npos) << help.out;
    EXPECT_NE(help.out.find("--version"), std::string::npos) << help.out;
    const CommandRun build = RunMksetup("build --help");
    EXPECT_EQ(build.status, 0);
    // build --help must point to the manifest reference document.
    EXPECT_NE(build.out.find("docs/manifest.md"), std::string::npos) << build.out;
}

// The reference names every key that mksetup accepts: each table's own list,
// as the refusal of an unknown key gives it.
TEST(Mksetup, TheManifestReferenceNamesEveryKey)
{
    // Reads the reference from the source tree. An empty read stops the test here, before every
    // key check below fails one by one.
    std::ifstream in(std::string(PINEMARSH_SOURCE_DIR) + "/docs/manifest.md");
    std::stringstream reference;
    reference << in.rdbuf();
    ASSERT_FALSE(reference.str().empty());

    ScratchDir dir;
    // Quill.exe takes the manifest itself as its source, so the source named in each row is a file
    // that exists.
    const std::string files = "[[files]]\nname = \"Uninst.exe\"\n[[files]]\nname = \"Quill.exe\"\nsource = \"quill.toml\"\n";
    const struct {
        const char* table;  // as a pattern
        std::string toml;
    } tables[] = {
        {"the manifest", "unknown_key = 1\n[product]\nname = \"Quill\"\n" + files},
        {"product", "[product]\nname = \"Quill\"\nunknown_key = 1\n" + files},
        {"shortcuts", "[product]\nname = \"Quill\"\n[shortcuts]\nunknown_key = 1\n" + files},
        {"images", "[product]\nname = \"Quill\"\n[images]\nunknown_key = 1\n" + files},
        {"files\\[1\\]", "[product]\nname = \"Quill\"\n" + files + "unknown_key = 1\n"},
    };
    // Each row puts unknown_key in a different table. The refusal names that table and the keys it
    // takes, on one line, as <table> takes a, b, c.
    for (const auto& t : tables) {
        WriteFileBytes(dir.Path("quill.toml"), Bytes(t.toml.begin(), t.toml.end()));
        const CommandRun run = RunMksetup("build " + dir.Path("quill.toml") + " -o " + dir.Path("Setup.exe"));
        std::smatch keys;
        const std::string err = run.err;
        // The table name is used as a regex, which is why the files row is written files\\[1\\].
        // Group 1 captures the comma-separated key list.
        ASSERT_TRUE(std::regex_search(err, keys, std::regex(std::string(t.table) + " takes ([^\n]*)\n"))) << err;
        std::stringstream list(keys[1].str());
        int count = 0;
        for (std::string key; std::getline(list, key, ',');) {
            // Leading spaces after each comma are dropped. A key counts as named if it appears in
            // backticks or as a [table] or [[array]] header.
            key.erase(0, key.find_first_not_of(' '));
            ++count;
            const bool named = reference.str().find("`" + key + "`") != std::string::npos ||
                               reference.str().find("[" + key + "]") != std::string::npos ||
                               reference.str().find("[[" + key + "]]") != std::string::npos;
            EXPECT_TRUE(named) << t.table << ": " << key << " is not in docs/manifest.md";
        }
        // An empty capture would let the loop pass without checking anything, so at least one key
        // must be found.
        EXPECT_GT(count, 0) << t.table;
    }
}

}  // namespace
