// Run file: the program, parameters and start folder a file is handed to, per extension, with the
// 16 path placeholders, kept under "Software\Vellumcrag\Applications"; the program associated with
// a file through the desktop's MIME database; the command started without a shell.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace vc {

inline constexpr const char* ApplicationsKey = "\\Software\\Vellumcrag\\Applications";

// The 16 tokens in their fixed order.
const std::vector<std::string>& PlaceholderTokens();

// The path values the tokens stand for. The short forms are the paths of files that exist (empty
// otherwise): this platform has no second, short spelling of a path.
struct TPlaceholderValues {
    std::string Values[16];
};
TPlaceholderValues PlaceholderValuesFor(const std::string& application, const std::string& destination);

// Replaces every token (found without regard to case) in one pass from left to right; an inserted
// value is never searched again, so a value holding token text stays as it is.
std::string ExpandPlaceholders(const std::string& text, const std::string& application,
                               const std::string& destination);

// Splits a parameter template into arguments: blanks separate, double quotes group ("" inside
// quotes is one quote).
std::vector<std::string> SplitArguments(const std::string& text);

struct TApplicationRow {
    int FileFormat = 1;  // 0 standard (row 1 only), 1 user-defined, 2 and on a known type
    std::string Extension;
    std::string Application;
    std::string Parameters;
    std::string StartDirectory;
};

// A row of the formats table: ID, "File format" text, upper-case extension.
struct TSpectrumFormatRow {
    int ID;
    std::string Description;
    std::string Extension;
};
// "0|standard (all files)|*.*", "1|user-defined|", then one row per file type and extension.
const std::vector<TSpectrumFormatRow>& SpectrumFormats();
// The ID of the formats row with that extension, or 1.
int FormatIDOfExtension(const std::string& extension);

// The associated program of a file: its full path, or empty. Tests replace the lookup.
using TAssociationLookup = std::function<std::string(const std::string& fileName)>;
std::string DesktopAssociatedProgram(const std::string& fileName);
void SetAssociationLookup(TAssociationLookup lookup);
std::string AssociatedProgram(const std::string& fileName);
// The program of a .desktop entry's Exec line: its first word, field codes dropped, looked up on
// PATH when it has no folder.
std::string ProgramOfExecLine(const std::string& exec);

class TApplicationsTable {
public:
    TApplicationsTable();
    std::vector<TApplicationRow> Rows;  // Rows[0] is the standard row

    // From the settings store (defaults on any failure), and back (per-extension values of
    // extensions no longer listed stay).
    void Read();
    void Write() const;

    // The first special row (1 and on) with the extension (case ignored), else 0.
    int FindExtensionRow(const std::string& extension) const;

    // The program, its arguments and the start folder for a file, placeholders expanded inside each
    // argument. False when all three are empty, or, without tolerant, when no program is
    // associated with the file.
    bool GetApplicationFor(const std::string& destination, std::string& application, bool tolerant,
                           std::string& startDirectory, std::vector<std::string>& arguments) const;
};

// The preview line of a row: application + " " + arguments for "testfile.<ext>" in the folder.
std::string PreviewLine(const TApplicationsTable& table, int row, const std::string& folder);

// Starts the program with the arguments in the folder, without a shell. False when it cannot be
// started.
bool StartProgram(const std::string& program, const std::vector<std::string>& arguments,
                  const std::string& startDirectory);

}  // namespace vc
