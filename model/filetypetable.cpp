// The file-type table and what is built from it: extension lookups, dialog filters and the open
// file's name.
#include "model/filetypetable.h"

#include <algorithm>
#include <vector>

#include "model/textfields.h"

namespace vc {

// Maps file names to known file kinds by extension and turns the same table into dialog filter
// text. FileTypeTable is indexed by the filetypes value and its Groups bits index FileGroupNames,
// so the order of both arrays is part of their meaning. Lookups cut the extension out of a name
// and scan the rows; the filter builder picks rows by kind or group and joins description and
// pattern fields with bars, which the dialog helpers later split again into pairs.
// TSpectrumFileName keeps name, archive flag and kind together, uses the lookup when the name
// changes, and feeds SetupFileDialog.
const char* const FileGroupNames[FileGroupCount] = {
    "All supported files", "All snapshot files",      "All tape files",
    "All disk image files", "All microdrive files",   "All picture files",
    "All screen files",     "All character set files", "All BASIC program files",
    "All BASin files",      "All text files",          "All compressed archives",
    "All Spectrum files",   "All files",
};

// An extension listed in two rows (tap, dsk) belongs to the first for lookups.
const TFileTypeInfo FileTypeTable[FileTypeCount] = {
    /*  0 invalidfile */ {"", false, 0x0000, 0, {"", ""}},
    /*  1 wendletapefile */ {"Simple tape files (*.tap;*.blk)", true, 0x1004, 2, {"tap", "blk"}},
    /*  2 tzxfile */ {"Complex tape files (*.tzx;*.tsx)", true, 0x1004, 2, {"tzx", "tsx"}},
    /*  3 pzxfile */ {"Perfect tape files (*.pzx)", true, 0x1004, 1, {"pzx", ""}},
    /*  4 z80file */ {"Z80 snapshot files (*.z80)", true, 0x1002, 1, {"z80", ""}},
    /*  5 snafile */ {"Mirage Microdriver snapshots (*.sna)", true, 0x1002, 1, {"sna", ""}},
    /*  6 szxfile */ {"Spectaculator snapshot files (*.szx)", true, 0x1002, 1, {"szx", ""}},
    /*  7 zipfile */ {"ZIP-compressed files (*.zip)", true, 0x0800, 1, {"zip", ""}},
    /*  8 rarfile */ {"RAR-compressed files (*.rar)", true, 0x0800, 1, {"rar", ""}},
    /*  9 lzhfile */ {"LZH-compressed files (*.lzh)", true, 0x0800, 1, {"lzh", ""}},
    /* 10 microdrivefile */ {"Microdrive files (*.mdr)", true, 0x1010, 1, {"mdr", ""}},
    /* 11 screenfile */ {"Screen files (*.scr)", true, 0x1040, 1, {"scr", ""}},
    /* 12 mltfile */ {"Timex Screen files (*.mlt)", true, 0x1040, 1, {"mlt", ""}},
    /* 13 iflifile */ {"Improved FLI screen files (*.ifli;*.ifl)", true, 0x1040, 2, {"ifli", "ifl"}},
    /* 14 sevfile */ {"SevenUp pictures (*.sev)", true, 0x1020, 1, {"sev", ""}},
    /* 15 textfile */ {"Text/Ascii files (*.txt;*.asc)", true, 0x1400, 2, {"txt", "asc"}},
    /* 16 pokefile */ {"Poke files (*.pok)", true, 0x1000, 1, {"pok", ""}},
    /* 17 bscfile */ {"BASin code files (*.bsc)", true, 0x1200, 1, {"bsc", ""}},
    /* 18 bsdfile */ {"BASin data files (*.bsd)", true, 0x1200, 1, {"bsd", ""}},
    /* 19 basfile */ {"BASin BASIC files (*.bas)", true, 0x1300, 1, {"bas", ""}},
    /* 20 chxfile */ {"Big character files (*.chx)", true, 0x1080, 1, {"chx", ""}},
    /* 21 dskfile */ {"+3 Disk image files (*.dsk)", true, 0x1008, 1, {"dsk", ""}},
    /* 22 trdfile */ {"TR-DOS disk image files (*.trd)", true, 0x1008, 1, {"trd", ""}},
    /* 23 sclfile */ {"TR-DOS image files (*.scl)", true, 0x1008, 1, {"scl", ""}},
    /* 24 mgtfile */ {"M.G.T./Disciple/PlusD files (*.mgt)", true, 0x1008, 1, {"mgt", ""}},
    /* 25 imgfile */ {"Disciple/PlusD image files (*.img;*.dsk)", true, 0x1008, 2, {"img", "dsk"}},
    /* 26 hobetabasicfile */ {"TR-DOS hobeta BASIC files (*.$b)", true, 0x1108, 1, {"$b", ""}},
    /* 27 hobetacodefile */ {"TR-DOS hobeta code files (*.$c)", true, 0x1008, 1, {"$c", ""}},
    /* 28 hobetadatafile */ {"TR-DOS hobeta data files (*.$d)", true, 0x1008, 1, {"$d", ""}},
    /* 29 cswfile */ {"CSW recording files (*.csw)", true, 0x1004, 1, {"csw", ""}},
    /* 30 chrfile */ {"8x8 character sets (*.chr)", true, 0x1080, 1, {"chr", ""}},
    /* 31 ch8file */ {"8x8 character sets (*.ch8)", true, 0x1080, 1, {"ch8", ""}},
    /* 32 ch6file */ {"6x8 character sets (*.ch6)", true, 0x1080, 1, {"ch6", ""}},
    /* 33 ch4file */ {"4x8 character sets (*.ch4)", true, 0x1080, 1, {"ch4", ""}},
    /* 34 bmpfile */ {"Windows bitmaps (*.bmp)", true, 0x1020, 1, {"bmp", ""}},
    /* 35 giffile */ {"GIF image files (*.gif)", true, 0x1020, 1, {"gif", ""}},
    /* 36 jpgfile */ {"JPG image files (*.jpg;*.jpeg)", true, 0x1020, 2, {"jpg", "jpeg"}},
    /* 37 pngfile */ {"PNG image files (*.png)", true, 0x1020, 1, {"png", ""}},
    /* 38 warajevotapefile */ {"Warajevo tape files (*.tap;*.tapw)", true, 0x1004, 2, {"tap", "tapw"}},
    /* 39 arjfile */ {"ARJ-compressed files (*.arj)", false, 0x0800, 1, {"arj", ""}},
    /* 40 cabfile */ {"Cabinet-compressed files (*.cab)", false, 0x0800, 1, {"cab", ""}},
    /* 41 lhafile */ {"LHA-compressed files (*.lha)", false, 0x0800, 1, {"lha", ""}},
    /* 42 acefile */ {"ACE-compressed files (*.ace)", false, 0x0800, 1, {"ace", ""}},
    /* 43 arcfile */ {"ARC-compressed files (*.arc)", false, 0x0800, 1, {"arc", ""}},
    /* 44 sltfile */ {"Super level loader traps (*.slt)", true, 0x1002, 1, {"slt", ""}},
    /* 45 achfile */ {"Archimedes snapshot files (*.ach)", true, 0x1002, 1, {"ach", ""}},
    /* 46 sitfile */ {"Sinclair snapshot files (*.sit)", true, 0x1002, 1, {"sit", ""}},
    /* 47 snpfile */ {"ZX snapshot files (*.snp)", true, 0x1002, 1, {"snp", ""}},
    /* 48 prgfile */ {"SpecEm snapshot files (*.prg)", true, 0x1002, 1, {"prg", ""}},
    /* 49 zxfile */ {"KGB snapshot files (*.zx)", true, 0x1002, 1, {"zx", ""}},
    /* 50 spfile */ {"SPECTRUM snapshot files (*.sp)", true, 0x1002, 1, {"sp", ""}},
    /* 51 semfile */ {"SpecEmu snapshot files (*.sem)", true, 0x1002, 1, {"sem", ""}},
    /* 52 rawfile */ {"Spectrum raw code files (*.raw)", true, 0x1002, 1, {"raw", ""}},
    /* 53 snxfile */ {"Specci snapshot files (*.snx)", true, 0x1002, 1, {"snx", ""}},
    /* 54 qpdfile */ {"Old Quillmere (DOS) files (*.qpd)", true, 0x1400, 1, {"qpd", ""}},
    /* 55 qplfile */ {"Old Quillmere (DOS) libraries (*.qpl)", true, 0x1400, 1, {"qpl", ""}},
    /* 56 vmffile */ {"Vellumcrag meta files (*.vmf)", true, 0x1000, 1, {"vmf", ""}},
    /* 57 qmefile */ {"Quillmere files (*.qme)", true, 0x1400, 1, {"qme", ""}},
    /* 58 dwpfile */ {"Dapplewisp pictures (*.dwp)", true, 0x1020, 1, {"dwp", ""}},
    /* 59 dwmfile */ {"Dapplewisp map (*.dwm)", true, 0x1020, 1, {"dwm", ""}},
    /* 60 hexfile */ {"Hexadecimal file (*.hex)", true, 0x0000, 1, {"hex", ""}},
    /* 61 asmfile */ {"Assembler data file (*.asm;*.inc)", true, 0x0000, 2, {"asm", "inc"}},
    /* 62 tarfile */ {"TAR-compressed files (*.tar)", false, 0x0800, 1, {"tar", ""}},
    /* 63 tbzfile */ {"TBZ-compressed files (*.tbz)", false, 0x0800, 1, {"tbz", ""}},
    /* 64 tgzfile */ {"TGZ-compressed files (*.tgz)", false, 0x0800, 1, {"tgz", ""}},
    /* 65 binaryfile */ {"Binary files (*.bin)", true, 0x0000, 1, {"bin", ""}},
    /* 66 ctilefile */ {"Bifrost*ZXodus ctile files (*.ctile)", true, 0x1020, 2, {"ctile", "cti"}},
    /* 67 btilefile */ {"Nirvana btile files (*.btile)", true, 0x1020, 2, {"btile", "bti"}},
    /* 68 wtilefile */ {"Nirvana+ wtile files (*.wtile)", true, 0x1020, 2, {"wtile", "wti"}},
    /* 69 bhfile */ {"Black Hole-compressed files (*.bh)", false, 0x0800, 1, {"bh", ""}},
    /* 70 bzfile */ {"BZ-compressed files (*.bz)", false, 0x0800, 1, {"bz", ""}},
    /* 71 bz2file */ {"BZ2-compressed files (*.bz2)", false, 0x0800, 1, {"bz2", ""}},
    /* 72 encfile */ {"ENC-compressed files (*.enc)", false, 0x0800, 1, {"enc", ""}},
    /* 73 gzfile */ {"GZ-compressed files (*.gz)", false, 0x0800, 1, {"gz", ""}},
    /* 74 jarfile */ {"JAR-compressed files (*.jar)", false, 0x0800, 1, {"jar", ""}},
    /* 75 mbffile */ {"MBF-compressed files (*.mbf)", false, 0x0800, 1, {"mbf", ""}},
    /* 76 mimfile */ {"MIM-compressed files (*.mim)", false, 0x0800, 1, {"mim", ""}},
    /* 77 pakfile */ {"PAK-compressed files (*.pak)", false, 0x0800, 1, {"pak", ""}},
    /* 78 pk3file */ {"PK3-compressed files (*.pk3)", false, 0x0800, 1, {"pk3", ""}},
    /* 79 pk_file */ {"PK_-compressed files (*.pk_)", false, 0x0800, 1, {"pk_", ""}},
    /* 80 uuefile */ {"UUE-compressed files (*.uue)", false, 0x0800, 1, {"uue", ""}},
    /* 81 uufile */ {"UU-compressed files (*.uu)", false, 0x0800, 1, {"uu", ""}},
    /* 82 warfile */ {"WAR-compressed files (*.war)", false, 0x0800, 1, {"war", ""}},
    /* 83 xxefile */ {"XXE-compressed files (*.xxe)", false, 0x0800, 1, {"xxe", ""}},
    /* 84 zfile */ {"Z-compressed files (*.z)", false, 0x0800, 1, {"z", ""}},
    /* 85 zapfile */ {"ZAP-compressed files (*.zap)", false, 0x0800, 1, {"zap", ""}},
    /* 86 zoofile */ {"ZOO-compressed files (*.zoo)", false, 0x0800, 1, {"zoo", ""}},
    /* 87 ztvfile */ {"ZTV-compressed files (*.ztv)", false, 0x0800, 1, {"ztv", ""}},
    /* 88 fzxfile */ {"FZX character sets (*.fzx)", true, 0x1080, 1, {"fzx", ""}},
};

namespace {

// Compares only the first ExtensionCount entries, so the empty string that pads a one-extension
// row never matches. Row 0 has a count of 0 and therefore matches nothing, not even an empty
// extension.
bool RowListsExtension(const TFileTypeInfo& row, std::string_view extension) {
    for (int i = 0; i < row.ExtensionCount; ++i)
        if (SameTextIgnoringCase(row.Extensions[i], extension)) return true;
    return false;
}

// Guards indexing into FileTypeTable. It lets invalidfile through, because row 0 exists; callers
// that must refuse that kind test for it separately.
bool ValidFileType(int type) { return type >= 0 && type < FileTypeCount; }

// Both slash styles count on every platform, and the later of the two wins in a mixed path.
size_t LastPathSeparator(std::string_view name) {
    return name.find_last_of("/\\");
}

// The result is a view into the caller's text and lives only as long as that text. A name that
// ends in a separator gives an empty view.
std::string_view WithoutPath(std::string_view name) {
    size_t separator = LastPathSeparator(name);
    return separator == std::string_view::npos ? name : name.substr(separator + 1);
}

// Position of the extension's dot, or npos. A dot in a folder name is not an extension, so that
// giving a name a new extension never rewrites its path.
size_t ExtensionDot(std::string_view name) {
    size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) return dot;
    size_t separator = LastPathSeparator(name);
    // In "disks.old/game" the last dot lies before the separator, so the name has no extension.
    // Without this test the extension would come out as "old/game".
    if (separator != std::string_view::npos && separator > dot) return std::string_view::npos;
    return dot;
}

// Removes the dot along with the extension, so "game.tap" and "game." both become "game". Only the
// last extension goes: "game.tap.zip" becomes "game.tap".
std::string WithoutExtension(std::string_view name) {
    size_t dot = ExtensionDot(name);
    return std::string(dot == std::string_view::npos ? name : name.substr(0, dot));
}

// A row is wanted when its kind is listed or it shares a group bit with the request; the primary
// flags then narrow that choice and never add to it. The type must be a valid row index. No row
// carries the fg_allsupported or fg_allfiles bit, so those requests select no rows by themselves.
// Rows with Groups 0, such as hexfile, can be reached only through the set of kinds.
bool RowSelected(int type, const filetypeset& types, filegroups groups, booleanset primaryFlags) {
    const TFileTypeInfo& row = FileTypeTable[type];
    bool wanted = types.Contains(static_cast<filetypes>(type)) || (row.Groups & groups) != 0;
    return wanted && (primaryFlags.Empty() || primaryFlags.Contains(row.Primary));
}

// Keeps empty fields, so positions stay meaningful: "a||b" gives three fields. The result has at
// least one field, since empty text gives one empty string.
std::vector<std::string> SplitText(std::string_view text, char separator) {
    std::vector<std::string> fields;
    size_t start = 0;
    while (true) {
        size_t end = text.find(separator, start);
        // When no separator is left, npos is passed as the length, which makes substr take the
        // rest of the text.
        fields.emplace_back(text.substr(start, end == std::string_view::npos ? end : end - start));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return fields;
}

// Dialog filters of the platform are limited in length; group lists stop growing below this.
constexpr size_t kMaxPatternListLength = 250;

}  // namespace

// Returns a view into the argument, so the name must outlive the result. "game." and "game" both
// give an empty view; a caller that has to tell them apart must look at the last character itself.
std::string_view FileNameExtension(std::string_view fileName) {
    size_t dot = ExtensionDot(fileName);
    return dot == std::string_view::npos ? std::string_view() : fileName.substr(dot + 1);
}

// Table order decides between rows that share an extension: "x.dsk" gives dskfile (row 21), not
// imgfile (row 25), and "x.tap" gives wendletapefile (row 1), not warajevotapefile (row 38).
// Moving rows would change these answers as well as break the indexing by kind.
filetypes FileTypeFromExtension(std::string_view fileName) {
    std::string_view extension = FileNameExtension(fileName);
    if (extension.empty()) return invalidfile;
    for (int type = 0; type < FileTypeCount; ++type)
        if (RowListsExtension(FileTypeTable[type], extension)) return static_cast<filetypes>(type);
    return invalidfile;
}

// Unlike FileTypeFromExtension this does not stop at the first match, so a shared extension
// collects the bits of all its rows. An absent or unknown extension gives 0.
filegroups FileGroupsFromExtension(std::string_view fileName) {
    std::string_view extension = FileNameExtension(fileName);
    filegroups groups = 0;
    if (extension.empty()) return groups;
    for (const TFileTypeInfo& row : FileTypeTable)
        if (RowListsExtension(row, extension)) groups |= row.Groups;
    return groups;
}

// Primary is not consulted, so archive kinds that dialogs do not offer, such as "gz", also answer
// true.
bool IsArchiveExtension(std::string_view fileName) {
    return (FileGroupsFromExtension(fileName) & fg_archive) != 0;
}

// Takes a bare extension, not a file name. The result is the position in the list plus one, so the
// order of the list is fixed by the numbers callers receive. Only the spellings listed here count:
// "jpeg" gives 0 although the table has it as a second extension of jpgfile.
int PictureKindFromExtension(std::string_view extension) {
    static constexpr const char* kKinds[] = {"gif", "jpg", "bmp", "dwp", "png", "sev", "dwm"};
    // The bound repeats the length of kKinds, and the two must change together.
    for (int i = 0; i < 7; ++i)
        if (SameTextIgnoringCase(extension, kKinds[i])) return i + 1;
    return 0;
}

// Collects alternating description and pattern items, in the order all supported, groups, single
// rows, all files, and joins them at the end. Each step must push both items of a pair: readers of
// the filter take field 2n-1 as the patterns of entry n, so one stray item would shift everything
// after it.
std::string BuildFileFilter(const filetypeset& types, filegroups groups, booleanset primaryFlags) {
    bool selected[FileTypeCount];
    for (int type = 0; type < FileTypeCount; ++type)
        selected[type] = RowSelected(type, types, groups, primaryFlags);

    std::vector<std::string> items;
    // Bits 0 and 13 are requests that get their own entries further down. Bit 12, fg_spectrum, can
    // select rows but yields no group entry.
    for (int bit = 1; bit <= 11; ++bit) {
        const filegroups group = static_cast<filegroups>(1u << bit);
        std::string list;
        int rows = 0;
        for (int type = 0; type < FileTypeCount; ++type) {
            const TFileTypeInfo& row = FileTypeTable[type];
            // Only rows already selected are gathered under a group, so a row chosen for one group
            // can also count towards another group it belongs to.
            if (!selected[type] || (row.Groups & group) == 0) continue;
            ++rows;
            for (int i = 0; i < row.ExtensionCount; ++i) {
                std::string pattern = std::string("*.") + row.Extensions[i];
                // Looks for the pattern with its closing semicolon, at the start or after another
                // semicolon, so that only whole patterns match: "*.z" is not mistaken for part of
                // "*.z80". In the tape group "*.tap" from row 38 is dropped because row 1 has
                // already put it in.
                if (list.find(pattern + ";") == 0 || list.find(";" + pattern + ";") != std::string::npos)
                    continue;
                // A pattern that does not fit is left out, but the loop goes on, so a shorter one
                // later may still get in. The kinds left out keep their own entries below.
                if (list.size() + pattern.size() < kMaxPatternListLength) list += pattern + ";";
            }
        }
        // A group with a single selected row would only repeat that row's own entry. The count is
        // of rows, not of distinct patterns.
        if (rows >= 2) {
            // Removes the trailing semicolon, which the duplicate test above needed while the list
            // was growing.
            if (!list.empty()) list.pop_back();
            items.push_back(std::string(FileGroupNames[bit]) + " (" + list + ")");
            items.push_back(list);
        }
    }
    for (int type = 0; type < FileTypeCount; ++type) {
        if (!selected[type]) continue;
        const TFileTypeInfo& row = FileTypeTable[type];
        items.push_back(row.Description);
        // Row 0 has no extension and would give the bare pattern "*."; its Primary flag is false,
        // so a filter limited to primary rows does not contain it.
        std::string patterns = std::string("*.") + (row.ExtensionCount > 0 ? row.Extensions[0] : "");
        if (row.ExtensionCount > 1) patterns += std::string(";*.") + row.Extensions[1];
        items.push_back(patterns);
    }
    if (groups & fg_allsupported) {
        std::vector<std::string> collection;
        // Length of the list as it will be once joined, semicolons included, kept so that the
        // limit can be tested before the text is built.
        size_t joined = 0;
        for (int type = 0; type < FileTypeCount; ++type) {
            if (!selected[type]) continue;
            const TFileTypeInfo& row = FileTypeTable[type];
            for (int i = 0; i < row.ExtensionCount; ++i) {
                std::string pattern = std::string("*.") + row.Extensions[i];
                // The extensions are compared as whole strings here, so "*.dsk" from rows 21 and
                // 25 appears once.
                if (std::find(collection.begin(), collection.end(), pattern) != collection.end())
                    continue;
                if (joined + pattern.size() >= kMaxPatternListLength) continue;
                joined += (collection.empty() ? 0 : 1) + pattern.size();
                collection.push_back(pattern);
            }
        }
        if (!collection.empty()) {
            std::string list;
            for (const std::string& pattern : collection) {
                if (!list.empty()) list += ";";
                list += pattern;
            }
            // Goes in front of everything built so far, because ConfigureFileDialog selects entry
            // 1 when all supported files are requested. Both strings are inserted together to keep
            // the pairs aligned.
            items.insert(items.begin(), {std::string(FileGroupNames[0]) + " (" + list + ")", list});
        }
    }
    // Added last, so the numbers of the other entries do not depend on whether this one is
    // present.
    if (groups & fg_allfiles) {
        items.push_back(std::string(FileGroupNames[13]) + " (*.*)");
        items.push_back("*.*");
    }
    std::string filter;
    for (size_t i = 0; i < items.size(); ++i) {
        // Bars go between items only. A trailing bar would give SplitText an extra empty field.
        if (i > 0) filter += "|";
        filter += items[i];
    }
    return filter;
}

// Selects rows as RowSelected does but without looking at Primary, so kinds missing from dialogs
// are included. Repeats stay in and no length limit applies: fg_disk lists "*.dsk" twice. With no
// matching row the mask is empty.
std::string BuildExtensionMask(const filetypeset& types, filegroups groups) {
    if (groups & fg_allfiles) return "*.*";
    std::string mask;
    for (int type = 0; type < FileTypeCount; ++type) {
        const TFileTypeInfo& row = FileTypeTable[type];
        if (!types.Contains(static_cast<filetypes>(type)) && (row.Groups & groups) == 0) continue;
        for (int i = 0; i < row.ExtensionCount; ++i) {
            if (!mask.empty()) mask += ";";
            mask += std::string("*.") + row.Extensions[i];
        }
    }
    return mask;
}

// Builds the filter from primary rows only, then looks for the entry that suits the file's kind.
// When the kind is out of range or none of its extensions occurs in the filter, FilterIndex stays
// 0 and the default extension stays empty.
TFileDialogSetup ConfigureFileDialog(std::string_view fileName, filetypes fileType,
                                     const filetypeset& types, filegroups groups) {
    TFileDialogSetup setup;
    setup.FileName = std::string(fileName);
    setup.Filter = BuildFileFilter(types, groups, {true});
    if (!ValidFileType(fileType)) return setup;
    const TFileTypeInfo& row = FileTypeTable[fileType];
    const std::string defaultExtension = row.ExtensionCount > 0 ? row.Extensions[0] : "";
    // The entry for all supported files is the first in the filter, so no search is needed.
    if (groups & fg_allsupported) {
        setup.FilterIndex = 1;
        setup.DefaultExtension = defaultExtension;
        return setup;
    }
    const std::vector<std::string> fields = SplitText(setup.Filter, '|');
    // Entries are pairs of fields, hence the step of two; the test on entry + 1 skips a
    // description that has no patterns after it.
    for (size_t entry = 0; entry + 1 < fields.size(); entry += 2) {
        for (const std::string& pattern : SplitText(fields[entry + 1], ';')) {
            // Drops the leading "*."; the min keeps substr from throwing on a field shorter than
            // two characters. "*.*" leaves "*", which no row lists.
            std::string_view extension = std::string_view(pattern).substr(std::min<size_t>(2, pattern.size()));
            if (RowListsExtension(row, extension)) {
                setup.FilterIndex = static_cast<int>(entry / 2 + 1);
                setup.DefaultExtension = defaultExtension;
                // Leaves only the pattern loop, so a later entry overrides an earlier one. For
                // dskfile with fg_disk, "*.dsk" occurs in entry 1 (the group), entry 2 (its own
                // row) and entry 6 (imgfile), and FilterIndex ends as 6.
                break;
            }
        }
    }
    return setup;
}

// Matches on the description text instead of the patterns, which tells apart rows sharing an
// extension: for dskfile in an fg_disk filter this gives 2. The filter must carry the table's
// descriptions unchanged, as BuildFileFilter writes them.
int OwnFilterEntry(std::string_view filter, filetypes fileType) {
    // The description of invalidfile is empty and could match a blank field, so that kind is
    // refused first.
    if (!ValidFileType(fileType) || fileType == invalidfile) return 0;
    const std::vector<std::string> fields = SplitText(filter, '|');
    for (size_t entry = 0; entry + 1 < fields.size(); entry += 2)
        if (fields[entry] == FileTypeTable[fileType].Description) return static_cast<int>(entry / 2 + 1);
    return 0;
}

// With the entry "*.tap;*.blk" the name "game" becomes "game.tap". Whatever follows the last dot
// counts as an extension, so "level1.2" is returned unchanged.
std::string WithFilterExtension(const std::string& name, std::string_view filter, int entry) {
    if (name.empty() || !FileNameExtension(name).empty() || entry < 1) return name;
    const std::vector<std::string> fields = SplitText(filter, '|');
    // Entry n has its description in field 2n-2 and its patterns in field 2n-1, so entry 3 reads
    // field 5. An entry past the end of the filter leaves the name alone.
    const size_t patterns = static_cast<size_t>(entry) * 2 - 1;
    if (patterns >= fields.size()) return name;
    const std::vector<std::string> list = SplitText(fields[patterns], ';');
    if (list.empty()) return name;
    const std::string& first = list.front();
    // Only a plain "*.ext" can be appended to a name. The search for wildcards starts at position
    // 2, after the expected "*.", and so catches "*.*".
    if (first.size() < 3 || first.compare(0, 2, "*.") != 0 || first.find_first_of("*?", 2) != std::string::npos)
        return name;
    // "name." has an empty extension as well: its dot is the extension's.
    return (name.back() == '.' ? name : name + ".") + first.substr(2);
}

// Inside an archive only the last path element is shown, so "games/a.tap" reads "[{ZIP}a.tap]";
// otherwise the whole path stays.
std::string FileNameCaption(std::string_view name, bool inArchive) {
    if (name.empty()) return "<empty>";
    if (inArchive) return "[{ZIP}" + std::string(WithoutPath(name)) + "]";
    return "[" + std::string(name) + "]";
}

// Stores the handler without calling it; the object starts with no name, outside an archive, with
// kind invalidfile.
TSpectrumFileName::TSpectrumFileName(ChangeEvent onChange) : OnChange(std::move(onChange)) {}

// The body runs before the members are destroyed, so the handler and whatever it captured are
// released while the name fields still exist.
TSpectrumFileName::~TSpectrumFileName() { OnChange = nullptr; }

void TSpectrumFileName::SetFileName(const std::string& name) {
    // Setting the same name again leaves the kind untouched, so a kind given through SetFileType
    // or Assign survives. A different name replaces the kind with that of its extension.
    if (name == fileName_) return;
    fileName_ = name;
    fileType_ = FileTypeFromExtension(name);
    // Called after both fields are stored, so the handler sees a name and kind that belong
    // together. The archive flag keeps its earlier value; use Assign to change all three at once.
    Changed();
}

// An out-of-range kind is ignored without notice. invalidfile is accepted and makes NeedsSaveAs
// true and HasFileName false.
void TSpectrumFileName::SetFileType(filetypes type) {
    if (!ValidFileType(type) || type == fileType_) return;
    fileType_ = type;
    Changed();
}

void TSpectrumFileName::SetInArchive(bool inArchive) {
    if (inArchive == inArchive_) return;
    inArchive_ = inArchive;
    Changed();
}

// Notifies even when nothing differs, unlike the single setters. Passing the kind matters for
// shared extensions: a ".dsk" name given with imgfile stays imgfile, while invalidfile would let
// the lookup choose dskfile.
void TSpectrumFileName::Assign(const std::string& name, bool inArchive, filetypes type) {
    fileName_ = name;
    inArchive_ = inArchive;
    fileType_ = (type == invalidfile || !ValidFileType(type)) ? FileTypeFromExtension(name) : type;
    Changed();
}

void TSpectrumFileName::Changed() {
    // Calling an empty std::function throws, so an object without a handler must skip the call.
    // The handler receives the object itself and may change it; the equality tests in the single
    // setters stop a handler that sets the same value again from looping.
    if (OnChange) OnChange(*this);
}

// True when the document cannot simply go back to its current name: it has none, it came from
// inside an archive, or its kind is unknown.
bool TSpectrumFileName::NeedsSaveAs() const {
    return fileName_.empty() || inArchive_ || fileType_ == invalidfile;
}

// Ignores the archive flag, so this is not the opposite of NeedsSaveAs: a recognised file inside
// an archive answers true to both.
bool TSpectrumFileName::HasFileName() const {
    return !fileName_.empty() && fileType_ != invalidfile;
}

std::string TSpectrumFileName::GetDisplayName() const {
    // An unnamed document is handled here, so the "<empty>" text of FileNameCaption does not show
    // up through this method.
    if (fileName_.empty()) return "[<noname>]";
    return FileNameCaption(fileName_, inArchive_);
}

// Offers the current name without its extension, leaving the dialog's default extension or chosen
// entry to supply one. The kind comes from the object, not from the shortened name.
TFileDialogSetup SetupFileDialog(const TSpectrumFileName& name, const filetypeset& types,
                                 filegroups groups) {
    std::string fileName = WithoutExtension(name.FileName());
    // An archived file loses its path too: "games/a.tap" is offered as "a", outside an archive as
    // "games/a". The view points into fileName itself, so a separate string is built from it
    // before the assignment overwrites that text.
    if (name.InArchive()) fileName = std::string(WithoutPath(fileName));
    return ConfigureFileDialog(fileName, name.FileType(), types, groups);
}

}  // namespace vc
