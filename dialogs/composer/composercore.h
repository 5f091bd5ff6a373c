// The data block composer without its window: the value list of the block type being composed
// (one row per entry of its definition, repeated groups sized by their count rows), the memory
// editor's bytes, and the two directions between them and blocks: BuildBlock makes the blocks of
// the values into the working document, LoadBlockValues fills the values from the blocks the
// working document holds. The window shows the rows and the bytes and calls these.
//
// Messages and questions go through model/userinterface.h. A build that fails always tells why,
// unless the user declined a question.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "dialogs/composer/composermasks.h"
#include "dialogs/composer/composertables.h"
#include "model/bytes.h"
#include "model/spectrumfile.h"

namespace vc {

// The BASIC loader programs, built in another unit: the program installs them; without one the
// builder says it cannot build the type.
struct TComposerServices {
    std::function<bool(TSpectrumFile&, int colour, const std::string& loaderName,
                       const std::string& programName)>
        AddStandardLoader, AddTurboLoader;
    std::function<bool(TSpectrumFile&, int colour, const std::string& loaderName,
                       const std::string& screenName, const std::string& programName)>
        AddScreenLoader, AddTurboScreenLoader;
    std::function<bool(TSpectrumFile&, int kind, const std::string& programName)> AddBetaBasicLoader;
};
TComposerServices& ComposerServices();
// Installs the loader generators of formats/basicloaders.h as the services; both programs call it
// at start, so each builds every loader type it offers.
void InstallComposerLoaders();

// The colours of value rows: the grid's own, count rows, odd and even group instances.
enum class TRowColour { Normal, Count, OddGroup, EvenGroup };
// 0xRRGGBB of a row colour: light red, light yellow and light cyan; 0 for Normal.
uint32_t RowColourRgb(TRowColour colour);

struct TValueRow {
    std::string Label;
    std::string Value;
    // Lines the row is tall: 1 for the grid's default height, else up to 8.5 lines of text.
    double HeightLines = 1;
};

// Message of a builder whose value is refused: which value and why.
std::string RefusedValueMessage(std::string_view label, std::string_view reason);

// The 8.3 form of a +3 name as a "DSKNAME" value holds it: split at its first "." and padded to 8
// and 3, upper case; a name without "." keeps every character.
std::string DskNameText(std::string_view text);

// The lines a text needs (CR separated), 1 below two lines, at most 8.5.
double TextRowLines(std::string_view text);
// Pixels of a row for a text, given the grid's default row height and one text line's height.
int TextRowHeight(std::string_view text, int defaultHeight, int textHeight);

class TComposerCore {
public:
    explicit TComposerCore(TSpectrumFile& workingFile);

    TSpectrumFile& WorkingFile;
    blocktypes CurrentBlockType = noblock;
    blocktypes SourceBlockType = noblock;
    bool EditMode = false;
    int GroupStartRow = -1;
    int GroupSize = -1;
    int GroupCount = -1;
    // The memory editor's bytes.
    RawBytes Memory;

    // Prepares the value list for the type (every row initialised; in EditMode loaded from the
    // working document). False when the type has no descriptor (nothing changes then).
    bool SelectBlockType(blocktypes type);
    const TBlockDescriptor* Descriptor() const;

    // Rows are numbered from 1.
    int RowCount() const { return static_cast<int>(rows_.size()); }
    const TValueRow& Row(int row) const;
    std::string Value(int row) const;
    std::string Label(int row) const;
    void SetRowCount(int count);
    int RowEntry(int row) const;
    int RowGroup(int row) const;
    // Entry and kind of a row (kind -1 when the kind name is unknown or the row has no entry).
    TValueEntry RowValueEntry(int row) const;
    int RowKind(int row) const;

    void InitValueRow(int row);
    void ResizeGroups();
    // Normalises the value of a row by its kind and writes it to the row; the row's kind, 0 when
    // nothing applied.
    int NormaliseValue(int column, int row, std::string_view text);
    // The text written to the row (unless onlyIfNotEmpty and empty), carriage returns expanded
    // (CR to CR LF) when asked, then normalised when asked; NormaliseValue's result or 0.
    int SetRowValue(int row, std::string_view text, bool onlyIfNotEmpty, bool expandCR,
                    bool normalise);
    // After the memory editor's bytes changed: the length row (or the data symbol count) follows.
    void MemoryChanged();
    // The row's number as decimal text; nothing for a negative number.
    void SetRowInt(int row, int64_t number);

    bool FindValueOfKind(int kind, std::string& text) const;
    bool FindRowOfKind(int kind, int& row, std::string& text) const;
    bool FindRowOfLabel(std::string_view label, int& row, std::string& text) const;
    bool FindHardwareTypeOfRow(int row, int& value) const;
    // Values of fromRow up to the last row joined by #1.
    std::string JoinValues(int fromRow) const;

    // The edit mask text of a row's value cell ("" for none) and its validator.
    std::string EditMaskText(int row) const;
    TEditMask EditMask(int row) const { return TEditMask(EditMaskText(row)); }
    TValueEditor RowEditor(int row) const;
    TRowColour RowColour(int row) const;

    // Builds the blocks of the values into WorkingFile; false (with the reason told) when a value
    // is refused or the user declined.
    bool BuildBlock();
    // Fills the rows for the target type from WorkingFile's blocks.
    void LoadBlockValues(blocktypes target);

    // Text forms of POKE lists and symbol tables (lines separated by CR).
    static void AddPokesFromText(TSpectrumFile& doc, std::string_view text);
    static std::string FormatPokeList(const TSpectrumFile& doc, int first, int last);
    static void AddSymbolDefinitions(blocktypes symbolType, TSpectrumFile& doc,
                                     std::string_view text, int& count, int& largestPulses);
    static std::string FormatSymbolList(blocktypes symbolType, const TSpectrumFile& doc, int first,
                                        int last);

private:
    struct Values;
    void ResizeMemory(int64_t size);
    void SetMemoryName(std::string_view name, int kind);
    void ApplyMsxHeaderBytes();
    void ApplyMsxPresets(int baud);
    void DeriveMsxBaud();
    bool Refuse(std::string_view message);
    bool RefuseValue(int valueNumber, std::string_view reason);
    bool Decline();
    bool BuildFor(blocktypes type);
    bool BuildHeader(blocktypes type, const Values& v);
    bool BuildData(blocktypes type, const Values& v);
    bool BuildInfo(blocktypes type, const Values& v, bool& handled);
    bool BuildGeneralizedData(const Values& v);
    bool BuildLineCode(blocktypes type, const Values& v);
    bool BuildMgtSnapshot(blocktypes type, const Values& v);
    bool BuildPokeTrainerList(const Values& v);
    bool BuildEmulationInfo(const Values& v);
    bool BuildPulseSequence(const Values& v);
    bool CheckTextLimitsAsk(std::string& text, int maxLines, int maxChars, int maxLength);

    bool LoadHeaderName(std::string& values, int& pause);
    bool LoadFamily(blocktypes target, std::string& values, int& pause, int& next, int& pauseRow);
    bool LoadDataIntoEditor(int lengthRow, int& pause, std::string& values);
    bool LoadDataValues(int rows, bool withPause);
    bool LoadInfoValues(int count, std::string& values, bool expandCR);
    bool LoadInfoValuesWithPause(int pauseRow);
    void LoadGroupedInfoValues(int count, int perBlock, bool expandCR);
    void LoadGeneralizedData();
    void LoadPokeTrainerList();
    bool FindRunOfType(blocktypes type, int start, int& first, int& last) const;
    void SetRowByLabel(std::string_view label, int64_t number);

    std::vector<TValueRow> rows_;
    bool told_ = false;  // a message or question was shown during the build
};

// Cuts the text to maxLength (when >= 0) and tells whether it keeps within maxLines lines of
// maxChars characters (negative: no limit); with ask, a text outside asks "Create block anyway?".
bool CheckTextLimits(std::string& text, int maxLines, int maxChars, int maxLength, bool ask);

// Copies the blocks of source whose type is listed to the end of target, keeping together those
// that shared a group.
void CopyBlocksOfTypes(const TSpectrumFile& source, TSpectrumFile& target, const Tblockarray& types);

}  // namespace vc
