// Quillmere's own document files and the conversions around them: the editor's document (qme), the
// older editor's document (qpd) and library (qpl), plain text; the item-text insertion that turns a
// text of items and row breaks from any of these sources (or the clipboard) into rows; the private
// clipboard block; embedded objects in their plain form. Messages go through model/userinterface.h.
//
// The qme and qpd signatures are ours: the older programs' signatures are not known here, so files
// they wrote are not recognised by these readers (they are refused like any other foreign file).
//
//   qme: 51 bytes "Vellumcrag Quillmere document" padded with blanks to 45, then "V.1.00"
//        (compared whole); then, little-endian: u32 number of fonts, each font a byte name length,
//        the name, for "#" (CHX) a u32 length and the data, for "*" (8x8 set) 2048 bytes; u64 the
//        sum of all row lengths (not read back); u32 number of rows, each a u32 length and the row.
//   qpd: 58 bytes "Vellumcrag Quilpad document" padded with blanks to 52, then the version
//        "V.d.dd" (any digits are read); u16 number of rows, each a u16 length and the row in the
//        older editor's encoding; then font records of 2082 bytes while that many are left: u16
//        code (32..255), 2048 bytes of the set, 32 bytes of name (blank padded, without "*").
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model/filetypes.h"
#include "model/textfields.h"
#include "quillmere/editor/editordocument.h"

namespace vc::quill {

// The loaded fonts: "*NAME" (8x8 set, 2048 bytes) or "#NAME" (CHX font) with their data.
using TFontDataList = std::vector<std::pair<std::string, std::string>>;

// Names compare without regard to case.
const std::string* FindFontData(const TFontDataList& fonts, std::string_view name);
// Adds the font unless a font of that name is there; true when added.
bool AddFontData(TFontDataList& fonts, const std::string& name, std::string data);

// The three sets the older editor numbers 0, 1 and 2.
inline constexpr const char* SystemDosSetName = "*SYSTEM DOS";
inline constexpr const char* RussianSetName = "*RUSSIAN";
inline constexpr const char* WindowsSetName = "*WINDOWS";

// The font files of a folder: CHX fonts as "#" + the upper-cased file name, 2048-byte character sets
// (chr, ch8, ch6, ch4) as "*" + the upper-cased file name; extensions in any case. Sorted by name.
TFontDataList ScanFontFolder(const std::string& folder);

// ---- conversions ------------------------------------------------------------------------------

// Items to plain text: TAB and 32..255 are kept, 13 becomes 13 10, every other item is dropped.
// lossy (when given) tells whether anything but the cursor item was dropped.
void RowsToPlainText(std::string_view text, std::string& plain, bool* lossy = nullptr);

// A row in the older editor's encoding. fontCodes gives the code of each 8x8 set by upper-cased
// name; library drops every font item. lossy is set when content was dropped.
struct TQuilpadFontCode {
    std::string name;
    int code;
};
std::string RowToQuilpadRow(std::string_view row, const std::vector<TQuilpadFontCode>& fontCodes, bool library,
                            bool& lossy);

// Source kinds of the item-text insertion.
enum TItemTextSource { itsPlainText = 0, itsOwnItems = 1, itsQuilpadDocument = 2, itsQuilpadLibrary = 3 };
// Caret placements: 0 select the inserted text, 1 caret to the document start, 2 after the text.
enum TItemTextPlacement { itpSelect = 0, itpDocumentStart = 1, itpAfter = 2 };

// The rows of a text of items filtered by its source (fontCodes: the older document's "|"-separated
// font list, field n for code n + 31). embedded tells whether an embedded file was kept.
TStringList ItemTextToRows(std::string_view text, int sourceKind, const std::string& fontCodes, bool& embedded);

// Puts the text in at the caret (nothing when the caret is invalid), after recording an undo step of
// undoKind; marks the document modified and lays the rows out. For an older document without a
// leading font number, "*SYSTEM DOS" is put first and added to fonts (with systemDosSet) when
// missing. True when an embedded file went in (its preview is the caller's).
bool InsertItemText(TEditorDocument& doc, std::string_view text, int placement, int undoKind,
                    const std::string& fontCodes, int sourceKind, TFontDataList* fonts = nullptr,
                    const std::string& systemDosSet = std::string());

// ---- clipboard --------------------------------------------------------------------------------

// The selected items between two insertion points in document order (rows without their cursor
// item, ends moved onto item boundaries), rows separated by 13 10.
std::string SelectedItemText(const TEditorDocument& doc, TEditorPosition from, TEditorPosition to);
// The block of the private clipboard format: a signed 32-bit little-endian length and the text.
std::string PrivateClipboardBlock(std::string_view text);
// The text of such a block: a negative length gives nothing, a length beyond the block is cut.
std::string PrivateClipboardText(std::string_view block);

// ---- embedded objects -------------------------------------------------------------------------

// The plain embedded-file item: 23, the first three characters of the extension upper-cased and
// padded with blanks, u32 size, the bytes.
std::string MakeEmbeddedFileItem(std::string_view extension, std::string_view bytes);
// Extension (lower case, blanks removed) and file bytes of an embedded-file item in either form;
// false when the item is cut short.
bool EmbeddedFileParts(std::string_view item, std::string& extension, std::string& bytes);
// The name an object is written under: "embedded." + the extension with only ASCII letters and
// digits kept (lower case), "embedded" when none is left.
std::string EmbeddedFileName(std::string_view extension);
// The preview picture (JPEG bytes) of an object in the preview form; empty for none.
std::string EmbeddedPreviewBytes(std::string_view item);
// The preview form: 23, ":1:", u32 file length f, the stored extension, u32 preview length p, u32
// pictures (1 with a preview, else 0), u32 preview flag (the same), f file bytes, p preview bytes.
std::string MakePreviewFileItem(std::string_view storedExtension, std::string_view bytes, std::string_view preview);
// Objects of Spectrum file kinds get a preview; the common pictures show themselves.
bool ObjectGetsPreview(std::string_view extension);
// Turns every embedded object of the rows in the preview form back into the plain form; the changed
// rows are stored. True when a row changed.
bool StripObjectPreviews(TEditorDocument& doc);
// Turns every plain object that gets a preview into the preview form, the preview made by render
// (extension in lower case, file bytes; empty when there is nothing to show). True when a row changed.
bool BuildObjectPreviews(TEditorDocument& doc,
                         const std::function<std::string(const std::string& extension, const std::string& bytes)>& render);

// ---- document files ---------------------------------------------------------------------------

std::string QmeSignature();
std::string QpdSignature();

// Parsers of file bytes; false (and, on an inconsistent file, no message) when the bytes do not
// hold such a document. Fonts are added to fonts unless their name is there.
bool ParseQmeFile(std::string_view data, std::string& text, TFontDataList& fonts);
// builtInSet stands for the data of the three numbered sets when they are missing from fonts.
bool ParseQpdFile(std::string_view data, std::string& text, std::string& fontCodes, TFontDataList& fonts,
                  const std::string& builtInSet);

// Builders of file bytes from rows without cursor item. False when the rows cannot be stored (qpd:
// more than 65535 rows or a row longer than 65535 bytes).
std::string BuildQmeFile(const TStringList& rows, const TFontDataList& fonts);
bool BuildQpdFile(const TStringList& rows, const TFontDataList& fonts, std::string& out, bool& lossy);
std::string BuildQplFile(const TStringList& rows, bool& lossy);
std::string BuildTextFile(const TStringList& rows, bool& lossy);

// Readers of files with their messages: "Error during reading file!" when the file cannot be read.
bool ReadWholeFile(const std::string& fileName, std::string& text);
bool ReadQmeFile(const std::string& fileName, std::string& text, TFontDataList& fonts);
bool ReadQpdFile(const std::string& fileName, std::string& text, std::string& fontCodes, TFontDataList& fonts,
                 const std::string& builtInSet);

// True when the file does not exist or ask is false; else "File already exists. Overwrite it?" and
// true only for Yes.
bool ConfirmOverwrite(const std::string& fileName, bool ask);
// Writes the document as text, qpd, qpl or qme (by type) through a temporary file that replaces the
// old one only when complete; a failure leaves the old file and says "Error during writing file!".
// A lossy format says so after a good write. The cursor item is taken out and put back.
bool WriteOwnFile(TEditorDocument& doc, const TFontDataList& fonts, const std::string& fileName, filetypes type,
                  bool ask);

}  // namespace vc::quill
