// The two tables that drive the data block composer: one descriptor per composable block type (its
// caption, tabs, value-list definition, closing actions and memory-editor file actions) and one row
// per kind of value (default, edit mask, editor). Plus the pick lists, the memory-editor file
// filters and the lookups over them. Plain C++: the composer window wraps these.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model/blockformats.h"
#include "model/blocktypes.h"
#include "model/filetypes.h"

namespace vc {

// Value kinds: the row index of ValueKinds.
enum TValueKind : int {
    vk_none = 0,
    vk_NAME = 1,
    vk_IDENTNAME10 = 2,
    vk_IDENTNAME16 = 3,
    vk_DSKNAME = 4,
    vk_ADR = 5,
    vk_WORD = 6,
    vk_QUAD = 7,
    vk_TRIPLE = 8,
    vk_VARnum = 9,
    vk_VARstr = 10,
    vk_LINE = 11,
    vk_BYTE = 12,
    vk_HEXBYTE = 13,
    vk_READ = 14,
    vk_DATAWORD = 15,
    vk_DATATRIPLE = 16,
    vk_DATAQUAD = 17,
    vk_PAUSE = 18,
    vk_HEADTYPE = 19,
    vk_FINALBITS = 20,
    vk_BIT = 21,
    vk_XORBIT = 22,
    vk_DATAENDIANESS = 23,
    vk_BITPLAYING = 24,
    vk_ARCHIVECLASS = 25,
    vk_HARDWARETYPE = 26,
    vk_HARDWAREID = 27,
    vk_RUNABILITY = 28,
    vk_POLARITY = 29,
    vk_VIDEOSYNC = 30,
    vk_YESNO = 31,
    vk_COLOUR = 32,
    vk_TEXT = 33,
    vk_TEXTBLOCK = 34,
    vk_ASCIIBLOCK = 35,
    vk_BLOCK = 36,
    vk_SEQUENCE255 = 37,
    vk_SEQUENCE256 = 38,
    vk_INTFREQ = 39,
    vk_SCREENREFRESH = 40,
    vk_POKES = 41,
    vk_POKEBYTE = 42,
    vk_RAMPAGE = 43,
    vk_BETABASIC = 44,
    vk_DSKATTR = 45,
    vk_FIXEDVALUE = 46,
    vk_FIXEDCHARSIZE = 47,
    vk_XCHARS = 48,
    vk_YCHARS = 49,
    vk_DSKIMAGEFORMAT = 50,
    vk_TRDNAME = 51,
    vk_TRDHEADTYPE = 52,
    vk_TRDEXTENT = 53,
    vk_OPTWORD = 54,
    vk_SIGNALLEVEL = 55,
    vk_PULSESEQUENCE = 56,
    vk_PULSESEQUENCE255 = 57,
    vk_INTDIV3500 = 58,
    vk_PULSESYMBOL = 59,
    vk_PILOTSYMBOLSEQ = 60,
    vk_DATASYMBOL = 61,
    vk_DATASYMBOLSEQ = 62,
    vk_MGTNAME = 63,
    vk_MGTATTR = 64,
    vk_MGTFILETYPE = 65,
    vk_IMODE = 66,
    vk_Z80SNA = 67,
    vk_MGTDIR = 68,
    vk_ULAPALETTE = 69,
    vk_ULABYTES = 70,
    vk_MCODETYPE = 71,
    vk_VALUE0_3 = 72,
    vk_VALUE1_16 = 73,
    vk_MSXTYPE = 74,
    vk_MSXNAME = 75,
    vk_MSXBAUD = 76,
    vk_MSXWORD = 77,
};
inline constexpr int ValueKindCount = 78;

// How a value cell is edited.
enum TValueEditor : uint8_t {
    ve_text,        // typed text
    ve_picklist,    // one of the kind's pick list
    ve_button,      // typed text and a "..." button
    ve_buttononly,  // only the "..." button (a sub-editor) changes it
    ve_fixed,       // shows its default, not editable
};

struct TValueKindRow {
    const char* Name;
    const char* Default;
    const char* Mask;  // edit mask in the mask language of composermasks.h; "" for none
    TValueEditor Editor;
};
extern const TValueKindRow ValueKinds[ValueKindCount];

// Closing actions of a descriptor's Actions field (0 means Add and Insert).
inline constexpr uint8_t ca_add = 2, ca_insert = 4, ca_connect = 16, ca_addfirst = 32;

struct TBlockDescriptor {
    blocktypes BlockType;
    const char* Caption;
    // Entries "label:KIND[:default[:max length]]" separated by "|"; entry n is value n.
    const char* ValueList;
    int GroupSize;        // entries at the end that repeat (0: none)
    uint8_t FileFilter;   // index into MemoryEditorFilters; 0: no file actions
    uint8_t FileRule;     // 0 all file actions, 1 none (data from a READ file), 2 open only
    uint16_t Tabs;        // bit n: listed on category tab n
    uint8_t Actions;      // ca_* flags; 0 means ca_add | ca_insert
    bool StripLineFeeds;  // LF bytes removed from files read into the memory editor
    uint8_t EditorMode;   // 0 memory editor hidden when a block is edited, 2 as the form shows it
};
inline constexpr int BlockDescriptorCount = 134;
extern const TBlockDescriptor BlockDescriptors[BlockDescriptorCount];

inline constexpr int CategoryTabCount = 16;
extern const char* const CategoryTabs[CategoryTabCount];
// The category tab of a file's own format ("TAP" for a TAP file, "TRD" for TR-DOS and Hobeta
// files), -1 for a kind without a tab of its own.
int CategoryTabOfFileType(filetypes fileType);
inline constexpr int MemoryEditorFilterCount = 9;
extern const char* const MemoryEditorFilters[MemoryEditorFilterCount];  // [0] "": none
inline constexpr int CswFileFilter = 7;

// MSX timing rows of a header or data block at 1200 and 2400 baud, in the order of
// MsxTimingLabels.
struct TMsxTiming {
    int Values[4];
};
extern const char* const MsxTimingLabels[4];
// [0] header, [1] data; then [0] 1200 baud, [1] 2400 baud.
extern const TMsxTiming MsxTimingPresets[2][2];

// One entry of a value-list definition.
struct TValueEntry {
    std::string Label;
    std::string KindName;
    std::string Default;
    int MaxLength = -1;  // TEXT only; -1 when not set
};

int EntryCount(const TBlockDescriptor& descriptor);
// Entry n (from 1); an empty entry for a number outside the definition.
TValueEntry GetValueEntry(const TBlockDescriptor& descriptor, int n);

// The types the "new datablock" command offers: 0..293 less the six composed only through their
// own entry points and nested composers.
void GetComposableBlockTypes(Tblockarray& types);
// The first row of the type; index -1 and false when none.
bool FindBlockDescriptor(blocktypes type, int& index);
const TBlockDescriptor* FindBlockDescriptor(blocktypes type);
uint8_t GetMemoryEditorMode(blocktypes type);
// The kind of that name ignoring case; "" gives 0, an unknown name -1.
int ValueKindIndex(std::string_view name);
// The descriptor's closing actions with 0 read as Add and Insert.
uint8_t DescriptorActions(const TBlockDescriptor& descriptor);

// ---- pick lists: (ID, Value) pairs; the ID is stored, the Value shown.

using TPickList = std::vector<std::pair<int, std::string>>;
// The kind's pick list (empty for kinds without one; HARDWAREID is built by HardwareIdPickList).
const TPickList& PickList(int kind);
// The device names of a hardware type, numbered from 0; empty for an unknown type.
TPickList HardwareIdPickList(int hardwareType);
// The Value of an ID; false when the list has no such ID.
bool PickListText(const TPickList& list, int id, std::string& text);
// The ID of a Value ignoring case; false when none.
bool PickListId(const TPickList& list, std::string_view text, int& id);

extern const char* const RunAbilityTexts[4];  // IDs 1..4 of the run-ability list
extern const char* const VideoSyncTexts[4];   // "Normal", "High", "Normal", "Low"

}  // namespace vc
