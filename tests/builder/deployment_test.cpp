// What a setup built by mksetup tells Windows and administrators about
// itself: the application manifest, the version information of the setup
// and of its uninstaller, and the publisher's settings entry.
#include <gtest/gtest.h>

#include <regex>
#include <set>

#include <nlohmann/json.hpp>

#include "pe_resources.h"
#include "test_support.h"

using nlohmann::json;

namespace {

// Windows resource type ids: 16 for version information, 24 for application manifests.
const uint32_t RT_VERSION = 16;
const uint32_t RT_MANIFEST = 24;

// A two-file product beside a manifest with the given [product] lines and
// extra tables; builds it and returns the run.
struct SmallProduct {
    // Each SmallProduct owns a fresh scratch directory, so every build writes Setup.exe into an
    // empty place.
    ScratchDir dir;
    std::string name = "Quill";

    CommandRun Build(const std::string& product, const std::string& extra = "",
                     const std::string& fileKeys = "")
    {
        WriteFileBytes(dir.Path("main.bin"), Bytes{'M', 'Z', 1, 2, 3});
        WriteFileBytes(dir.Path("notes.txt"), Bytes{'h', 'i'});
        // extra goes between the [product] lines and the first [[files]] table, so it can add
        // tables such as [shortcuts]. fileKeys is appended last and so belongs to the last table,
        // Notes.txt. The files are indexed Uninst.exe 0, Quill.exe 1 and Notes.txt 2.
        const std::string toml = "[product]\nname = \"" + name + "\"\n" + product + "\n" + extra +
                                 "\n[[files]]\nname = \"Uninst.exe\"\n[[files]]\nname = \"Quill.exe\"\n"
                                 "source = \"main.bin\"\n[[files]]\nname = \"Notes.txt\"\nsource = \"notes.txt\"\n" +
                                 fileKeys;
        WriteFileBytes(dir.Path("manifest.toml"), Bytes(toml.begin(), toml.end()));
        return RunMksetup("build " + dir.Path("manifest.toml") + " -o " + dir.Path("Setup.exe"));
    }

    Bytes Setup() { return ReadFileBytes(dir.Path("Setup.exe")); }

    // Extracts the MAIN entry into the scratch root; the tests read that image as the
    // uninstaller's.
    Bytes Main()
    {
        EXPECT_EQ(RunMksetup("extract " + dir.Path("Setup.exe") + " -C " + dir.Root() + " MAIN").status, 0);
        return ReadFileBytes(dir.Path("MAIN"));
    }
};

// Looks up version resource id 1. When it is absent it records a failure and returns an empty
// VersionResource, so callers' valid checks fail rather than parse garbage.
VersionResource VersionOf(const Bytes& image)
{
    const PeResource resource = FindPeResource(image, RT_VERSION, 1);
    EXPECT_TRUE(resource.found);
    if (!resource.found) return {};
    return ParseVersionResource(image.data() + resource.data, resource.size);
}

// Widens the four uint16 parts to ints so they compare directly with the expected vectors.
std::vector<int> Numbers(const uint16_t parts[4])
{
    return {parts[0], parts[1], parts[2], parts[3]};
}

// The manifest's elements, as Windows reads them: elevation, the Windows
// versions the program declares, DPI awareness. In the setup and in the
// uninstaller it writes.
TEST(Deployment, SetupAndUninstallerAskForElevationAndDeclareTheirSystems)
{
    SmallProduct product;
    const CommandRun run = product.Build("");
    ASSERT_EQ(run.status, 0) << run.err;
    for (const Bytes& image : {product.Setup(), product.Main()}) {
        const PeResource resource = FindPeResource(image, RT_MANIFEST, 1);
        ASSERT_TRUE(resource.found) << "resource 1 of type RT_MANIFEST, the one CreateProcess reads";
        // resource.data is the byte offset of the manifest inside the image, and resource.size is
        // its length.
        const std::string xml(image.begin() + long(resource.data), image.begin() + long(resource.data + resource.size));
        std::smatch m;
        ASSERT_TRUE(std::regex_search(xml, m, std::regex(R"re(<requestedExecutionLevel\s+level="([^"]*)")re")));
        EXPECT_EQ(m[1], "requireAdministrator");
        std::set<std::string> systems;
        // The supported OS ids are collected into a set, so their order and any repeats in the XML
        // do not matter.
        const std::regex os(R"re(<supportedOS\s+Id="\{([0-9a-f-]+)\}")re");
        for (auto it = std::sregex_iterator(xml.begin(), xml.end(), os); it != std::sregex_iterator(); ++it)
            systems.insert((*it)[1]);
        EXPECT_EQ(systems, (std::set<std::string>{
                               "e2011457-1546-43c5-a5fe-008deee3d3f0",   // Vista
                               "35138b9a-5d96-4fbd-8e2d-a2440225f93a",   // 7
                               "4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38",   // 8
                               "1f676c76-80e1-4239-95bb-83d0f6d0da78",   // 8.1
                               "8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a",   // 10 and 11
                           }));
        // Captures the dpiAware element's text with surrounding whitespace dropped, so "<dpiAware>
        // true </dpiAware>" yields "true".
        ASSERT_TRUE(std::regex_search(xml, m, std::regex(R"(<dpiAware[^>]*>\s*([^<\s]*)\s*</dpiAware>)")));
        EXPECT_EQ(m[1], "true");
        // The dpiAware setting belongs to this namespace, so the declaration must be present for
        // the element to count.
        EXPECT_NE(xml.find("urn:schemas-microsoft-com:asm.v3"), std::string::npos);
    }
}

TEST(Deployment, VersionInformationOfSetupAndUninstaller)
{
    SmallProduct product;
    const CommandRun run = product.Build(
        "version = \"2.5b\"\npublisher = \"Quillmark Software\"\ncopyright = \"Copyright (c) 2026 Quillmark\"");
    ASSERT_EQ(run.status, 0) << run.err;
    const VersionResource setup = VersionOf(product.Setup()), uninstaller = VersionOf(product.Main());
    ASSERT_TRUE(setup.valid);
    ASSERT_TRUE(uninstaller.valid);
    EXPECT_EQ(setup.table, "040904B0");
    EXPECT_EQ(setup.strings, (std::map<std::string, std::string>{
                                 {"CompanyName", "Quillmark Software"},
                                 {"FileDescription", "Quill Setup"},
                                 {"FileVersion", "2.5b"},
                                 {"LegalCopyright", "Copyright (c) 2026 Quillmark"},
                                 {"ProductName", "Quill"},
                                 {"ProductVersion", "2.5b"},
                             }));
    // "2.5b" yields 2,5,0,0: the letter ends the second number, and missing parts are zero.
    EXPECT_EQ(Numbers(setup.fileVersion), (std::vector<int>{2, 5, 0, 0}));
    EXPECT_EQ(Numbers(setup.productVersion), (std::vector<int>{2, 5, 0, 0}));
    // The uninstaller's strings must match the setup's in every key except FileDescription.
    std::map<std::string, std::string> expected = setup.strings;
    expected["FileDescription"] = "Quill Uninstall";
    EXPECT_EQ(uninstaller.strings, expected);

    // Without publisher and copyright those strings are left out.
    ASSERT_EQ(product.Build("").status, 0);
    // With no version key the setup carries "1.0" as its ProductVersion.
    VersionResource plain = VersionOf(product.Setup());
    EXPECT_EQ(plain.strings.count("CompanyName"), 0u);
    EXPECT_EQ(plain.strings.count("LegalCopyright"), 0u);
    EXPECT_EQ(plain.strings["ProductVersion"], "1.0");
}

TEST(Deployment, TheLongestTextsFitTheRoomTheStubReserves)
{
    SmallProduct product;
    product.name = std::string(31, 'N');
    const std::string publisher(127, 'P'), copyright(127, 'C');
    const CommandRun run =
        product.Build("version = \"1.2.3.4\"\npublisher = \"" + publisher + "\"\ncopyright = \"" + copyright + "\"");
    ASSERT_EQ(run.status, 0) << run.err;
    // The check runs on the uninstaller, whose strings fill the room the stub reserves.
    VersionResource version = VersionOf(product.Main());
    EXPECT_EQ(version.strings["CompanyName"], publisher);
    EXPECT_EQ(version.strings["LegalCopyright"], copyright);
    EXPECT_EQ(version.strings["FileDescription"], product.name + " Uninstall");
    EXPECT_EQ(version.strings["ProductName"], product.name);
    EXPECT_EQ(version.strings["ProductVersion"], "1.2.3.4");
}

TEST(Deployment, NumericVersionTakesUpToFourLeadingNumbers)
{
    const struct {
        const char* version;
        std::vector<int> numbers;
    } cases[] = {
        {"1.0", {1, 0, 0, 0}},     {"7", {7, 0, 0, 0}},         {"1.2.3.4", {1, 2, 3, 4}},
        {"2.5b", {2, 5, 0, 0}},    {"v3.1", {0, 1, 0, 0}},      {"1..3", {1, 0, 3, 0}},
        {"65535.1", {65535, 1, 0, 0}}, {"1.2.3.", {1, 2, 3, 0}}, {"beta", {0, 0, 0, 0}},
    };
    // One product is rebuilt for every case; each Build rewrites the manifest and overwrites
    // Setup.exe.
    SmallProduct product;
    for (const auto& c : cases) {
        const CommandRun run = product.Build(std::string("version = \"") + c.version + "\"");
        ASSERT_EQ(run.status, 0) << c.version << ": " << run.err;
        VersionResource version = VersionOf(product.Setup());
        EXPECT_EQ(Numbers(version.fileVersion), c.numbers) << c.version;
        EXPECT_EQ(version.strings["FileVersion"], c.version);
    }
}

TEST(Deployment, SettingsEntryIsCarriedOnlyWhenUsedAndShownByConfig)
{
    SmallProduct product;
    ASSERT_EQ(product.Build("").status, 0);
    CommandRun list = RunMksetup("list --json " + product.dir.Path("Setup.exe"));
    // Without the new keys no SETTINGS entry is written, but config still reports the defaults
    // with entry "none".
    EXPECT_EQ(list.out.find("SETTINGS"), std::string::npos) << "a setup without the new keys is as before";
    CommandRun config = RunMksetup("config --json " + product.dir.Path("Setup.exe"));
    ASSERT_EQ(config.status, 0) << config.err;
    EXPECT_EQ(json::parse(config.out)["settings"],
              json::parse(R"({"entry": "none", "publisher": "", "url": "", "display_icon": "", "copyright": "",
                              "shortcut_scope": "user", "keep_existing": []})"));

    const CommandRun run = product.Build(
        "publisher = \"Quillmark Software\"\nurl = \"https://quillmark.example/\"\ndisplay_icon = \"Quill.exe\"\n"
        "copyright = \"(c) Quillmark\"",
        "[shortcuts]\nscope = \"all-users\"\n", "keep_existing = true\n");
    ASSERT_EQ(run.status, 0) << run.err;
    list = RunMksetup("list --json " + product.dir.Path("Setup.exe"));
    const json entries = json::parse(list.out)["entries"];
    std::vector<std::string> names;
    for (const json& e : entries) names.push_back(e["name"]);
    // The tenth entry, index 9, must be SETTINGS, placed after MAIN and the images and before the
    // files.
    ASSERT_GE(names.size(), 10u);
    EXPECT_EQ(names[9], "SETTINGS") << "after MAIN and the images, before the files";
    config = RunMksetup("config --json " + product.dir.Path("Setup.exe"));
    ASSERT_EQ(config.status, 0) << config.err;
    EXPECT_EQ(json::parse(config.out)["settings"],
              json::parse(R"({"entry": "read", "publisher": "Quillmark Software",
                              "url": "https://quillmark.example/", "display_icon": "Quill.exe",
                              "copyright": "(c) Quillmark", "shortcut_scope": "all-users", "keep_existing": [2]})"));
    EXPECT_EQ(RunMksetup("verify " + product.dir.Path("Setup.exe")).status, 0);
}

TEST(Deployment, BadSettingsAreRefused)
{
    const struct {
        const char* what;
        std::string product, extra, fileKeys, message;
    } cases[] = {
        {"unknown scope", "", "[shortcuts]\nscope = \"everyone\"\n", "", "shortcuts.scope: \"everyone\""},
        {"icon not listed", "display_icon = \"Other.exe\"", "", "", "product.display_icon: \"Other.exe\" is not"},
        {"publisher too long", "publisher = \"" + std::string(128, 'p') + "\"", "", "",
         "product.publisher: 128 characters; at most 127 fit"},
        {"url too long", "url = \"" + std::string(256, 'u') + "\"", "", "", "product.url: 256 characters"},
        {"copyright not ASCII", "copyright = \"\xC2\xA9 Quill\"", "", "", "product.copyright: holds a non-ASCII"},
        {"keep_existing not a flag", "", "", "keep_existing = \"yes\"\n", "keep_existing: must be true or false"},
        {"version number too large", "version = \"65536\"", "", "", "larger than 65535"},
    };
    for (const auto& c : cases) {
        // A fresh product per case makes the FileExists check meaningful: a refused build must
        // leave no Setup.exe behind.
        SmallProduct product;
        const CommandRun run = product.Build(c.product, c.extra, c.fileKeys);
        EXPECT_EQ(run.status, 1) << c.what;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << c.what << ": " << run.err;
        EXPECT_FALSE(FileExists(product.dir.Path("Setup.exe"))) << c.what;
    }
    // The uninstaller cannot keep an old copy: it is always written anew.
    SmallProduct product;
    // Quill.exe takes the manifest itself as its source, so no other file is needed; keep_existing
    // on Uninst.exe alone must be refused.
    const std::string toml = "[product]\nname = \"Quill\"\n[[files]]\nname = \"Uninst.exe\"\nkeep_existing = true\n"
                             "[[files]]\nname = \"Quill.exe\"\nsource = \"m.toml\"\n";
    WriteFileBytes(product.dir.Path("m.toml"), Bytes(toml.begin(), toml.end()));
    const CommandRun run = RunMksetup("build " + product.dir.Path("m.toml") + " -o " + product.dir.Path("S.exe"));
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("always written anew"), std::string::npos) << run.err;
}

}  // namespace
