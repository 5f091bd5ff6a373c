// The block list document of both programs: an ordered list of blocks, each a record of 10 fields
// joined by #0 and an owned data buffer. Blocks are addressed by index from 0; a bad index never
// throws: getters give a neutral value and setters do nothing.
//
// Record fields: 1 block type, 2 group, 3 name column, 4 info column, 5 length, 6 address, 7 skip,
// 8 target length, 9 CRC-32 (8 upper-case hex digits), 10 pause in ms. Empty means unset.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "model/blocktypes.h"
#include "model/bytes.h"
#include "model/filetypes.h"
#include "model/iconscaling.h"
#include "model/userinterface.h"

namespace vc {

class TSpectrumFile;
class TSpectrumBlockImages;  // model/blockimages.h

// One description argument of a block constructor: a number (for %d and %x) or a text (for %s).
using TBlockArg = std::variant<int64_t, std::string>;
using TBlockArgs = std::vector<TBlockArg>;

// Block data handed to the document: nullopt means no buffer. The document takes it over.
using TBlockData = std::optional<RawBytes>;

// The owner-data list view bound to a document (the Qt block list implements it).
class TBlockListView {
public:
    virtual ~TBlockListView() = default;
    virtual void BeginItemsUpdate() = 0;
    virtual void EndItemsUpdate() = 0;
    virtual void SetItemCount(int count) = 0;
    virtual void Refresh() = 0;
    // Called when the view is bound to a document: the icons its rows show (image index = block type
    // ordinal). Not owned by the view.
    virtual void SetSmallImages(TSpectrumBlockImages* images) { (void)images; }
};

// A filled row of the list view: image index = block type ordinal, caption = group text, one
// sub-item per record field 3..10.
struct TListItem {
    int imageIndex = -1;
    std::string caption;
    std::vector<std::string> subItems;
};

// Base of the disk image objects a disk reader leaves in the document (the disk layer derives).
class Tcommondiskimagebase {
public:
    virtual ~Tcommondiskimagebase() = default;
};

// Who a block is, apart from where it stands: moving a block (insert, delete, reorder before it)
// keeps its identity, a copy gets a new one. Lets a window follow the block it edits through any
// edit of the list.
class TBlockIdentity {
public:
    TBlockIdentity() : value_(Next()) {}
    TBlockIdentity(const TBlockIdentity&) : value_(Next()) {}
    TBlockIdentity(TBlockIdentity&&) noexcept = default;
    TBlockIdentity& operator=(const TBlockIdentity&) {
        value_ = Next();
        return *this;
    }
    TBlockIdentity& operator=(TBlockIdentity&&) noexcept = default;
    uint64_t Value() const { return value_; }

private:
    // Blocks may be made on the readers' worker threads.
    static uint64_t Next() {
        static std::atomic<uint64_t> last{0};
        return last.fetch_add(1, std::memory_order_relaxed) + 1;
    }
    uint64_t value_;
};

struct TSpectrumBlock {
    std::string record;
    TBlockData data;
    TBlockIdentity identity{};
};

using TSpectrumBlockList = std::vector<TSpectrumBlock>;

class TSpectrumFile {
public:
    TSpectrumFile();
    ~TSpectrumFile();
    TSpectrumFile(const TSpectrumFile&) = delete;
    TSpectrumFile& operator=(const TSpectrumFile&) = delete;

    // State.
    bool Modified = false;
    int UpdateCount = 0;
    std::function<void(TSpectrumFile&)> OnModified;

    void Clear();
    void FreeDiskImage();
    void SetModified(bool value);
    void BeginUpdate();
    void EndUpdate();
    TBlockListView* ListView() const { return listView_; }
    void SetListView(TBlockListView* view);
    // A view that goes away tells its document: the binding is cleared when it is this view.
    void ListViewDestroyed(TBlockListView* view);
    TSpectrumBlockImages& BlkImages();
    const TSpectrumBlockImages& BlkImages() const;
    void SetIconScaling(Ticonscaling scaling);
    Tcommondiskimagebase* DiskImage() const { return diskImage_.get(); }
    void SetDiskImage(std::unique_ptr<Tcommondiskimagebase> image);
    int BlockCount() const { return static_cast<int>(blocks_.size()); }
    bool FillListItem(int index, TListItem& item) const;

    // Room for count blocks in all, for a reader that knows about how many follow.
    void Reserve(int count);

    // Constructors: the result is the group number of the new block; Index -1 or out of range
    // appends; Length and Pause below 0 mean none. A Length beyond the data is cut to the data's
    // size (no data: 0). JoinPrevious only counts when appending. DataCrc is the CRC-32 of the
    // whole buffer (as CRC32OfBuffer gives it) when the caller took it already, say while copying
    // the bytes: the record then uses it instead of reading the buffer again, as long as the length
    // covers the buffer.
    int InsertBlock(int index, blocktypes type, const TBlockArgs& args, int pause, TBlockData data,
                    int length, bool joinPrevious, std::optional<uint32_t> dataCrc = std::nullopt);
    int AddBlock(blocktypes type, const TBlockArgs& args, TBlockData data, int length, int pause,
                 bool joinPrevious, std::optional<uint32_t> dataCrc = std::nullopt);
    int AddDataBlock(blocktypes type, TBlockData data, int length, int pause, bool joinPrevious,
                     std::optional<uint32_t> dataCrc = std::nullopt);
    int AddInfoBlock(blocktypes type, const TBlockArgs& args, bool joinPrevious);
    int AddInfoBlockWithPause(blocktypes type, const TBlockArgs& args, int pause, bool joinPrevious);
    int AddPlainBlock(blocktypes type, bool joinPrevious);
    int InsertDataBlock(int index, blocktypes type, TBlockData data, int length, int pause);
    int InsertBlockWithArgs(int index, blocktypes type, const TBlockArgs& args, TBlockData data,
                            int length, int pause);
    // A record from elsewhere: short records are padded to ten fields, a length field beyond the
    // data is cut to it (CRC taken again); only the group field is set.
    int InsertBlockRecord(int index, const std::string& recordText, TBlockData data,
                          bool joinPrevious);

    // Getters.
    std::string GetBlockRecord(int index) const;
    blocktypes GetBlockType(int index) const;
    bool TryGetBlockType(int index, blocktypes& type) const;
    int GetGroup(int index) const;
    std::string GetGroupText(int index) const;
    std::string GetNameText(int index) const;
    std::string GetInfoText(int index) const;
    // Field 5; never more than the buffer holds when the block has one.
    int GetLength(int index) const;
    int GetAddress(int index, bool inherit) const;
    int GetSkip(int index) const;
    int GetTargetLength(int index) const;
    std::string GetPauseText(int index) const;
    // The buffer, still owned by the document, or nullptr.
    const RawBytes* GetBlockData(int index) const;
    RawBytes* GetBlockDataMutable(int index);
    // A copy of the first (field 5) bytes of the buffer, never more than the buffer holds.
    RawBytes GetBlockDataString(int index) const;
    // The bytes the buffer holds past field 5, empty when none: a disk file's rest of its last
    // sector, kept so that a writer can put it back. Copies, the meta file and undo keep them.
    std::string_view GetDataPastLength(int index) const;
    // Everything of one block; data is a copy of the whole buffer (empty when none). Length is field 5
    // (defaultLength when empty), never more than a buffer holds. True when the values scanned.
    bool GetBlock(int index, blocktypes& type, std::string& values, RawBytes& data, int& length,
                  int& pause, int defaultLength) const;
    // The same without a copy: data points at the buffer the document keeps, nullptr when none.
    bool GetBlock(int index, blocktypes& type, std::string& values, const RawBytes*& data,
                  int& length, int& pause, int defaultLength) const;
    bool GetBlockTypeAndValues(int index, blocktypes& type, std::string& values) const;
    bool GetBlockValuesAndPause(int index, blocktypes& type, std::string& values, int& pause) const;
    bool GetBlockValues(int index, std::string& values) const;
    bool GetUlaPlusPalette(int index, RawBytes& palette) const;

    // Setters; each ends with SetModified(true).
    void SetBlockType(int index, blocktypes type);
    void SetGroup(int index, int group);
    void SetNameText(int index, std::string_view text);
    void SetInfoText(int index, std::string_view text);
    void SetAddress(int index, int address);
    void SetSkip(int index, int skip);
    void SetTargetLength(int index, int length);
    void SetPauseText(int index, std::string_view text);
    void SetGroupAddress(int group, int address);
    void UpdateBlockCrc(int index);
    void ReplaceBlock(int index, const std::string& recordText, TBlockData data);
    // Replaces the buffer; the old one is handed back to the caller (a bad index hands back data).
    // The record stays as it is: the getters never read past the new buffer.
    TBlockData SetBlockDataPointer(int index, TBlockData data);

    // Deletion.
    void DeleteBlock(int index);
    void DeleteBlocksOfTypes(const std::vector<blocktypes>& types);
    // Deletes every block whose flag is set, in one pass: the group numbers come out as DeleteBlock
    // on each of them, first to last, would leave them. Returns the number deleted.
    int DeleteBlocks(const std::vector<bool>& which);

    // Transfer between documents.
    void CopyBlockTo(TSpectrumFile& target, int sourceIndex, int targetIndex) const;
    void AppendBlockTo(TSpectrumFile& target, int index, bool clearTarget, bool joinPrevious) const;
    void AppendBlocksFrom(const TSpectrumFile& source, int first, int last);
    // Inserts copies of all of source's blocks at index (BlockCount() appends) in one pass: copy k
    // gets the group number groups[k], and the blocks from index on move their group numbers by
    // laterDelta (an empty field counting as -1), GroupsShiftedHook told once.
    void InsertCopiesFrom(int index, const TSpectrumFile& source, const std::vector<int>& groups,
                          int laterDelta);
    // Replaces blocks by others in one pass: block at[k] gives way to counts[k] blocks of parts
    // (taken in entry order), which are taken over with their records as they stand, group fields
    // included. No other block's group number moves and no hook is told. parts is left empty.
    void ReplaceBlocks(const std::vector<int>& at, const std::vector<int>& counts,
                       TSpectrumFile& parts);
    void JoinLastBlockToPreviousGroup();

    // Groups.
    // Called before an edit moves the group numbers from a block on (groups >= fromGroup move by
    // delta), so that blocks which name other groups (TZX jumps, calls, loops, selections) keep
    // naming the same blocks. The format layer installs it; a reader joining its last block to the
    // group before it does not call it.
    static inline void (*GroupsShiftedHook)(TSpectrumFile& doc, int fromGroup, int delta) = nullptr;
    // The same for an edit that renumbers many groups at once (deleting a selection): newGroup gives
    // every old number its new one. Without it GroupsShiftedHook is told each shift in turn.
    static inline void (*GroupsRenumberedHook)(TSpectrumFile& doc,
                                               const std::function<int64_t(int64_t)>& newGroup) =
        nullptr;
    bool GetGroupRange(int index, int& first, int& last) const;
    void ShiftGroupNumbers(int fromIndex, int delta);
    int MaxGroupNumber() const;
    int NextGroupNumber() const;
    int FindGroupStart(int group) const;

    // Load dispatch: reads a whole file's bytes through the reader of its kind.
    filetypes LoadFromStream(std::string_view data, const std::string& fileName, int64_t size,
                             uint32_t crc, TProgress* progress, bool showErrors,
                             bool pzxCompatibility, bool implodeTzxGroups);
    void AddFileTypeBlock(filetypes fileType, const std::string& crcText, int64_t size,
                          bool withFileInfo);
    void AddFileTypeAndVersion(filetypes fileType, const std::string& crcText, int64_t size,
                               const std::string& versionText);

    const TSpectrumBlockList& Blocks() const { return blocks_; }
    // The identity of a block (0 for a bad index) and the index of the block that has it (-1).
    uint64_t GetBlockIdentity(int index) const;
    int FindBlockByIdentity(uint64_t identity) const;

private:
    bool Valid(int index) const { return index >= 0 && index < BlockCount(); }
    std::string Field(int index, int field) const;
    void PutField(int index, int field, std::string_view value);
    int IntField(int index, int field, int defaultValue) const;
    // Field 5, but never more than the buffer holds when there is one.
    int SafeLength(int index) const;
    // The buffer a copy of the block gets: all of it, bytes past the length included; none when the
    // length is 0.
    TBlockData CopiedData(int index) const;
    void ShiftGroups(int fromIndex, int delta);
    // Puts an entry with an empty record and data at index (or appends) and gives it its group
    // number; the result is its index.
    int PlaceEntry(int index, TBlockData data, bool joinPrevious, int& group);
    // Writes a group field (empty below 0) and keeps the cached largest number up to date.
    void WriteGroup(int index, int group);
    void GroupRemoved(int group);
    void GroupAdded(int group);
    // Counts the group numbers again from the blocks (after an edit of many blocks at once).
    void RecountGroups();

    TSpectrumBlockList blocks_;
    TBlockListView* listView_ = nullptr;
    std::unique_ptr<TSpectrumBlockImages> blkImages_;
    std::unique_ptr<Tcommondiskimagebase> diskImage_;
    // How many blocks carry each group number (0 and up), so that readers appending thousands of
    // blocks, each asking for the next number, stay linear: an array indexed by number for the
    // numbers up to a few per block, a map for any beyond.
    std::vector<int> groupCounts_;
    int largestDense_ = -1;  // largest number with a count in the array, -1 for none
    std::map<int, int> sparseGroupCounts_;
};

// Record-text routines on a record held by the caller.
void SetRecordLength(std::string& record, int length);
void SetRecordCrc(std::string& record, const RawBytes* data, int length);

}  // namespace vc
