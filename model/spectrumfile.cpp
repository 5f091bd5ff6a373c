#include "model/spectrumfile.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iterator>
#include <utility>

#include "model/blockformats.h"
#include "model/blockimages.h"
#include "model/crc32.h"
#include "model/textfields.h"

namespace vc {

namespace {

constexpr char Separator = '\0';
constexpr int RecordFieldCount = 10;

enum RecordField {
    fType = 1,
    fGroup = 2,
    fName = 3,
    fInfo = 4,
    fLength = 5,
    fAddress = 6,
    fSkip = 7,
    fTargetLength = 8,
    fCrc = 9,
    fPause = 10,
};

// Records from outside (the suite, a replaced block) may come short; every record holds at least
// ten fields so that each field can be set.
void NormalizeRecord(std::string& record) {
    int count = FieldCount(record, Separator);
    if (count == 0) {
        record.assign(RecordFieldCount - 1, Separator);
    } else if (count < RecordFieldCount) {
        record.append(static_cast<size_t>(RecordFieldCount - count), Separator);
    }
}

void PutRecordField(std::string& record, int field, std::string_view value) {
    NormalizeRecord(record);
    SetField(record, field, Separator, value);
}

std::string Decimal(int64_t value) { return std::to_string(value); }

// The decimal digits of value, written backwards from end; the result is where they start.
char* DecimalBefore(char* end, int64_t value) {
    uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    do {
        *--end = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0) *--end = '-';
    return end;
}

void AppendDecimal(std::string& text, int64_t value) {
    char digits[24];
    char* end = digits + sizeof digits;
    text.append(DecimalBefore(end, value), end);
}

// A number field of a record being built: its digits, or nothing.
struct TNumberText {
    char digits[24];
    const char* begin = digits + sizeof digits;
    explicit TNumberText(int64_t value, bool empty = false) {
        if (!empty) begin = DecimalBefore(digits + sizeof digits, value);
    }
    size_t size() const { return static_cast<size_t>(digits + sizeof digits - begin); }
};

// The name and info columns of a block description.
struct TDescription {
    blocktypes type = noblock;
    TBlockArgs args;
    std::string name;
    std::string info;
};

// Readers add thousands of blocks of a few kinds with the same numbers (every data block, the turbo
// timings of a tape, which alternate between header and data), so the last few descriptions without
// a text argument are kept and made only once. One with a text (a name) rarely comes again.
const TDescription& Describe(blocktypes type, const TBlockArgs& args) {
    constexpr size_t Kept = 8;
    struct TRecent {
        TDescription kept[Kept];
        size_t count = 0;
        size_t next = 0;
        TDescription other;
    };
    thread_local TRecent recent;
    const bool keep = std::none_of(args.begin(), args.end(), [](const TBlockArg& arg) {
        return std::holds_alternative<std::string>(arg);
    });
    if (keep) {
        for (size_t i = 0; i < recent.count; ++i)
            if (recent.kept[i].type == type && recent.kept[i].args == args) return recent.kept[i];
    }
    TDescription& entry = keep ? recent.kept[recent.next] : recent.other;
    if (keep) {
        recent.next = (recent.next + 1) % Kept;
        recent.count = std::max(recent.count, recent.next == 0 ? Kept : recent.next);
        entry.args = args;
    }
    entry.type = type;
    entry.name.clear();
    entry.info.clear();
    FormatBlockDescription(type, args, entry.name, entry.info);
    return entry;
}

std::string DecimalOrEmpty(int value, bool empty) { return empty ? std::string() : Decimal(value); }

// "%4.4d": at least four digits, sign in front.
std::string FourDigits(int value) {
    char text[16];
    std::snprintf(text, sizeof text, "%4.4d", value);
    return text;
}

std::string CrcText(const RawBytes* data, int length) {
    if (!data || length <= 0) return {};
    size_t count = std::min(static_cast<size_t>(length), data->size());
    return CRC32TextOf(std::string_view(*data).substr(0, count));
}

int DataSize(const TBlockData& data) {
    if (!data) return 0;
    return data->size() > static_cast<size_t>(INT_MAX) ? INT_MAX : static_cast<int>(data->size());
}

// A record's length field may not promise more than its buffer holds; a longer claim is cut to the
// buffer (and its CRC taken again), so no later reader goes past the data.
void ClampRecordLength(std::string& record, const TBlockData& data) {
    std::string text = GetField(record, fLength, Separator);
    if (text.empty()) return;
    int length = StrToIntOrDefault(text, 0);
    int size = DataSize(data);
    if (length <= size) return;
    PutRecordField(record, fLength, Decimal(size));
    PutRecordField(record, fCrc, CrcText(data ? &*data : nullptr, size));
}

}  // namespace

// ---- Record-text routines ----

void SetRecordLength(std::string& record, int length) {
    PutRecordField(record, fLength, Decimal(length));
}

void SetRecordCrc(std::string& record, const RawBytes* data, int length) {
    PutRecordField(record, fCrc, CrcText(data, length));
}

// ---- Creation and state ----

TSpectrumFile::TSpectrumFile() : blkImages_(std::make_unique<TSpectrumBlockImages>()) {}

TSpectrumFile::~TSpectrumFile() = default;

void TSpectrumFile::Clear() {
    BeginUpdate();
    FreeDiskImage();
    blocks_.clear();
    groupCounts_.clear();
    sparseGroupCounts_.clear();
    largestDense_ = -1;
    EndUpdate();
    SetModified(true);
}

void TSpectrumFile::FreeDiskImage() { diskImage_.reset(); }

void TSpectrumFile::SetDiskImage(std::unique_ptr<Tcommondiskimagebase> image) {
    diskImage_ = std::move(image);
}

void TSpectrumFile::SetModified(bool value) {
    Modified = value;
    if (UpdateCount == 0 && OnModified) OnModified(*this);
}

void TSpectrumFile::BeginUpdate() {
    if (listView_) {
        if (UpdateCount == 0) listView_->BeginItemsUpdate();
        listView_->SetItemCount(BlockCount());
    }
    ++UpdateCount;
}

void TSpectrumFile::EndUpdate() {
    if (UpdateCount > 0) --UpdateCount;
    if (listView_) {
        listView_->SetItemCount(BlockCount());
        if (UpdateCount == 0) {
            listView_->EndItemsUpdate();
            listView_->Refresh();
        }
    }
}

void TSpectrumFile::SetListView(TBlockListView* view) {
    if (view == listView_) return;
    listView_ = view;
    if (listView_) listView_->SetSmallImages(blkImages_.get());
}

void TSpectrumFile::ListViewDestroyed(TBlockListView* view) {
    if (view && view == listView_) listView_ = nullptr;
}

TSpectrumBlockImages& TSpectrumFile::BlkImages() { return *blkImages_; }

const TSpectrumBlockImages& TSpectrumFile::BlkImages() const { return *blkImages_; }

void TSpectrumFile::SetIconScaling(Ticonscaling scaling) { blkImages_->SetIconScaling(scaling); }

bool TSpectrumFile::FillListItem(int index, TListItem& item) const {
    item = TListItem();
    if (!Valid(index)) return false;
    const std::string& record = blocks_[static_cast<size_t>(index)].record;
    item.imageIndex = static_cast<int>(GetBlockType(index));
    item.caption = GetGroupText(index);
    int count = std::max(FieldCount(record, Separator), RecordFieldCount);
    for (int field = fName; field <= count; ++field)
        item.subItems.push_back(GetField(record, field, Separator));
    return true;
}

// ---- Field access ----

std::string TSpectrumFile::Field(int index, int field) const {
    if (!Valid(index)) return {};
    return GetField(blocks_[static_cast<size_t>(index)].record, field, Separator);
}

void TSpectrumFile::PutField(int index, int field, std::string_view value) {
    PutRecordField(blocks_[static_cast<size_t>(index)].record, field, value);
}

int TSpectrumFile::IntField(int index, int field, int defaultValue) const {
    std::string text = Field(index, field);
    if (text.empty()) return defaultValue;
    return StrToIntOrDefault(text, defaultValue);
}

int TSpectrumFile::SafeLength(int index) const {
    int length = IntField(index, fLength, 0);
    const TBlockData& data = blocks_[static_cast<size_t>(index)].data;
    if (data) length = std::min(length, DataSize(data));
    return length;
}

// ---- Groups ----

bool TSpectrumFile::GetGroupRange(int index, int& first, int& last) const {
    first = index;
    last = index;
    if (!Valid(index)) return false;
    int group = GetGroup(index);
    if (group < 0) return false;
    while (first > 0 && GetGroup(first - 1) == group) --first;
    while (last + 1 < BlockCount() && GetGroup(last + 1) == group) ++last;
    return first != last;
}

void TSpectrumFile::GroupRemoved(int group) {
    if (group < 0) return;
    if (static_cast<size_t>(group) < groupCounts_.size()) {
        int& count = groupCounts_[static_cast<size_t>(group)];
        if (count <= 0 || --count > 0 || group != largestDense_) return;
        // The largest number went: the next one down that is still used (groups are mostly dense).
        while (largestDense_ >= 0 && groupCounts_[static_cast<size_t>(largestDense_)] == 0)
            --largestDense_;
        return;
    }
    auto it = sparseGroupCounts_.find(group);
    if (it != sparseGroupCounts_.end() && --it->second <= 0) sparseGroupCounts_.erase(it);
}

void TSpectrumFile::GroupAdded(int group) {
    if (group < 0) return;
    size_t at = static_cast<size_t>(group);
    // Numbers up to a few per block (and the first thousands) are counted in the array; a number
    // set far beyond them by an edit or a file goes to the map, so that it costs no huge array.
    if (at >= groupCounts_.size() && at < 4 * blocks_.size() + 4096) {
        size_t size = std::max(at + 1, groupCounts_.size() * 2);
        size = std::min(size, 4 * blocks_.size() + 4096);
        const size_t old = groupCounts_.size();
        groupCounts_.resize(size, 0);
        // Numbers that were beyond the array and now fall in it move over.
        for (auto it = sparseGroupCounts_.lower_bound(static_cast<int>(old));
             it != sparseGroupCounts_.end() && static_cast<size_t>(it->first) < size;) {
            groupCounts_[static_cast<size_t>(it->first)] += it->second;
            largestDense_ = std::max(largestDense_, it->first);
            it = sparseGroupCounts_.erase(it);
        }
    }
    if (at < groupCounts_.size()) {
        ++groupCounts_[at];
        largestDense_ = std::max(largestDense_, group);
        return;
    }
    ++sparseGroupCounts_[group];
}

void TSpectrumFile::RecountGroups() {
    groupCounts_.clear();
    sparseGroupCounts_.clear();
    largestDense_ = -1;
    for (int i = 0; i < BlockCount(); ++i) GroupAdded(GetGroup(i));
}

void TSpectrumFile::WriteGroup(int index, int group) {
    GroupRemoved(GetGroup(index));
    PutField(index, fGroup, group < 0 ? std::string() : Decimal(group));
    GroupAdded(GetGroup(index));
}

void TSpectrumFile::ShiftGroups(int fromIndex, int delta) {
    if (GroupsShiftedHook && Valid(fromIndex) && (fromIndex < BlockCount() - 1 || delta > 0))
        GroupsShiftedHook(*this, GetGroup(fromIndex), delta);
    for (int i = std::max(fromIndex, 0); i < BlockCount(); ++i) {
        int64_t group = static_cast<int64_t>(GetGroup(i)) + delta;
        WriteGroup(i, static_cast<int>(std::clamp<int64_t>(group, INT_MIN, INT_MAX)));
    }
}

void TSpectrumFile::ShiftGroupNumbers(int fromIndex, int delta) {
    ShiftGroups(fromIndex, delta);
    SetModified(true);
}

int TSpectrumFile::MaxGroupNumber() const {
    if (!sparseGroupCounts_.empty()) return sparseGroupCounts_.rbegin()->first;
    return std::max(largestDense_, 0);
}

int TSpectrumFile::NextGroupNumber() const {
    int max = MaxGroupNumber();
    return max == INT_MAX ? max : max + 1;
}

int TSpectrumFile::FindGroupStart(int group) const {
    for (int i = 0; i < BlockCount(); ++i)
        if (GetGroup(i) == group) return i;
    return -1;
}

// ---- Constructors ----

int TSpectrumFile::PlaceEntry(int index, TBlockData data, bool joinPrevious, int& group) {
    TSpectrumBlock entry{std::string(), std::move(data)};
    if (Valid(index)) {
        // Inserting at the start of a group opens a new group there and moves every later group up;
        // inserting inside a group joins it. JoinPrevious has no meaning here: callers that insert
        // at an index pass false.
        group = GetGroup(index);
        int first = 0;
        int last = 0;
        if (!GetGroupRange(index, first, last) || first == index) ShiftGroups(index, +1);
        blocks_.insert(blocks_.begin() + index, std::move(entry));
    } else {
        group = NextGroupNumber() - (joinPrevious ? 1 : 0);
        index = BlockCount();
        blocks_.push_back(std::move(entry));
    }
    // Ten fields of which only the group is set; below 0 it is empty and counts as no group.
    std::string& record = blocks_[static_cast<size_t>(index)].record;
    record.assign(1, Separator);
    if (group >= 0) AppendDecimal(record, group);
    record.append(RecordFieldCount - 2, Separator);
    GroupAdded(group);
    return index;
}

void TSpectrumFile::Reserve(int count) {
    if (count > 0) blocks_.reserve(static_cast<size_t>(count));
}

int TSpectrumFile::InsertBlock(int index, blocktypes type, const TBlockArgs& args, int pause,
                               TBlockData data, int length, bool joinPrevious,
                               std::optional<uint32_t> dataCrc) {
    // The arguments are the caller's promise to fit the pattern; when they do not, the block is
    // kept with the description the formatter could make.
    const TDescription& description = Describe(type, args);
    // The length field may not exceed the data: a longer one is cut to what the buffer holds.
    if (length >= 0) length = std::min(length, DataSize(data));
    int group = 0;
    int at = PlaceEntry(index, std::move(data), joinPrevious, group);
    TSpectrumBlock& block = blocks_[static_cast<size_t>(at)];
    const RawBytes* buffer = block.data ? &*block.data : nullptr;
    // The whole record in one go: type, group, name, info, length, address, skip, target length,
    // CRC, pause (what the field setters would make of an empty record, without a scan per field).
    // The separator is #0, so the string starts out as ten empty fields and only the texts are put in.
    static_assert(Separator == '\0');
    const TNumberText typeText(static_cast<int>(type));
    const TNumberText groupText(group, group < 0);
    const TNumberText lengthText(length, length < 0);
    const TNumberText pauseText(pause, pause < 0);
    const bool hasCrc = buffer && length > 0;
    uint32_t crc = 0;
    if (hasCrc) {
        const size_t count = std::min(static_cast<size_t>(length), buffer->size());
        crc = dataCrc && count == buffer->size() ? *dataCrc : CRC32OfBuffer(buffer->data(), count);
    }
    const std::string& name = description.name;
    const std::string& info = description.info;
    std::string record(typeText.size() + groupText.size() + name.size() + info.size() +
                           lengthText.size() + (hasCrc ? 8 : 0) + pauseText.size() +
                           (RecordFieldCount - 1),
                       Separator);
    char* p = record.data();
    auto put = [&p](const char* text, size_t size) {
        std::memcpy(p, text, size);
        p += size + 1;
    };
    put(typeText.begin, typeText.size());
    put(groupText.begin, groupText.size());
    put(name.data(), name.size());
    put(info.data(), info.size());
    put(lengthText.begin, lengthText.size());
    p += 3;  // address, skip, target length
    if (hasCrc) {
        static const char Hex[] = "0123456789ABCDEF";
        for (int i = 7; i >= 0; --i, crc >>= 4) p[i] = Hex[crc & 15];
        p += 8;
    }
    ++p;
    std::memcpy(p, pauseText.begin, pauseText.size());
    block.record = std::move(record);
    SetModified(true);
    return group;
}

int TSpectrumFile::AddBlock(blocktypes type, const TBlockArgs& args, TBlockData data, int length,
                            int pause, bool joinPrevious, std::optional<uint32_t> dataCrc) {
    return InsertBlock(-1, type, args, pause, std::move(data), length, joinPrevious, dataCrc);
}

int TSpectrumFile::AddDataBlock(blocktypes type, TBlockData data, int length, int pause,
                                bool joinPrevious, std::optional<uint32_t> dataCrc) {
    return InsertBlock(-1, type, {}, pause, std::move(data), length, joinPrevious, dataCrc);
}

int TSpectrumFile::AddInfoBlock(blocktypes type, const TBlockArgs& args, bool joinPrevious) {
    return InsertBlock(-1, type, args, -1, std::nullopt, -1, joinPrevious);
}

int TSpectrumFile::AddInfoBlockWithPause(blocktypes type, const TBlockArgs& args, int pause,
                                         bool joinPrevious) {
    return InsertBlock(-1, type, args, pause, std::nullopt, -1, joinPrevious);
}

int TSpectrumFile::AddPlainBlock(blocktypes type, bool joinPrevious) {
    return InsertBlock(-1, type, {}, -1, std::nullopt, -1, joinPrevious);
}

int TSpectrumFile::InsertDataBlock(int index, blocktypes type, TBlockData data, int length,
                                   int pause) {
    return InsertBlock(index, type, {}, pause, std::move(data), length, false);
}

int TSpectrumFile::InsertBlockWithArgs(int index, blocktypes type, const TBlockArgs& args,
                                       TBlockData data, int length, int pause) {
    return InsertBlock(index, type, args, pause, std::move(data), length, false);
}

int TSpectrumFile::InsertBlockRecord(int index, const std::string& recordText, TBlockData data,
                                     bool joinPrevious) {
    std::string record = recordText;
    NormalizeRecord(record);
    ClampRecordLength(record, data);
    int group = 0;
    int at = PlaceEntry(index, std::move(data), joinPrevious, group);
    PutRecordField(record, fGroup, group < 0 ? std::string() : Decimal(group));
    blocks_[static_cast<size_t>(at)].record = std::move(record);
    SetModified(true);
    return group;
}

// ---- Getters ----

std::string TSpectrumFile::GetBlockRecord(int index) const {
    if (!Valid(index)) return {};
    return blocks_[static_cast<size_t>(index)].record;
}

blocktypes TSpectrumFile::GetBlockType(int index) const {
    int ordinal = IntField(index, fType, 0);
    if (ordinal < 0 || ordinal >= BlockTypeCount) return noblock;
    return static_cast<blocktypes>(ordinal);
}

bool TSpectrumFile::TryGetBlockType(int index, blocktypes& type) const {
    if (!Valid(index)) return false;
    type = GetBlockType(index);
    return true;
}

int TSpectrumFile::GetGroup(int index) const { return IntField(index, fGroup, -1); }

std::string TSpectrumFile::GetGroupText(int index) const {
    if (!Valid(index)) return {};
    return FourDigits(IntField(index, fGroup, 0));
}

std::string TSpectrumFile::GetNameText(int index) const { return Field(index, fName); }

std::string TSpectrumFile::GetInfoText(int index) const { return Field(index, fInfo); }

int TSpectrumFile::GetLength(int index) const {
    if (!Valid(index)) return 0;
    return SafeLength(index);
}

int TSpectrumFile::GetAddress(int index, bool inherit) const {
    int address = IntField(index, fAddress, -1);
    if (address >= 0 || !inherit) return address;
    int group = GetGroup(index);
    if (group < 0) return -1;
    // The block continues where the nearest earlier block of its group with an address ends.
    int64_t between = 0;
    for (int i = index - 1; i >= 0 && GetGroup(i) == group; --i) {
        int64_t length = std::max(SafeLength(i), 0);
        int own = IntField(i, fAddress, -1);
        if (own >= 0) return static_cast<int>(std::min<int64_t>(own + length + between, INT_MAX));
        between += length;
    }
    return -1;
}

int TSpectrumFile::GetSkip(int index) const { return IntField(index, fSkip, 0); }

int TSpectrumFile::GetTargetLength(int index) const { return IntField(index, fTargetLength, -1); }

std::string TSpectrumFile::GetPauseText(int index) const { return Field(index, fPause); }

const RawBytes* TSpectrumFile::GetBlockData(int index) const {
    if (!Valid(index)) return nullptr;
    const TBlockData& data = blocks_[static_cast<size_t>(index)].data;
    return data ? &*data : nullptr;
}

RawBytes* TSpectrumFile::GetBlockDataMutable(int index) {
    if (!Valid(index)) return nullptr;
    TBlockData& data = blocks_[static_cast<size_t>(index)].data;
    return data ? &*data : nullptr;
}

RawBytes TSpectrumFile::GetBlockDataString(int index) const {
    const RawBytes* data = GetBlockData(index);
    if (!data) return {};
    int length = SafeLength(index);
    if (length <= 0) return {};
    return data->substr(0, static_cast<size_t>(length));
}

std::string_view TSpectrumFile::GetDataPastLength(int index) const {
    const RawBytes* data = GetBlockData(index);
    if (!data || GetField(blocks_[static_cast<size_t>(index)].record, fLength, Separator).empty()) return {};
    return std::string_view(*data).substr(static_cast<size_t>(std::max(SafeLength(index), 0)));
}

TBlockData TSpectrumFile::CopiedData(int index) const {
    if (SafeLength(index) <= 0) return std::nullopt;
    return *blocks_[static_cast<size_t>(index)].data;
}

bool TSpectrumFile::GetBlock(int index, blocktypes& type, std::string& values,
                             const RawBytes*& data, int& length, int& pause,
                             int defaultLength) const {
    if (!Valid(index)) return false;
    const TSpectrumBlock& block = blocks_[static_cast<size_t>(index)];
    bool ok = GetBlockTypeAndValues(index, type, values);
    data = block.data ? &*block.data : nullptr;
    length = IntField(index, fLength, defaultLength);
    if (block.data) length = std::min(length, DataSize(block.data));
    pause = ParsePauseText(Field(index, fPause));
    return ok;
}

bool TSpectrumFile::GetBlock(int index, blocktypes& type, std::string& values, RawBytes& data,
                             int& length, int& pause, int defaultLength) const {
    if (!Valid(index)) return false;
    const RawBytes* buffer = nullptr;
    bool ok = GetBlock(index, type, values, buffer, length, pause, defaultLength);
    data = buffer ? *buffer : RawBytes();
    return ok;
}

bool TSpectrumFile::GetBlockTypeAndValues(int index, blocktypes& type, std::string& values) const {
    if (!Valid(index)) return false;
    std::string scanned;
    blocktypes parsedType = noblock;
    bool ok = ParseBlockRecord(blocks_[static_cast<size_t>(index)].record, parsedType, scanned);
    type = GetBlockType(index);
    values = std::move(scanned);
    return ok;
}

bool TSpectrumFile::GetBlockValuesAndPause(int index, blocktypes& type, std::string& values,
                                           int& pause) const {
    if (!Valid(index)) return false;
    bool ok = GetBlockTypeAndValues(index, type, values);
    pause = ParsePauseText(Field(index, fPause));
    return ok;
}

bool TSpectrumFile::GetBlockValues(int index, std::string& values) const {
    blocktypes type = noblock;
    return GetBlockTypeAndValues(index, type, values);
}

bool TSpectrumFile::GetUlaPlusPalette(int index, RawBytes& palette) const {
    if (!Valid(index) || GetBlockType(index) != ulapluspalette) return false;
    const RawBytes* data = GetBlockData(index);
    if (!data || SafeLength(index) != 64) return false;
    palette = data->substr(0, 64);
    return true;
}

// ---- Setters ----

void TSpectrumFile::SetBlockType(int index, blocktypes type) {
    if (!Valid(index)) return;
    PutField(index, fType, Decimal(static_cast<int>(type)));
    SetModified(true);
}

void TSpectrumFile::SetGroup(int index, int group) {
    if (!Valid(index)) return;
    WriteGroup(index, group);
    SetModified(true);
}

void TSpectrumFile::SetNameText(int index, std::string_view text) {
    if (!Valid(index)) return;
    PutField(index, fName, SanitizedBlockText(text));
    SetModified(true);
}

void TSpectrumFile::SetInfoText(int index, std::string_view text) {
    if (!Valid(index)) return;
    PutField(index, fInfo, SanitizedBlockText(text));
    SetModified(true);
}

void TSpectrumFile::SetAddress(int index, int address) {
    if (!Valid(index)) return;
    PutField(index, fAddress, DecimalOrEmpty(address, address < 0));
    SetModified(true);
}

void TSpectrumFile::SetSkip(int index, int skip) {
    if (!Valid(index)) return;
    PutField(index, fSkip, DecimalOrEmpty(skip, skip == 0));
    SetModified(true);
}

void TSpectrumFile::SetTargetLength(int index, int length) {
    if (!Valid(index)) return;
    PutField(index, fTargetLength, DecimalOrEmpty(length, length < 0));
    SetModified(true);
}

void TSpectrumFile::SetPauseText(int index, std::string_view text) {
    if (!Valid(index)) return;
    // A separator character in the text would shift every later field of the record.
    PutField(index, fPause, SanitizedBlockText(text));
    SetModified(true);
}

void TSpectrumFile::SetGroupAddress(int group, int address) {
    int index = FindGroupStart(group);
    if (index < 0) return;
    SetAddress(index, address);
}

void TSpectrumFile::UpdateBlockCrc(int index) {
    if (!Valid(index)) return;
    TSpectrumBlock& block = blocks_[static_cast<size_t>(index)];
    SetRecordCrc(block.record, block.data ? &*block.data : nullptr, SafeLength(index));
    SetModified(true);
}

uint64_t TSpectrumFile::GetBlockIdentity(int index) const {
    return Valid(index) ? blocks_[static_cast<size_t>(index)].identity.Value() : 0;
}

int TSpectrumFile::FindBlockByIdentity(uint64_t identity) const {
    if (identity == 0) return -1;
    for (size_t i = 0; i < blocks_.size(); ++i)
        if (blocks_[i].identity.Value() == identity) return static_cast<int>(i);
    return -1;
}

void TSpectrumFile::ReplaceBlock(int index, const std::string& recordText, TBlockData data) {
    if (!Valid(index)) return;
    TSpectrumBlock& block = blocks_[static_cast<size_t>(index)];
    std::string oldGroup = GetField(block.record, fGroup, Separator);
    GroupRemoved(GetGroup(index));
    std::string record = recordText;
    NormalizeRecord(record);
    ClampRecordLength(record, data);
    PutRecordField(record, fGroup,
                   oldGroup.empty() ? std::string() : FourDigits(StrToIntOrDefault(oldGroup, 0)));
    block.record = std::move(record);
    block.data = std::move(data);
    GroupAdded(GetGroup(index));
    SetModified(true);
}

TBlockData TSpectrumFile::SetBlockDataPointer(int index, TBlockData data) {
    if (!Valid(index)) return data;
    TBlockData old = std::exchange(blocks_[static_cast<size_t>(index)].data, std::move(data));
    SetModified(true);
    return old;
}

// ---- Deletion ----

void TSpectrumFile::DeleteBlock(int index) {
    if (!Valid(index)) return;
    BeginUpdate();
    int first = 0;
    int last = 0;
    // The only block of its group: the later groups move down so the numbers stay without gaps.
    if (!GetGroupRange(index, first, last)) ShiftGroups(index, -1);
    GroupRemoved(GetGroup(index));
    blocks_.erase(blocks_.begin() + index);
    EndUpdate();
    SetModified(true);
}

int TSpectrumFile::DeleteBlocks(const std::vector<bool>& which) {
    const int count = BlockCount();
    auto goes = [&which](int i) { return static_cast<size_t>(i) < which.size() && which[i]; };
    // First the numbers, as deleting one block after the other would shift them: a block alone in
    // its group (its neighbours at that moment: the last block kept and the next one) lowers every
    // later number by one. Thresholds are the numbers the hook would be told, in that order.
    std::vector<int> newGroups(static_cast<size_t>(count), -1);
    std::vector<int64_t> thresholds;
    int64_t shift = 0;
    bool haveKept = false;
    int64_t keptGroup = 0;
    int deleted = 0;
    // A shifted number below 0 is written as an empty field, which reads as -1.
    auto shifted = [&](int i) { return std::max<int64_t>(GetGroup(i) + shift, -1); };
    for (int i = 0; i < count; ++i) {
        const int64_t group = shifted(i);
        if (!goes(i)) {
            newGroups[static_cast<size_t>(i)] =
                static_cast<int>(std::clamp<int64_t>(group, INT_MIN, INT_MAX));
            haveKept = true;
            keptGroup = group;
            continue;
        }
        ++deleted;
        const bool joined = group >= 0 && ((haveKept && keptGroup == group) ||
                                           (i + 1 < count && shifted(i + 1) == group));
        if (joined) continue;
        if (i + 1 < count) thresholds.push_back(group);
        --shift;
    }
    if (deleted == 0) return 0;
    BeginUpdate();
    if (!thresholds.empty()) {
        if (GroupsRenumberedHook) {
            // Told one after the other, threshold j (counted from 0) sees the numbers already
            // lowered j times; in the old numbers it stands at threshold + j. Those rise strictly
            // in any document numbered in list order, and then a number loses one for each old
            // threshold at or below it.
            std::vector<int64_t> original(thresholds.size());
            for (size_t j = 0; j < thresholds.size(); ++j)
                original[j] = thresholds[j] + static_cast<int64_t>(j);
            const bool ordered = std::adjacent_find(original.begin(), original.end(),
                                                    std::greater_equal<int64_t>()) == original.end();
            GroupsRenumberedHook(*this, [&](int64_t number) {
                if (ordered)
                    return number - (std::upper_bound(original.begin(), original.end(), number) -
                                     original.begin());
                for (int64_t threshold : thresholds)
                    if (number >= threshold) --number;
                return number;
            });
        } else if (GroupsShiftedHook) {
            for (int64_t threshold : thresholds)
                GroupsShiftedHook(*this, static_cast<int>(std::clamp<int64_t>(threshold, INT_MIN, INT_MAX)), -1);
        }
    }
    TSpectrumBlockList kept;
    kept.reserve(static_cast<size_t>(count - deleted));
    for (int i = 0; i < count; ++i) {
        if (goes(i)) continue;
        const int group = newGroups[static_cast<size_t>(i)];
        if (GetGroup(i) != group) PutField(i, fGroup, group < 0 ? std::string() : Decimal(group));
        kept.push_back(std::move(blocks_[static_cast<size_t>(i)]));
    }
    blocks_ = std::move(kept);
    RecountGroups();
    EndUpdate();
    SetModified(true);
    return deleted;
}

void TSpectrumFile::DeleteBlocksOfTypes(const std::vector<blocktypes>& types) {
    // Deleting the first listed block again and again comes to deleting them all in list order.
    std::vector<bool> which(static_cast<size_t>(BlockCount()), false);
    for (int i = 0; i < BlockCount(); ++i)
        which[static_cast<size_t>(i)] =
            std::find(types.begin(), types.end(), GetBlockType(i)) != types.end();
    BeginUpdate();
    DeleteBlocks(which);
    EndUpdate();
    SetModified(true);
}

// ---- Transfer between documents ----

void TSpectrumFile::CopyBlockTo(TSpectrumFile& target, int sourceIndex, int targetIndex) const {
    if (!Valid(sourceIndex) || !target.Valid(targetIndex)) return;
    std::string record = blocks_[static_cast<size_t>(sourceIndex)].record;
    TBlockData data = CopiedData(sourceIndex);
    TSpectrumBlock& block = target.blocks_[static_cast<size_t>(targetIndex)];
    NormalizeRecord(record);
    PutRecordField(record, fGroup, GetField(block.record, fGroup, Separator));
    block.record = std::move(record);
    block.data = std::move(data);
    target.SetModified(true);
}

void TSpectrumFile::AppendBlockTo(TSpectrumFile& target, int index, bool clearTarget,
                                  bool joinPrevious) const {
    if (!Valid(index)) return;
    // Taken before a Clear, so a document that appends to itself still has the block.
    std::string record = blocks_[static_cast<size_t>(index)].record;
    TBlockData data = CopiedData(index);
    if (clearTarget) target.Clear();
    int group = 0;
    // Joining at placement gives the number a shift of the new block by -1 would.
    int at = target.PlaceEntry(-1, std::nullopt, joinPrevious, group);
    TSpectrumBlock& block = target.blocks_[static_cast<size_t>(at)];
    NormalizeRecord(record);
    PutRecordField(record, fGroup, GetField(block.record, fGroup, Separator));
    block.record = std::move(record);
    block.data = std::move(data);
    target.SetModified(true);
}

void TSpectrumFile::AppendBlocksFrom(const TSpectrumFile& source, int first, int last) {
    int count = source.BlockCount();
    if (last < 0 || last >= count) last = count - 1;
    first = std::max(first, 0);
    if (first > last) return;
    BeginUpdate();
    int previousGroup = 0;
    for (int i = first; i <= last; ++i) {
        int sourceGroup = source.GetGroup(i);
        // The first block always opens a new group; a later one follows its source neighbour.
        bool join = i > first && sourceGroup == previousGroup;
        previousGroup = sourceGroup;
        int group = 0;
        int at = PlaceEntry(-1, std::nullopt, join, group);
        source.CopyBlockTo(*this, i, at);
    }
    EndUpdate();
    SetModified(true);
}

void TSpectrumFile::InsertCopiesFrom(int index, const TSpectrumFile& source,
                                     const std::vector<int>& groups, int laterDelta) {
    index = std::clamp(index, 0, BlockCount());
    // The copies first: source may be this document.
    TSpectrumBlockList copies;
    copies.reserve(static_cast<size_t>(source.BlockCount()));
    for (int k = 0; k < source.BlockCount(); ++k) {
        TSpectrumBlock copy{source.blocks_[static_cast<size_t>(k)].record, source.CopiedData(k)};
        const int group = static_cast<size_t>(k) < groups.size() ? groups[static_cast<size_t>(k)] : -1;
        PutRecordField(copy.record, fGroup, group < 0 ? std::string() : Decimal(group));
        copies.push_back(std::move(copy));
    }
    BeginUpdate();
    if (laterDelta != 0 && Valid(index)) {
        if (GroupsShiftedHook) GroupsShiftedHook(*this, GetGroup(index), laterDelta);
        for (int i = index; i < BlockCount(); ++i) {
            const int64_t group = static_cast<int64_t>(GetGroup(i)) + laterDelta;
            const int clamped = static_cast<int>(std::clamp<int64_t>(group, INT_MIN, INT_MAX));
            PutField(i, fGroup, clamped < 0 ? std::string() : Decimal(clamped));
        }
    }
    blocks_.insert(blocks_.begin() + index, std::make_move_iterator(copies.begin()),
                   std::make_move_iterator(copies.end()));
    RecountGroups();
    EndUpdate();
    SetModified(true);
}

void TSpectrumFile::ReplaceBlocks(const std::vector<int>& at, const std::vector<int>& counts,
                                  TSpectrumFile& parts) {
    if (&parts == this) return;
    const size_t count = blocks_.size();
    const size_t entries = std::min(at.size(), counts.size());
    // Where each entry's parts start in parts and how many it has; an entry for a bad index, or for
    // a block another entry replaces already, is passed over with its parts.
    std::vector<int> entryOf(count, -1);
    std::vector<std::pair<size_t, size_t>> partRange(entries);
    size_t total = count;
    size_t offset = 0;
    for (size_t k = 0; k < entries; ++k) {
        const size_t taken = std::min(static_cast<size_t>(std::max(counts[k], 0)),
                                      parts.blocks_.size() - offset);
        partRange[k] = {offset, taken};
        offset += taken;
        const int index = at[k];
        if (index < 0 || static_cast<size_t>(index) >= count || entryOf[static_cast<size_t>(index)] >= 0)
            continue;
        entryOf[static_cast<size_t>(index)] = static_cast<int>(k);
        total += taken - 1;
    }
    TSpectrumBlockList result;
    result.reserve(total);
    for (size_t i = 0; i < count; ++i) {
        if (entryOf[i] < 0) {
            result.push_back(std::move(blocks_[i]));
            continue;
        }
        const auto [first, taken] = partRange[static_cast<size_t>(entryOf[i])];
        for (size_t j = first; j < first + taken; ++j) result.push_back(std::move(parts.blocks_[j]));
    }
    parts.Clear();
    BeginUpdate();
    blocks_ = std::move(result);
    RecountGroups();
    EndUpdate();
    SetModified(true);
}

void TSpectrumFile::JoinLastBlockToPreviousGroup() {
    if (BlockCount() >= 2) ShiftGroupNumbers(BlockCount() - 1, -1);
}

}  // namespace vc
