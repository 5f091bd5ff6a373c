/*
 * Moves text made of one-byte codes and multi-byte control items between an editor document and
 * the outside: document, library and text files, the clipboard, and files embedded in a row. A
 * loaded file is read whole, parsed into one item text with its rows joined by CR and a font list,
 * and InsertItemText then turns that text into rows through ItemTextToRows and splices them in at
 * the caret. Saving goes the other way in WriteOwnFile: the rows lose their cursor item, one of
 * the Build functions makes the complete file in memory, and only then is it written. Loops over
 * rows step by whole items, because the data bytes of an item can equal any control code. Font
 * data is shared by name, with "#" before the name of a CHX font and "*" before that of a
 * 2048-byte set.
 */
#include "quillmere/editor/documentfiles.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "model/bytes.h"
#include "model/filetypetable.h"
#include "model/userinterface.h"
#include "platform/filehelpers.h"

namespace vc::quill {

namespace {

// The unsigned cast matters where char is signed: byte 200 would otherwise be negative and fail
// the "c >= 32" tests for printable characters.
uint8_t At(std::string_view s, size_t i) { return static_cast<uint8_t>(s[i]); }

// Changes ASCII letters only and ignores the locale, so bytes above 127 in a font or file name
// stay as they are.
std::string Upper(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// The sizes are compared first so that names of different length cost no upper-case copies.
bool SameName(std::string_view a, std::string_view b) { return a.size() == b.size() && Upper(a) == Upper(b); }

// Lowest byte first: 0x1234 in 4 bytes gives 34 12 00 00. Higher bytes that do not fit are dropped
// without notice, so callers keep the value in range; bytes may be at most 8.
void PutLE(std::string& out, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// Gives exactly width bytes, cutting a longer text, because the fixed-width file fields are found
// again by offset alone.
std::string Padded(std::string_view text, size_t width) {
    std::string out(text.substr(0, width));
    out.resize(width, ' ');
    return out;
}

// The length takes a single byte, so the name is cut at 255 here and in the append; both limits
// must stay equal or the item's length would be wrong.
std::string FontItem(std::string_view name) {
    std::string item{static_cast<char>(item::FontChange), 0, static_cast<char>(std::min<size_t>(name.size(), 255))};
    item.append(name.substr(0, 255));
    return item;
}

// The name of a font item (30, size, n, name), empty when the item is cut short.
std::string FontItemName(std::string_view row, size_t p) {
    // The three header bytes must be there before the length byte at p + 2 can be read; the second
    // test then makes sure the name itself is whole.
    if (p + 3 > row.size()) return {};
    const size_t n = At(row, p + 2);
    if (p + 3 + n > row.size()) return {};
    return std::string(row.substr(p + 3, n));
}

// Length of the item at p in an item text: the older editor's font number 25 takes a byte; -1 when
// the item (or its length field) does not lie whole in the text.
int64_t TextItemLength(std::string_view text, size_t p) {
    // A code 25 as the last byte declares 2 bytes where 1 is left and so gives -1.
    const int64_t length = At(text, p) == 25 ? 2 : DeclaredItemLength(text, p);
    return length > static_cast<int64_t>(text.size() - p) ? -1 : length;
}

// The smallest file is 5 header bytes and 256 two-byte entries, 5 + 512 = 517. That test also
// keeps the reads that follow inside the data.
bool ChxDataLooksValid(std::string_view data) {
    // "CHX", 0, version 0, and the space character defined.
    if (data.size() < 517 || data.substr(0, 4) != std::string_view("CHX\0", 4) || At(data, 4) != 0) return false;
    // The entry of character 32 starts at 5 + 2 * 32 = 69; it counts as defined when either of its
    // bytes is not zero.
    return (At(data, 5 + 64) | At(data, 5 + 65)) != 0;
}

// When the file cannot be opened, data keeps what it held before, so ReadWholeFile clears it
// itself.
bool ReadFileBytes(const std::string& fileName, std::string& data) {
    std::ifstream in(fileName, std::ios::binary);
    if (!in) return false;
    data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// The rows with every cursor item taken out.
TStringList RowsWithoutCursor(const TStringList& rows) {
    // Returns a copy and leaves the document alone. Byte offsets behind a removed cursor item are
    // smaller in the copy than in the document's own row.
    TStringList out;
    out.reserve(rows.size());
    for (const std::string& row : rows) {
        std::string r;
        for (size_t p = 0; p < row.size(); p += static_cast<size_t>(ItemLength(row, p)))
            if (At(row, p) != item::Cursor) r.append(row, p, static_cast<size_t>(ItemLength(row, p)));
        out.push_back(std::move(r));
    }
    return out;
}

}  // namespace

// ---- fonts ------------------------------------------------------------------------------------

const std::string* FindFontData(const TFontDataList& fonts, std::string_view name) {
    // The pointer goes into the list and is good only until the list grows or is reordered.
    for (const auto& [n, data] : fonts)
        if (SameName(n, name)) return &data;
    return nullptr;
}

// The first data under a name wins, and names differing only in case are the same name. As data is
// taken by value, a caller that moves its bytes in has given them up even when the answer is
// false.
bool AddFontData(TFontDataList& fonts, const std::string& name, std::string data) {
    if (FindFontData(fonts, name)) return false;
    fonts.emplace_back(name, std::move(data));
    return true;
}

// Looks at the folder itself, not at folders below it, and gives an empty list when it cannot be
// opened. A file "gothic.chr" is listed as "*GOTHIC.CHR", extension included.
TFontDataList ScanFontFolder(const std::string& folder) {
    TFontDataList fonts;
    std::error_code error;
    std::filesystem::directory_iterator it(folder, error), end;
    // An error while stepping ends the scan and keeps the fonts found so far, while trouble with
    // one file, noted in its own e, skips just that file.
    for (; !error && it != end; it.increment(error)) {
        std::error_code e;
        if (!it->is_regular_file(e)) continue;
        const std::string name = it->path().filename().string();
        const size_t dot = name.rfind('.');
        if (dot == std::string::npos) continue;
        const std::string extension = Lower(std::string_view(name).substr(dot + 1));
        const bool chx = extension == "chx";
        const bool set = extension == "chr" || extension == "ch8" || extension == "ch6" || extension == "ch4";
        if (!chx && !set) continue;
        const uint64_t size = it->file_size(e);
        // The size is tested before reading so that a huge file with a font's extension is never
        // loaded: 1 MB for CHX, 2048 bytes for a set. A shorter set passes here and is refused
        // below, where exactly 2048 bytes are required.
        if (e || size > (chx ? 1u << 20 : 2048u)) continue;
        std::string data;
        if (!ReadFileBytes(it->path().string(), data)) continue;
        if (chx && ChxDataLooksValid(data)) AddFontData(fonts, "#" + Upper(name), std::move(data));
        else if (set && data.size() == 2048) AddFontData(fonts, "*" + Upper(name), std::move(data));
    }
    // Directory order is not defined, so sorting makes the list the same on each run; "#" sorts
    // before "*". BuildQpdFile numbers fonts in list order and so depends on this.
    std::sort(fonts.begin(), fonts.end());
    return fonts;
}

// ---- conversions ------------------------------------------------------------------------------

void RowsToPlainText(std::string_view text, std::string& plain, bool* lossy) {
    // Takes rows already joined by row breaks. A dropped item takes its parameter bytes with it,
    // and lossy may be null when the caller does not care.
    plain.clear();
    if (lossy) *lossy = false;
    for (size_t p = 0; p < text.size(); p += static_cast<size_t>(ItemLength(text, p))) {
        const uint8_t c = At(text, p);
        if (c == item::Tab || c >= 32) plain += static_cast<char>(c);
        else if (c == item::RowBreak) plain += "\r\n";
        else if (lossy && c != item::Cursor) *lossy = true;
    }
}

// lossy is only ever set here, never cleared, so that a caller can pass the same flag for row
// after row; it has to start it at false.
std::string RowToQuilpadRow(std::string_view row, const std::vector<TQuilpadFontCode>& fontCodes, bool library,
                            bool& lossy) {
    std::string out;
    for (size_t p = 0; p < row.size(); p += static_cast<size_t>(ItemLength(row, p))) {
        const uint8_t c = At(row, p);
        const int length = ItemLength(row, p);
        // An item cut short by the end of the row fails this test, falls through to the last
        // branch and counts as a loss, so no code is written without its parameters.
        const bool whole = DeclaredItemLength(row, p) == length;
        if (c >= 32) {
            out += static_cast<char>(c);
        } else if (c == item::Cursor || c == item::HiddenNumber) {
            // Recomputed by the older editor or meaningless there: dropped silently.
        } else if (c >= item::Ink && c <= item::Over && whole) {
            // The code and its one parameter byte mean the same in both formats and are copied as
            // they stand.
            out.append(row, p, 2);
        } else if (c == item::Dialect && whole) {
            // The older format has no dialect item: it is bit 6 of the mask and value bytes after
            // 27. '@' is 64, so on becomes 27 64 64 and off becomes 27 64 0.
            out += {27, '@', At(row, p + 1) != 0 ? '@' : '\0'};
        } else if (c == item::TextStyle && whole) {
            // Only the low six bits of mask and value go out, because bit 6 would be read back as
            // a dialect switch.
            const char m = static_cast<char>(At(row, p + 1) & 63), v = static_cast<char>(At(row, p + 2) & 63);
            if (m || v) out += {27, m, v};
        } else if ((c == item::Block8x8 || c == item::ColouredBlock8x8) && whole) {
            out.append(row, p, static_cast<size_t>(length));
        } else if (c == item::FontChange && whole && !library) {
            // Only "*" sets have a number in the older format; a "#" font, or a set missing from
            // fontCodes, is reported as a loss and the text goes on in the font before it.
            const std::string name = FontItemName(row, p);
            const auto found = std::find_if(fontCodes.begin(), fontCodes.end(),
                                            [&](const TQuilpadFontCode& f) { return SameName(f.name, name); });
            if (!name.empty() && name[0] == '*' && found != fontCodes.end())
                out += {25, static_cast<char>(found->code)};
            else
                lossy = true;
        } else {
            // Character sets, TABs, objects, autonumbers, library fonts and every other control code.
            lossy = true;
        }
    }
    return out;
}

// What survives depends on sourceKind: own items keep the most, the older formats are translated,
// and plain text keeps just characters, TABs and breaks. embedded becomes true only when an object
// really went into a row.
TStringList ItemTextToRows(std::string_view text, int sourceKind, const std::string& fontCodes, bool& embedded) {
    embedded = false;
    TStringList codes;
    // Entry i of this list names the set with number 32 + i, the form ParseQpdFile produces; an
    // empty entry is a number nobody used.
    if (sourceKind == itsQuilpadDocument) SplitToList(codes, fontCodes, '|');
    // Starting with one row keeps rows.back() valid and makes an empty text give one empty row.
    TStringList rows(1);
    const bool own = sourceKind == itsOwnItems, plain = sourceKind == itsPlainText;
    const bool quilpad = sourceKind == itsQuilpadDocument || sourceKind == itsQuilpadLibrary;
    for (size_t p = 0; p < text.size();) {
        const int64_t length = TextItemLength(text, p);
        // With a broken item the start of the next one is unknown, so the rest of the text is
        // dropped and the rows made so far are kept.
        if (length < 0) break;
        const uint8_t c = At(text, p);
        const std::string_view whole = text.substr(p, static_cast<size_t>(length));
        // This refers into rows, so it must not be used again in the same pass once emplace_back
        // has run.
        std::string& row = rows.back();
        // p moves on before the item is handled, so each branch may simply continue. It also means
        // that the byte before an LF is text[p - 2]: in CR LF at the start, p is 2 and text[0] is
        // the CR.
        p += static_cast<size_t>(length);
        if (c == item::RowBreak) {
            rows.emplace_back();
        } else if (c == '\n' && plain) {
            // Text from files and other programs here ends its lines with LF alone; after CR it
            // is the second half of one break.
            if (p < 2 || text[p - 2] != '\r') rows.emplace_back();
        } else if (c >= 32) {
            row += static_cast<char>(c);
        } else if (c == item::Tab) {
            // The older formats do not carry TAB as a character, so it is dropped from them.
            if (plain || own) row += static_cast<char>(c);
        } else if (c == item::CharacterSet || c == item::Literal || c == item::Dialect || c == item::HiddenNumber ||
                   c == item::FontChange || c == item::Autonumber) {
            if (own) row.append(whole);
        } else if (c >= item::Ink && c <= item::Over) {
            if (!plain) row.append(whole);
        } else if (c == item::EmbeddedFile) {
            if (own) {
                row.append(whole);
                embedded = true;
            }
        } else if (c == 25) {
            if (sourceKind != itsQuilpadDocument) continue;
            // Numbers 0 to 2 are the built-in sets, and 32 and up index codes: 34 needs three
            // entries and takes codes[2]. Numbers 3 to 31, those past the list and those with an
            // empty entry leave name empty, and the item is dropped.
            const int n = At(whole, 1);
            std::string name;
            if (n == 0) name = SystemDosSetName;
            else if (n == 1) name = RussianSetName;
            else if (n == 2) name = WindowsSetName;
            else if (n >= 32 && static_cast<size_t>(n - 31) <= codes.size()) name = codes[static_cast<size_t>(n - 32)];
            if (!name.empty()) row += FontItem(name);
        } else if (c == item::TextStyle) {
            if (own) {
                row.append(whole);
            } else if (quilpad) {
                // One older item can carry both a style and a dialect switch and is split in two.
                // Mask 65 with value 64 becomes a text style of mask 1, value 0, followed by a
                // dialect item of 1.
                const uint8_t m = At(whole, 1), v = At(whole, 2);
                if (m & 63) row += {static_cast<char>(item::TextStyle), static_cast<char>(m & 63), static_cast<char>(v & 63)};
                if (m & 64) row += {static_cast<char>(item::Dialect), static_cast<char>((v & 64) ? 1 : 0)};
            }
        } else if (c == item::Block8x8 || c == item::ColouredBlock8x8) {
            if (!plain) row.append(whole);
        }
        // Every other code is dropped.
    }
    return rows;
}

// The result tells whether an embedded object came in, not whether the insertion worked: without a
// valid caret the answer is false too, and nothing is changed. fonts may be null.
bool InsertItemText(TEditorDocument& doc, std::string_view given, int placement, int undoKind,
                    const std::string& fontCodes, int sourceKind, TFontDataList* fonts,
                    const std::string& systemDosSet) {
    if (!doc.CaretValid()) return false;
    // Recorded before the first change, while the rows still hold their old content.
    doc.RecordUndoStep(undoKind);
    std::string text(given);
    if (sourceKind == itsQuilpadDocument) {
        // Number 0 is the system DOS set. Putting it in front gives text before the first font
        // change that set, instead of the font in force at the caret.
        if (text.empty() || At(text, 0) != 25) text.insert(0, std::string{25, 0});
        // The rows made from this text name the system set, so its data has to be in the list as
        // well.
        if (fonts && !FindFontData(*fonts, SystemDosSetName)) AddFontData(*fonts, SystemDosSetName, systemDosSet);
    }
    doc.Modified = true;
    bool embedded = false;
    const TStringList rows = ItemTextToRows(text, sourceKind, fontCodes, embedded);
    const int caretRow = doc.CaretRow;
    // A copy on purpose: the row is replaced below while its head and tail are still needed.
    const std::string row = doc.Rows[static_cast<size_t>(caretRow)];
    // CaretPos counts from 1, so c is the number of bytes before the caret. In "abcd" with
    // CaretPos 3, inserting "X" gives "abXcd"; inserting the rows "X" and "Y" gives "abX" and
    // "Ycd".
    const size_t c = static_cast<size_t>(doc.CaretPos - 1);
    // Noted before anything moves; with itpSelect it becomes the start of the selection.
    const TEditorPosition start{static_cast<int>(c) + 1, caretRow};
    if (rows.size() == 1) {
        doc.SetRow(caretRow, row.substr(0, c) + rows[0] + row.substr(c), true);
    } else {
        doc.SetRow(caretRow, row.substr(0, c) + rows[0], false);
        // The new rows go in at once, not row by row: each insertion moves every row after it.
        // All of them are measured anew from the caret row on.
        TStringList added(rows.begin() + 1, rows.end());
        // What stood behind the caret now follows the last inserted row, and has to be added
        // before the rows go into the document.
        added.back() += row.substr(c);
        const size_t at = static_cast<size_t>(caretRow) + 1;
        doc.Rows.insert(doc.Rows.begin() + static_cast<std::ptrdiff_t>(at), added.begin(), added.end());
        // Each new row needs a layout entry at the same index, or the layouts of later rows would
        // belong to the wrong rows. RowLayouts can be shorter than Rows, hence the limit on the
        // insertion point.
        doc.RowLayouts.insert(doc.RowLayouts.begin() + static_cast<std::ptrdiff_t>(std::min(at, doc.RowLayouts.size())),
                              added.size(), Trowlayout());
        doc.InvalidateRowsFrom(caretRow);
    }
    doc.LayoutRows();
    // Moving the cursor item changes the rows themselves, so they are laid out once more before
    // the selection is updated.
    if (placement == itpDocumentStart) {
        doc.RemoveCursorItem();
        doc.RestoreCursorItem({1, 0});
        doc.LayoutRows();
    }
    doc.UpdateSelection(false);
    if (placement == itpSelect) doc.SelectionStart = start;
    if (placement == itpAfter && doc.CaretBeforeNumerator()) {
        // The caret never rests before a row's numerator.
        doc.RemoveCursorItem();
        doc.RestoreCursorItem({1 + kNumeratorLength, doc.CaretRow});
        doc.LayoutRows();
        doc.UpdateSelection(false);
    }
    // Adds its bit and keeps the repaint requests already waiting.
    doc.RepaintRequest |= 1;
    return embedded;
}

// ---- clipboard --------------------------------------------------------------------------------

std::string SelectedItemText(const TEditorDocument& doc, TEditorPosition from, TEditorPosition to) {
    // Both positions are applied to rows without their cursor item and count from 1. from must not
    // lie on a later row than to; on the same row, a reversed pair gives an empty text.
    const TStringList rows = RowsWithoutCursor(doc.Rows);
    if (rows.empty()) return {};
    const int last = static_cast<int>(rows.size()) - 1;
    // Needs the test for no rows above it, since clamp with an upper limit of -1 below 0 is
    // undefined.
    from.row = std::clamp(from.row, 0, last);
    to.row = std::clamp(to.row, 0, last);
    // An end inside an item takes the item whole, as deleting the selection does.
    auto boundary = [](std::string_view row, size_t at, bool up) {
        size_t p = 0;
        while (p < row.size()) {
            const size_t next = p + static_cast<size_t>(ItemLength(row, p));
            // For a three-byte item at offsets 4 to 6, an at of 5 gives 4 for the start of the
            // selection and 7 for its end. An at of 4 is already a boundary and gives 4 for both.
            if (next > at) return up && p < at ? next : p;
            p = next;
        }
        return row.size();
    };
    const std::string& first = rows[static_cast<size_t>(from.row)];
    const std::string& end = rows[static_cast<size_t>(to.row)];
    const size_t a = boundary(first, static_cast<size_t>(std::max(from.pos, 1) - 1), false);
    const size_t b = boundary(end, static_cast<size_t>(std::max(to.pos, 1) - 1), true);
    if (from.row == to.row) return b > a ? first.substr(a, b - a) : std::string();
    // Rows are parted by CR LF and nothing follows the last one, so a selection ending at the
    // start of a row still brings the break before it.
    std::string text = first.substr(a) + "\r\n";
    for (int r = from.row + 1; r < to.row; ++r) text += rows[static_cast<size_t>(r)] + "\r\n";
    return text + end.substr(0, b);
}

std::string PrivateClipboardBlock(std::string_view text) {
    std::string block;
    // The length is held to 0x7FFFFFFF, and the text cut to match, because the reader takes a
    // length with the top bit set as damage.
    PutLE(block, static_cast<uint32_t>(std::min<size_t>(text.size(), 0x7FFFFFFF)), 4);
    block.append(text.substr(0, 0x7FFFFFFF));
    return block;
}

std::string PrivateClipboardText(std::string_view block) {
    ByteReader r(block);
    uint32_t n = 0;
    // A block too short for its length gives an empty text. One that declares more than it holds
    // gives what is there: 10 declared and 6 present yields 6 bytes.
    if (!r.tryU32le(n) || static_cast<int32_t>(n) < 0) return {};
    return std::string(r.view(std::min<size_t>(n, r.remaining())));
}

// ---- embedded objects -------------------------------------------------------------------------

std::string MakeEmbeddedFileItem(std::string_view extension, std::string_view bytes) {
    // The plain form has an 8-byte header: the code, three extension characters and a 32-bit size,
    // with the file's bytes after it. An extension "z8" is stored as "Z8 ".
    std::string item(1, static_cast<char>(item::EmbeddedFile));
    item += Padded(Upper(extension.substr(0, 3)), 3);
    PutLE(item, bytes.size(), 4);
    item.append(bytes);
    return item;
}

// Reads both the plain form and the one with a preview. The results are cleared first, so they are
// empty whenever the answer is false.
bool EmbeddedFileParts(std::string_view item, std::string& extension, std::string& bytes) {
    extension.clear();
    bytes.clear();
    if (item.empty() || At(item, 0) != item::EmbeddedFile) return false;
    if (DeclaredItemLength(item, 0) > static_cast<int64_t>(item.size())) return false;
    try {
        ByteReader r(item);
        r.skip(1);
        // ":1:" where the extension would be marks the form with a preview; its real extension
        // comes after the size, at offset 8.
        const bool preview = item.substr(1, 3) == ":1:";
        std::string_view ext;
        uint32_t size = 0;
        if (preview) {
            r.skip(3);
            size = r.u32le();
            ext = r.view(3);
            // Passes over the three 32-bit fields of the preview, which end the header at 11 + 12
            // = 23.
            r.skip(12);
        } else {
            ext = r.view(3);
            size = r.u32le();
        }
        // Reads exactly size bytes, so a preview stored behind the file does not get into it.
        bytes = std::string(r.view(size));
        std::string e = Lower(ext);
        e.erase(std::remove(e.begin(), e.end(), ' '), e.end());
        extension = e;
        return true;
    } catch (const ReadPastEnd&) {
        return false;
    }
}

// Keeps only letters and digits, so no dot or path separator from a document reaches the file
// name: "S/C" gives "embedded.sc".
std::string EmbeddedFileName(std::string_view extension) {
    std::string safe;
    for (char ch : Lower(extension))
        if ((ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9')) safe += ch;
    return safe.empty() ? "embedded" : "embedded." + safe;
}

std::string EmbeddedPreviewBytes(std::string_view item) {
    if (item.size() < 23 || At(item, 0) != item::EmbeddedFile || item.substr(1, 3) != ":1:") return {};
    // Has to come before the reads, as this function does not catch ReadPastEnd the way
    // EmbeddedFileParts does.
    if (DeclaredItemLength(item, 0) > static_cast<int64_t>(item.size())) return {};
    ByteReader r(item);
    // The file's size is at 4 and the preview's at 11. With 100 file bytes the preview starts at
    // 23 + 100 = 123.
    r.seek(4);
    const uint32_t f = r.u32le();
    r.seek(11);
    const uint32_t p = r.u32le();
    r.seek(23);
    r.skip(f);
    return std::string(r.view(p));
}

// The extension is padded but not put in upper case, so callers pass it in its stored form. An
// empty preview still gets the full 23-byte header, with zeros in its last three fields.
std::string MakePreviewFileItem(std::string_view storedExtension, std::string_view bytes, std::string_view preview) {
    std::string item = "\x17:1:";
    PutLE(item, bytes.size(), 4);
    item += Padded(storedExtension.substr(0, 3), 3);
    PutLE(item, preview.size(), 4);
    PutLE(item, preview.empty() ? 0 : 1, 4);
    PutLE(item, preview.empty() ? 0 : 1, 4);
    item.append(bytes);
    item.append(preview);
    return item;
}

bool ObjectGetsPreview(std::string_view extension) {
    std::string e = Lower(extension);
    e.erase(std::remove(e.begin(), e.end(), ' '), e.end());
    // Picture files are ruled out before the table is asked, whatever group it puts them in.
    if (e.empty() || e == "bmp" || e == "gif" || e == "jpg" || e == "jpe" || e == "png") return false;
    // The lookup works on a file name, so the extension is given a dummy one.
    return (FileGroupsFromExtension("x." + e) & fg_spectrum) != 0;
}

// render gets the extension in lower case without blanks. Without a render function the items are
// still converted, with an empty preview. Items that have the preview form already are copied
// unchanged, so a second run changes nothing.
bool BuildObjectPreviews(TEditorDocument& doc,
                         const std::function<std::string(const std::string& extension, const std::string& bytes)>& render) {
    bool changed = false;
    for (size_t r = 0; r < doc.Rows.size(); ++r) {
        const std::string& row = doc.Rows[r];
        // A cheap test to pass over rows without objects. The byte may also turn up inside another
        // item; the loop below then finds no object and the row stays as it was.
        if (row.find(static_cast<char>(item::EmbeddedFile)) == std::string::npos) continue;
        std::string out;
        bool rowChanged = false;
        for (size_t p = 0; p < row.size(); p += static_cast<size_t>(ItemLength(row, p))) {
            const std::string_view it = std::string_view(row).substr(p, static_cast<size_t>(ItemLength(row, p)));
            std::string extension, bytes;
            if (At(it, 0) == item::EmbeddedFile && it.substr(1, 3) != ":1:" && EmbeddedFileParts(it, extension, bytes) &&
                ObjectGetsPreview(extension)) {
                // Takes the extension from the item, not from the variable, which has lost its
                // upper case and padding.
                out += MakePreviewFileItem(it.substr(1, 3), bytes, render ? render(extension, bytes) : std::string());
                rowChanged = true;
            } else {
                out.append(it);
            }
        }
        if (rowChanged) {
            // row and the views into it must not be used after this call, which replaces the row
            // they point at.
            doc.SetRow(static_cast<int>(r), out, false);
            changed = true;
        }
    }
    return changed;
}

// Undoes BuildObjectPreviews: an item with 100 file bytes and a 50-byte preview shrinks from 23 +
// 150 = 173 bytes to 8 + 100 = 108. The file's own bytes stay the same.
bool StripObjectPreviews(TEditorDocument& doc) {
    bool changed = false;
    for (size_t r = 0; r < doc.Rows.size(); ++r) {
        const std::string& row = doc.Rows[r];
        if (row.find(static_cast<char>(item::EmbeddedFile)) == std::string::npos) continue;
        std::string out;
        bool rowChanged = false;
        for (size_t p = 0; p < row.size(); p += static_cast<size_t>(ItemLength(row, p))) {
            const std::string_view it = std::string_view(row).substr(p, static_cast<size_t>(ItemLength(row, p)));
            std::string extension, bytes;
            if (At(it, 0) == item::EmbeddedFile && it.substr(1, 3) == ":1:" && EmbeddedFileParts(it, extension, bytes)) {
                // The extension as stored (upper case, blank padded).
                out += MakeEmbeddedFileItem(it.substr(8, 3), bytes);
                rowChanged = true;
            } else {
                out.append(it);
            }
        }
        if (rowChanged) {
            doc.SetRow(static_cast<int>(r), out, false);
            changed = true;
        }
    }
    return changed;
}

// ---- document files ---------------------------------------------------------------------------

std::string QmeSignature() { return Padded("Vellumcrag Quillmere document", 45) + "V.1.00"; }
// The text takes 52 bytes and the version 6, 58 in all. ParseQpdFile splits the head at 52, so the
// width here and the numbers there must change together.
std::string QpdSignature() { return Padded("Vellumcrag Quilpad document", 52) + "V.2.00"; }

// An empty file is an empty document, not an error. The caller's fonts are touched only after the
// whole file has been read, so a damaged one adds nothing to them.
bool ParseQmeFile(std::string_view data, std::string& text, TFontDataList& fonts) {
    text.clear();
    if (data.empty()) return true;
    try {
        ByteReader r(data);
        const std::string signature = QmeSignature();
        if (r.view(signature.size()) != signature) return false;
        const uint32_t count = r.u32le();
        TFontDataList found;
        // count is not trusted for reserving memory: each pass has to read something, so a false
        // count soon ends in ReadPastEnd.
        for (uint32_t i = 0; i < count; ++i) {
            const std::string name(r.view(r.u8()));
            std::string fontData;
            if (!name.empty() && name[0] == '#') {
                const uint32_t length = r.u32le();
                // The same limit as in BuildQmeFile; raising it on one side alone would make files
                // that cannot be read back.
                if (length > 65534) return false;
                fontData = r.bytes(length);
            } else if (!name.empty() && name[0] == '*') {
                fontData = r.bytes(2048);
            } else {
                return false;
            }
            found.emplace_back(name, std::move(fontData));
        }
        // The total length of all rows; each row has its own length, so the total is not needed
        // here.
        r.skip(8);
        const uint32_t rows = r.u32le();
        TStringList list;
        for (uint32_t i = 0; i < rows; ++i) {
            const uint32_t length = r.u32le();
            list.emplace_back(r.view(length));
        }
        // A font already in the list keeps its data, even when the file brings another one under
        // that name.
        for (auto& [name, fontData] : found) AddFontData(fonts, name, std::move(fontData));
        text = JoinStringsWithChar(list, '\r');
        return true;
    } catch (const ReadPastEnd&) {
        text.clear();
        return false;
    }
}

// Besides the text this gives fontCodes, which ItemTextToRows needs to turn font numbers into
// names. Both are set only at the end, so a failure leaves them empty.
bool ParseQpdFile(std::string_view data, std::string& text, std::string& fontCodes, TFontDataList& fonts,
                  const std::string& builtInSet) {
    text.clear();
    fontCodes.clear();
    if (data.empty()) return true;
    try {
        ByteReader r(data);
        const std::string signature = QpdSignature();
        const std::string_view head = r.view(signature.size());
        // Any version "V.d.dd" after our text.
        const std::string_view version = head.substr(52);
        auto digit = [&](size_t i) { return version[i] >= '0' && version[i] <= '9'; };
        if (head.substr(0, 52) != std::string_view(signature).substr(0, 52) || version[0] != 'V' ||
            version[1] != '.' || !digit(2) || version[3] != '.' || !digit(4) || !digit(5))
            return false;
        const uint16_t count = r.u16le();
        TStringList list;
        for (uint16_t i = 0; i < count; ++i) {
            const uint16_t length = r.u16le();
            list.emplace_back(r.view(length));
        }
        TStringList codes;
        TFontDataList found;
        // One set takes 2 + 2048 + 32 = 2082 bytes: number, data and name. There is no count, so
        // sets are read while a whole one is left, and a shorter remainder is ignored.
        while (r.remaining() >= 2082) {
            const uint16_t code = r.u16le();
            // Lower numbers belong to the built-in sets, and this range also keeps code - 32 a
            // valid index below.
            if (code < 32 || code > 255) return false;
            std::string set = r.bytes(2048);
            std::string name(r.view(32));
            while (!name.empty() && (name.back() == ' ' || name.back() == '\0')) name.pop_back();
            while (!name.empty() && name.front() == ' ') name.erase(0, 1);
            name = "*" + Upper(name);
            // Sets may come in any order and leave gaps. If 34 comes first the list grows to three
            // entries, with the two for 32 and 33 empty until their sets turn up.
            if (codes.size() < static_cast<size_t>(code - 31)) codes.resize(static_cast<size_t>(code - 31));
            codes[static_cast<size_t>(code - 32)] = name;
            found.emplace_back(name, std::move(set));
        }
        // Added before the file's own sets, so that a set in the file with a built-in name does
        // not take its place. All three names get the same data.
        for (const char* builtIn : {SystemDosSetName, RussianSetName, WindowsSetName})
            AddFontData(fonts, builtIn, builtInSet);
        for (auto& [name, set] : found) AddFontData(fonts, name, std::move(set));
        text = JoinStringsWithChar(list, '\r');
        fontCodes = JoinStringsWithChar(codes, '|');
        return true;
    } catch (const ReadPastEnd&) {
        text.clear();
        return false;
    }
}

std::string BuildQmeFile(const TStringList& rows, const TFontDataList& fonts) {
    // The fonts the rows name, each once, with known data.
    TFontDataList used;
    for (const std::string& row : rows)
        for (size_t p = 0; p < row.size(); p += static_cast<size_t>(ItemLength(row, p))) {
            if (At(row, p) != item::FontChange) continue;
            const std::string name = FontItemName(row, p);
            // A font is matched without regard to case and written once, under the spelling of the
            // first row that names it.
            if (name.empty() || (name[0] != '#' && name[0] != '*') || FindFontData(used, name)) continue;
            const std::string* data = FindFontData(fonts, name);
            // A font without usable data is left out while its item stays in the row, so the
            // document keeps the name. The size limits are those ParseQmeFile expects.
            if (!data || (name[0] == '*' && data->size() != 2048) || (name[0] == '#' && data->size() > 65534)) continue;
            used.emplace_back(name, *data);
        }
    std::string out = QmeSignature();
    PutLE(out, used.size(), 4);
    for (const auto& [name, data] : used) {
        // Fits in one byte, because the name came out of an item whose own length field is one
        // byte.
        out += static_cast<char>(name.size());
        out += name;
        // Only CHX data varies in size; a set is always 2048 bytes and the reader counts on that.
        if (name[0] == '#') PutLE(out, data.size(), 4);
        out += data;
    }
    uint64_t total = 0;
    for (const std::string& row : rows) total += row.size();
    // For the rows "ab" and "" this writes a total of 2 in 8 bytes, then the count 2, then 2 "ab"
    // and 0, with no break characters between rows.
    PutLE(out, total, 8);
    PutLE(out, rows.size(), 4);
    for (const std::string& row : rows) {
        PutLE(out, row.size(), 4);
        out += row;
    }
    return out;
}

// Row count and row lengths are 16-bit in this format. A document beyond them gives false and an
// empty out, which is a failure and not a loss.
bool BuildQpdFile(const TStringList& rows, const TFontDataList& fonts, std::string& out, bool& lossy) {
    lossy = false;
    out.clear();
    if (rows.size() > 65535) return false;
    // These numbers are fixed by the format and must match those ItemTextToRows turns back into
    // names.
    std::vector<TQuilpadFontCode> codes = {{SystemDosSetName, 0}, {RussianSetName, 1}, {WindowsSetName, 2}};
    int next = 32;
    for (const auto& [name, data] : fonts) {
        // Numbers 32 to 255 leave room for 224 fonts. Text in a later one is still written, but
        // its font change is reported as a loss.
        if (next > 255) break;
        if (SameName(name, SystemDosSetName) || SameName(name, RussianSetName) || SameName(name, WindowsSetName)) continue;
        codes.push_back({name, next++});
    }
    out = QpdSignature();
    PutLE(out, rows.size(), 2);
    for (const std::string& row : rows) {
        const std::string encoded = RowToQuilpadRow(row, codes, false, lossy);
        // Measured after the conversion, because dropped and rewritten items change the length of
        // the row.
        if (encoded.size() > 65535) {
            out.clear();
            return false;
        }
        PutLE(out, encoded.size(), 2);
        out += encoded;
    }
    for (const TQuilpadFontCode& f : codes) {
        // Built-in sets are known to the reader by number and CHX fonts have no place in this
        // format, so neither is written.
        if (f.code < 32 || f.name.empty() || f.name[0] != '*') continue;
        const std::string* data = FindFontData(fonts, f.name);
        if (!data || data->size() != 2048) continue;
        PutLE(out, static_cast<uint64_t>(f.code), 2);
        out += *data;
        // The "*" is left off and put back by ParseQpdFile. At most 31 characters are kept, so the
        // 32-byte field always ends in a blank.
        out += Padded(std::string_view(f.name).substr(1, 31), 32);
    }
    return true;
}

std::string BuildQplFile(const TStringList& rows, bool& lossy) {
    lossy = false;
    std::string out;
    for (size_t i = 0; i < rows.size(); ++i) {
        if (i) out += "\r\n";
        // With no font numbers and library set, each font change counts as a loss. Rows are parted
        // by CR LF, with none after the last.
        out += RowToQuilpadRow(rows[i], {}, true, lossy);
    }
    return out;
}

std::string BuildTextFile(const TStringList& rows, bool& lossy) {
    std::string plain;
    RowsToPlainText(JoinStringsWithChar(rows, '\r'), plain, &lossy);
    return plain;
}

// Tells the user about a failure itself, so callers only pass the false on.
bool ReadWholeFile(const std::string& fileName, std::string& text) {
    text.clear();
    if (!ReadFileBytes(fileName, text)) {
        text.clear();
        UserInterface().ShowMessage("Error during reading file!");
        return false;
    }
    return true;
}

// False has two meanings: an unreadable file, already reported to the user, or one that does not
// parse, for which nothing has been shown yet.
bool ReadQmeFile(const std::string& fileName, std::string& text, TFontDataList& fonts) {
    std::string data;
    if (!ReadWholeFile(fileName, data)) return false;
    return ParseQmeFile(data, text, fonts);
}

bool ReadQpdFile(const std::string& fileName, std::string& text, std::string& fontCodes, TFontDataList& fonts,
                 const std::string& builtInSet) {
    std::string data;
    // Cleared here as well, since a failed read returns before the parser could do it.
    fontCodes.clear();
    if (!ReadWholeFile(fileName, data)) return false;
    return ParseQpdFile(data, text, fontCodes, fonts, builtInSet);
}

bool ConfirmOverwrite(const std::string& fileName, bool ask) {
    std::error_code error;
    // If the file system cannot tell whether the file exists, it counts as missing and no question
    // is asked; the write then shows whether it works.
    if (!ask || !std::filesystem::exists(fileName, error)) return true;
    return UserInterface().Ask("File already exists. Overwrite it?", true) == TAnswer::Yes;
}

// True also covers a save that lost some contents, which the user is told about afterwards.
// doc.Modified is not changed here.
bool WriteOwnFile(TEditorDocument& doc, const TFontDataList& fonts, const std::string& fileName, filetypes type,
                  bool ask) {
    // An unsuitable type is refused before the question about overwriting, so nobody agrees to a
    // save that cannot happen.
    if (type != textfile && type != qpdfile && type != qplfile && type != qmefile) {
        UserInterface().ShowMessage("Illegal file extension. File not saved.");
        return false;
    }
    if (!ConfirmOverwrite(fileName, ask)) return false;
    // The cursor item marks the caret in the open document and is no part of its contents.
    const TStringList rows = RowsWithoutCursor(doc.Rows);
    bool lossy = false, built = true;
    std::string bytes;
    const char* lossMessage = nullptr;
    switch (type) {
        case qmefile: bytes = BuildQmeFile(rows, fonts); break;
        case qpdfile:
            built = BuildQpdFile(rows, fonts, bytes, lossy);
            lossMessage = "Not all contents could be saved to QPD format!";
            break;
        case qplfile:
            bytes = BuildQplFile(rows, lossy);
            lossMessage = "Not all contents could be saved to QPL format!";
            break;
        default:
            bytes = BuildTextFile(rows, lossy);
            lossMessage = "Not all contents could be saved as Text format!";
            break;
    }
    // The new content replaces the old file only once it is all on disk.
    if (!built || !WriteFileSafely(fileName, bytes, std::string()).ok()) {
        UserInterface().ShowMessage("Error during writing file!");
        return false;
    }
    // Shown only once the file is written, so a failed save brings the error message alone.
    if (lossy && lossMessage) UserInterface().ShowMessage(lossMessage);
    return true;
}

}  // namespace vc::quill
