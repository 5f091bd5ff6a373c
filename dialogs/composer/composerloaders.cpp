// The loaders: the rows and the memory editor filled from the blocks of the working document, so
// that building again gives the same blocks. Header loaders also carry a header's name and
// lengths over to the header of the same kind on another medium.
#include "dialogs/composer/composercore.h"
#include "formats/tape/tzxcontrol.h"
#include "formats/tape/tzxwords.h"
#include "model/headerediting.h"
#include "model/snapshotmemory.h"
#include "model/textfields.h"

namespace vc {

namespace {

// Reads value n, counted from 1, out of a block description whose values are joined by the byte
// 0x01.
std::string V(const std::string& values, int n) { return GetField(values, n, '\x01'); }
// An empty description counts as zero values, so loops bounded by this count write no row for it.
int ValueCount(const std::string& values) { return values.empty() ? 0 : FieldCount(values, '\x01'); }

// These family tests compare enumerator ranges, so they depend on the order in which blocktypes is
// declared. A header type added outside a range needs its own term here, as tapebrokenheader and
// tapecustomheader have; otherwise LoadHeaderName treats it as a block without a name.
bool IsTapeHeader(blocktypes t) {
    return (t >= tapeprogramheader && t <= tapescreensheader) || t == tapebrokenheader || t == tapecustomheader;
}
bool IsDskHeader(blocktypes t) { return t >= dskprogramheader && t <= dskheaderless; }
bool IsTrdHeader(blocktypes t) { return t >= trdprogramheader && t <= trdprintheader; }
bool IsMgtHeader(blocktypes t) {
    return (t >= mgtprogramheader && t <= mgtopentypeheader) || (t >= mgtscreensautostartheader && t <= mgtcreateheader);
}

// Only pads: text already as long as width or longer comes back whole, not cut.
std::string PadRight(std::string_view text, size_t width) {
    std::string s(text);
    if (s.size() < width) s.append(width - s.size(), ' ');
    return s;
}

// A +3 name in its dotted 8.3 form ("ECHO-HEL.P  ") as a tape name: the inverse of how a name
// becomes 8.3. A name part of eight characters was a longer name without "." and is joined to its
// extension ("ECHO-HELP"); a shorter one keeps its "." when there is an extension.
std::string TapeFormOfDskName(std::string_view dotted) {
    auto trimmed = [](std::string_view t) {
        size_t end = t.size();
        while (end > 0 && t[end - 1] == ' ') --end;
        return std::string(t.substr(0, end));
    };
    // The fixed position is tried first because the name part may itself contain a ".": in "A.B
    // .C  " the separator is at index 8, giving "A.B" and "C", where a plain search would split at
    // index 1. Text of another length falls back to its first ".", and without one the whole text
    // is the base.
    const size_t dot = dotted.size() == 12 && dotted[8] == '.' ? 8 : dotted.find('.');
    const std::string base = trimmed(dotted.substr(0, dot));
    const std::string ext = dot == std::string_view::npos ? std::string() : trimmed(dotted.substr(dot + 1));
    if (ext.empty()) return base;
    // "ECHO-HEL" and "P" give "ECHO-HELP", while "GAME" and "BAS" give "GAME.BAS".
    return base.size() >= 8 ? base + ext : base + "." + ext;
}

}  // namespace

// Fills row 1 from block 0 and hands its description and pause to the caller, which copies the
// remaining rows from them. The name comes in two forms: the text from the description, shown in
// the row, and the bytes of the record, kept in Memory. False means block 0 could not be read; a
// block that is no header still gives true, with row 1 left alone, so callers can use values and
// pause.
bool TComposerCore::LoadHeaderName(std::string& values, int& pause) {
    blocktypes type;
    RawBytes data;
    int length;
    if (!WorkingFile.GetBlock(0, type, values, data, length, pause, 0)) return false;
    // Stays empty unless the record has exactly the size of its medium's header: 17 bytes for
    // tape, where the name follows the type byte, 140 for +3, 15 for TR-DOS and 59 for MGT. With
    // another size only the text of the description is used and Memory is not set from the record.
    RawBytes raw;
    bool header = true;
    if (IsTapeHeader(type)) {
        if (data.size() == 17) raw = data.substr(1, 10);
    } else if (IsDskHeader(type)) {
        if (data.size() == 140) raw = data.substr(0, 12);
    } else if (IsTrdHeader(type)) {
        if (data.size() == 15) raw = data.substr(0, 8);
    } else if (IsMgtHeader(type)) {
        if (data.size() == 59) raw = data.substr(0, 10);
    } else {
        header = false;
    }
    std::string name = header ? V(values, 1) : std::string();
    // An MGT description can carry the directory before the name: "GAMES/DEMO" is split at the
    // last slash, "GAMES" goes to the directory row when the target has one, and "DEMO" stays as
    // the name. A slash at the very end splits nothing, since the name would be empty. The first
    // value is rewritten too, so the caller sees the bare name.
    if (IsMgtHeader(type)) {
        size_t slash = name.rfind('/');
        if (slash != std::string::npos && slash + 1 < name.size()) {
            std::string directory = name.substr(0, slash);
            name = name.substr(slash + 1);
            SetField(values, 1, '\x01', name);
            int row;
            std::string text;
            if (FindRowOfKind(vk_MGTDIR, row, text)) SetRowValue(row, directory, false, false, true);
        }
    }
    // From a +3 header to another medium the 8.3 form goes back to a plain name.
    if (IsDskHeader(type) && RowKind(1) != vk_DSKNAME) {
        if (!name.empty()) name = TapeFormOfDskName(raw.empty() ? name : raw);
        raw = name;
    }
    if (!name.empty()) {
        // The row is set before Memory is written, so the record's bytes have the last word. The
        // returned kind tells how many bytes a name has on the target medium, which may differ
        // from the source's.
        int kind = SetRowValue(1, name, false, false, true);
        if (!raw.empty()) {
            // The record's own bytes, so characters the description shows otherwise come back unchanged.
            switch (kind) {
                case vk_NAME: case vk_MGTNAME: Memory = PadRight(raw, 10); break;
                case vk_TRDNAME: Memory = PadRight(raw, 8); break;
                case vk_MSXNAME: Memory = PadRight(raw, 6); break;
                case vk_DSKNAME: {
                    // NormaliseValue works on the raw name here; saving the row's text around the
                    // call keeps the text that SetRowValue left, whatever the call does to it.
                    std::string saved = rows_[0].Value;
                    NormaliseValue(1, 1, raw);
                    rows_[0].Value = saved;
                    break;
                }
                default: break;
            }
        }
    }
    return true;
}

// Carries a header over to a target of the same family, on the same medium or another, by copying
// the values both layouts share. On return next is the position of the first value not yet used in
// the source's description, and pauseRow is the row a tape target uses for its pause. False means
// source and target share no layout: the name has still been loaded, but no further row is filled.
bool TComposerCore::LoadFamily(blocktypes target, std::string& values, int& pause, int& next, int& pauseRow) {
    LoadHeaderName(values, pause);
    blocktypes source = SourceBlockType;
    next = 0;
    if (IsProgramHeaderType(target) && !IsProgramLineHeaderType(target)) {
        pauseRow = 4;
        // The line test comes before the general program test, so a type for which both hold is
        // read with the line layout. There value 2 is the extra one and the shared values are 3
        // and 4; without a line they are 2 and 3. A target without a line drops value 2 and goes
        // on at value 5.
        if (IsProgramLineHeaderType(source)) {
            SetRowValue(2, V(values, 3), false, false, true);
            SetRowValue(3, V(values, 4), false, false, true);
            next = 5;
        } else if (IsProgramHeaderType(source)) {
            SetRowValue(2, V(values, 2), false, false, true);
            SetRowValue(3, V(values, 3), false, false, true);
            next = 4;
        }
    } else if (IsProgramLineHeaderType(target)) {
        pauseRow = 5;
        if (IsProgramLineHeaderType(source)) {
            SetRowValue(2, V(values, 3), false, false, true);
            SetRowValue(3, V(values, 4), false, false, true);
            // The line value stands second in the description but fourth among the rows. A source
            // without one leaves row 4 as it was, and the unused values then begin at 4.
            SetRowValue(4, V(values, 2), false, false, true);
            next = 5;
        } else if (IsProgramHeaderType(source)) {
            SetRowValue(2, V(values, 2), false, false, true);
            SetRowValue(3, V(values, 3), false, false, true);
            next = 4;
        }
    } else if (IsBytesHeaderType(target)) {
        pauseRow = 4;
        if (IsBytesHeaderType(source)) {
            SetRowValue(2, V(values, 2), false, false, true);
            SetRowValue(3, V(values, 3), false, false, true);
            next = 4;
        } else if (IsScreenHeaderType(source)) {
            // A screen header's description has no start and length of its own, so the Spectrum's
            // display file is filled in: address 16384, 6912 bytes (6144 of pixels plus 768 of
            // attributes). Value 2 is therefore still unused.
            SetRowValue(2, "16384", false, false, true);
            SetRowValue(3, "6912", false, false, true);
            next = 2;
        }
    } else if (IsScreenHeaderType(target)) {
        pauseRow = 2;
        // A screen target has no rows for start and length, so a bytes source skips values 2 and 3
        // and goes on at 4.
        if (IsScreenHeaderType(source)) next = 2;
        else if (IsBytesHeaderType(source)) next = 4;
    }
    return next > 0;
}

// Puts the data of block 0 into Memory and its size into lengthRow, where 0 means the target has
// no such row. An empty document gives false and changes neither.
bool TComposerCore::LoadDataIntoEditor(int lengthRow, int& pause, std::string& values) {
    blocktypes type;
    RawBytes data;
    int length;
    bool ok = WorkingFile.GetBlock(0, type, values, data, length, pause, 0);
    if (WorkingFile.BlockCount() == 0) return false;
    // A length shorter than the data cuts it, so the length row and Memory agree. A negative
    // length, or one beyond the data, leaves the data as it is; nothing is padded.
    if (length >= 0 && static_cast<size_t>(length) < data.size()) data.resize(static_cast<size_t>(length));
    if (lengthRow > 0) SetRowInt(lengthRow, static_cast<int64_t>(data.size()));
    // Assigned after the length row, so the loaded bytes stand whatever setting that row does to
    // the editor.
    Memory = data;
    return ok;
}

// Row 1 is the length, so row r takes value r - 1, and with a pause the last row takes that
// instead. For rows = 3 with a pause, row 2 gets value 1 and row 3 the pause; for rows = 2 there
// is no value row at all.
bool TComposerCore::LoadDataValues(int rows, bool withPause) {
    int pause;
    std::string values;
    bool ok = LoadDataIntoEditor(1, pause, values);
    int last = withPause ? rows - 1 : rows;
    for (int r = 2; r <= last; ++r) SetRowValue(r, V(values, r - 1), false, false, true);
    if (withPause && rows > 1) SetRowInt(rows, pause);
    return ok;
}

// For blocks without data: there is no length row, so row and value numbers are equal. The
// description is handed back because some callers turn a further value into a choice.
bool TComposerCore::LoadInfoValues(int count, std::string& values, bool expandCR) {
    if (!WorkingFile.GetBlockValues(0, values)) return false;
    for (int r = 1; r <= count; ++r) SetRowValue(r, V(values, r), true, expandCR, true);
    return true;
}

// The pause is not part of the description and takes the row after the last value: pauseRow 4
// means values 1 to 3 in rows 1 to 3, then the pause in row 4.
bool TComposerCore::LoadInfoValuesWithPause(int pauseRow) {
    blocktypes type;
    std::string values;
    int pause;
    if (!WorkingFile.GetBlockValuesAndPause(0, type, values, pause)) return false;
    for (int r = 1; r < pauseRow; ++r) SetRowValue(r, V(values, r), true, false, true);
    SetRowInt(pauseRow, pause);
    return true;
}

// Rows for a list in which each block is one entry: row 1 is the number of entries, set before the
// rows that depend on it. With perBlock = 2, block 0 fills rows 2 and 3 and block 1 rows 4 and 5.
// A block that cannot be read keeps its place, so later entries do not move up.
void TComposerCore::LoadGroupedInfoValues(int count, int perBlock, bool expandCR) {
    SetRowInt(1, count);
    for (int a = 0; a < count; ++a) {
        std::string values;
        if (!WorkingFile.GetBlockValues(a, values)) continue;
        for (int i = 0; i < perBlock; ++i)
            SetRowValue(perBlock * a + i + 2, V(values, i + 1), false, expandCR, true);
    }
}

// The run is inclusive at both ends and has to begin at start itself; blocks further on are not
// searched. A start outside the document gives false, so callers may pass the index after the last
// block. On false, first and last are not set.
bool TComposerCore::FindRunOfType(blocktypes type, int start, int& first, int& last) const {
    if (start < 0 || start >= WorkingFile.BlockCount() || WorkingFile.GetBlockType(start) != type) return false;
    first = last = start;
    while (last + 1 < WorkingFile.BlockCount() && WorkingFile.GetBlockType(last + 1) == type) ++last;
    return true;
}

// A label the current rows don't have is ignored, so callers need not know which rows are present.
void TComposerCore::SetRowByLabel(std::string_view label, int64_t number) {
    int row;
    std::string text;
    if (FindRowOfLabel(label, row, text)) SetRowValue(row, std::to_string(number), false, false, true);
}

// Block 0 is the list's own text; after it each trainer block may be followed by its run of poke
// blocks. The trainers are counted first, because row 2 has to hold their number before the pairs
// of rows behind it are filled.
void TComposerCore::LoadPokeTrainerList() {
    std::string values;
    if (WorkingFile.GetBlockValues(0, values)) SetRowValue(1, V(values, 1), true, true, true);
    int n = WorkingFile.BlockCount();
    int trainers = 0;
    for (int i = 1; i < n; ++i)
        if (WorkingFile.GetBlockType(i) == tzxtrainerblock) ++trainers;
    SetRowInt(2, trainers);
    int k = 0;
    for (int j = 1; j < n; ++j) {
        if (WorkingFile.GetBlockType(j) != tzxtrainerblock) continue;
        // Counted before the trainer is read, so a failed read leaves a gap and does not shift the
        // rest. Trainer 1 uses rows 3 and 4, trainer 2 rows 5 and 6.
        ++k;
        std::string tv;
        if (WorkingFile.GetBlockValues(j, tv)) SetRowValue(2 * k + 1, V(tv, 2), true, true, true);
        int first, last;
        // Only pokes directly behind the trainer belong to it. Without them its poke row is left
        // alone.
        if (FindRunOfType(tzxpokeblock, j + 1, first, last))
            SetRowValue(2 * k + 2, FormatPokeList(WorkingFile, first, last), true, false, true);
    }
}

// Walks the blocks in their fixed order with at as the cursor: sync block, pilot symbols, pilot
// stream, then data block, data symbols, data stream. Both halves are optional. With the sync
// block at 0, symbols at 1 and 2 and the stream at 3, at goes 1, 3, 4, and the data block is
// expected at 4. Rows 1 and 2 describe the pilot, rows 3 and 4 the data, row 5 the pause.
void TComposerCore::LoadGeneralizedData() {
    TSpectrumFile& f = WorkingFile;
    int pause = -1;
    int at = 0;
    int first, last;
    auto pauseOf = [&](int index) {
        blocktypes t;
        std::string values;
        int p;
        if (f.GetBlockValuesAndPause(index, t, values, p)) pause = p;
    };
    if (f.BlockCount() > 0 && f.GetBlockType(0) == tzxgeneralizedsync) {
        pauseOf(0);
        at = 1;
        if (FindRunOfType(tzxpilotsyncsymbols, 1, first, last)) {
            SetRowValue(1, FormatSymbolList(tzxpilotsyncsymbols, f, first, last), false, false, true);
            at = last + 1;
            if (at < f.BlockCount() && f.GetBlockType(at) == tzxpilotsyncdatastream) {
                std::string values;
                if (f.GetBlockValues(at, values)) SetRowValue(2, values, false, false, true);
                ++at;
            }
        }
    }
    if (at < f.BlockCount() && f.GetBlockType(at) == tzxgeneralizeddata) {
        std::string values;
        f.GetBlockValues(at, values);
        int64_t s = StrToIntDefault(V(values, 1), 0);
        // Runs after the sync block's pause was read, so the data block's pause replaces it when
        // both are present.
        pauseOf(at);
        if (FindRunOfType(tzxdatasymbols, at + 1, first, last)) {
            SetRowValue(3, FormatSymbolList(tzxdatasymbols, f, first, last), false, false, true);
            if (last + 1 < f.BlockCount() && f.GetBlockType(last + 1) == tzxdatastream) {
                const RawBytes* data = f.GetBlockData(last + 1);
                Memory = data ? f.GetBlockDataString(last + 1) : RawBytes();
                // The stream itself is in Memory; the row only shows a marker in braces with the
                // symbol count taken from the data block's first value.
                SetRowValue(4, "{" + std::to_string(s) + " total symbols}", false, false, true);
            }
        }
    }
    // The start value -1 means that no pause was read, which becomes 0.
    SetRowValue(5, std::to_string(pause < 0 ? 0 : pause), false, false, true);
}

// The entry to the loaders: target is the type the rows are laid out for, while the working
// document holds the source blocks, which may be of another type in the same family. Each case
// must mirror its type's row order. Nothing is changed for an empty document or a target without a
// descriptor.
void TComposerCore::LoadBlockValues(blocktypes target) {
    TSpectrumFile& f = WorkingFile;
    const int n = f.BlockCount();
    if (n == 0 || !FindBlockDescriptor(target)) return;
    std::string values;
    int pause = -1, next = 0, pauseRow = 0;
    blocktypes first = f.GetBlockType(0);
    // Copies the rest of the description in step and ends at whichever runs out first, values or
    // rows, so a source with more values than the target has rows is cut off there.
    auto rowsFromValues = [&](int fromRow, int fromValue) {
        for (int r = fromRow, k = fromValue; k <= ValueCount(values) && r <= RowCount(); ++r, ++k)
            SetRowValue(r, V(values, k), false, false, true);
    };
    switch (target) {
        case tapeprogramheader: case tapeprogramlineheader: case tapebyteheader: case tapescreensheader:
            // The pause is only carried over when the source is of the target's family, since
            // pauseRow has no use otherwise.
            if (LoadFamily(target, values, pause, next, pauseRow)) SetRowInt(pauseRow, pause);
            break;
        case tapenumheader: case tapealphaheader: case tapebrokenheader: case tapecustomheader:
            if (!LoadHeaderName(values, pause)) break;
            // The last row is the pause, so the values end one row before it even when the
            // description has more.
            for (int r = 2; r < RowCount() && r <= ValueCount(values); ++r)
                SetRowValue(r, V(values, r), false, false, true);
            SetRowInt(RowCount(), pause);
            break;
        case dskprogramheader: case dskprogramlineheader: case dskbyteheader: case dskscreensheader: {
            // The row after those LoadFamily fills; its value comes from next, which depends on
            // the source. A program header with a line, loaded as one without, puts value 5 in row
            // 4.
            int attrRow = target == dskprogramlineheader ? 5 : target == dskscreensheader ? 2 : 4;
            if (LoadFamily(target, values, pause, next, pauseRow))
                SetRowValue(attrRow, V(values, next), false, false, true);
            break;
        }
        case trdprogramheader: case trdprogramlineheader: case trdbyteheader: case trdscreensheader:
            LoadFamily(target, values, pause, next, pauseRow);
            break;
        case mgtprogramheader: case mgtprogramlineheader: case mgtbyteheader: case mgtbyteautostartheader:
        case mgtscreensheader: case mgtscreensautostartheader: {
            // Row and value start apart when the layouts differ: a program header without a line
            // loaded as one with a line continues with value 4 in row 5, value 5 in row 6 and so
            // on.
            int from = target == mgtprogramlineheader ? 5
                       : (target == mgtscreensheader || target == mgtscreensautostartheader) ? 2 : 4;
            if (LoadFamily(target, values, pause, next, pauseRow)) rowsFromValues(from, next);
            break;
        }
        case dsknumheader: case dskalphaheader: case dskcustomheader: case dskbrokenheader:
        case trdnumheader: case trdalphaheader: case trdcustomheader: case trdprintheader:
        case mgtnumheader: case mgtalphaheader: case mgtcustomheader: case mgtopentypeheader:
        case mgtexecuteheader: case mgtunidossubdir: case mgtcreateheader:
            if (LoadHeaderName(values, pause)) rowsFromValues(2, 2);
            break;
        case mgt48ksnapshotheader: case mgt128ksnapshotheader: {
            // Only a snapshot can fill a snapshot header, though the 48K and 128K kinds may be
            // exchanged for each other.
            if (first != mgt48ksnapshotheader && first != mgt128ksnapshotheader) break;
            if (LoadHeaderName(values, pause)) rowsFromValues(2, 2);
            int row;
            std::string text;
            if (FindRowOfKind(vk_Z80SNA, row, text)) SetRowValue(row, "{loaded snapshot}", false, false, true);
            break;
        }
        case dskheaderless: {
            blocktypes t;
            RawBytes data;
            int length;
            f.GetBlock(0, t, values, data, length, pause, 0);
            // A headerless record is its 12-byte name and nothing else; data of another size
            // leaves the rows untouched.
            if (data.size() != 12) break;
            SetRowValue(1, V(values, 1), false, false, true);
            Memory = data;
            rowsFromValues(2, 2);
            break;
        }
        case romblock: case screensblock: case sysvarblock: case channelblock: case programblock:
        case varsblock: case stacksblock: case mcodeblock: case udgblock: case standardblock:
        case fragmentblock: case extendeddatablock: case timexhicolorscreensblock: case mltscreensblock:
        case pixelsscreenblock:
            LoadDataValues(2, true);
            break;
        case customblock: case brokenblock: LoadDataValues(3, true); break;
        case brokencustomblock: case tzxdirectrecording: LoadDataValues(4, true); break;
        case tzxasciiblock: case ulapluspalette: case ctileblock: case btileblock: case wtileblock:
            LoadDataValues(1, false);
            break;
        case filecontent: case tzxexceptionruleblock: LoadDataValues(2, false); break;
        case pzxdatablock: {
            LoadDataValues(5, false);
            std::string v;
            // The first four values fill rows 2 to 5 as text. The fifth is a choice, so its text
            // has to be turned into a list position for row 6.
            if (f.GetBlockValues(0, v)) SetRowInt(6, FindSignalLevel(V(v, 5)));
            break;
        }
        case tzxpuredata: LoadInfoValuesWithPause(4); break;
        case tzxturbodata: LoadInfoValuesWithPause(8); break;
        case tzxpauseblock: case tzxjumpblock: case tzxloopstartblock: case commondescription:
        case tzxgenericpulses:
            LoadInfoValues(1, values, false);
            break;
        case tzxpuretone: case imageformatdescription: LoadInfoValues(2, values, false); break;
        case tzxgroupstartblock: case tzxtextblock: case browsepoint: LoadInfoValues(1, values, true); break;
        case tzxmessageblock: LoadInfoValues(2, values, true); break;
        case tzxpulsesequence: case tzxcallblock: LoadGroupedInfoValues(n, 1, false); break;
        case tzxselectionblock: LoadGroupedInfoValues(n, 2, true); break;
        case pzxpauseblock:
            if (LoadInfoValues(1, values, false)) SetRowInt(2, FindSignalLevel(V(values, 2)));
            break;
        case cswsetsignallevel:
            if (f.GetBlockValues(0, values)) SetRowInt(1, FindSignalLevel(V(values, 1)));
            break;
        case tzxarchiveblock:
            SetRowInt(1, n);
            for (int c = 0; c < n; ++c) {
                if (!f.GetBlockValues(c, values)) continue;
                int id;
                // The description holds the info kind as text and the row needs its position in
                // the list. Entry c uses rows 2c + 2 and 2c + 3, so the second entry fills rows 4
                // and 5.
                int row = FindArchiveInfoId(V(values, 1), id);
                SetRowInt(2 * c + 2, row);
                SetRowValue(2 * c + 3, V(values, 2), true, true, true);
            }
            break;
        case tzxhardwareblock:
            SetRowInt(1, n);
            for (int c = 0; c < n; ++c) {
                if (!f.GetBlockValues(c, values)) continue;
                int type, id;
                FindHardwareIds(HardwareTypes120, HighestHardwareType120, V(values, 1), V(values, 2), type, id);
                SetRowInt(3 * c + 2, type);
                SetRowInt(3 * c + 3, id);
                // The usage row counts one higher than FindHardwareUsage does, hence the + 1. The
                // second entry fills rows 5, 6 and 7.
                SetRowInt(3 * c + 4, FindHardwareUsage(V(values, 3)) + 1);
            }
            break;
        case tzxpokeblock:
            SetRowInt(1, n);
            for (int c = 0; c < n; ++c) {
                if (!f.GetBlockValues(c, values)) continue;
                SetRowValue(4 * c + 2, V(values, 1), false, false, true);
                for (int k = 0; k < 3; ++k) {
                    std::string t = V(values, k + 2);
                    // The description shows "?" for a number that is not given; the row stands
                    // empty for it, so the mark is not taken for input. Each poke has four rows:
                    // the second one fills 6 to 9.
                    if (t == "?") t.clear();
                    SetRowValue(4 * c + 3 + k, t, true, false, true);
                }
            }
            break;
        case tzxpilotsyncsymbols: case tzxdatasymbols:
            SetRowInt(1, n);
            for (int c = 0; c < n; ++c) {
                if (!f.GetBlockValues(c, values)) continue;
                // Value 1 is not used; the polarity text becomes a list position and the pulses in
                // value 3 are copied as text.
                SetRowInt(2 * c + 2, FindPulsePolarity(V(values, 2)));
                SetRowValue(2 * c + 3, V(values, 3), false, false, true);
            }
            break;
        case tzxemulationblock:
            // The setting's name decides the row, not the block's place, so the blocks may come in
            // any order and a setting that occurs twice keeps the later state. Blocks of other
            // types are passed over.
            for (int c = 0; c < n; ++c) {
                if (f.GetBlockType(c) != tzxemulationblock || !f.GetBlockValues(c, values)) continue;
                int flag;
                std::string name = V(values, 1), state = V(values, 2);
                if (FindEmulationFlag(name, flag) && flag >= 1 && flag <= 9) {
                    // Stays -1 when the state matches none of the texts. Flag 4 has four choices,
                    // the others No or Yes.
                    int position = -1;
                    if (flag == 4) {
                        for (int i = 0; i < 4; ++i)
                            if (SameTextIgnoringCase(state, VideoSyncTexts[i])) position = i;
                    } else {
                        for (int i = 0; i < 2; ++i)
                            if (SameTextIgnoringCase(state, NoYesTexts[i])) position = i;
                    }
                    SetRowInt(flag, position);
                } else if (SameTextIgnoringCase(name, "Screen refresh delay")) {
                    SetRowValue(10, state, false, false, true);
                } else if (SameTextIgnoringCase(name, "Interrupt frequency")) {
                    SetRowValue(11, state, false, false, true);
                }
            }
            break;
        case tzxcustominfoblock:
            LoadDataIntoEditor(1, pause, values);
            SetRowValue(2, values, true, true, true);
            break;
        case tzxsnapshotblock:
            LoadDataIntoEditor(1, pause, values);
            SetRowValue(2, "{loaded file}." + values, false, false, true);
            break;
        case tzxquilpadblock:
            LoadDataIntoEditor(1, pause, values);
            SetRowValue(2, "{loaded file}", false, false, true);
            SetRowValue(3, values, true, true, true);
            break;
        case tzxpictureblock:
            LoadDataIntoEditor(1, pause, values);
            // The description gives the text first and the format second, the reverse of the rows,
            // so values 1 and 2 change places.
            SetRowValue(2, "{loaded file}." + V(values, 2), false, false, true);
            SetRowValue(3, V(values, 1), true, true, true);
            break;
        case tzxseparatescreensblock:
            LoadDataIntoEditor(1, pause, values);
            SetRowValue(2, V(values, 1), true, true, true);
            SetRowValue(3, V(values, 2), false, false, true);
            break;
        case colouredcharmap: case transparentcharmap: {
            LoadDataIntoEditor(0, pause, values);
            // This copy is needed because setting the rows below can alter Memory. Afterwards the
            // loaded bytes are put back, but only while the size is still the same; bytes of
            // another size would not fit what the rows now say.
            RawBytes data = Memory;
            SetRowValue(2, V(values, 1), true, false, true);
            SetRowValue(3, V(values, 2), false, false, false);
            SetRowValue(4, V(values, 3), false, false, true);
            if (Memory.size() == data.size()) Memory = data;
            break;
        }
        case metablock:
            LoadDataIntoEditor(1, pause, values);
            SetRowValue(2, "{loaded VMF data}", false, false, true);
            SetRowValue(3, values, true, false, true);
            break;
        case cswrecordingblock:
            LoadDataIntoEditor(1, pause, values);
            SetRowValue(2, "{loaded CSW data}", false, false, true);
            SetRowValue(3, V(values, 1), false, false, true);
            SetRowInt(4, pause);
            break;
        case tzxpoketrainerlist: LoadPokeTrainerList(); break;
        case tzxgeneralizeddatablock: LoadGeneralizedData(); break;
        case reg1info: {
            TSnapshotRegisters r;
            // The registers may be spread over several blocks, so the whole document is read into
            // one set before any row is touched.
            if (!ReadRegisterBlocks(f, 0, n - 1, r)) break;
            // Rows are found by label, so these texts must match the row labels byte for byte. The
            // accent of the alternate set is the single byte 0xB4, and the space after it also
            // ends the hex escape.
            const std::pair<const char*, int> standard[15] = {
                {"a register", r.A}, {"f register", r.F}, {"bc register", r.BC}, {"de register", r.DE},
                {"hl register", r.HL}, {"a\xB4 register", r.A_}, {"f\xB4 register", r.F_},
                {"bc\xB4 register", r.BC_}, {"de\xB4 register", r.DE_}, {"hl\xB4 register", r.HL_},
                {"i register", r.I}, {"r register", r.R}, {"ix register", r.IX}, {"iy register", r.IY},
                {"sp register", r.SP}};
            for (const auto& [label, value] : standard) SetRowByLabel(label, value);
            // A negative value marks something the blocks did not give; its row then keeps what it
            // had. Only bit 0 of the interrupt flip-flops is shown.
            if (r.PC >= 0) SetRowByLabel("pc register", r.PC);
            if (r.IM >= 0) SetRowByLabel("interrupt mode", r.IM);
            if (r.IFF1 >= 0) SetRowByLabel("iff1", r.IFF1 & 1);
            if (r.IFF2 >= 0) SetRowByLabel("iff2", r.IFF2 & 1);
            break;
        }
        case out7ffdinfo:
            // The description gives the port value in hexadecimal, but the row is set with a
            // decimal number.
            if (f.GetBlockValues(0, values)) SetRowByLabel("OUT 7FFDh value", HexToInt64(V(values, 1)));
            break;
        case tzxc64block:
            LoadDataIntoEditor(1, pause, values);
            for (int r = 2; r <= 17; ++r) SetRowValue(r, V(values, r - 1), false, false, true);
            // The builder describes a missing XOR bit as "none": it comes back as no bit, not 0.
            if (SameTextIgnoringCase(V(values, 9), "none")) SetRowValue(10, "", false, false, true);
            // An unknown bit order gives a negative position, and the row then keeps its present
            // choice.
            if (int b = FindBitOrder(V(values, 17)); b >= 0) SetRowInt(18, b);
            SetRowInt(19, pause);
            break;
        case tzxc64turboblock:
            LoadDataIntoEditor(1, pause, values);
            for (int r = 2; r <= 12; ++r) {
                // Rows 5 and 10 are choices and need a list position instead of text; a text that
                // is not recognised leaves them as they were. The other rows take value r - 1.
                if (r == 5) {
                    if (int e = FindExtraBitsPosition(V(values, 4)); e >= 0) SetRowInt(5, e);
                } else if (r == 10) {
                    if (int b = FindBitOrder(V(values, 9)); b >= 0) SetRowInt(10, b);
                } else {
                    SetRowValue(r, V(values, r - 1), false, false, true);
                }
            }
            SetRowInt(13, pause);
            break;
        case tzxmsxheader: {
            blocktypes t;
            if (!f.GetBlockValuesAndPause(0, t, values, pause)) break;
            // Here 0, not a negative number, means that the file type was not recognised, and row
            // 1 is left alone.
            if (int m = FindMSXFileType(V(values, 1)); m != 0) SetRowInt(1, m);
            SetRowValue(2, V(values, 2), true, false, true);
            SetRowInt(3, FindMSXBaudRate(V(values, 3)));
            for (int r = 4; r <= 7; ++r) SetRowValue(r, V(values, r), false, false, true);
            SetRowInt(8, pause);
            break;
        }
        case tzxmsxdata:
            LoadDataIntoEditor(1, pause, values);
            SetRowInt(2, FindMSXBaudRate(V(values, 1)));
            for (int r = 3; r <= 6; ++r) SetRowValue(r, V(values, r - 1), false, false, true);
            SetRowInt(7, pause);
            break;
        case tzxkcsdata:
            LoadDataIntoEditor(1, pause, values);
            // Value 10 goes to row 11 as the last plain text; value 11 is the bit order for row
            // 12, and the pause closes the rows.
            for (int r = 2; r <= 11; ++r) SetRowValue(r, V(values, r - 1), false, false, true);
            if (int b = FindBitOrder(V(values, 11)); b >= 0) SetRowInt(12, b);
            SetRowInt(13, pause);
            break;
        default: break;
    }
}

}  // namespace vc
