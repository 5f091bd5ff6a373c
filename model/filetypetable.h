// The file kinds both programs know by extension: description, dialog offer, groups and extensions
// of each kind; lookups by extension; dialog filters; and the name of the file a window has open.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>

#include "model/filetypes.h"

namespace vc {

// A set of file groups, one bit each.
using filegroups = uint16_t;

constexpr filegroups fg_allsupported = 1u << 0;  // only in requests
constexpr filegroups fg_snapshot = 1u << 1;
constexpr filegroups fg_tape = 1u << 2;
constexpr filegroups fg_disk = 1u << 3;
constexpr filegroups fg_microdrive = 1u << 4;
constexpr filegroups fg_picture = 1u << 5;
constexpr filegroups fg_screen = 1u << 6;
constexpr filegroups fg_charset = 1u << 7;
constexpr filegroups fg_basic = 1u << 8;
constexpr filegroups fg_basin = 1u << 9;
constexpr filegroups fg_text = 1u << 10;
constexpr filegroups fg_archive = 1u << 11;
constexpr filegroups fg_spectrum = 1u << 12;
constexpr filegroups fg_allfiles = 1u << 13;  // only in requests

constexpr int FileGroupCount = 14;
extern const char* const FileGroupNames[FileGroupCount];

// A set of file kinds (96 bits, ids 0 to 88 used).
class filetypeset {
public:
    constexpr filetypeset() = default;
    constexpr filetypeset(std::initializer_list<filetypes> types) {
        for (filetypes t : types) Include(t);
    }
    constexpr bool Contains(filetypes t) const {
        return Valid(t) && (words_[t / 32] >> (t % 32) & 1u) != 0;
    }
    constexpr filetypeset& Include(filetypes t) {
        if (Valid(t)) words_[t / 32] |= 1u << (t % 32);
        return *this;
    }
    constexpr filetypeset& Exclude(filetypes t) {
        if (Valid(t)) words_[t / 32] &= ~(1u << (t % 32));
        return *this;
    }
    constexpr bool Empty() const { return (words_[0] | words_[1] | words_[2]) == 0; }
    constexpr bool operator==(const filetypeset&) const = default;

private:
    static constexpr bool Valid(int t) { return t >= 0 && t < 96; }
    uint32_t words_[3] = {0, 0, 0};
};

// A set of Boolean values: the primary flags a filter accepts (empty accepts every row).
struct booleanset {
    bool withFalse = false;
    bool withTrue = false;
    constexpr booleanset() = default;
    constexpr booleanset(std::initializer_list<bool> values) {
        for (bool v : values) (v ? withTrue : withFalse) = true;
    }
    constexpr bool Empty() const { return !withFalse && !withTrue; }
    constexpr bool Contains(bool v) const { return v ? withTrue : withFalse; }
};

struct TFileTypeInfo {
    const char* Description;  // ends with the extension patterns in brackets
    bool Primary;             // offered in open and save dialogs
    filegroups Groups;
    int ExtensionCount;         // 1 or 2 (0 only for invalidfile)
    const char* Extensions[2];  // lower case, without the dot; the first is the default
};

extern const TFileTypeInfo FileTypeTable[FileTypeCount];

// The extension of a file name: the part after the last dot of its last path element, without
// the dot; empty when there is none.
std::string_view FileNameExtension(std::string_view fileName);

// The first row, in table order, listing the name's extension (case ignored); invalidfile if none.
filetypes FileTypeFromExtension(std::string_view fileName);
// The union of the groups of every row listing the name's extension.
filegroups FileGroupsFromExtension(std::string_view fileName);
bool IsArchiveExtension(std::string_view fileName);
// "GIF" 1, "JPG" 2, "BMP" 3, "DWP" 4, "PNG" 5, "SEV" 6, "DWM" 7, else 0 (case ignored).
int PictureKindFromExtension(std::string_view extension);

// Windows-form filter text "description|*.ext;*.ext|...".
std::string BuildFileFilter(const filetypeset& types, filegroups groups, booleanset primaryFlags);
// "*.*" for fg_allfiles, else "*.ext;..." of every row in types or in the groups.
std::string BuildExtensionMask(const filetypeset& types, filegroups groups);

// What an open or save dialog is set up with. FilterIndex counts filter entries from 1; 0 means
// the dialog keeps its own index and default extension.
struct TFileDialogSetup {
    std::string FileName;
    std::string Filter;
    int FilterIndex = 0;
    std::string DefaultExtension;
};

TFileDialogSetup ConfigureFileDialog(std::string_view fileName, filetypes fileType,
                                     const filetypeset& types, filegroups groups);

// The number (from 1) of the filter entry that is the file type's own row, 0 when the filter has
// none: the entry a save dialog preselects for a document of that type, where the rule above would
// take a later row listing the same extension (a +3 ".dsk" is also a PlusD one).
int OwnFilterEntry(std::string_view filter, filetypes fileType);
// A name chosen in a save dialog: a bare name (no extension) takes the first extension of the
// filter entry chosen (numbered from 1), so that the file is written in that type; a name with an
// extension, or an entry without one ("*.*"), leaves it as it is.
std::string WithFilterExtension(const std::string& name, std::string_view filter, int entry);

// "<empty>", "[{ZIP}name]" inside an archive (no path), else "[path]".
std::string FileNameCaption(std::string_view name, bool inArchive);

// The name, kind and archive flag of the file a main window has open; tells the window when they
// change so that its caption and save logic follow.
class TSpectrumFileName {
public:
    using ChangeEvent = std::function<void(TSpectrumFileName& sender)>;

    explicit TSpectrumFileName(ChangeEvent onChange = nullptr);
    ~TSpectrumFileName();
    TSpectrumFileName(const TSpectrumFileName&) = delete;
    TSpectrumFileName& operator=(const TSpectrumFileName&) = delete;

    const std::string& FileName() const { return fileName_; }
    bool InArchive() const { return inArchive_; }
    filetypes FileType() const { return fileType_; }

    // Each notifies only when the value really changes.
    void SetFileName(const std::string& name);
    // The name text stays as it is, so the name never points at a file that was not written.
    void SetFileType(filetypes type);
    void SetInArchive(bool inArchive);
    // Stores all three and notifies once; invalidfile is replaced by the kind of the extension.
    void Assign(const std::string& name, bool inArchive, filetypes type);
    void Changed();

    bool NeedsSaveAs() const;
    bool HasFileName() const;
    std::string GetDisplayName() const;

    ChangeEvent OnChange;

private:
    std::string fileName_;
    bool inArchive_ = false;
    filetypes fileType_ = invalidfile;
};

TFileDialogSetup SetupFileDialog(const TSpectrumFileName& name, const filetypeset& types,
                                 filegroups groups);

}  // namespace vc
