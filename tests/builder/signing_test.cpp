// mksetup build --sign-command: the uninstaller and the setup signed by the
// publisher's command (osslsigncode with a certificate made here), in a
// folder whose name holds spaces, quotes and shell characters.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <set>

#include "builder/commands.h"
#include "builder/signing.h"
#include "demo_product.h"
#include "install/uninstaller_rules.h"
#include "test_support.h"

namespace {

std::set<std::string> Listing(const std::string& path);

// Passes IsWholeUninstaller at most ARCHIVE_HEAD_SIZE leading bytes plus the full file size, and
// returns its answer: a signed MAIN counts as whole, the unsigned MAIN of the second test does
// not.
bool Whole(const Bytes& main)
{
    // Clamped so the head never runs past the buffer: a file shorter than ARCHIVE_HEAD_SIZE is
    // passed whole as its own head.
    const int32_t head = int32_t(std::min<size_t>(main.size(), ARCHIVE_HEAD_SIZE));
    return IsWholeUninstaller(main.data(), head, uint32_t(main.size()));
}

// Suite-wide state, built once and shared by every test: a scratch folder, an oddly named
// subfolder holding a fresh certificate and key, and the osslsigncode prefix. Each test must leave
// only the certificate and key in that subfolder, since the failure test compares its listing.
class Signing : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Owned through this pointer and deleted in TearDownTestSuite.
        dir_ = new ScratchDir;
        // A single quote, double quotes, $HOME and backticks: any path that reaches the shell
        // unquoted splits, expands a variable or runs a command.
        odd_ = dir_->Path("it's a \"signed\" $HOME `build` dir");
        ASSERT_EQ(mkdir(odd_.c_str(), 0755), 0);
        certificate_ = odd_ + "/test's.crt";
        const std::string key = odd_ + "/test's.key";
        // A self-signed RSA certificate with an unencrypted key (-nodes), both written into the
        // odd folder through quoted paths.
        ASSERT_EQ(Shell("openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=Pinemarsh-Test -keyout " +
                        ShellQuoted(key) + " -out " + ShellQuoted(certificate_)),
                  0) << "openssl (scripts/install-deps.sh installs it)";
        // A fixed signing time makes the signature, and so the build, reproducible.
        osslsigncode_ = "osslsigncode sign -certs " + ShellQuoted(certificate_) + " -key " + ShellQuoted(key) +
                        " -h sha256 -n Tidewright -time 1700000000";
    }

    static void TearDownTestSuite()
    {
        delete dir_;
        dir_ = nullptr;
    }

    // The demo built into the odd folder as name, signed with command.
    static CommandRun Build(const std::string& name, const std::string& command)
    {
        // The sign command is quoted as one word, so mksetup receives its {in}, {out} or {file}
        // unexpanded and expands them itself.
        return RunMksetup("build " + DEMO_MANIFEST + DEMO_SEARCH + " --quiet -o " + ShellQuoted(odd_ + "/" + name) +
                          " --sign-command " + ShellQuoted(command));
    }

    static int Verifies(const std::string& path)
    {
        // The exit status of osslsigncode verify, with the test certificate as the only trusted
        // CA; 0 means the signature verifies.
        return Shell("osslsigncode verify -CAfile " + ShellQuoted(certificate_) + " -in " + ShellQuoted(path));
    }

    static ScratchDir* dir_;
    static std::string odd_, certificate_, osslsigncode_;
};

ScratchDir* Signing::dir_ = nullptr;
std::string Signing::odd_, Signing::certificate_, Signing::osslsigncode_;

// Names directly inside path; the set makes the comparisons ignore directory order.
std::set<std::string> Listing(const std::string& path)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path)) names.insert(entry.path().filename());
    return names;
}

// The setup and its "MAIN", the whole uninstaller, both verify; install
// mode's uninstaller (as extract --all writes it) is that MAIN byte for byte.
TEST_F(Signing, TheSetupAndTheUninstallerItCarriesAreSignedAndVerify)
{
    const std::string setup = odd_ + "/Tidewright 'Setup'.exe";
    // The {in}/{out} form: the command writes a signed copy rather than changing its input.
    const CommandRun build = Build("Tidewright 'Setup'.exe", osslsigncode_ + " -in {in} -out {out}");
    ASSERT_EQ(build.status, 0) << build.err;
    EXPECT_EQ(Verifies(setup), 0);
    const CommandRun verify = RunMksetup("verify " + ShellQuoted(setup));
    EXPECT_EQ(verify.status, 0) << verify.out << verify.err;
    EXPECT_NE(verify.out.find("(integrity)     crc32      ok"), std::string::npos) << verify.out;
    EXPECT_NE(verify.out.find("(signature)     pe         certificate table of "), std::string::npos) << verify.out;
    EXPECT_NE(verify.out.find("(uninstaller)   whole      ok\n(uninstaller)   pe         certificate table of "),
              std::string::npos)
        << verify.out;

    ScratchDir out;
    // Only the archive entry MAIN is extracted, into a fresh scratch folder.
    ASSERT_EQ(RunMksetup("extract " + ShellQuoted(setup) + " -C " + out.Root() + " MAIN").status, 0);
    const Bytes main = ReadFileBytes(out.Path("MAIN"));
    EXPECT_TRUE(Whole(main));
    EXPECT_EQ(Verifies(out.Path("MAIN")), 0);
    const CommandRun verifyMain = RunMksetup("verify " + out.Path("MAIN"));
    EXPECT_EQ(verifyMain.status, 0) << verifyMain.out << verifyMain.err;
    EXPECT_NE(verifyMain.out.find("(signature)     pe"), std::string::npos) << verifyMain.out;
    const CommandRun list = RunMksetup("list " + out.Path("MAIN"));
    EXPECT_NE(list.out.find("WHITEBLUE"), std::string::npos) << list.out;

    ASSERT_EQ(RunMksetup("extract " + ShellQuoted(setup) + " --all -C " + out.Path("tree")).status, 0);
    EXPECT_EQ(ReadFileBytes(out.Path("tree/Uninst.exe")), main);

    // A byte changed inside the stored uninstaller: verify names both files' damage.
    Bytes damaged = ReadFileBytes(setup);
    // The search starts one byte in so that a match of MAIN's first 64 bytes at offset 0, the
    // setup's own header, is skipped and the stored copy is found.
    const auto at = std::search(damaged.begin() + 1, damaged.end(), main.begin(), main.begin() + 64);
    ASSERT_NE(at, damaged.end());
    // XOR with 0x20 flips one bit 3000 bytes into the stored uninstaller.
    at[3000] ^= 0x20;
    WriteFileBytes(out.Path("damaged.exe"), damaged);
    const CommandRun damagedRun = RunMksetup("verify " + out.Path("damaged.exe"));
    EXPECT_EQ(damagedRun.status, 1);
    EXPECT_NE(damagedRun.out.find("(integrity)     crc32      damaged: the archive's entry data"), std::string::npos)
        << damagedRun.out;
    EXPECT_NE(damagedRun.out.find("(uninstaller)   whole      its own archive: damaged: the program image"),
              std::string::npos)
        << damagedRun.out;
    // The signing folder is gone.
    EXPECT_EQ(Listing(odd_), (std::set<std::string>{"test's.crt", "test's.key", "Tidewright 'Setup'.exe"}));
    // Removed so the folder is back to the certificate and key for the other tests.
    std::filesystem::remove(setup);
}

// Signed in place or into a new file, at a fixed time: the same bytes every
// build. What was signed as the uninstaller is what install mode makes of
// the unsigned setup; without the option nothing is signed.
TEST_F(Signing, BuildsAreReproducibleAndTheUninstallerIsTheOneInstallModeMakes)
{
    // Outside the odd folder, so the copy made there never shows in its listing.
    const std::string saved = dir_->Path("saved");
    ASSERT_EQ(mkdir(saved.c_str(), 0755), 0);
    // Keeps an unsigned copy of each input under saved, by its own file name; the uninstaller's
    // copy is read back below as uninstaller.exe.
    const std::string copyFirst = "cp {in} " + ShellQuoted(saved) + " && ";
    ASSERT_EQ(Build("one.exe", copyFirst + osslsigncode_ + " -in {in} -out {out}").status, 0);
    // The same placeholders inside double and single quotes must expand to the same words as bare
    // ones.
    ASSERT_EQ(Build("two.exe", osslsigncode_ + " -in \"{in}\" -out '{out}'").status, 0);
    // In-place form: sign to {file}.new, then move it over {file}.
    ASSERT_EQ(Build("three.exe", osslsigncode_ + " -in {file} -out {file}.new && mv {file}.new {file}").status, 0);
    const Bytes one = ReadFileBytes(odd_ + "/one.exe");
    // Equal bytes are possible only because -time fixes the signing time.
    EXPECT_EQ(ReadFileBytes(odd_ + "/two.exe"), one);
    EXPECT_EQ(ReadFileBytes(odd_ + "/three.exe"), one);

    ScratchDir plain;
    // No --sign-command: the unsigned build the signed ones are measured against.
    ASSERT_EQ(RunMksetup("build " + DEMO_MANIFEST + DEMO_SEARCH + " --quiet -o " + plain.Path("setup.exe")).status, 0);
    const CommandRun verify = RunMksetup("verify " + plain.Path("setup.exe"));
    EXPECT_EQ(verify.out.find("(signature)"), std::string::npos) << verify.out;
    ASSERT_EQ(RunMksetup("extract " + plain.Path("setup.exe") + " -C " + plain.Path("out") + " MAIN").status, 0);
    EXPECT_FALSE(Whole(ReadFileBytes(plain.Path("out/MAIN"))));
    ASSERT_EQ(RunMksetup("extract " + plain.Path("setup.exe") + " --all -C " + plain.Path("tree")).status, 0);
    // The uninstaller mksetup handed to the sign command equals what install mode writes from the
    // unsigned setup.
    EXPECT_EQ(ReadFileBytes(saved + "/uninstaller.exe"), ReadFileBytes(plain.Path("tree/Uninst.exe")));
    // Leaves only the certificate and key for the failure test's listing.
    for (const char* name : {"one.exe", "two.exe", "three.exe"}) std::filesystem::remove(odd_ + "/" + name);
}

// A command that fails or signs nothing ends the build with one message,
// what it printed, and no setup; so does a command mksetup cannot place
// the file in.
TEST_F(Signing, ACommandThatSignsNothingFailsTheBuildAndWritesNoSetup)
{
    // Each case pairs a command with a piece of the expected error. "no signed file" writes no
    // {out}; "a copy" writes an identical one. "more than the signature" changes byte 3000 after
    // signing. "the setup fails" exits 9 only for a name ending in setup.exe, so the uninstaller
    // is signed first and the setup then fails.
    const struct {
        const char* what;
        std::string command;
        const char* message;
    } cases[] = {
        {"no placeholder", "osslsigncode sign", "--sign-command: name the file to sign with {file}"},
        {"{in} without {out}", "cat {in}", "--sign-command: name the file to sign with {file}"},
        {"{file} with {out}", "cp {file} {out}", "--sign-command: name the file to sign with {file}"},
        {"a placeholder inside a quoted string", "sign \"--file={file}\"", "{file} inside a quoted string"},
        {"a failing command", "echo the token is locked >&2; exit 3 # {file}",
         "the signing command failed on the uninstaller (exit status 3); it printed:\n  the token is locked"},
        {"no signed file", "true {in} {out}", "the signing command wrote no signed file (signing the uninstaller)"},
        {"nothing changed", "true {file}", "the signing command changed nothing (signing the uninstaller)"},
        {"a copy", "cp {in} {out}", "the signing command changed nothing (signing the uninstaller)"},
        {"no certificate table", "printf 12345678 >> {file}",
         "the signing command left no certificate table at the end of the file (it is not signed)"},
        {"more than the signature", osslsigncode_ + " -in {in} -out {out} && printf U | dd of={out} bs=1 seek=3000 conv=notrunc",
         "the signing command changed more than the signature"},
        {"the setup fails", "case {file} in *setup.exe) exit 9;; esac; " + osslsigncode_ +
         " -in {file} -out {file}.new && mv {file}.new {file}", "the signing command failed on the setup (exit status 9)"},
    };
    for (const auto& c : cases) {
        const CommandRun run = Build("failed.exe", c.command);
        EXPECT_EQ(run.status, 1) << c.what;
        // rfind from position 0 tests that the message starts with "mksetup: ".
        EXPECT_EQ(run.err.rfind("mksetup: ", 0), 0u) << c.what << ": " << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << c.what << ": " << run.err;
        EXPECT_EQ(Listing(odd_), (std::set<std::string>{"test's.crt", "test's.key"})) << c.what;
    }
}

// Expanding the placeholders: one shell word whatever the path holds.
TEST(SignCommand, PlaceholdersBecomeOneQuotedWordEach)
{
    // The file path holds a space, a single quote, double quotes and $, each of which would split
    // or expand if left unquoted.
    const std::map<std::string, std::string> values = {{"file", "/a b/it's \"x\" $y.exe"}, {"in", "/i"}, {"out", "/o"}};
    // Single-quote quoting: each ' inside becomes '\'' (close, escaped quote, reopen).
    const std::string file = "'/a b/it'\\''s \"x\" $y.exe'";
    // Each case gives the expansion and the set of placeholder names it must report as seen.
    const struct {
        std::string command;
        std::string expanded;
        std::set<std::string> seen;
    } cases[] = {
        {"sign {file}", "sign " + file, {"file"}},
        {"sign \"{file}\" '{file}'", "sign " + file + " " + file, {"file"}},
        {"s -in {in} -out {out}.tmp", "s -in '/i' -out '/o'.tmp", {"in", "out"}},
        {"s \\{file} {files} '{x}' \"a\\\"{\"", "s \\{file} {files} '{x}' \"a\\\"{\"", {}},
        {"s 'a b' {in}", "s 'a b' '/i'", {"in"}},
    };
    // A quoted lone placeholder loses its quotes and becomes one quoted word; {out}.tmp joins text
    // outside quotes. Escaped, unknown or embedded braces are left as they are and count as
    // unseen.
    for (const auto& c : cases) {
        std::set<std::string> seen;
        EXPECT_EQ(ExpandSignCommand(c.command, values, &seen), c.expanded) << c.command;
        EXPECT_EQ(seen, c.seen) << c.command;
    }
    std::set<std::string> seen;
    // A placeholder sharing a quoted string with other text cannot become one word, so it throws
    // CommandError.
    for (const std::string command : {"s '--in={in}'", "s \"x {out}\"", "s \"{file}x\""})
        EXPECT_THROW(ExpandSignCommand(command, values, &seen), CommandError) << command;
    EXPECT_EQ(ShellQuoted("it's"), "'it'\\''s'");
}

// A stub that goes on past its image would be taken for a whole uninstaller.
TEST(SignCommand, AStubWithDataBehindItsImageIsRefused)
{
    ScratchDir dir;
    const std::string mksetup = PINEMARSH_MKSETUP;
    // The stub is taken from the folder that holds the mksetup binary.
    Bytes stub = ReadFileBytes(mksetup.substr(0, mksetup.rfind('/')) + "/pinemarsh-stub.exe");
    // 512 zero bytes after the image make the stub look like one carrying data.
    stub.resize(stub.size() + 512, 0);
    WriteFileBytes(dir.Path("stub.exe"), stub);
    const CommandRun run = RunMksetup("build " + DEMO_MANIFEST + DEMO_SEARCH + " --stub " + dir.Path("stub.exe") +
                                      " -o " + dir.Path("out.exe"));
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("carries data behind its program image"), std::string::npos) << run.err;
    // The refused build must leave no output file.
    EXPECT_FALSE(FileExists(dir.Path("out.exe")));
}

}  // namespace
