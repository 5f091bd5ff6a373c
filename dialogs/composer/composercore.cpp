/*
 * Turns a block type's descriptor into numbered value rows and keeps the rows, their group layout
 * and Memory in step as values change. SelectBlockType must run first: it sets the type and the
 * group fields, creates the rows and sends each default through NormaliseValue. NormaliseValue is
 * the hub for later edits too: it picks a rule by the row's kind, stores the corrected text and,
 * for some kinds, also resizes Memory, the repeated groups or related rows. MemoryChanged works
 * the other way, from the bytes back to a row. Lookups by kind or label go through the descriptor,
 * so they find nothing without one.
 */
#include "dialogs/composer/composercore.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "formats/disk/mgtimage.h"
#include "formats/tape/tzxwords.h"
#include "model/blocksearch.h"
#include "model/textfields.h"

namespace vc {

// One instance serves the whole program and is created on the first call. The reference is
// mutable, so functions installed through it are seen by later callers.
TComposerServices& ComposerServices() {
    static TComposerServices services;
    return services;
}

std::string RefusedValueMessage(std::string_view label, std::string_view reason) {
    return "The value \"" + std::string(label) + "\" cannot be used: " + std::string(reason);
}

uint32_t RowColourRgb(TRowColour colour) {
    switch (colour) {
        case TRowColour::Count: return 0xFFC0C0;
        case TRowColour::OddGroup: return 0xFFFFC0;
        case TRowColour::EvenGroup: return 0xC0FFFF;
        default: return 0;
    }
}

// Three lines give 3 and nine give 8.5, so a long text cannot make its row grow without end.
double TextRowLines(std::string_view text) {
    int lines = FieldCount(text, '\r');
    if (lines < 2) return 1;
    return std::min(static_cast<double>(lines), 8.5);
}

// Below two lines the default height is used as it is. Otherwise the line count is scaled and 4
// pixels are added: with a text height of 16, three lines give 52 and ten lines give 8.5 * 16 + 4
// = 140.
int TextRowHeight(std::string_view text, int defaultHeight, int textHeight) {
    double lines = TextRowLines(text);
    if (lines < 2) return defaultHeight;
    return static_cast<int>(std::lround(lines * textHeight)) + 4;
}

namespace {

// Spaces on the right up to width; a longer text keeps its length.
std::string PadRight(std::string_view text, size_t width) {
    std::string s(text);
    if (s.size() < width) s.append(width - s.size(), ' ');
    return s;
}

std::string UpperCase(std::string_view text) {
    std::string s(text);
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

// The 8.3 form of a +3 name: eight characters, "." and three. A name without "." keeps all its
// characters, the first eight as the name and the next three as the extension.
std::string DskNameText(std::string_view text) {
    // Only the first "." separates; later ones are dropped from the extension. "a.b.c" becomes
    // "A", seven spaces, ".BC" and one space, while "screen01bin" becomes "SCREEN01.BIN".
    size_t dot = text.find('.');
    std::string name, ext;
    if (dot == std::string_view::npos) {
        name = std::string(text.substr(0, 8));
        if (text.size() > 8) ext = std::string(text.substr(8, 3));
    } else {
        name = std::string(text.substr(0, dot));
        for (char c : text.substr(dot + 1))
            if (c != '.') ext += c;
    }
    return UpperCase(PadRight(name, 8) + "." + PadRight(ext, 3));
}

namespace {

std::string Clamp(std::string_view text, int min, int max) { return ClampedIntegerText(text, min, max); }

// Accepts an optional sign followed by decimal digits only, with no spaces. value is written only
// on success, so callers must test the result before reading it.
bool IsNumber(std::string_view text, int64_t& value) {
    std::string t(text);
    if (t.empty()) return false;
    size_t i = (t[0] == '-' || t[0] == '+') ? 1 : 0;
    if (i >= t.size()) return false;
    for (size_t k = i; k < t.size(); ++k)
        if (!std::isdigit(static_cast<unsigned char>(t[k]))) return false;
    // With at most 18 characters the number always fits in 64 bits, so stoll cannot throw for
    // range.
    if (t.size() > 18) return false;
    value = std::stoll(t);
    return true;
}

// Empty stays empty; else clamped.
std::string ClampOrEmpty(std::string_view text, int min, int max) {
    if (text.empty()) return std::string();
    return Clamp(text, min, max);
}

// Empty, not a number or negative: empty; else clamped.
std::string PauseText(std::string_view text, int max) {
    int64_t n;
    if (!IsNumber(text, n) || n < 0) return std::string();
    return Clamp(text, 0, max);
}

// The result has one character per entry of letters, in that order, whatever the order or case of
// the input: "ar" against "RHA" gives "R.A". Feeding a result back in gives the same text.
std::string AttributeLetters(std::string_view text, std::string_view letters) {
    std::string out;
    std::string upper = UpperCase(text);
    for (char l : letters) out += upper.find(l) != std::string::npos ? l : '.';
    return out;
}

// Reads a quoted character as its code, so "C" in double quotes gives 67, and plain digits as a
// number. A text in no accepted form gives -1.
int TrdTypeCode(std::string_view text) {
    if (text.size() >= 3 && text[0] == '"') {
        // The search starts at index 2 so that the quoted character may itself be a quote; exactly
        // one character must lie between the quotes.
        size_t close = text.find('"', 2);
        if (close == 2) return static_cast<unsigned char>(text[1]);
    }
    if (!text.empty() && text[0] == '#') return StrToIntDefault(text.substr(1), -1);
    int64_t n;
    // A number too large for int is reported as 256, which the caller treats like any other code
    // above 255.
    if (IsNumber(text, n)) return n > 0x7FFFFFFF ? 256 : static_cast<int>(n);
    return -1;
}

}  // namespace

// Only a reference to the document is kept, so the document must outlive this object.
TComposerCore::TComposerCore(TSpectrumFile& workingFile) : WorkingFile(workingFile) {}

const TBlockDescriptor* TComposerCore::Descriptor() const { return FindBlockDescriptor(CurrentBlockType); }

// A row out of range yields a shared empty row, so Value and Label can be called with any number.
// The reference to a real row lasts only until rows_ is resized or reassigned.
const TValueRow& TComposerCore::Row(int row) const {
    static const TValueRow none;
    if (row < 1 || row > RowCount()) return none;
    return rows_[row - 1];
}

std::string TComposerCore::Value(int row) const { return Row(row).Value; }
std::string TComposerCore::Label(int row) const { return Row(row).Label; }

// Added rows are blank: no label or default is filled in until InitValueRow runs for them. A
// negative count clears the list.
void TComposerCore::SetRowCount(int count) { rows_.resize(static_cast<size_t>(std::max(count, 0))); }

// Maps a row in a repeated group back to the descriptor entry it was made from. With GroupStartRow
// 2 and GroupSize 3, rows 3 to 5 are entries 3 to 5, and row 6 is 2 + (3 % 3) + 1 = entry 3 again.
int TComposerCore::RowEntry(int row) const {
    if (row > GroupStartRow && GroupSize > 0) return GroupStartRow + ((row - GroupStartRow - 1) % GroupSize) + 1;
    return row;
}

// Groups count from 1, and rows outside the repeated part give -1. With GroupStartRow 2 and
// GroupSize 3, row 5 is in group 1 and row 6 in group 2.
int TComposerCore::RowGroup(int row) const {
    if (row > GroupStartRow && GroupSize > 0) return (row - GroupStartRow - 1) / GroupSize + 1;
    return -1;
}

TValueEntry TComposerCore::RowValueEntry(int row) const {
    const TBlockDescriptor* d = Descriptor();
    if (!d || row < 1 || row > RowCount()) return TValueEntry();
    return GetValueEntry(*d, RowEntry(row));
}

int TComposerCore::RowKind(int row) const {
    const TBlockDescriptor* d = Descriptor();
    if (!d || row < 1 || row > RowCount()) return -1;
    return ValueKindIndex(GetValueEntry(*d, RowEntry(row)).KindName);
}

// The type and Memory are replaced before the descriptor is looked up, so a type without one
// leaves only the rows and group fields as they were.
bool TComposerCore::SelectBlockType(blocktypes type) {
    CurrentBlockType = type;
    Memory.clear();
    const TBlockDescriptor* d = Descriptor();
    if (!d) return false;
    int e = EntryCount(*d);
    GroupSize = d->GroupSize;
    // The repeated entries are the last GroupSize ones of the descriptor, so everything up to
    // GroupStartRow occurs once.
    GroupStartRow = e - GroupSize;
    GroupCount = 1;
    if (e >= 1) {
        // All rows must exist before the first is initialised, because normalising one row may
        // search the others or resize the list.
        rows_.assign(static_cast<size_t>(e), TValueRow());
        for (int r = 1; r <= e; ++r) InitValueRow(r);
    } else {
        rows_.clear();
    }
    // Loading comes last because it fills rows that must already be there, and the defaults would
    // otherwise overwrite the loaded values.
    if (EditMode) LoadBlockValues(type);
    return true;
}

void TComposerCore::InitValueRow(int row) {
    const TBlockDescriptor* d = Descriptor();
    if (!d || row < 1 || row > RowCount()) return;
    TValueEntry entry = GetValueEntry(*d, RowEntry(row));
    int group = RowGroup(row);
    TValueRow& r = rows_[row - 1];
    // A row in a group carries its group number, as in "Name #2:"; other rows read "Name:".
    // Searches by label therefore use the descriptor's label and not this text.
    r.Label = entry.Label + (group == -1 ? ":" : " #" + std::to_string(group) + ":");
    r.HeightLines = 1;
    int kind = ValueKindIndex(entry.KindName);
    if (kind >= 0) r.Value = ValueKinds[kind].Default;
    // The entry's own default takes precedence over the default of its kind.
    if (!entry.Default.empty()) r.Value = entry.Default;
    NormaliseValue(1, row, r.Value);
}

// Rows that survive keep their values: growing initialises just the new rows, and shrinking drops
// groups from the end. With GroupStartRow 2 and GroupSize 3, a GroupCount of 3 needs 3 * 3 + 2 =
// 11 rows.
void TComposerCore::ResizeGroups() {
    int total = GroupCount * GroupSize + GroupStartRow;
    if (total < 0) total = 0;
    int old = RowCount();
    if (old < total) {
        rows_.resize(static_cast<size_t>(total));
        for (int r = old + 1; r <= total; ++r) InitValueRow(r);
    } else if (old > total) {
        rows_.resize(static_cast<size_t>(total));
    }
}

// Bytes within the new size are kept and added ones are zero. No row is updated here, as the
// callers start from a row's value.
void TComposerCore::ResizeMemory(int64_t size) {
    if (size < 0) size = 0;
    Memory.resize(static_cast<size_t>(size), '\0');
}

void TComposerCore::SetMemoryName(std::string_view name, int kind) {
    if (kind == vk_MSXNAME) {
        ApplyMsxHeaderBytes();
        return;
    }
    Memory.assign(name);
}

// Rebuilds Memory as ten copies of the marker byte for the type, followed by the name. Type 1 with
// the name "GAME" padded to six gives ten 0xD0 bytes and "GAME  ", 16 bytes in all. It reads both
// values from the rows, so a changed value must be stored before the call.
void TComposerCore::ApplyMsxHeaderBytes() {
    std::string typeText, name;
    if (!FindValueOfKind(vk_MSXTYPE, typeText) || !FindValueOfKind(vk_MSXNAME, name)) return;
    // Types start at 1, so the entry at index 0 is only a filler.
    static const unsigned char markers[4] = {0, 0xD0, 0xEA, 0xD3};
    int type = StrToIntDefault(typeText, 0);
    if (type < 1 || type > 3) return;
    Memory.assign(10, static_cast<char>(markers[type]));
    Memory += name;
}

void TComposerCore::ApplyMsxPresets(int baud) {
    if (baud < 0 || baud > 1) return;
    int which = CurrentBlockType == tzxmsxheader ? 0 : CurrentBlockType == tzxmsxdata ? 1 : -1;
    if (which < 0) return;
    for (int i = 0; i < 4; ++i) {
        int row;
        std::string text;
        // The timing is written straight to the row. Going through NormaliseValue would run
        // DeriveMsxBaud for a vk_MSXWORD row while some timings are still old, and that could
        // change the baud row just chosen.
        if (FindRowOfLabel(MsxTimingLabels[i], row, text))
            rows_[row - 1].Value = std::to_string(MsxTimingPresets[which][baud].Values[i]);
    }
}

// The reverse of ApplyMsxPresets: the baud row becomes 0 or 1 when all four timings equal that
// preset, and 2 when they match neither. A missing or non-numeric timing leaves the baud row
// alone, which also covers rows not yet filled during initialisation.
void TComposerCore::DeriveMsxBaud() {
    int which = CurrentBlockType == tzxmsxheader ? 0 : CurrentBlockType == tzxmsxdata ? 1 : -1;
    if (which < 0) return;
    int baudRow;
    std::string baudText;
    if (!FindRowOfKind(vk_MSXBAUD, baudRow, baudText)) return;
    int baud = StrToIntDefault(baudText, -1);
    if (baud < 0 || baud > 2) return;
    int values[4];
    for (int i = 0; i < 4; ++i) {
        int row;
        std::string text;
        int64_t n;
        if (!FindRowOfLabel(MsxTimingLabels[i], row, text) || !IsNumber(text, n)) return;
        values[i] = static_cast<int>(n);
    }
    int derived = 2;
    for (int b = 0; b < 2 && derived == 2; ++b)
        if (std::equal(values, values + 4, MsxTimingPresets[which][b].Values)) derived = b;
    // Stored directly, because normalising the baud row would apply the presets over the timings
    // the user has just entered.
    if (derived != baud) rows_[baudRow - 1].Value = std::to_string(derived);
}

// Kinds that affect only their own text leave the switch with break and are stored at the end.
// Kinds whose helpers read the rows store their value first and return early. Only column 1 holds
// values; any other column gives 0.
int TComposerCore::NormaliseValue(int column, int row, std::string_view input) {
    if (column != 1) return 0;
    const TBlockDescriptor* d = Descriptor();
    if (!d || row < 1 || row > RowCount()) return 0;
    int kind = RowKind(row);
    if (kind < 0) return 0;
    // The input may be a view of this row's own value, and resizing the groups can move the rows,
    // so the text is copied before anything changes.
    std::string text(input);
    std::string out = text;
    switch (kind) {
        case vk_none: break;
        case vk_NAME: case vk_MGTNAME:
            out = PadRight(text, 10);
            SetMemoryName(out, kind);
            break;
        case vk_IDENTNAME10: out = PadRight(text, 10); break;
        case vk_IDENTNAME16: out = PadRight(text, 16); break;
        case vk_DSKNAME:
            out = DskNameText(text);
            SetMemoryName(out, kind);
            break;
        case vk_TRDNAME:
            out = PadRight(text, 8);
            SetMemoryName(out, kind);
            break;
        case vk_ADR: case vk_WORD: out = Clamp(text, 0, 65535); break;
        case vk_QUAD: out = Clamp(text, 0, 2147483647); break;
        case vk_TRIPLE: out = Clamp(text, 0, 16777215); break;
        case vk_VARnum: case vk_VARstr:
            // The first character must be a letter, and an empty name becomes "A". "1x" turns into
            // "AX".
            if (out.empty()) out = "A";
            if (!std::isalpha(static_cast<unsigned char>(out[0]))) out[0] = 'A';
            out = UpperCase(out);
            break;
        case vk_LINE: out = Clamp(text, 0, 9999); break;
        case vk_BYTE: case vk_HEADTYPE: out = Clamp(text, 0, 255); break;
        case vk_HEXBYTE:
            // Keeps the first two hexadecimal digits and skips everything else: "#3f" becomes
            // "3F". Without such a digit the value is empty.
            out.clear();
            for (char c : text)
                if (std::isxdigit(static_cast<unsigned char>(c)) && out.size() < 2)
                    out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            break;
        case vk_DATAWORD:
            ResizeMemory(std::min(StrToIntDefault(text, 0), 65535));
            break;
        case vk_DATATRIPLE:
            out = Clamp(text, 0, 16777215);
            ResizeMemory(StrToIntDefault(out, 0));
            break;
        case vk_DATAQUAD:
            out = Clamp(text, 0, 99999999);
            ResizeMemory(StrToIntDefault(out, 0));
            break;
        case vk_PAUSE: case vk_OPTWORD: out = PauseText(text, 65535); break;
        case vk_FINALBITS: out = Clamp(text, 1, 8); break;
        case vk_BIT: case vk_DATAENDIANESS: case vk_BITPLAYING: case vk_YESNO:
        case vk_SIGNALLEVEL:
            out = Clamp(text, 0, 1);
            break;
        case vk_XORBIT: out = ClampOrEmpty(text, 0, 1); break;
        case vk_ARCHIVECLASS: out = Clamp(text, 0, 11); break;
        case vk_HARDWARETYPE: out = Clamp(text, 0, 16); break;
        case vk_HARDWAREID: out = Clamp(text, 0, 99); break;
        case vk_RUNABILITY: out = Clamp(text, 1, 4); break;
        case vk_POLARITY: case vk_VIDEOSYNC: case vk_MCODETYPE: case vk_VALUE0_3:
            out = Clamp(text, 0, 3);
            break;
        case vk_COLOUR: out = Clamp(text, 0, 7); break;
        case vk_TEXT: case vk_TEXTBLOCK: case vk_POKES: case vk_PULSESYMBOL: case vk_DATASYMBOL:
            rows_[row - 1].HeightLines = TextRowLines(text);
            break;
        case vk_ASCIIBLOCK:
            // The row keeps the text as entered, while Memory gets it without line feeds and cut
            // to 65535 bytes. MemoryChanged then updates the length row. An empty text leaves
            // Memory untouched.
            if (!text.empty()) {
                std::string data = text;
                RemoveLineFeeds(data);
                if (data.size() > 65535) data.resize(65535);
                Memory = data;
                MemoryChanged();
            }
            rows_[row - 1].HeightLines = TextRowLines(text);
            break;
        case vk_BLOCK: {
            char buf[16];
            // Block numbers are zero-padded to four digits, so "7" becomes "0007".
            std::snprintf(buf, sizeof buf, "%4.4d", StrToIntDefault(Clamp(text, 1, 9999), 1));
            out = buf;
            break;
        }
        case vk_SEQUENCE255: case vk_SEQUENCE256: {
            out = Clamp(text, 1, kind == vk_SEQUENCE255 ? 255 : 256);
            rows_[row - 1].Value = out;
            GroupCount = StrToIntDefault(out, 1);
            GroupStartRow = row;
            // Every entry after the count row belongs to the repeated group. With five entries and
            // the count in row 2, the group has three rows. All three group fields must be set
            // before ResizeGroups, which computes the total from them and maps new rows to entries
            // through them.
            GroupSize = EntryCount(*d) - row;
            ResizeGroups();
            return kind;
        }
        case vk_INTFREQ: out = Clamp(text, 0, 999); break;
        case vk_SCREENREFRESH: out = Clamp(text, 1, 255); break;
        case vk_POKEBYTE: out = ClampOrEmpty(text, 0, 255); break;
        case vk_RAMPAGE: out = ClampOrEmpty(text, 0, 7); break;
        case vk_BETABASIC: out = Clamp(text, 0, 4); break;
        case vk_DSKATTR: out = AttributeLetters(text, "RHA"); break;
        case vk_MGTATTR: out = AttributeLetters(text, "RH"); break;
        case vk_XCHARS: case vk_YCHARS: {
            out = Clamp(text, 1, 256);
            rows_[row - 1].Value = out;
            // These defaults stand when the type has no row of that kind, since a failed search
            // leaves the text alone.
            std::string x = "1", y = "1", c = "8";
            FindValueOfKind(vk_XCHARS, x);
            FindValueOfKind(vk_YCHARS, y);
            FindValueOfKind(vk_FIXEDCHARSIZE, c);
            // The product is taken in 64 bits. Values of 32, 24 and 8 give 6144 bytes.
            ResizeMemory(int64_t{StrToIntDefault(x, 1)} * StrToIntDefault(y, 1) * StrToIntDefault(c, 8));
            return kind;
        }
        case vk_DSKIMAGEFORMAT: case vk_IMODE: out = Clamp(text, 0, 2); break;
        case vk_TRDHEADTYPE: {
            int code = TrdTypeCode(text);
            // Codes above 255 do not fit a byte and become 0; an unreadable text is stored as -1.
            out = code > 255 ? "0" : std::to_string(code);
            break;
        }
        case vk_TRDEXTENT: {
            int64_t n;
            // Writing the parsed number back also drops a plus sign and leading zeros, so "+007"
            // becomes "7". Anything unreadable or out of range becomes -1.
            out = IsNumber(text, n) && n >= -1 && n <= 0x7FFFFFFF ? std::to_string(n) : "-1";
            break;
        }
        case vk_INTDIV3500: out = Clamp(text, 0, 613566); break;
        case vk_MGTFILETYPE:
            // A known type name is replaced by its index, ignoring case. Text that matches no
            // name, such as a number, stays as it is.
            for (int i = 0; i < 32; ++i)
                if (SameTextIgnoringCase(text, MgtFileTypeNames[i])) out = std::to_string(i);
            break;
        case vk_ULABYTES: ResizeMemory(64); break;
        case vk_VALUE1_16: out = Clamp(text, 1, 16); break;
        case vk_MSXTYPE:
            out = Clamp(text, 1, 3);
            rows_[row - 1].Value = out;
            ApplyMsxHeaderBytes();
            return kind;
        case vk_MSXNAME:
            out = PadRight(text, 6);
            rows_[row - 1].Value = out;
            ApplyMsxHeaderBytes();
            return kind;
        case vk_MSXBAUD:
            out = Clamp(text, 0, 2);
            // The baud value must be in its row before the presets are applied. Value 2 changes no
            // timing, because ApplyMsxPresets accepts only 0 and 1.
            rows_[row - 1].Value = out;
            ApplyMsxPresets(StrToIntDefault(out, 2));
            return kind;
        case vk_MSXWORD:
            out = Clamp(text, 0, 65535);
            rows_[row - 1].Value = out;
            DeriveMsxBaud();
            return kind;
        default: break;  // READ, FIXEDVALUE, FIXEDCHARSIZE, Z80SNA, MGTDIR, ULAPALETTE, pulses
    }
    rows_[row - 1].Value = out;
    return kind;
}

// The first length row found, in the order of the listed kinds, receives the byte count and ends
// the work. It is written directly, since normalising a length row would resize Memory in turn.
void TComposerCore::MemoryChanged() {
    if (!Descriptor()) return;
    for (int kind : {vk_DATAWORD, vk_DATATRIPLE, vk_DATAQUAD, vk_ULABYTES}) {
        int row;
        std::string text;
        if (FindRowOfKind(kind, row, text)) {
            rows_[row - 1].Value = std::to_string(Memory.size());
            return;
        }
    }
    int row;
    std::string text;
    if (!FindRowOfKind(vk_DATASYMBOLSEQ, row, text)) return;
    int64_t count = 0;
    std::string symbols;
    if (FindValueOfKind(vk_DATASYMBOL, symbols)) {
        std::string t = symbols;
        int lines = t.empty() ? 0 : FieldCount(t, '\r');
        // With fewer than two symbols no bits are needed per symbol, so the count stays 0 and the
        // division by zero is avoided.
        if (lines >= 2) {
            int bits = 0;
            while ((1 << bits) < lines) ++bits;
            count = static_cast<int64_t>(Memory.size()) * 8 / bits;
        }
    }
    rows_[row - 1].Value = "{" + std::to_string(count) + " total symbols}";
}

int TComposerCore::SetRowValue(int row, std::string_view text, bool onlyIfNotEmpty, bool expandCR,
                               bool normalise) {
    if (row < 1 || row > RowCount()) return 0;
    std::string t(text);
    if (expandCR) ExpandCarriageReturns(t);
    // When an empty text is skipped, the row's old value stays and is still normalised below if
    // asked.
    if (!(onlyIfNotEmpty && t.empty())) rows_[row - 1].Value = t;
    if (!normalise) return 0;
    return NormaliseValue(1, row, rows_[row - 1].Value);
}

void TComposerCore::SetRowInt(int row, int64_t number) {
    if (number < 0) return;
    SetRowValue(row, std::to_string(number), false, false, true);
}

// Returns the first match from the top, so for a kind inside a group it is the row of group 1. row
// and text are left alone on failure, which lets callers preset defaults.
bool TComposerCore::FindRowOfKind(int kind, int& row, std::string& text) const {
    if (!Descriptor()) return false;
    for (int r = 1; r <= RowCount(); ++r)
        if (RowKind(r) == kind) {
            row = r;
            text = rows_[r - 1].Value;
            return true;
        }
    return false;
}

bool TComposerCore::FindValueOfKind(int kind, std::string& text) const {
    int row;
    return FindRowOfKind(kind, row, text);
}

bool TComposerCore::FindRowOfLabel(std::string_view label, int& row, std::string& text) const {
    if (!Descriptor()) return false;
    for (int r = 1; r <= RowCount(); ++r)
        if (SameTextIgnoringCase(RowValueEntry(r).Label, label)) {
            row = r;
            text = rows_[r - 1].Value;
            return true;
        }
    return false;
}

// Searches upwards from the row itself, so a row in a repeated group finds the nearest hardware
// type above it rather than the first in the list.
bool TComposerCore::FindHardwareTypeOfRow(int row, int& value) const {
    if (!Descriptor() || row < 1 || row > RowCount()) return false;
    for (int r = row; r >= 1; --r)
        if (RowKind(r) == vk_HARDWARETYPE) {
            value = StrToIntDefault(rows_[r - 1].Value, 0);
            return true;
        }
    return false;
}

std::string TComposerCore::JoinValues(int fromRow) const {
    TStringList list;
    for (int r = std::max(fromRow, 1); r <= RowCount(); ++r) list.push_back(rows_[r - 1].Value);
    return JoinStringsWithChar(list, '\x01');
}

std::string TComposerCore::EditMaskText(int row) const {
    int kind = RowKind(row);
    if (kind < 0) return std::string();
    if (kind == vk_DATAWORD || kind == vk_DATATRIPLE || kind == vk_DATAQUAD) {
        std::string read;
        if (FindValueOfKind(vk_READ, read) && !read.empty()) {
            // The length comes from the file: it cannot be typed over.
            std::string mask;
            // Each character is preceded by a backslash, so the value 120 gives the mask \1\2\0.
            for (char c : rows_[row - 1].Value) {
                mask += '\\';
                mask += c;
            }
            return mask;
        }
    }
    if (kind == vk_TEXT) {
        // The mask has one C per allowed character, so a limit of 4 gives "CCCC"; a limit of 0 or
        // less means no mask.
        int max = RowValueEntry(row).MaxLength;
        return max > 0 ? std::string(static_cast<size_t>(max), 'C') : std::string();
    }
    return ValueKinds[kind].Mask;
}

TValueEditor TComposerCore::RowEditor(int row) const {
    int kind = RowKind(row);
    return kind < 0 ? ve_text : ValueKinds[kind].Editor;
}

// The count row is tested first because it lies at GroupStartRow, just outside the groups it
// controls. Alternating colours then set neighbouring groups apart.
TRowColour TComposerCore::RowColour(int row) const {
    int kind = RowKind(row);
    if (kind == vk_SEQUENCE255 || kind == vk_SEQUENCE256) return TRowColour::Count;
    if (Descriptor() && row > GroupStartRow && row <= RowCount())
        return GroupSize >= 1 && RowGroup(row) % 2 == 1 ? TRowColour::OddGroup : TRowColour::EvenGroup;
    return TRowColour::Normal;
}

}  // namespace vc
