/*
 * Reads TZX block 0x35 into document blocks and writes those blocks back. ReadTzxCustomInfo gives
 * the body a ByteReader of its own, finds the kind from the identification and lets one reader per
 * kind add blocks to r.doc. Each writer makes its checks and gathers its body before it calls
 * WriteCustomBlock, so a failing writer puts nothing into w.out. A screen or picture without a TZX
 * form sets w.state.blocksLeftOut and still gives tzxOk, so the save goes on. The functions are
 * reached through the TZX tables, so RegisterTzxCustomBlocks has to run before they are needed.
 */
#include "formats/tape/tzxcustom.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "formats/tape/tapeblocks.h"
#include "formats/tape/tzxvalues.h"
#include "formats/tape/tzxwords.h"
#include "model/textfields.h"

namespace vc {

// The index is the format byte of a picture body: ReadPicture turns the byte into the word and
// WriteTzxPicture turns the word back into the byte, so the order is part of the file format.
const char* const PictureTypeTexts[3] = {"GIF", "JPG", "BMP"};

namespace {

// These codes travel through the same int as tzxOk and the other tzx codes, so a number must not
// be used twice.
constexpr int MissingPokes = 34;
constexpr int TrainerMismatch = 35;
constexpr int MissingTrainer = 36;
constexpr int TooManyPokes = 37;
constexpr int InvalidPictureType = 38;
constexpr int InvalidIdentification = 39;

// "?" is the word NumberOrUnknown puts into the document for a value the file does not give.
bool IsUnknownMark(std::string_view value) { return Trimmed(value) == "?"; }

// The first five stand in the order of CustomNames: KindOf casts a table index to this type and
// the writers index the table with it. A new kind needs an entry at the same place in both, and
// customOther must stay behind them.
enum TCustomKind { customPokes, customInstructions, customScreen, customQuilpad, customPicture, customOther };

struct TCustomName {
    std::string_view compared;  // upper case, no blanks at either end
    // This must be upper case, because KindOf raises the identification and then compares for
    // equality.
    std::string_view written;   // the 16 characters the writer puts down
};
constexpr TCustomName CustomNames[5] = {
    {"POKES", "POKEs           "},
    {"INSTRUCTIONS", "Instructions    "},
    {"SPECTRUM SCREEN", "Spectrum Screen "},
    {"QUILPAD DOCUMENT", "Quilpad document"},
    {"PICTURE", "Picture         "},
};

// Blanks at the ends and the case of ASCII letters do not count: " pokes  " becomes "POKES" and
// gives customPokes. A name that merely begins like one of the five, such as "POKES 2", is
// customOther.
TCustomKind KindOf(std::string_view identification) {
    std::string upper(Trimmed(identification));
    for (char& c : upper)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    for (int k = 0; k < 5; ++k)
        if (upper == CustomNames[k].compared) return static_cast<TCustomKind>(k);
    return customOther;
}

// An empty body gives a block without data, not a block with data of length 0.
TBlockData DataOf(std::string_view bytes) {
    if (bytes.empty()) return std::nullopt;
    return RawBytes(bytes);
}

// ---- reading --------------------------------------------------------------------------------------

struct TPoke {
    int64_t address;
    // Kept as text since each may be "?" instead of a number.
    std::string value, page, oldValue;
};
struct TTrainer {
    std::string name;
    std::vector<TPoke> pokes;
};

// The number is dropped when it is unknown, so the byte a file holds beside a "not given" flag is
// not kept.
std::string NumberOrUnknown(int number, bool unknown) {
    return unknown ? std::string("?") : std::to_string(number);
}

// The trainer list is parsed whole before any block is added, so a broken list leaves no half group.
int ReadPokes(TTzxReader& r, ByteReader& body) {
    std::string title;
    int code = ReadTzxString(body, title);
    if (code != tzxOk) return code;
    if (!body.has(1)) return tzxUnexpectedEnd;
    // The count is one byte, so at most 255 trainers are made; a count of 0 gives a list with a
    // title alone.
    std::vector<TTrainer> trainers(body.u8());
    for (TTrainer& trainer : trainers) {
        code = ReadTzxString(body, trainer.name);
        if (code != tzxOk) return code;
        if (!body.has(1)) return tzxUnexpectedEnd;
        trainer.pokes.resize(body.u8());
        for (TPoke& poke : trainer.pokes) {
            // One check covers the whole record: flags 1, address 2, value 1 and old value 1.
            if (!body.has(5)) return tzxUnexpectedEnd;
            const uint8_t flags = body.u8();
            poke.address = body.u16le();
            const uint8_t value = body.u8();
            const uint8_t oldValue = body.u8();
            // Flags 0x15, for example, have bit 4 set, so the value is "?"; bit 3 is clear and the
            // low bits are 5, so the page is "5"; bit 5 is clear, so the old value is the byte
            // read.
            poke.value = NumberOrUnknown(value, flags & 0x10);
            poke.page = NumberOrUnknown(flags & 7, flags & 0x08);
            poke.oldValue = NumberOrUnknown(oldValue, flags & 0x20);
        }
    }
    if (!body.atEnd()) return tzxReadError;
    r.doc.AddInfoBlock(tzxpoketrainerlist, {std::move(title)}, false);
    // Trainers are numbered from 1 in file order. WriteTzxPokes does not read this number, so it
    // need not be kept in step with edits.
    int64_t number = 0;
    for (TTrainer& trainer : trainers) {
        r.doc.AddInfoBlock(tzxtrainerblock, {++number, std::move(trainer.name)}, true);
        // The POKEs follow their trainer directly because WriteTzxPokes gives a POKE to the last
        // trainer before it.
        for (TPoke& poke : trainer.pokes)
            r.doc.AddInfoBlock(tzxpokeblock,
                               {poke.address, std::move(poke.value), std::move(poke.page),
                                std::move(poke.oldValue)},
                               true);
    }
    return tzxOk;
}

int ReadScreen(TTzxReader& r, ByteReader& body) {
    std::string description;
    const int code = ReadTzxString(body, description);
    if (code != tzxOk) return code;
    if (!body.has(1 + TzxScreenSize)) return tzxUnexpectedEnd;
    const int64_t border = body.u8();
    const std::string_view screen = body.view(TzxScreenSize);
    if (!body.atEnd()) return tzxReadError;
    if (description.empty()) description = "Loading Screen";
    r.doc.AddBlock(tzxseparatescreensblock, {std::move(description), border}, DataOf(screen),
                   static_cast<int>(TzxScreenSize), -1, false);
    return tzxOk;
}

// A title or description string that does not fit the body is a read error.
int ReadBodyString(ByteReader& body, std::string& text) {
    return ReadTzxString(body, text) == tzxOk ? int{tzxOk} : int{tzxReadError};
}

int ReadQuilpad(TTzxReader& r, ByteReader& body) {
    std::string title;
    if (ReadBodyString(body, title) != tzxOk) return tzxReadError;
    if (title.empty()) title = "Instructions";
    // The document has no length field of its own and runs to the end of the body; it may be
    // empty.
    const std::string_view bytes = body.rest();
    r.doc.AddBlock(tzxquilpadblock, {std::move(title)}, DataOf(bytes), static_cast<int>(bytes.size()),
                   -1, false);
    return tzxOk;
}

int ReadPicture(TTzxReader& r, ByteReader& body) {
    if (!body.has(1)) return tzxReadError;
    const int format = body.u8();
    std::string description;
    if (ReadBodyString(body, description) != tzxOk) return tzxReadError;
    // The format is tested after the description, so a body cut short is a read error whatever its
    // format. The test also keeps the index into PictureTypeTexts within 0 to 2.
    if (format > 2) return InvalidPictureType;
    if (description.empty()) description = "Inlay Card";
    const std::string_view bytes = body.rest();
    r.doc.AddBlock(tzxpictureblock, {std::move(description), std::string(PictureTypeTexts[format])},
                   DataOf(bytes), static_cast<int>(bytes.size()), -1, false);
    return tzxOk;
}

int ReadTzxCustomInfo(TTzxReader& r, uint8_t) {
    // 16 bytes of identification and 4 of length.
    if (!r.in.has(20)) return tzxUnexpectedEnd;
    const std::string_view identification = r.in.view(16);
    const uint32_t length = r.in.u32le();
    if (!r.in.has(length)) return tzxUnexpectedEnd;
    // The document takes data lengths as int, so a length above INT32_MAX could not be passed on.
    if (length > INT32_MAX) return tzxReadError;
    // With a reader limited to the body, no kind can run on into the next block, and atEnd and
    // rest refer to the body alone.
    ByteReader body = r.in.sub(length);
    // A file with the new id set keeps even a block named "POKEs" generic.
    const TCustomKind kind = r.version.NewIdSet() ? customOther : KindOf(identification);
    switch (kind) {
    case customPokes: {
        // A body whose parts do not add up to its length is a read error, however it ends.
        const int code = ReadPokes(r, body);
        return code == tzxUnexpectedEnd ? int{tzxReadError} : code;
    }
    case customScreen: {
        const int code = ReadScreen(r, body);
        return code == tzxUnexpectedEnd ? int{tzxReadError} : code;
    }
    case customQuilpad:
        return ReadQuilpad(r, body);
    case customPicture:
        return ReadPicture(r, body);
    case customInstructions:
        // Nothing has been read from the body yet, so length is also the size of the data.
        r.doc.AddBlock(tzxasciiblock, {}, DataOf(body.rest()), static_cast<int>(length), -1, false);
        return tzxOk;
    default:
        r.doc.AddBlock(tzxcustominfoblock, {std::string(Trimmed(identification))},
                       DataOf(body.rest()), static_cast<int>(length), -1, false);
        return tzxOk;
    }
}

// ---- writing --------------------------------------------------------------------------------------

void WriteCustomBlock(TTzxWriter& w, std::string_view identification, std::string_view body) {
    // Nothing is padded or checked here: the identification must already have 16 characters, and
    // the body size must fit 32 bits or the cast would cut it.
    w.out.u8(0x35).bytes(identification).u32le(static_cast<uint32_t>(body.size())).bytes(body);
}

bool BodyFits(std::string_view body) { return body.size() <= 0xFFFFFFFFull; }

int WriteTzxCustomInfo(TTzxWriter& w, int first, int) {
    // A copy is needed because the name is padded below.
    std::string name(Trimmed(ValuesOf(w.doc, first).Text(1)));
    if (name.size() > 16) return InvalidIdentification;
    // Below 1.20 a block of one of the five names would be read as that kind, or refused when its
    // body is no such thing: the file is raised so that the block reads back as it is.
    if (KindOf(name) != customOther) w.state.NeedVersion(1);
    // The reader trimmed the name; the field has a fixed width, so the blanks are put back.
    name.resize(16, ' ');
    const std::string_view data = BlockDataView(w.doc, first);
    if (!BodyFits(data)) return tzxInvalidBlockLength;
    WriteCustomBlock(w, name, data);
    return tzxOk;
}

int WriteTzxInstructions(TTzxWriter& w, int first, int) {
    const std::string_view data = BlockDataView(w.doc, first);
    if (!BodyFits(data)) return tzxInvalidBlockLength;
    WriteCustomBlock(w, CustomNames[customInstructions].written, data);
    return tzxOk;
}

// A title that the reader would put in for an empty one is written empty again.
std::string StoredTitle(const TTzxValues& v, std::string_view standIn) {
    std::string title = v.Text(1);
    return title == standIn ? std::string() : title;
}

// A screen of another size would not read back: the block has no TZX form and is reported.
int WriteTzxScreen(TTzxWriter& w, int first, int) {
    const std::string_view data = BlockDataView(w.doc, first);
    if (data.size() != TzxScreenSize) {
        w.state.blocksLeftOut = true;
        return tzxOk;
    }
    const TTzxValues v = ValuesOf(w.doc, first);
    ByteWriter body;
    const int code = WriteTzxString(body, StoredTitle(v, "Loading Screen"));
    if (code != tzxOk) return code;
    // The border follows the description here, while a picture's format byte comes before it. A
    // border value that is no number becomes 7.
    body.u8(static_cast<uint32_t>(v.Number(2, 7))).bytes(data);
    WriteCustomBlock(w, CustomNames[customScreen].written, body.bytes());
    return tzxOk;
}

int WriteTzxQuilpadDocument(TTzxWriter& w, int first, int) {
    const TTzxValues v = ValuesOf(w.doc, first);
    ByteWriter body;
    const int code = WriteTzxString(body, StoredTitle(v, "Instructions"));
    if (code != tzxOk) return code;
    body.bytes(BlockDataView(w.doc, first));
    // The test comes after the title is added, since the length field counts the title too.
    if (!BodyFits(body.bytes())) return tzxInvalidBlockLength;
    WriteCustomBlock(w, CustomNames[customQuilpad].written, body.bytes());
    return tzxOk;
}

// TZX pictures are GIF or JPEG; a picture of another kind (a BMP file) has no TZX form and is
// reported instead of ending the save.
int WriteTzxPicture(TTzxWriter& w, int first, int) {
    const TTzxValues v = ValuesOf(w.doc, first);
    const std::string word(Trimmed(v.Text(2)));
    int format = -1;
    // The loop stops before index 2, so "BMP" leaves format at -1.
    for (int k = 0; k < 2; ++k)
        if (SameTextIgnoringCase(word, PictureTypeTexts[k])) format = k;
    if (format < 0) {
        w.state.blocksLeftOut = true;
        return tzxOk;
    }
    ByteWriter body;
    body.u8(static_cast<uint32_t>(format));
    const int code = WriteTzxString(body, StoredTitle(v, "Inlay Card"));
    if (code != tzxOk) return code;
    body.bytes(BlockDataView(w.doc, first));
    if (!BodyFits(body.bytes())) return tzxInvalidBlockLength;
    WriteCustomBlock(w, CustomNames[customPicture].written, body.bytes());
    return tzxOk;
}

// Holds block indexes and not contents: the file wants each count before its items, so the group
// is sorted out first and the values are read while writing.
struct TTrainerBlocks {
    int index;
    std::vector<int> pokes;
};

// A trainer list of more than 255 trainers does not fit its count byte: the first 255 are written
// and the rest is reported as left out, never cut without a word.
int WriteTzxPokes(TTzxWriter& w, int first, int last) {
    // A list without trainers skips the loop below and is written with a count of 0.
    if (w.doc.GetBlockType(first) != tzxpoketrainerlist) return tzxInternalError;
    std::vector<TTrainerBlocks> trainers;
    for (int i = first + 1; i <= last; ++i) {
        const blocktypes type = w.doc.GetBlockType(i);
        if (type == tzxtrainerblock) {
            trainers.push_back({i, {}});
        } else if (type == tzxpokeblock) {
            if (trainers.empty()) return MissingTrainer;
            // The 256th POKE would not fit the trainer's count byte; unlike surplus trainers this
            // refuses the save.
            if (trainers.back().pokes.size() >= 255) return TooManyPokes;
            trainers.back().pokes.push_back(i);
        } else {
            return TrainerMismatch;
        }
    }
    // Cut after the loop, so a stray block behind the 255th trainer is still reported as an error.
    if (trainers.size() > 255) {
        trainers.resize(255);
        w.state.blocksLeftOut = true;
    }
    ByteWriter body;
    int code = WriteTzxString(body, ValuesOf(w.doc, first).Text(1));
    if (code != tzxOk) return code;
    body.u8(static_cast<uint32_t>(trainers.size()));
    for (const TTrainerBlocks& trainer : trainers) {
        code = WriteTzxString(body, ValuesOf(w.doc, trainer.index).Text(2));
        if (code != tzxOk) return code;
        // A trainer without POKEs is refused; the body is still local at this point, so no part of
        // the list has reached w.out.
        if (trainer.pokes.empty()) return MissingPokes;
        body.u8(static_cast<uint32_t>(trainer.pokes.size()));
        for (int index : trainer.pokes) {
            const TTzxValues v = ValuesOf(w.doc, index);
            uint32_t flags = 0, value = 0, oldValue = 0;
            // The page sets flags with a plain assignment, so it must come before the two steps
            // that add bits. Page "5", value "?" and old value "0" give 5, then 0x15, with both
            // value bytes 0.
            if (IsUnknownMark(v.Text(3)))
                flags = 0x08;
            else
                flags = static_cast<uint32_t>(v.Number(3, 0)) & 7;
            if (IsUnknownMark(v.Text(2)))
                flags |= 0x10;
            else
                value = static_cast<uint32_t>(v.Number(2, 0));
            if (IsUnknownMark(v.Text(4)))
                flags |= 0x20;
            else
                oldValue = static_cast<uint32_t>(v.Number(4, 0));
            body.u8(flags).u16le(static_cast<uint32_t>(v.Number(1, 0))).u8(value).u8(oldValue);
        }
    }
    WriteCustomBlock(w, CustomNames[customPokes].written, body.bytes());
    return tzxOk;
}

}  // namespace

// The trainer list is registered both as a single block and as a group, so it reaches
// WriteTzxPokes with or without trainers behind it. Trainer and POKE blocks get no writer of their
// own here.
void RegisterTzxCustomBlocks() {
    RegisterTzxBlockReader(0x35, ReadTzxCustomInfo);
    RegisterTzxBlockWriter(tzxcustominfoblock, WriteTzxCustomInfo);
    RegisterTzxBlockWriter(tzxasciiblock, WriteTzxInstructions);
    RegisterTzxBlockWriter(tzxseparatescreensblock, WriteTzxScreen);
    RegisterTzxBlockWriter(tzxquilpadblock, WriteTzxQuilpadDocument);
    RegisterTzxBlockWriter(tzxpictureblock, WriteTzxPicture);
    RegisterTzxBlockWriter(tzxpoketrainerlist, WriteTzxPokes);
    RegisterTzxGroupWriter(tzxpoketrainerlist, WriteTzxPokes);
}

}  // namespace vc
