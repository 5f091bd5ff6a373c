// Exploding every block of a document and imploding a long run of parts in one pass: the same
// records, data, group numbers and group hooks as block after block, in time that grows with the
// document only.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "model/blockgroups.h"
#include "model/headerediting.h"
#include "model/metafile.h"
#include "model/newblocks.h"
#include "model/selection.h"
#include "model/spectrumfile.h"
#include "support/testsupport.h"

namespace vc {
namespace {

// Exploding the first block of every group one at a time, each split going into the list part by
// part: what ExplodeAllBlocks must come to.
int ExplodeAllStepByStep(TSpectrumFile& doc, bool includeMetaBlocks) {
    int lastExploded = -1;
    doc.BeginUpdate();
    int previousGroup = 0;
    for (int index = 0; index < doc.BlockCount(); ++index) {
        const int group = doc.GetGroup(index);
        if (index > 0 && group == previousGroup) continue;
        previousGroup = group;
        if (doc.GetBlockType(index) == metablock && !includeMetaBlocks) continue;
        int count = 1;
        if (ExplodeBlock(doc, index, count)) {
            lastExploded = index;
            previousGroup = doc.GetGroup(index);
        }
    }
    doc.EndUpdate();
    doc.SetModified(true);
    return lastExploded;
}

RawBytes Pattern(size_t length, uint32_t seed) {
    RawBytes bytes(length, '\0');
    for (size_t i = 0; i < length; ++i) bytes[i] = static_cast<char>((i * 13 + seed) & 0xFF);
    return bytes;
}

void PutWord(RawBytes& bytes, size_t at, int value) {
    bytes[at] = static_cast<char>(value & 0xFF);
    bytes[at + 1] = static_cast<char>((value >> 8) & 0xFF);
}

void AddData(TSpectrumFile& doc, const RawBytes& data, int pause, bool join) {
    doc.AddDataBlock(standardblock, data, static_cast<int>(data.size()), pause, join);
}

// A document of every kind of block an explode meets: program and code files (lengths that fit
// and lengths that do not), screens, memory images with their own address, headerless and
// custom-flag data, data additions, fragment runs, meta blocks, text blocks, and now and then a
// block without a group number.
void RandomDocument(TSpectrumFile& doc, uint32_t seed, int items) {
    std::mt19937 random(seed);
    auto pick = [&random](int n) { return static_cast<int>(random() % static_cast<uint32_t>(n)); };
    auto pause = [&] { return pick(3) == 0 ? 500 + pick(3000) : -1; };
    for (int item = 0; item < items; ++item) {
        switch (pick(11)) {
        case 0:
        case 1: {
            const int p = pick(4) == 0 ? 0 : pick(300);
            const int v = pick(3) == 0 ? 0 : pick(100);
            if (pick(2))
                NewTapeProgramHeader(doc, p, v, "prog", -1);
            else
                NewTapeProgramLineHeader(doc, p, v, pick(9999), "line", -1);
            if (pick(4) == 0) doc.AddInfoBlock(tzxpuredata, {int64_t{855}, int64_t{1710}, int64_t{8}}, true);
            const int off = pick(5) == 0 ? pick(3) - 1 : 0;  // now and then not what the header says
            AddData(doc, Pattern(static_cast<size_t>(std::max(p + v + off, 0)), seed + item), pause(), false);
            break;
        }
        case 2:
        case 3: {
            static const int starts[] = {0, 16000, 16384, 23296, 23734, 32768, 60000, 65530};
            const int start = starts[pick(8)];
            const int length = pick(3) == 0 ? 6912 : 1 + pick(9000);
            NewTapeBytesHeader(doc, start, std::min(length, 65535), "code", -1);
            AddData(doc, Pattern(static_cast<size_t>(length), seed + item), pause(), pick(3) == 0);
            break;
        }
        case 4:
            NewTapeScreenHeader(doc, "scr", -1);
            AddData(doc, Pattern(pick(2) ? 6912 : 6900 + pick(30), seed), pause(), false);
            break;
        case 5: {
            // A memory image from 16384 whose system variables place the BASIC areas.
            RawBytes ram = Pattern(static_cast<size_t>(7400 + pick(20000)), seed + item);
            const int prog = 23755 + pick(50);
            PutWord(ram, 23635 - 16384, prog);
            PutWord(ram, 23627 - 16384, prog + pick(400));
            PutWord(ram, 23641 - 16384, prog + 400 + pick(400));
            PutWord(ram, 23675 - 16384, pick(2) ? 65368 : 0);
            PutWord(ram, 23730 - 16384, pick(2) ? 32767 : 0);
            PutWord(ram, 23732 - 16384, pick(2) ? 65535 : 0);
            AddData(doc, ram, pause(), false);
            doc.SetAddress(doc.BlockCount() - 1, pick(4) == 0 ? 16380 + pick(8) : 16384);
            break;
        }
        case 6:
            AddData(doc, Pattern(static_cast<size_t>(1 + pick(40)), seed), pause(), pick(2) == 0);
            break;
        case 7:
            NewTapeScreenHeader(doc, "cust", -1);
            doc.AddBlock(customblock, {int64_t{7}}, Pattern(6912, seed), 6912, -1, false);
            break;
        case 8: {
            TSpectrumFile inner;
            NewTapeProgramHeader(inner, 10, 5, "meta", -1);
            AddData(inner, Pattern(15, seed), -1, false);
            inner.AddInfoBlock(tzxtextblock, {std::string("inner")}, pick(2) == 0);
            RawBytes meta;
            if (WriteMetaFile(inner, meta, true, nullptr) == vmfOk)
                doc.AddBlock(metablock, {std::string("group")}, meta, static_cast<int>(meta.size()), -1,
                             false);
            break;
        }
        case 9:
            doc.AddInfoBlock(tzxtextblock, {std::string("text")}, pick(3) == 0);
            break;
        default:
            if (doc.BlockCount() > 0) doc.SetGroup(pick(doc.BlockCount()), pick(2) ? -1 : pick(40));
            break;
        }
    }
}

// Every record and all bytes of every buffer.
std::vector<std::string> Contents(const TSpectrumFile& doc) {
    std::vector<std::string> contents;
    for (int i = 0; i < doc.BlockCount(); ++i) {
        const RawBytes* data = doc.GetBlockData(i);
        contents.push_back(doc.GetBlockRecord(i) + (data ? "|data|" + *data : "|none|"));
    }
    return contents;
}

// What the group hooks were told, the renumbering written out over the numbers in use, and where
// they took the group numbers a TZX jump could name.
struct THookRecord {
    std::vector<std::string> log;
    std::vector<int64_t> targets;
    THookRecord() {
        for (int64_t number = -2; number <= 80; ++number) targets.push_back(number);
    }
};
THookRecord* hookRecord = nullptr;

void LogShift(TSpectrumFile&, int fromGroup, int delta) {
    if (!hookRecord) return;
    hookRecord->log.push_back("shift " + std::to_string(fromGroup) + " " + std::to_string(delta));
    for (int64_t& target : hookRecord->targets)
        if (target >= fromGroup) target += delta;
}

void LogRenumbering(TSpectrumFile& doc, const std::function<int64_t(int64_t)>& newGroup) {
    if (!hookRecord) return;
    std::string map = "renumber";
    for (int64_t number = -2; number <= doc.MaxGroupNumber() + 2; ++number)
        map += " " + std::to_string(newGroup(number));
    hookRecord->log.push_back(map);
    for (int64_t& target : hookRecord->targets) target = newGroup(target);
}

// Installs the recording hooks for one edit and puts back what was there.
class THookScope {
public:
    THookScope(THookRecord& record, bool renumbering)
        : shifted_(TSpectrumFile::GroupsShiftedHook), renumbered_(TSpectrumFile::GroupsRenumberedHook) {
        hookRecord = &record;
        TSpectrumFile::GroupsShiftedHook = LogShift;
        TSpectrumFile::GroupsRenumberedHook = renumbering ? LogRenumbering : nullptr;
    }
    ~THookScope() {
        hookRecord = nullptr;
        TSpectrumFile::GroupsShiftedHook = shifted_;
        TSpectrumFile::GroupsRenumberedHook = renumbered_;
    }

private:
    decltype(TSpectrumFile::GroupsShiftedHook) shifted_;
    decltype(TSpectrumFile::GroupsRenumberedHook) renumbered_;
};

TEST(ExplodeAll, OnePassGivesWhatExplodingBlockByBlockGives) {
    int exploded = 0;
    int fellBack = 0;
    for (uint32_t seed = 1; seed <= 120; ++seed) {
        const bool includeMeta = seed % 3 != 0;
        const bool renumbering = seed % 2 == 0;
        SCOPED_TRACE("seed " + std::to_string(seed));
        TSpectrumFile expected;
        TSpectrumFile actual;
        RandomDocument(expected, seed, 12 + static_cast<int>(seed % 30));
        RandomDocument(actual, seed, 12 + static_cast<int>(seed % 30));
        ASSERT_EQ(Contents(expected), Contents(actual));
        const int before = expected.BlockCount();
        THookRecord expectedHooks;
        THookRecord actualHooks;
        int expectedLast = 0;
        int actualLast = 0;
        {
            THookScope scope(expectedHooks, renumbering);
            expectedLast = ExplodeAllStepByStep(expected, includeMeta);
        }
        {
            THookScope scope(actualHooks, renumbering);
            actualLast = ExplodeAllBlocks(actual, includeMeta);
        }
        EXPECT_EQ(actualLast, expectedLast);
        EXPECT_EQ(Contents(actual), Contents(expected));
        EXPECT_EQ(actualHooks.log, expectedHooks.log);
        EXPECT_EQ(actualHooks.targets, expectedHooks.targets);
        EXPECT_EQ(actual.MaxGroupNumber(), expected.MaxGroupNumber());
        EXPECT_EQ(actual.NextGroupNumber(), expected.NextGroupNumber());
        if (expected.BlockCount() > before) ++exploded;
        if (!expectedHooks.log.empty()) ++fellBack;
    }
    // The documents did split, and some took the block-by-block way for a meta block.
    EXPECT_GT(exploded, 100);
    EXPECT_GT(fellBack, 10);
}

TEST(ExplodeAll, ReplaceBlocksPutsThePartsInPlace) {
    TSpectrumFile doc;
    for (int i = 0; i < 5; ++i) doc.AddInfoBlock(tzxtextblock, {std::string(1, static_cast<char>('a' + i))}, false);
    TSpectrumFile parts;
    for (int i = 0; i < 6; ++i) parts.AddInfoBlock(tzxtextblock, {std::string(1, static_cast<char>('0' + i))}, false);
    parts.SetGroup(0, 40);
    // Block 3 by parts 0 and 1, block 1 by part 2, then entries for a bad index and for block 3
    // again, passed over with their parts, and block 4 by none.
    doc.ReplaceBlocks({3, 1, 7, 3, 4}, {2, 1, 1, 1, 0}, parts);
    std::vector<std::string> names;
    for (int i = 0; i < doc.BlockCount(); ++i) names.push_back(doc.GetInfoText(i) + "/" + doc.GetGroupText(i));
    EXPECT_EQ(names, (std::vector<std::string>{"\"a\"/0001", "\"2\"/0003", "\"c\"/0003",
                                               "\"0\"/0040", "\"1\"/0002"}));
    EXPECT_EQ(parts.BlockCount(), 0);
    EXPECT_EQ(doc.MaxGroupNumber(), 40);
}

// A tape of program files as a reader leaves it: every data block splits into program and
// variables.
void ProgramTape(TSpectrumFile& doc, int files) {
    doc.Reserve(2 * files);
    const RawBytes body = Pattern(21, 5);
    for (int i = 0; i < files; ++i) {
        NewTapeProgramLineHeader(doc, 15, 6, 10, "P" + std::to_string(i), -1);
        AddData(doc, body, -1, false);
    }
}

TEST(ExplodeAll, TimeGrowsWithTheDocumentOnly) {
    TSpectrumFile doc;
    ProgramTape(doc, 50000);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(ExplodeAllBlocks(doc, false), 149998);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    ASSERT_EQ(doc.BlockCount(), 150000);
    EXPECT_EQ(doc.GetBlockType(149998), programblock);
    EXPECT_EQ(doc.GetBlockType(149999), varsblock);
    EXPECT_EQ(doc.GetGroup(149999), doc.GetGroup(149997) + 1);
    // Block by block this takes about ten seconds; one pass a small part of one.
    EXPECT_LT(took.count(), 3.0) << "100,000 blocks exploded in " << took.count() << " s";
}

// Merging a fragment run as it was done part by part: the merged block after the run, then each
// part deleted in turn.
bool MergeStepByStep(TSpectrumFile& doc, int index) {
    int first = 0;
    int last = 0;
    bool additionFollows = false;
    if (!GetFragmentRange(doc, index, first, last, additionFollows)) return false;
    RawBytes bytes;
    for (int i = first; i <= last; ++i) bytes += doc.GetBlockDataString(i);
    const std::string pauseText = doc.GetPauseText(last);
    const int address = doc.GetAddress(first, false);
    const int length = static_cast<int>(bytes.size());
    doc.BeginUpdate();
    doc.InsertDataBlock(last + 1, standardblock, std::move(bytes), length, -1);
    doc.SetAddress(last + 1, address);
    doc.SetPauseText(last + 1, pauseText);
    for (int i = first; i <= last; ++i) doc.DeleteBlock(first);
    doc.EndUpdate();
    return true;
}

// Runs of memory-area and standard blocks among other blocks, joined to their neighbours or not,
// now and then with a group number out of order or none at all.
void RandomFragments(TSpectrumFile& doc, uint32_t seed) {
    std::mt19937 random(seed);
    auto pick = [&random](int n) { return static_cast<int>(random() % static_cast<uint32_t>(n)); };
    const int count = 5 + pick(40);
    for (int i = 0; i < count; ++i) {
        const int kind = pick(10);
        const bool join = i > 0 && pick(3) != 0;
        if (kind < 6) {
            const blocktypes type = kind < 3 ? standardblock : static_cast<blocktypes>(romblock + pick(10));
            const RawBytes data = Pattern(static_cast<size_t>(1 + pick(30)), seed + i);
            doc.AddDataBlock(type, data, static_cast<int>(data.size()),
                             pick(4) == 0 ? 100 * pick(30) : -1, join);
            if (pick(6) == 0) doc.SetAddress(doc.BlockCount() - 1, 16384 + pick(40000));
        } else if (kind < 8) {
            doc.AddInfoBlock(tzxpuredata, {int64_t{855}, int64_t{1710}, int64_t{8}}, join);
        } else if (kind == 8) {
            NewTapeBytesHeader(doc, 32768, 10, "code", -1);
        } else {
            doc.AddInfoBlock(tzxtextblock, {std::string("text")}, join);
        }
        if (pick(15) == 0) doc.SetGroup(pick(doc.BlockCount()), pick(3) ? -1 : pick(50));
    }
}

TEST(ExplodeAll, MergingARunInOnePassGivesWhatDeletingPartByPartGives) {
    int merged = 0;
    for (uint32_t seed = 1; seed <= 300; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        TSpectrumFile expected;
        TSpectrumFile actual;
        RandomFragments(expected, seed);
        RandomFragments(actual, seed);
        const int index = static_cast<int>(seed * 7919 % static_cast<uint32_t>(expected.BlockCount()));
        THookRecord expectedHooks;
        THookRecord actualHooks;
        bool expectedMerged = false;
        bool actualMerged = false;
        {
            THookScope scope(expectedHooks, false);
            expectedMerged = MergeStepByStep(expected, index);
        }
        {
            THookScope scope(actualHooks, seed % 2 == 0);
            TBlockData data;
            int length = 0;
            int pause = 0;
            actualMerged = MergeFragments(actual, index, true, data, length, pause);
        }
        EXPECT_EQ(actualMerged, expectedMerged);
        EXPECT_EQ(Contents(actual), Contents(expected));
        EXPECT_EQ(actualHooks.targets, expectedHooks.targets);
        EXPECT_EQ(actual.NextGroupNumber(), expected.NextGroupNumber());
        if (expectedMerged) ++merged;
    }
    EXPECT_GT(merged, 50);
}

TEST(ExplodeAll, ImplodingALongRunTakesOnePass) {
    TSpectrumFile doc;
    TPlainBlockList list;
    doc.SetListView(&list);
    const int parts = 50000;
    doc.Reserve(parts + 2000);
    for (int i = 0; i < 1000; ++i) doc.AddInfoBlock(tzxtextblock, {std::string("before")}, false);
    for (int i = 0; i < parts; ++i) AddData(doc, Pattern(20, static_cast<uint32_t>(i)), -1, i > 0);
    for (int i = 0; i < 1000; ++i) doc.AddInfoBlock(tzxtextblock, {std::string("after")}, false);
    doc.BeginUpdate();
    doc.EndUpdate();
    SelectBlock(doc, 1000);
    const auto start = std::chrono::steady_clock::now();
    ImplodeSelectedBlocks(doc);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    ASSERT_EQ(doc.BlockCount(), 2001);
    EXPECT_EQ(doc.GetLength(1000), 20 * parts);
    EXPECT_EQ(doc.GetGroup(1000), doc.GetGroup(999) + 1);
    EXPECT_EQ(doc.GetGroup(1001), doc.GetGroup(1000) + 1);
    // Part by part this took most of a minute.
    EXPECT_LT(took.count(), 3.0) << parts << " parts imploded in " << took.count() << " s";
}

}  // namespace
}  // namespace vc
