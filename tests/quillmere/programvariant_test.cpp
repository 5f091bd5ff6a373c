// The shared library as each program has it: the block editor's variant (the default) and the BASIC
// editor's.
#include "model/blockformats.h"
#include "model/headerediting.h"
#include "model/newblocks.h"
#include "model/programvariant.h"
#include "model/screenkinds.h"
#include "model/selection.h"
#include "model/spectrumfile.h"
#include "model/textfields.h"
#include "support/testsupport.h"

namespace vc {
namespace {

// The variant is one setting shared by the whole process, so a test that changed it and left would
// alter the tests after it. The destructor also runs when a failed ASSERT returns early. It sets
// BlockEditor, not the value found on entry, so scopes are not meant to nest.
class VariantScope {
public:
    explicit VariantScope(TProgramVariant v) { SetProgramVariant(v); }
    ~VariantScope() { SetProgramVariant(TProgramVariant::BlockEditor); }
};

TEST(ProgramVariant, BlockEditorIsTheDefault) { EXPECT_EQ(ProgramVariant(), TProgramVariant::BlockEditor); }

// A type that a variant lacks has the id -1, and later types move down to close the gap: without
// iflifile at 13, sevfile goes from 14 to 13. With fzxfile gone as well, 89 types become 87.
TEST(ProgramVariant, FileTypeIds) {
    struct Case {
        TProgramVariant variant;
        int count;
        filetypes type;
        int id;
    } cases[] = {
        {TProgramVariant::BlockEditor, 89, mltfile, 12},
        {TProgramVariant::BlockEditor, 89, iflifile, 13},
        {TProgramVariant::BlockEditor, 89, sevfile, 14},
        {TProgramVariant::BlockEditor, 89, fzxfile, 88},
        {TProgramVariant::BasicEditor, 87, mltfile, 12},
        {TProgramVariant::BasicEditor, 87, iflifile, -1},
        {TProgramVariant::BasicEditor, 87, sevfile, 13},
        {TProgramVariant::BasicEditor, 87, ztvfile, 86},
        {TProgramVariant::BasicEditor, 87, fzxfile, -1},
    };
    for (const Case& c : cases) {
        VariantScope scope(c.variant);
        EXPECT_EQ(VariantFileTypeCount(), c.count);
        EXPECT_EQ(StoredFileTypeId(c.type), c.id) << c.type;
        // An id of -1 means the variant has no such type, so there is nothing to read back.
        if (c.id >= 0) EXPECT_EQ(FileTypeFromStoredId(c.id), c.type) << c.type;
        // Ids count from 0, so the count itself is the first number past the end.
        EXPECT_EQ(FileTypeFromStoredId(c.count), invalidfile);
    }
}

TEST(ProgramVariant, ScreenSizesAndBlockRecords) {
    for (TProgramVariant v : {TProgramVariant::BlockEditor, TProgramVariant::BasicEditor}) {
        VariantScope scope(v);
        const bool basic = v == TProgramVariant::BasicEditor;
        uint8_t kind = 0;
        EXPECT_EQ(ScreenKindFromSize(9216, false, kind), !basic);
        EXPECT_TRUE(ScreenKindFromSize(6912, false, kind));
        EXPECT_EQ(kind, 1);
        blocktypes type;
        std::string values;
        // The record opens with the type number in decimal, ended by a zero byte; BlockTypeCount
        // is one past the last type.
        EXPECT_FALSE(ParseBlockRecord(std::to_string(BlockTypeCount) + std::string(1, '\0'), type, values));
        if (basic) EXPECT_FALSE(ParseBlockRecord(std::to_string(288) + std::string(1, '\0'), type, values));
    }
}

TEST(ProgramVariant, ModifiableBlockTypes) {
    for (TProgramVariant v : {TProgramVariant::BlockEditor, TProgramVariant::BasicEditor}) {
        VariantScope scope(v);
        const bool basic = v == TProgramVariant::BasicEditor;
        int count = 0;
        // Each true adds 1, so the sum is the number of modifiable types. The BASIC editor has
        // five fewer, wtileblock and tzxkcsdata among them.
        for (int t = 0; t < BlockTypeCount; ++t) count += IsModifiableBlockType(static_cast<blocktypes>(t));
        EXPECT_EQ(count, basic ? 118 : 123);
        EXPECT_TRUE(IsModifiableBlockType(programblock));
        EXPECT_EQ(IsModifiableBlockType(wtileblock), !basic);
        EXPECT_EQ(IsModifiableBlockType(tzxkcsdata), !basic);
    }
}

TEST(ProgramVariant, BytesHeadersFollowTheirDataOnlyInTheBlockEditor) {
    for (TProgramVariant v : {TProgramVariant::BlockEditor, TProgramVariant::BasicEditor}) {
        VariantScope scope(v);
        TSpectrumFile doc;
        ASSERT_TRUE(NewTapeBytesHeader(doc, 32768, 10, "code", 0));
        ASSERT_TRUE(NewDataBlock(doc, standardblock, 10, std::string(10, 'x'), 0, false));
        doc.ReplaceBlock(1, ReplaceField(doc.GetBlockRecord(1), 5, '\0', "12"), std::string(12, 'x'));
        // The 10 is the data's length before the change; block 0 still announces it while block 1
        // now holds 12 bytes.
        UpdateHeaderLengths(doc, 1, 10);
        int start = 0, length = 0;
        ASSERT_TRUE(GetCodeHeaderValues(doc, 0, start, length));
        EXPECT_EQ(length, v == TProgramVariant::BasicEditor ? 10 : 12);
    }
}

TEST(ProgramVariant, LoadingClearsTheDocumentOnlyInTheBasicEditor) {
    for (TProgramVariant v : {TProgramVariant::BlockEditor, TProgramVariant::BasicEditor}) {
        VariantScope scope(v);
        TSpectrumFile doc;
        ASSERT_TRUE(NewTapeBytesHeader(doc, 32768, 10, "code", 0));
        // The stream is empty, so no block can come from it and the count shows only whether the
        // header made before survived.
        doc.LoadFromStream("", "empty.xyz", 0, 0, nullptr, false, true, true);
        EXPECT_EQ(doc.BlockCount(), v == TProgramVariant::BasicEditor ? 0 : 1);
    }
}

}  // namespace
}  // namespace vc
