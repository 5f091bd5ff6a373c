/*
 * Archives of several kinds are written into temporary folders, then listed and unpacked through
 * Tcompressedfile and compared with the bytes that went in. ReadDirectory fills Members() with one
 * tab-separated line per entry, from which Field and MemberNameOfLine pick values, while
 * ExtractMember goes to the archive by path and member name and needs no listing first.
 * ExtractMemberToFolder adds the step to disk, into the folder that UnzipFolder gives and
 * ClearUnzipFolder removes. The last test runs the vcblocks program on an archive and on the same
 * tapes as plain files, and expects equal output.
 */
#include <sys/resource.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "model/crc32.h"
#include "model/textfields.h"
#include "suite/archive/archivefile.h"
#include "support/archivewriter.h"
#include "support/tapblocks.h"
#include "support/testsupport.h"

namespace vc {
namespace {

using test::ArchiveKind;
using test::ArchiveMember;

// Fields count from 1. The tests below rely on 1 being the name, 2 the size, 3 the type, 4 the
// date and 6 the CRC.
std::string Field(const std::string& line, int n) { return GetField(line, n, '\t'); }

// A header block (flag 0x00) followed by its data block (flag 0xFF); the 3 in the header agrees
// with the three bytes of "abc".
RawBytes SmallTap() { return test::TapBlock(0x00, test::TapeHeader(3, "code", 3, 32768, 32768)) + test::TapBlock(0xFF, "abc"); }

// The name is the archive's file name as well as the source of the test case's name. Its extension
// matters, since ReadDirectory lists nothing for a name outside the archive kinds.
struct KindCase {
    ArchiveKind kind;
    const char* name;
};

class ArchiveKinds : public testing::TestWithParam<KindCase> {};

// Every kind lists its members sorted without regard to case, with size, type and CRC, and
// extracts a member by its exact name.
TEST_P(ArchiveKinds, ListsSortedAndExtracts) {
    test::TempDir dir;
    const std::string path = (dir / GetParam().name).string();
    const RawBytes tap = SmallTap();
    // B.TAP is written first and would also come first in a plain byte order, 'B' being 66 and 'a'
    // 97. Finding a.tzx on top therefore shows that the list is sorted and that case is ignored.
    // B.TAP must also pass the lower-case mask "*.tap".
    ASSERT_TRUE(test::WriteTestArchive(path, GetParam().kind, {{"B.TAP", tap}, {"a.tzx", "ZXTape!\x1a\x01\x14"}}));
    Tcompressedfile archive;
    ASSERT_EQ(archive.ReadDirectory(path, true, "*.tap;*.tzx", true), rd_listed);
    ASSERT_EQ(archive.Count(), 2);
    EXPECT_EQ(MemberNameOfLine(archive.Members()[0]), "a.tzx");
    const std::string& b = archive.Members()[1];
    EXPECT_EQ(FieldCount(b, '\t'), 6);
    EXPECT_EQ(Field(b, 1), "B.TAP");
    EXPECT_EQ(Field(b, 2), std::to_string(tap.size()));
    EXPECT_FALSE(Field(b, 3).empty());
    EXPECT_FALSE(Field(b, 4).empty());
    EXPECT_EQ(Field(b, 5), "...A");
    EXPECT_EQ(Field(b, 6), CRC32Text(CRC32OfBuffer(tap)));

    uint32_t crc = 0;
    uint64_t size = 0;
    RawBytes data;
    // With true as the third argument the CRC is worked out too; the single-file test below passes
    // false and gets 0.
    ASSERT_EQ(archive.ExtractMember(path, "B.TAP", true, crc, size, data), em_extracted);
    EXPECT_EQ(data, tap);
    EXPECT_EQ(size, tap.size());
    EXPECT_EQ(crc, CRC32OfBuffer(tap));
    // Masks ignore case but member names do not: "b.tap" is not "B.TAP".
    EXPECT_EQ(archive.ExtractMember(path, "b.tap", true, crc, size, data), em_failed);
}

INSTANTIATE_TEST_SUITE_P(Kinds, ArchiveKinds,
                         testing::Values(KindCase{ArchiveKind::zip, "t.zip"}, KindCase{ArchiveKind::sevenzip, "t.7z"},
                                         KindCase{ArchiveKind::targz, "t.tgz"}),
                         [](const auto& info) { return test::CaseName(info.param.name); });

TEST(Archive, SingleCompressedFileIsOneMemberNamedAfterIt) {
    test::TempDir dir;
    const std::string path = (dir / "game.tap.gz").string();
    const RawBytes tap = SmallTap();
    ASSERT_TRUE(test::WriteTestArchive(path, ArchiveKind::gz, {{"data", tap}}));
    Tcompressedfile archive;
    ASSERT_EQ(archive.ReadDirectory(path, true, "*.tap", true), rd_listed);
    ASSERT_EQ(archive.Count(), 1);
    // The name comes from the archive's own file name less ".gz", not from the "data" handed to
    // the writer.
    EXPECT_EQ(MemberNameOfLine(archive.Members()[0]), "game.tap");
    EXPECT_EQ(Field(archive.Members()[0], 6), CRC32Text(CRC32OfBuffer(tap)));
    uint32_t crc = 0;
    uint64_t size = 0;
    RawBytes data;
    ASSERT_EQ(archive.ExtractMember(path, "game.tap", false, crc, size, data), em_extracted);
    EXPECT_EQ(data, tap);
    EXPECT_EQ(crc, 0u);
}

TEST(Archive, NothingToListAndUnreadableFiles) {
    test::TempDir dir;
    const std::string zip = (dir / "docs.zip").string();
    ASSERT_TRUE(test::WriteTestArchive(zip, ArchiveKind::zip, {{"readme.txt", "hello"}}));
    Tcompressedfile archive;
    // The second argument decides what an empty result means. With true, a zip without a matching
    // member gives rd_nothing; with false, the same zip and masks give rd_listed and a count of 0.
    EXPECT_EQ(archive.ReadDirectory(zip, true, "*.tap;*.tzx", true), rd_nothing);
    EXPECT_EQ(archive.ReadDirectory(zip, false, "*.tap;*.tzx", true), rd_listed);
    EXPECT_EQ(archive.Count(), 0);
    EXPECT_EQ(archive.ReadDirectory((dir / "missing.zip").string(), true, "*.*", true), rd_nothing);
    // A plain file named like an archive, and an archive under a name outside the archive kinds.
    const std::string fake = (dir / "fake.gz").string();
    {
        // The unnamed stream closes at the end of this statement, so the text is on disk before
        // the file is read.
        std::ofstream(fake) << "not compressed at all";
    }
    EXPECT_EQ(archive.ReadDirectory(fake, true, "*.*", true), rd_nothing);
    const std::string renamed = (dir / "docs.tap").string();
    std::filesystem::copy_file(zip, renamed);
    // The content is a valid zip, yet the extension ".tap" alone keeps it from being listed.
    EXPECT_EQ(archive.ReadDirectory(renamed, true, "*.*", true), rd_nothing);
    uint32_t crc;
    uint64_t size;
    RawBytes data;
    EXPECT_EQ(archive.ExtractMember(fake, "fake", true, crc, size, data), em_failed);
}

TEST(Archive, EmptyMemberAndInvalidDate) {
    test::TempDir dir;
    const std::string tar = (dir / "t.tar").string();
    // 2^60 seconds is some 36 billion years, beyond any calendar date the listing can show. The
    // pax format stores times as decimal text and so can carry it.
    ASSERT_TRUE(test::WriteTestArchive(tar, ArchiveKind::paxtar,
                                       {{"empty.tap", ""}, {"late.tap", "x", int64_t(1) << 60}}));
    Tcompressedfile archive;
    ASSERT_EQ(archive.ReadDirectory(tar, true, "*.tap", true), rd_listed);
    ASSERT_EQ(archive.Count(), 2);
    EXPECT_EQ(Field(archive.Members()[0], 2), "0");
    EXPECT_FALSE(Field(archive.Members()[0], 4).empty());
    // A date that cannot be shown leaves its field empty; the member is still listed and, below,
    // still extracted.
    EXPECT_EQ(Field(archive.Members()[1], 4), "");
    uint32_t crc;
    uint64_t size;
    RawBytes data;
    // A member of no bytes is listed with size 0, but extracting it counts as a failure.
    EXPECT_EQ(archive.ExtractMember(tar, "empty.tap", true, crc, size, data), em_failed);
    EXPECT_EQ(archive.ExtractMember(tar, "late.tap", true, crc, size, data), em_extracted);
}

// Folders are listed as the archive stores them, beside the members to open and whatever the masks;
// folders alone offer nothing to open.
TEST(Archive, FoldersAreListedBesideTheirMembers) {
    test::TempDir dir;
    const std::string zip = (dir / "f.zip").string();
    const RawBytes tap = SmallTap();
    // The trailing slash marks a folder entry. Neither folder matches "*.tap", and docs/ has no
    // member at all, yet both must be listed.
    ASSERT_TRUE(test::WriteTestArchive(zip, ArchiveKind::zip, {{"games/", ""}, {"games/b.tap", tap}, {"docs/", ""}}));
    Tcompressedfile archive;
    ASSERT_EQ(archive.ReadDirectory(zip, true, "*.tap", true), rd_listed);
    ASSERT_EQ(archive.Count(), 3);
    EXPECT_EQ(MemberNameOfLine(archive.Members()[0]), "docs/");
    EXPECT_EQ(MemberNameOfLine(archive.Members()[1]), "games/");
    EXPECT_EQ(MemberNameOfLine(archive.Members()[2]), "games/b.tap");
    const std::string& folder = archive.Members()[1];
    EXPECT_EQ(FieldCount(folder, '\t'), 6);
    EXPECT_EQ(Field(folder, 2), "0");
    EXPECT_EQ(Field(folder, 3), "Folder");
    EXPECT_FALSE(Field(folder, 4).empty());
    // A folder shows a CRC of zeros, unlike a member too large to read, whose CRC field is empty.
    EXPECT_EQ(Field(folder, 6), "00000000");
    uint32_t crc = 0;
    uint64_t size = 0;
    RawBytes data;
    EXPECT_EQ(archive.ExtractMember(zip, "games/", true, crc, size, data), em_failed);

    const std::string docs = (dir / "docs.zip").string();
    ASSERT_TRUE(test::WriteTestArchive(docs, ArchiveKind::zip, {{"docs/", ""}, {"docs/readme.txt", "hello"}}));
    // The readme fails the mask and the folder does not count as something to open. The three
    // lines of the previous listing must be gone as well.
    EXPECT_EQ(archive.ReadDirectory(docs, true, "*.tap", true), rd_nothing);
    EXPECT_EQ(archive.Count(), 0);
}

// A name holding mask characters selects only the member of exactly that name.
TEST(Archive, MemberChosenByExactNameNeverByMask) {
    test::TempDir dir;
    const std::string zip = (dir / "m.zip").string();
    // Read as masks, "a*.tap" and "a?c.tap" would both match abc.tap, which is stored first, and
    // "first" would come back instead of the expected text.
    ASSERT_TRUE(test::WriteTestArchive(zip, ArchiveKind::zip,
                                       {{"abc.tap", "first"}, {"a*.tap", "second"}, {"a?c.tap", "third"}}));
    Tcompressedfile archive;
    uint32_t crc;
    uint64_t size;
    RawBytes data;
    ASSERT_EQ(archive.ExtractMember(zip, "a*.tap", false, crc, size, data), em_extracted);
    EXPECT_EQ(data, "second");
    ASSERT_EQ(archive.ExtractMember(zip, "a?c.tap", false, crc, size, data), em_extracted);
    EXPECT_EQ(data, "third");
    EXPECT_EQ(archive.ExtractMember(zip, "*.tap", false, crc, size, data), em_failed);
    // The masks themselves ignore case and accept a folder before the name, "*.*" takes names
    // without a dot, and a space after the semicolon does no harm.
    EXPECT_TRUE(MatchesFileMask("dir/GAME.TAP", "*.tap"));
    EXPECT_TRUE(MatchesFileMask("noext", "*.*"));
    EXPECT_FALSE(MatchesFileMask("game.tap", "*.tzx"));
    EXPECT_TRUE(MatchesFileMasks("x.tzx", "*.tap; *.tzx"));
}

// On Linux ru_maxrss is the peak in kilobytes and never falls, so the difference of two readings
// is the growth of the peak, not the memory in use.
long MaxResidentKB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// 1 GB of zeros in a zip of about a megabyte: refused with its own result, memory stays low.
TEST(Archive, CompressionBombIsRefused) {
    test::TempDir dir;
    const std::string zip = (dir / "bomb.zip").string();
    ASSERT_TRUE(test::WriteTestArchive(zip, ArchiveKind::zip, {{"bomb.tap", "", 0, uint64_t(1) << 30}}));
    EXPECT_LT(std::filesystem::file_size(zip), 8u << 20);
    const long before = MaxResidentKB();
    Tcompressedfile archive;
    ASSERT_EQ(archive.ReadDirectory(zip, true, "*.tap", true), rd_listed);
    // The listing still gives the full size, 1073741824, but no CRC for a member over the limit.
    EXPECT_EQ(Field(archive.Members()[0], 2), std::to_string(uint64_t(1) << 30));
    EXPECT_EQ(Field(archive.Members()[0], 6), "");
    uint32_t crc;
    uint64_t size;
    RawBytes data;
    EXPECT_EQ(archive.ExtractMember(zip, "bomb.tap", true, crc, size, data), em_toolarge);
    EXPECT_TRUE(data.empty());
    // 100 MB is about a tenth of the unpacked gigabyte, so holding the whole content even once
    // would fail here.
    EXPECT_LT(MaxResidentKB() - before, 100 * 1024);

    // A stream that does not tell its size is cut at the limit while it is read.
    const std::string gz = (dir / "zeros.tap.gz").string();
    ASSERT_TRUE(test::WriteTestArchive(gz, ArchiveKind::gz, {{"data", "", 0, 8u << 20}}));
    // Lowering the limit to 1 MB lets a stream of 8 MB test the cut without another gigabyte.
    archive.SizeLimit = 1u << 20;
    EXPECT_EQ(archive.ExtractMember(gz, "zeros.tap", true, crc, size, data), em_toolarge);
    // Going over the limit does not spoil the listing: the member appears, only without its CRC.
    EXPECT_EQ(archive.ReadDirectory(gz, true, "*.*", true), rd_listed);
    EXPECT_EQ(Field(archive.Members()[0], 6), "");
}

TEST(Archive, PasswordProtectedMemberSaysSo) {
    test::TempDir dir;
    const std::string zip = (dir / "locked.zip").string();
    // Whether encrypted zips can be written depends on the installed libarchive, so a failed write
    // skips the test instead of failing it.
    if (!test::WriteTestArchive(zip, ArchiveKind::encryptedzip, {{"game.tap", "secret bytes"}}))
        GTEST_SKIP() << "libarchive here writes no encrypted zip";
    Tcompressedfile archive;
    EXPECT_EQ(archive.ReadDirectory(zip, true, "*.tap", true), rd_password);
    EXPECT_TRUE(archive.PasswordRequested());
    uint32_t crc;
    uint64_t size;
    RawBytes data;
    EXPECT_EQ(archive.ExtractMember(zip, "game.tap", true, crc, size, data), em_password);
    EXPECT_TRUE(data.empty());
}

TEST(UnzipFolder, PrivateAndRefusesEscapingNames) {
    // Refused are steps to the parent, absolute paths, backslashes, drive prefixes and names
    // ending in a slash. Two dots count only as a whole path part, which is why "..x" and "a..b/c"
    // pass below.
    for (const char* bad : {"../x", "a/../../x", "/etc/passwd", "\\x", "C:x", "..", "dir/"})
        EXPECT_FALSE(IsSafeMemberPath(bad)) << bad;
    for (const char* good : {"x", "dir/x.tap", "..x", "a..b/c"}) EXPECT_TRUE(IsSafeMemberPath(good)) << good;

    test::TempDir dir;
    const std::string zip = (dir / "z.zip").string();
    ASSERT_TRUE(test::WriteTestArchive(zip, ArchiveKind::zip,
                                       {{"../x", "escape"}, {"sub/game.tap", "inside"}, {"link.tap", "plain"}}));
    Tcompressedfile archive;
    std::string path;
    const std::string folder = UnzipFolder();
    ASSERT_FALSE(folder.empty());
    // A file "x" beside the folder may be there already (another program's): it must stay as it was.
    const std::filesystem::path beside = std::filesystem::path(folder).parent_path() / "x";
    const bool wasThere = std::filesystem::exists(beside);
    // last_write_time throws for a missing file, so the time is read and compared only when the
    // file exists.
    const auto written = wasThere ? std::filesystem::last_write_time(beside) : std::filesystem::file_time_type{};
    // Joined to the folder, "../x" would land exactly on the file beside it. The refusal must
    // leave both that file and the returned path untouched.
    EXPECT_EQ(ExtractMemberToFolder(archive, zip, "../x", path), em_failed);
    EXPECT_TRUE(path.empty());
    EXPECT_EQ(std::filesystem::exists(beside), wasThere);
    if (wasThere) EXPECT_EQ(std::filesystem::last_write_time(beside), written);
    // Owner only, mode 0700: other users can neither list nor enter the folder.
    EXPECT_EQ(std::filesystem::status(folder).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all);
    ASSERT_EQ(ExtractMemberToFolder(archive, zip, "sub/game.tap", path), em_extracted);
    EXPECT_EQ(path, folder + "/sub/game.tap");

    // A link planted in the folder is not followed.
    const std::string target = (dir / "target").string();
    std::ofstream(target) << "untouched";
    // Writing through this link would put "plain" into the target outside the folder.
    std::filesystem::create_symlink(target, std::filesystem::path(folder) / "link.tap");
    EXPECT_EQ(ExtractMemberToFolder(archive, zip, "link.tap", path), em_failed);
    std::ifstream in(target);
    std::string text;
    in >> text;
    EXPECT_EQ(text, "untouched");

    ClearUnzipFolder();
    EXPECT_FALSE(std::filesystem::exists(folder));
}

}  // namespace
}  // namespace vc

namespace vc {
namespace {

// The block lister opens an archive as the block editor does: its first openable member by
// default, or the member named.
TEST(BlockLister, OpensArchiveMembers) {
    const std::string tool = std::string(VC_BINARY_DIR) + "/tests/tools/vcblocks";
    if (!std::filesystem::exists(tool)) GTEST_SKIP() << "vcblocks is not built";
    test::TempDir dir;
    const RawBytes tap = SmallTap();
    const RawBytes other = test::TapBlock(0xFF, "other data");
    // In the sorted list a.tap precedes B.TAP although the zip stores B.TAP earlier, so the
    // default member must be a.tap. Two different contents make a wrong choice visible.
    const std::string plain = (dir / "B.TAP").string();
    const std::string plainOther = (dir / "a.tap").string();
    std::ofstream(plain, std::ios::binary) << tap;
    std::ofstream(plainOther, std::ios::binary) << other;
    const std::string zip = (dir / "games.zip").string();
    ASSERT_TRUE(test::WriteTestArchive(zip, test::ArchiveKind::zip,
                                       {{"readme.txt", "x"}, {"B.TAP", tap}, {"a.tap", other}}));
    auto run = [&](const std::string& args, std::string& out) {
        // Error text is dropped, so only standard output is compared.
        return test::RunCommand(tool + " " + args + " 2>/dev/null", &out);
    };
    std::string expectedA, expectedB, gotFirst, gotMember, nothing;
    ASSERT_EQ(run(test::ShellQuote(plainOther), expectedA), 0);
    ASSERT_EQ(run(test::ShellQuote(plain), expectedB), 0);
    EXPECT_EQ(run(test::ShellQuote(zip), gotFirst), 0);
    EXPECT_EQ(gotFirst, expectedA);
    EXPECT_EQ(run("--member B.TAP " + test::ShellQuote(zip), gotMember), 0);
    EXPECT_EQ(gotMember, expectedB);
    // The single quotes keep the shell from expanding the mask. No member has that literal name,
    // so the tool must exit with an error and print nothing.
    EXPECT_NE(run("--member '*.TAP' " + test::ShellQuote(zip), nothing), 0);
    EXPECT_TRUE(nothing.empty());
}

}  // namespace
}  // namespace vc
