// The load dispatch: the kind from the extension and the data (Warajevo behind ".tap", IMG behind
// an 819200-byte ".dsk", the Microdrive size), readers found in the table (fake ones registered
// here), failures and exceptions that end as a failed load, the file information blocks, and the
// block-listing tool over a meta file.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "formats/formats.h"
#include "model/crc32.h"
#include "model/formatregistry.h"
#include "model/loaddispatch.h"
#include "model/metafile.h"
#include "model/spectrumfile.h"
#include "support/testsupport.h"

namespace vc {
namespace {

// What the fake readers saw and what they do.
struct FakeState {
    // Tests compare this with the expected number of loads, so a load refused before the reader
    // runs shows as an unchanged count.
    int calls = 0;
    filetypes kind = invalidfile;
    std::string fileName;
    std::string crcText;
    int64_t size = 0;
    size_t dataSize = 0;
    bool showErrors = false;
    bool pzxCompatibility = false;
    bool implodeTzxGroups = false;
    int updateCountInside = 0;
    // What happens after the fake has recorded the request and added its block, so both failing
    // and throwing readers leave a document that has already changed.
    enum Action { Succeed, AddThenFail, ThrowShort, ThrowOther } action = Succeed;
};
// Shared by the fake reader and the tests. SetUp resets it, and a test that loops over cases
// resets the parts it counts itself.
FakeState fake;

// Copies the request into fake, adds one block, moves the progress and then acts as told. The
// caller must set fake.action before the load.
bool FakeReader(TLoadRequest& r) {
    ++fake.calls;
    fake.kind = r.kind;
    fake.fileName = r.fileName;
    fake.crcText = r.crcText;
    fake.size = r.size;
    fake.dataSize = r.data.size();
    fake.showErrors = r.showErrors;
    fake.pzxCompatibility = r.pzxCompatibility;
    fake.implodeTzxGroups = r.implodeTzxGroups;
    fake.updateCountInside = r.doc.UpdateCount;
    // With false as the last argument this adds a single block, which is why the failure test
    // expects a block count of exactly 1.
    r.doc.AddFileTypeBlock(r.kind, r.crcText, r.size, false);
    // A position other than 0 is needed here: the failure test looks for a final reset to 0, which
    // would prove little if the reader had never moved it.
    if (r.progress) r.progress->SetPosition(5);
    switch (fake.action) {
        case FakeState::Succeed:
            return true;
        case FakeState::AddThenFail:
            return false;
        case FakeState::ThrowShort:
            // Two updates are left open on purpose. The dispatch has to bring the count back to 0,
            // and closing just its own update would leave it at 2.
            r.doc.BeginUpdate();
            r.doc.BeginUpdate();
            // Skips one byte more than there is, 5 for the four bytes of "data", so the exception
            // comes from ByteReader itself and the return below is not reached.
            ByteReader(r.data).skip(r.data.size() + 1);
            return true;
        case FakeState::ThrowOther:
            throw std::runtime_error("reader fault");
    }
    // Each action above returns or throws, so this merely gives the function a return on its last
    // path.
    return true;
}

// Puts a fake reader in the table for the life of a test; the real one (if any) comes back after.
class ReaderOverride {
public:
    // The old reader is fetched in the initializer list, before the body replaces it; the other
    // way round the fake would be saved as the real one. A null reader leaves the kind without
    // one.
    ReaderOverride(filetypes kind, TFormatReader reader) : kind_(kind), saved_(FindReader(kind)) {
        RegisterReader(kind, reader);
    }
    // The table outlives the test, so without this step later tests in the same process would run
    // the fake.
    ~ReaderOverride() { RegisterReader(kind_, saved_); }

private:
    filetypes kind_;
    TFormatReader saved_;
};

class LoadDispatch : public ::testing::Test {
protected:
    // The real readers are registered before the test body starts, so a ReaderOverride made there
    // saves and later restores a real one.
    void SetUp() override {
        RegisterFormats();
        fake = FakeState();
    }
    // A negative size stands for the length of the data. PZX compatibility is passed as true and
    // the imploding of TZX groups as false; a test that needs other values calls LoadFromStream
    // directly.
    filetypes Load(std::string_view data, const std::string& name, int64_t size = -1,
                   uint32_t crc = 0, TProgress* progress = nullptr, bool showErrors = false) {
        return doc.LoadFromStream(data, name, size < 0 ? static_cast<int64_t>(data.size()) : size,
                                  crc, progress, showErrors, true, false);
    }
    TSpectrumFile doc;
};

// Builds three little-endian 32-bit words, 12 bytes, and pads with zeros up to fileSize. A smaller
// fileSize does not shorten the result, so the 11-byte case below cuts it with substr.
RawBytes WarajevoHead(int32_t first, int32_t last, int32_t marker, size_t fileSize) {
    ByteWriter w;
    // The casts keep the bit pattern: -1 is written as FF FF FF FF and -4 as FC FF FF FF.
    w.u32le(static_cast<uint32_t>(first)).u32le(static_cast<uint32_t>(last)).u32le(static_cast<uint32_t>(marker));
    RawBytes b = w.take();
    // The check also guards the subtraction, which is unsigned and would wrap to a huge count for
    // a fileSize below 12.
    if (fileSize > b.size()) b.append(fileSize - b.size(), '\0');
    return b;
}

TEST_F(LoadDispatch, TapeKindDetection) {
    struct Case {
        const char* what;
        RawBytes data;
        filetypes kind;
    };
    // In a 30-byte file the offsets 0 to 29 lie inside, so 29 is accepted and 30 is not. Whatever
    // fails one of the conditions, empty data included, counts as a plain TAP.
    const Case cases[] = {
        {"two offsets inside and -1", WarajevoHead(12, 20, -1, 30), warajevotapefile},
        {"last offset at the last byte", WarajevoHead(0, 29, -1, 30), warajevotapefile},
        {"offset at the end", WarajevoHead(12, 30, -1, 30), wendletapefile},
        {"negative offset", WarajevoHead(-4, 20, -1, 30), wendletapefile},
        {"end marker not -1", WarajevoHead(12, 20, 0, 30), wendletapefile},
        {"11 bytes", WarajevoHead(1, 1, -1, 12).substr(0, 11), wendletapefile},
        {"a TAP header block", test::Hex("13 00 00 03 61 20 20 20 20 20 20 20 20 20 00 01 00 80 00 80 00"),
         wendletapefile},
        {"empty", RawBytes(), wendletapefile},
    };
    for (const Case& c : cases) EXPECT_EQ(DetectTapeFileKind(c.data), c.kind) << c.what;

    // Both kinds get the same fake, so fake.kind tells which one the dispatch chose for the ".tap"
    // name.
    ReaderOverride tap(wendletapefile, FakeReader);
    ReaderOverride warajevo(warajevotapefile, FakeReader);
    EXPECT_EQ(Load(WarajevoHead(12, 20, -1, 30), "GAME.TAP"), warajevotapefile);
    EXPECT_EQ(fake.kind, warajevotapefile);
    EXPECT_TRUE(fake.pzxCompatibility);
    EXPECT_EQ(Load(WarajevoHead(12, 20, 0, 30), "game.tap"), wendletapefile);
    EXPECT_EQ(fake.kind, wendletapefile);
    // One call for each load: the other tape reader is not tried as well.
    EXPECT_EQ(fake.calls, 2);
}

TEST_F(LoadDispatch, DskOfImgSizeIsReadAsImg) {
    ReaderOverride dsk(dskfile, FakeReader);
    ReaderOverride img(imgfile, FakeReader);
    // Every byte is the same, so the full image and the shortened one below differ in nothing but
    // their size, and the size alone must decide between IMG and DSK.
    const RawBytes image(819200, '\xE5');
    EXPECT_EQ(Load(image, "disk.dsk"), imgfile);
    EXPECT_EQ(fake.kind, imgfile);
    EXPECT_EQ(fake.dataSize, image.size());
    EXPECT_EQ(Load(std::string_view(image).substr(0, 194816), "disk.dsk"), dskfile);
    EXPECT_EQ(fake.kind, dskfile);
    EXPECT_EQ(Load(image, "disk.img"), imgfile);
}

TEST_F(LoadDispatch, MicrodriveNeedsItsExactSize) {
    ReaderOverride mdr(microdrivefile, FakeReader);
    // 137923 is 254 * 543 + 1. One byte less or one byte more is refused, and the reader is not
    // called for either.
    const RawBytes cartridge(137923, '\0');
    EXPECT_EQ(Load(std::string_view(cartridge).substr(0, 137922), "tape.mdr"), invalidfile);
    EXPECT_EQ(fake.calls, 0);
    // A load refused for its size must not leave even the file information blocks behind.
    EXPECT_EQ(doc.BlockCount(), 0);
    EXPECT_EQ(Load(cartridge, "tape.mdr"), microdrivefile);
    EXPECT_EQ(fake.calls, 1);
    EXPECT_EQ(Load(cartridge + "x", "tape.mdr"), invalidfile);
    EXPECT_EQ(fake.calls, 1);
}

TEST_F(LoadDispatch, ShorterCartridgesNeedTheirFlagByte) {
    ReaderOverride mdr(microdrivefile, FakeReader);
    struct Case {
        size_t size;
        // Whole multiples of 543 are refused and those with a byte over are read: 544 is 543 + 1.
        // Ten units with two bytes over are read too, although the test above refuses two bytes
        // over after 254 units.
        bool read;
    } cases[] = {{543, false}, {544, true}, {10 * 543 + 2, true}, {2 * 543, false}, {253 * 543 + 1, true}};
    for (const Case& c : cases) {
        fake.calls = 0;
        EXPECT_EQ(Load(RawBytes(c.size, '\0'), "tape.mdr"), c.read ? microdrivefile : invalidfile) << c.size;
        EXPECT_EQ(fake.calls, c.read ? 1 : 0) << c.size;
    }
}

TEST_F(LoadDispatch, KindsWithoutReaderAddNothing) {
    // Takes the TZX reader out, so "t.tzx" is a known extension with nothing to read it, even
    // though the data starts with a proper TZX signature.
    ReaderOverride noTzx(tzxfile, nullptr);
    for (const char* name : {"a.zip", "font.chr", "noext", "x.xyz", "code.bin", "prog.asm", "t.tzx", ""}) {
        EXPECT_EQ(Load("ZXTape!\x1A\x01\x14", name), invalidfile) << name;
        EXPECT_EQ(doc.BlockCount(), 0) << name;
    }
    // The early ways out must not leave an update open on the document.
    EXPECT_EQ(doc.UpdateCount, 0);
}

TEST_F(LoadDispatch, RequestCarriesTheLoadArguments) {
    ReaderOverride z80(z80file, FakeReader);
    // The size 1234 differs from the three bytes of data, and the last two flags are the reverse
    // of those Load passes, so a value taken from the wrong place shows up.
    EXPECT_EQ(doc.LoadFromStream("abc", "dir/snap.Z80", 1234, 0x1A2B3C4D, nullptr, true, false, true),
              z80file);
    EXPECT_EQ(fake.fileName, "dir/snap.Z80");
    EXPECT_EQ(fake.crcText, "1A2B3C4D");
    EXPECT_EQ(fake.size, 1234);
    EXPECT_TRUE(fake.showErrors);
    EXPECT_FALSE(fake.pzxCompatibility);
    EXPECT_TRUE(fake.implodeTzxGroups);
    EXPECT_EQ(fake.updateCountInside, 1);  // the reader runs inside the dispatch's update
    EXPECT_EQ(doc.UpdateCount, 0);
    Load("abc", "snap.z80", 3, 0);
    // A CRC of 0 becomes an empty text rather than eight zeros, while other values are padded to
    // eight digits.
    EXPECT_EQ(fake.crcText, "");
    EXPECT_EQ(CrcToText(0xF), "0000000F");
}

// Keeps the positions in the order they arrive, so a test can look at the last one.
struct RecordingProgress : TProgress {
    std::vector<int64_t> positions;
    void SetMax(int64_t) override {}
    void SetPosition(int64_t p) override { positions.push_back(p); }
};

TEST_F(LoadDispatch, FailuresEndTheUpdateAndResetTheProgress) {
    ReaderOverride sna(snafile, FakeReader);
    TScriptedUserInterface ui;
    TUserInterfaceScope scope(ui);
    struct Case {
        FakeState::Action action;
        bool showErrors;
        std::vector<std::string> messages;
    };
    // A reader that returns false shows no message even with showErrors on. Running out of data
    // has a message of its own; other exceptions get a general one, and the text "reader fault"
    // does not reach the user.
    const Case cases[] = {
        {FakeState::AddThenFail, true, {}},
        {FakeState::ThrowShort, false, {}},
        {FakeState::ThrowShort, true, {"Unexpected end of file!"}},
        {FakeState::ThrowOther, true, {"File read error!"}},
    };
    for (const Case& c : cases) {
        TSpectrumFile target;
        ui.messages.clear();
        fake.action = c.action;
        RecordingProgress progress;
        // Starts as the value of a successful load, so the check below cannot pass unless the load
        // really returned invalidfile.
        filetypes kind = filetypes::snafile;
        ASSERT_NO_THROW(kind = target.LoadFromStream("data", "x.sna", 4, 0, &progress, c.showErrors,
                                                     false, false));
        EXPECT_EQ(kind, invalidfile);
        // After ThrowShort three updates were open, one from the dispatch and two from the reader;
        // all must be closed.
        EXPECT_EQ(target.UpdateCount, 0);
        // Blocks appended before the failure stay.
        EXPECT_EQ(target.BlockCount(), 1);
        ASSERT_FALSE(progress.positions.empty());
        EXPECT_EQ(progress.positions.back(), 0);
        EXPECT_EQ(ui.messages, c.messages);
    }
}

TEST_F(LoadDispatch, FileInformationBlocks) {
    // The true asks for the second block, with format, CRC and size, besides the one naming the
    // file type.
    doc.AddFileTypeBlock(wendletapefile, "1A2B3C4D", 100, true);
    ASSERT_EQ(doc.BlockCount(), 2);
    EXPECT_EQ(doc.GetBlockType(0), commonfiletypeinfo);
    EXPECT_EQ(doc.GetNameText(0), "FILE TYPE");
    EXPECT_EQ(doc.GetInfoText(0), "Simple tape files ");
    EXPECT_EQ(doc.GetBlockType(1), commonfileinfo);
    EXPECT_EQ(doc.GetInfoText(1), "Format:TAP/BLK,  CRC:1A2B3C4D,  Size:100");
    EXPECT_EQ(doc.GetGroup(0), 1);
    EXPECT_EQ(doc.GetGroup(1), 2);
    EXPECT_EQ(doc.GetLength(1), 0);
    // Information blocks carry no data, so callers must be ready for a null pointer.
    EXPECT_EQ(doc.GetBlockData(1), nullptr);

    TSpectrumFile tzx;
    // A size above the 32-bit range has to come through unchanged. The missing CRC leaves its
    // label in place with nothing after it.
    tzx.AddFileTypeAndVersion(tzxfile, "", 5000000000, "1.20");
    ASSERT_EQ(tzx.BlockCount(), 3);
    EXPECT_EQ(tzx.GetInfoText(0), "Complex tape files ");
    EXPECT_EQ(tzx.GetInfoText(1), "Format:TZX/TSX,  CRC:,  Size:5000000000");
    EXPECT_EQ(tzx.GetBlockType(2), commonversioninfo);
    EXPECT_EQ(tzx.GetInfoText(2), "1.20");
    EXPECT_EQ(tzx.GetGroup(2), 3);

    TSpectrumFile plain;
    plain.AddFileTypeBlock(hobetacodefile, "", 1, false);
    ASSERT_EQ(plain.BlockCount(), 1);
    EXPECT_EQ(plain.GetInfoText(0), "TR-DOS hobeta code files ");
}

TEST_F(LoadDispatch, MediumOfFileType) {
    struct Case {
        filetypes kind;
        int medium;
    };
    // Tape kinds give 1 and TR-DOS kinds 3, but cswfile gives 0 like the snapshots.
    const Case cases[] = {
        {invalidfile, 0},  {z80file, 0},        {wendletapefile, 1}, {warajevotapefile, 1},
        {tzxfile, 1},      {pzxfile, 1},        {cswfile, 0},        {dskfile, 2},
        {trdfile, 3},      {sclfile, 3},        {hobetacodefile, 3}, {hobetabasicfile, 3},
        {hobetadatafile, 3}, {mgtfile, 4},      {imgfile, 4},        {microdrivefile, 5},
        {vmffile, 0},      {fzxfile, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(MediumOfFileType(c.kind), c.medium) << c.kind;
}

// A small document of blocks of several kinds, as a meta file.
RawBytes SampleMetaFile() {
    TSpectrumFile source;
    // The name text expected later comes from these values, since the 17 bytes of 'h' contain
    // neither a name nor an address.
    source.AddBlock(tapebyteheader, {std::string("code"), int64_t{32768}, int64_t{3}}, RawBytes(17, 'h'),
                    17, 1000, false);
    // The true puts this block in the group of the header before it; the false on the other two
    // starts a new group.
    source.AddDataBlock(standardblock, RawBytes("abc"), 3, -1, true);
    source.SetAddress(1, 32768);
    source.AddInfoBlock(tzxtextblock, {std::string("note")}, false);
    RawBytes file;
    // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in a
    // function that returns one.
    EXPECT_EQ(WriteMetaFile(source, file, true, nullptr), 0);
    return file;
}

TEST_F(LoadDispatch, MetaFilesLoadWithTheirInformation) {
    const RawBytes file = SampleMetaFile();
    const uint32_t crc = CRC32OfBuffer(file);
    EXPECT_EQ(Load(file, "blocks.VMF", -1, crc), vmffile);
    // Three information blocks, type, file and version, come before the three blocks of the
    // sample, so the sample's header is at index 3.
    ASSERT_EQ(doc.BlockCount(), 6);
    EXPECT_EQ(doc.GetInfoText(0), "Vellumcrag meta files ");
    EXPECT_EQ(doc.GetInfoText(1),
              "Format:VMF,  CRC:" + CRC32Text(crc) + ",  Size:" + std::to_string(file.size()));
    EXPECT_EQ(doc.GetInfoText(2), "1.04");
    EXPECT_EQ(doc.GetNameText(3), "BYTES \"code\" CODE 32768,3");
    EXPECT_EQ(doc.GetGroup(4), doc.GetGroup(3));

    TSpectrumFile broken;
    EXPECT_EQ(broken.LoadFromStream(std::string_view(file).substr(0, file.size() - 2), "b.vmf",
                                    static_cast<int64_t>(file.size() - 2), 0, nullptr, false, false, false),
              invalidfile);
    EXPECT_EQ(broken.BlockCount(), 5);  // information and the blocks before the cut
}

TEST(BlockListTool, PrintsOneLinePerBlock) {
    const std::string tool = std::string(VC_BINARY_DIR) + "/tests/tools/vcblocks";
    if (!std::filesystem::exists(tool)) GTEST_SKIP() << "vcblocks is not built";
    test::TempDir dir;
    const RawBytes file = SampleMetaFile();
    test::WriteFile(dir / "sample.vmf", file);
    std::string output;
    // Error output is dropped, so the comparison sees just the listing.
    ASSERT_EQ(test::RunCommand(test::ShellQuote(tool) + " " + test::ShellQuote((dir / "sample.vmf").string()) +
                                   " 2>/dev/null",
                               &output),
              0);
    const std::string crc = CRC32Text(CRC32OfBuffer(file));
    // Each line has twelve fields. The last two are the length and CRC of the data, or "-" for a
    // block without data; the pause of -1 is listed as an empty field.
    const std::string expected =
        "125|1|FILE TYPE|Vellumcrag meta files |||||||-|-\n"
        "126|2|FILE INFO|Format:VMF,  CRC:" + crc + ",  Size:" + std::to_string(file.size()) + "|||||||-|-\n"
        "112|3|  Version|1.04|||||||-|-\n"
        "5|4|BYTES \"code\" CODE 32768,3||17||||" + CRC32TextOf(RawBytes(17, 'h')) + "|1000|17|" +
        CRC32TextOf(RawBytes(17, 'h')) + "\n"
        "18|4|  Standard data||3|32768|||" + CRC32TextOf("abc") + "||3|" + CRC32TextOf("abc") + "\n"
        "51|5|  Text|\"note\"|||||||-|-\n";
    EXPECT_EQ(output, expected);

    // With 40 bytes the tool reports failure through its exit code, yet still prints the two
    // blocks added before the reader gave up. The CRC and size are those of the shortened file.
    test::WriteFile(dir / "short.vmf", file.substr(0, 40));
    EXPECT_NE(test::RunCommand(test::ShellQuote(tool) + " " + test::ShellQuote((dir / "short.vmf").string()) +
                                   " 2>/dev/null",
                               &output),
              0);
    EXPECT_EQ(output, "125|1|FILE TYPE|Vellumcrag meta files |||||||-|-\n"
                      "126|2|FILE INFO|Format:VMF,  CRC:" + CRC32TextOf(file.substr(0, 40)) +
                          ",  Size:40|||||||-|-\n");
}

}  // namespace
}  // namespace vc
