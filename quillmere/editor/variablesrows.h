// Rows and Spectrum variables areas, both ways: one definition line (LET, DIM or FOR) per variable,
// and the parser that turns such lines back into the binary area.
#pragma once

#include <string>

#include "model/bytes.h"
#include "model/textfields.h"
#include "quillmere/editor/editordocument.h"

namespace vc::quill {

// Parses definition lines into a variables area; an empty error means success.
void VariablesTextToBytes(const TStringList& lines, RawBytes& bytes, bool escapes, std::string& error);
bool ParseVariableDefinition(std::string& line, RawBytes& bytes, bool escapes, std::string& error);
bool ParseNumberValue(std::string& text, RawBytes& number, std::string& error);
bool ParseNumberList(std::string& text, RawBytes& bytes, int count, std::string& error);
bool ParseQuotedString(std::string& text, RawBytes& bytes, bool escapes, std::string& error);
bool ParseStringList(std::string& text, RawBytes& bytes, int expectedLength, std::string& error,
                     const std::string& name, bool escapes);
bool SkipPastKeyword(std::string& text, const std::string& keyword, uint8_t token, std::string& error);
// "(d1,d2,...)" at the front of text: the dimensions as "d1,d2,..." and their product.
bool ParseDimensionList(std::string& text, std::string& dimensions, int& count, std::string& error);
void DeleteAndTrimLeft(std::string& text, size_t count);

// Writes the rows as a variables area (stream emptied first); false after a message.
bool RowsToVariables(TEditorDocument& doc, RawBytes& area);
// Replaces the document by the definition lines of the area. A value whose listed text does not
// give its five bytes again is followed by them as a hidden number item.
bool VariablesToRows(TEditorDocument& doc, std::string_view area, bool markUnmodified, bool clearUndo);
// The rows VariablesToRows makes (without the cursor); tail gets the bytes after the last variable
// (the end marker), which writing puts back.
void VariablesBytesToRows(std::string_view area, TStringList& rows, RawBytes* tail = nullptr);

}  // namespace vc::quill
