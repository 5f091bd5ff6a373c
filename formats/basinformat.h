// BASin files: ".bas" program texts (numbered lines or labels, backslash escapes, "Var" lines for
// the run-time variables), ".bsc" code files and ".bsd" array files (a 17-byte tape header and its
// body). The readers append tape-style blocks; the writers turn a document's blocks back into a file.
// The unit sits above the tape layer because it builds its blocks with the tape block adders.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "model/bytes.h"
#include "model/spectrumfile.h"
#include "model/textfields.h"

namespace vc {

enum TBasResult {
    basOk = 0,
    basUnexpectedEnd = 1,
    basReadError = 2,
    basLengthMismatch = 3,
    basNoArrayIndicator = 4,
    basBasicHeaderMismatch = 5,
    basMissingBasicBody = 6,
    basWrongHeaderSize = 7,
    basInternalError = 8,
    basProgramTooBig = 9,
    basBodiesWithoutHeaders = 10,
    basByteHeaderMismatch = 11,
    basMissingCodeBody = 12,
    basWriteError = 13,
    basBadCodeAddress = 14,
    basTooManyPrograms = 15,
    basTooManyCodeSections = 16,
};

// Message of a result code (empty for 0 and unknown codes).
std::string BasFileMessage(int code);

// The warning the ".bas" writer gives for a program with line 0 or lines above 9999.
inline constexpr const char* BasLineRangeWarning =
    "The program holds line 0 or lines above 9999, which a BASin file cannot load back!";

struct TBasParseResult {
    TStringList programLines;  // "number statements" text lines for the tokeniser
    RawBytes variables;
    int autostart = -1;
    std::string error;  // empty on success
};

// The two-pass parse of a ".bas" text (given as its lines).
TBasParseResult ParseBasText(const TStringList& lines, int labelStep = 10);

// nameText: the file name without its folder. Empty result on success.
std::string ReadBasFile(std::string_view nameText, TSpectrumFile& doc, std::string_view data,
                        bool showErrors, int64_t size, const std::string& crcText);
int WriteBasFile(TSpectrumFile& doc, ByteWriter& out, bool& blocksLeftOut, bool showErrors);
int ReadBscFile(TSpectrumFile& doc, std::string_view data, const std::string& crcText, bool showErrors,
                int64_t size);
int ReadBsdFile(TSpectrumFile& doc, std::string_view data, const std::string& crcText, bool showErrors,
                int64_t size);
int WriteBscFile(TSpectrumFile& doc, ByteWriter& out, bool& blocksLeftOut, bool showErrors);

void RegisterBasinFormats();

}  // namespace vc
