// Damaged setup programs made from the demo: mksetup verify names every
// damage it can see and fails; no inspection command crashes on any of them.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "archive/archive.h"
#include "damage_cases.h"
#include "demo_product.h"
#include "test_support.h"

namespace {

// verify prints its findings on stdout and its verdict on stderr: read both.
CommandRun Mksetup(const std::string& arguments)
{
    // Appends stderr after stdout so that one find() over run.out sees both verify's findings and
    // its verdict line.
    CommandRun run = RunMksetup(arguments);
    run.out += run.err;
    return run;
}

// Suite-wide fixture that builds the demo once. dir_ holds setup.exe and every damaged copy, and
// setup_ keeps the intact bytes that each case damages. The signing test also reads dir_'s
// setup.exe as the file it signs.
class Damage : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        dir_ = new ScratchDir;
        const CommandRun build =
            Mksetup("build " + DEMO_MANIFEST + DEMO_SEARCH + " --quiet -o " + dir_->Path("setup.exe"));
        ASSERT_EQ(build.status, 0) << build.out;
        setup_ = ReadFileBytes(dir_->Path("setup.exe"));
    }

    static void TearDownTestSuite()
    {
        delete dir_;
        dir_ = nullptr;
    }

    static ScratchDir* dir_;
    static Bytes setup_;
};

ScratchDir* Damage::dir_ = nullptr;
Bytes Damage::setup_;

TEST_F(Damage, TheIntactDemoVerifies)
{
    const CommandRun verify = Mksetup("verify " + dir_->Path("setup.exe"));
    EXPECT_EQ(verify.status, 0) << verify.out;
    // The column spacing must match verify's report layout exactly, because the line is found as a
    // literal substring.
    EXPECT_NE(verify.out.find("(front)         config     ok"), std::string::npos) << verify.out;
}

TEST_F(Damage, VerifyNamesTheDamageAndFails)
{
    for (const DamageCase& c : DamageCases) {
        const std::string path = dir_->Path(std::string(c.name) + ".exe");
        Bytes damaged;
        // MakeDamaged throws for an unknown case or a setup lacking what the case needs, so this
        // also checks that the table matches the demo.
        ASSERT_NO_THROW(damaged = MakeDamaged(c.name, setup_, dir_->Path("scratch")));
        // A case that left the bytes unchanged would prove nothing about verify.
        ASSERT_NE(damaged, setup_) << c.name;
        WriteFileBytes(path, damaged);

        const CommandRun verify = Mksetup("verify " + path);
        // A null c.verify marks damage that verify cannot see, so such a setup must pass with
        // status 0.
        if (c.verify) {
            EXPECT_EQ(verify.status, 1) << c.name << " (" << c.what << "):\n" << verify.out;
            EXPECT_NE(verify.out.find(c.verify), std::string::npos) << c.name << ": expected \"" << c.verify << "\" in\n"
                                                                    << verify.out;
            // On failure verify prints a "mksetup: <path>: " verdict, which must name the damaged
            // file.
            EXPECT_NE(verify.out.find("mksetup: " + path + ": "), std::string::npos) << c.name << ":\n" << verify.out;
        } else {
            EXPECT_EQ(verify.status, 0) << c.name << ":\n" << verify.out;
        }
    }
}

TEST_F(Damage, NoInspectionCommandCrashes)
{
    for (const DamageCase& c : DamageCases) {
        const std::string path = dir_->Path(std::string(c.name) + ".exe");
        WriteFileBytes(path, MakeDamaged(c.name, setup_, dir_->Path("scratch")));
        ScratchDir out;
        for (const std::string& command :
             {"list " + path, "list --json " + path, "config --json " + path, "extract " + path + " -C " + out.Root()}) {
            const CommandRun run = Mksetup(command);
            // Only 0 or 1 count as a normal end, whether the command succeeds or refuses; any
            // other status fails the test.
            EXPECT_TRUE(run.status == 0 || run.status == 1) << c.name << ": " << command << " ended " << run.status
                                                            << ":\n" << run.out.substr(0, 2000);
            if (run.status == 1) {
                EXPECT_NE(run.out.find("mksetup: "), std::string::npos) << c.name << ": " << command;
            }
        }
    }
}

// The core itself names the cause that verify reports.
TEST_F(Damage, TheReaderNamesTheCause)
{
    // A single reader is reused for every case and reopened on each path.
    static ArchiveReader reader;
    for (const DamageCase& c : DamageCases) {
        const std::string path = dir_->Path(std::string(c.name) + ".exe");
        WriteFileBytes(path, MakeDamaged(c.name, setup_, dir_->Path("scratch")));
        const int opened = ArchiveReaderOpen(&reader, path.c_str());
        // A case with no entry but a non-OK cause fails at open, and reader.result must then name
        // that cause; no extraction is tried.
        if (!c.entry && c.cause != ARCHIVE_OK) {
            EXPECT_EQ(opened, 0) << c.name;
            EXPECT_EQ(reader.result, c.cause) << c.name;
            continue;
        }
        ASSERT_EQ(opened, 1) << c.name;
        // c.intact is 0 for damage that breaks the integrity value and 1 where the writer
        // recomputed it, such as a rewritten trailer.
        EXPECT_EQ(ArchiveReaderCheckIntegrity(&reader), c.intact) << c.name;
        for (int32_t i = 0; i < reader.count; i++) {
            const char* name = ArchiveReaderRecordAt(&reader, i)->Name;
            // Only the entry named by the case may fail, with c.cause; every other entry must
            // extract with ARCHIVE_OK.
            const bool damaged = c.entry && std::string(name) == c.entry;
            EXPECT_EQ(ArchiveReaderExtractToFile(&reader, name, dir_->Path("entry").c_str()), damaged ? 0 : 1)
                << c.name << ": " << name;
            EXPECT_EQ(reader.result, damaged ? c.cause : ARCHIVE_OK) << c.name << ": " << name;
        }
        ArchiveReaderClose(&reader);
    }
}

// The demo signed with osslsigncode and a certificate made here: it verifies
// with both tools and reads as before; a byte changed anywhere signing does
// not rewrite is refused, in stored data, the stub's image, the PE header and
// a compressed entry alike.
TEST_F(Damage, ASignedSetupVerifiesAndRefusesEveryChangedByte)
{
    const std::string key = dir_->Path("test.key"), certificate = dir_->Path("test.crt");
    const std::string setup = dir_->Path("setup.exe"), signedSetup = dir_->Path("signed.exe");
    ASSERT_EQ(Shell("openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=Pinemarsh-Test -keyout " + key +
                    " -out " + certificate),
              0) << "openssl (scripts/install-deps.sh installs it)";
    ASSERT_EQ(Shell("osslsigncode sign -certs " + certificate + " -key " + key + " -h sha256 -in " + setup + " -out " +
                    signedSetup),
              0) << "osslsigncode (scripts/install-deps.sh installs it)";
    const Bytes signedBytes = ReadFileBytes(signedSetup);
    // The certificate table is appended after the original bytes, so the signed file must be
    // larger.
    ASSERT_GT(signedBytes.size(), setup_.size());
    // The table must start on an 8-byte boundary; a setup whose size is already a multiple of 8
    // lets it begin right at setup_.size(), the offset checked below.
    EXPECT_EQ(setup_.size() % 8, 0u);
    // Signing may change bytes in the first 0x200, but everything from there to the old end must
    // be unchanged.
    EXPECT_TRUE(std::equal(setup_.begin() + 0x200, setup_.end(), signedBytes.begin() + 0x200));

    EXPECT_EQ(Shell("osslsigncode verify -CAfile " + certificate + " -in " + signedSetup), 0);
    const CommandRun verify = Mksetup("verify " + signedSetup);
    EXPECT_EQ(verify.status, 0) << verify.out;
    EXPECT_NE(verify.out.find("(integrity)     crc32      ok"), std::string::npos) << verify.out;
    // The table's size is the growth from signing. For example, a 100000-byte setup signed to
    // 101800 bytes must report "1800 bytes at offset 100000".
    EXPECT_NE(verify.out.find("(signature)     pe         certificate table of " +
                              std::to_string(signedBytes.size() - setup_.size()) + " bytes at offset " +
                              std::to_string(setup_.size())),
              std::string::npos)
        << verify.out;
    const CommandRun list = Mksetup("list " + signedSetup);
    EXPECT_EQ(list.status, 0) << list.out;

    static ArchiveReader reader;
    ASSERT_EQ(ArchiveReaderOpen(&reader, setup.c_str()), 1);
    // The records come from the unsigned setup; their offsets still hold in the signed copy, since
    // signing keeps those bytes in place. Each entry is assumed present in the demo.
    const DirRecord main = *ArchiveReaderFind(&reader, "MAIN", FIND_ENTRIES);
    const DirRecord file1 = *ArchiveReaderFind(&reader, "File1", FIND_ENTRIES);
    const DirRecord file6 = *ArchiveReaderFind(&reader, "File6", FIND_ENTRIES);
    ArchiveReaderClose(&reader);
    uint32_t pe;
    // The 32-bit value at offset 0x3C is the PE header's file offset; pe + 8 is the header's
    // TimeDateStamp field.
    std::memcpy(&pe, &setup_[0x3C], 4);
    struct Case {
        const char* what;
        size_t at;
        const char* region;
    } cases[] = {
        {"stored data", size_t(file6.DataOffset) + 10, "the archive's entry data"},
        {"the stub image", 2000, "the program image"},
        {"the PE header's time stamp", pe + 8, "the PE headers"},
        {"a compressed entry", size_t(file1.DataOffset) + 216, "the archive's entry data"},
        {"MAIN's copy of the stub", size_t(main.DataOffset) + 3000, "the archive's entry data"},
    };
    for (const Case& c : cases) {
        Bytes damaged = signedBytes;
        // Flipping one bit is enough; every listed region must be covered by the integrity value
        // even after the certificate table was appended.
        damaged[c.at] ^= 0x20;
        const std::string path = dir_->Path("signed-damaged.exe");
        WriteFileBytes(path, damaged);
        ASSERT_EQ(ArchiveReaderOpen(&reader, path.c_str()), 1) << c.what;
        EXPECT_EQ(ArchiveReaderCheckIntegrity(&reader), 0) << c.what;
        EXPECT_EQ(reader.result, ARCHIVE_BAD_INTEGRITY) << c.what;
        ArchiveReaderClose(&reader);
        const CommandRun run = Mksetup("verify " + path);
        EXPECT_EQ(run.status, 1) << c.what << ":\n" << run.out;
        // Verify must name the region the flipped byte lies in, not only report the damage.
        EXPECT_NE(run.out.find(std::string("(integrity)     crc32      damaged: ") + c.region), std::string::npos)
            << c.what << ":\n" << run.out;
    }
}

// The block deciphers to noise after a flipped byte: config shows it and fails.
TEST_F(Damage, ConfigOfADamagedBlockFails)
{
    const std::string path = dir_->Path("flip-config.exe");
    WriteFileBytes(path, MakeDamaged("flip-config", setup_, dir_->Path("scratch")));
    const CommandRun config = Mksetup("config --json " + path);
    EXPECT_EQ(config.status, 1) << config.out;
    // The JSON must still include the readable fields such as "file_count" as well as the damage
    // message, while the exit status is 1.
    EXPECT_NE(config.out.find("\"file_count\""), std::string::npos) << config.out;
    EXPECT_NE(config.out.find("configuration block is damaged: "), std::string::npos) << config.out;
}

}  // namespace
