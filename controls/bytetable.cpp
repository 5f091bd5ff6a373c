/*
 * Keeps a byte buffer with its selection and coloured ranges, turns it into display texts and
 * applies edits to it. Insert, delete, append and replace build a new buffer and hand it to
 * SetDataBlock, where the owner's handler may alter or refuse it; a single changed value is
 * written straight into the buffer instead. The selection is a pair of indexes with -1 for none,
 * and code that needs a range gets it in ascending order from Selection. Areas ask their table for
 * its size when they are clamped or tested. Two free functions load and save whole files and
 * report failures to the user.
 */
#include "controls/bytetable.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "model/textfields.h"
#include "model/userinterface.h"

namespace vc {

namespace {

// digits is a minimum width, padded with zeros: 10 with 2 digits gives 0A, with 1 digit A, and a
// larger value is not cut. A 64-bit value needs at most 16 hex digits, so 24 characters hold it
// with its terminator.
std::string UpperHex(int64_t value, int digits) {
    char text[24];
    std::snprintf(text, sizeof text, "%0*llX", digits, static_cast<long long>(value));
    return text;
}

std::string Trimmed(const std::string& text) {
    size_t a = text.find_first_not_of(" \t\r\n");
    // Text of nothing but blanks has to leave here, because substr throws when it is given npos as
    // its start.
    if (a == std::string::npos) return {};
    size_t b = text.find_last_not_of(" \t\r\n");
    return text.substr(a, b - a + 1);
}

// The blank (32) is left out on purpose of the range 33 to 126, so it shows as #32 in a value cell
// and as a dot in the row text.
bool Printable(uint8_t b) { return b >= 33 && b <= 126; }

}  // namespace

const char* ByteDisplayModeName(TByteDisplayMode mode) {
    switch (mode) {
        case bd_hexadecimal: return "hexadecimal";
        case bd_ascii: return "ascii";
        default: return "decimal";
    }
}

// ---- Areas ----

int TByteArea::Size() const { return owner_ ? owner_->DataSize() : 0; }

void TByteArea::Changed() {
    if (owner_) owner_->AreasChanged();
}

void TByteArea::SetStart(int value) {
    if (value == start_) return;
    // With an empty buffer Size() - 1 is -1, and the outer max turns that into start 0.
    start_ = std::max(0, std::min(value, Size() - 1));
    // Moving the start keeps the count rather than the stop and cuts it at the buffer's end: in 10
    // bytes, start 2 with count 5 moved to start 8 leaves count 2.
    count_ = std::max(0, std::min(count_, Size() - start_));
    Changed();
}

void TByteArea::SetCount(int value) {
    if (value == count_) return;
    count_ = std::max(0, std::min(value, Size() - start_));
    Changed();
}

void TByteArea::SetStop(int value) {
    if (value == Stop()) return;
    // The stop is inclusive and is stored as a count: start 4 and stop 9 give 6, but in a buffer
    // of 8 bytes the count is cut to 4 and Stop() becomes 7. A stop before the start gives count
    // 0.
    count_ = std::max(0, std::min(value - start_ + 1, Size() - start_));
    Changed();
}

void TByteArea::SetTextColor(uint32_t rgb) {
    if (rgb == textColor_) return;
    textColor_ = rgb;
    Changed();
}

void TByteArea::SetCellColor(uint32_t rgb) {
    if (rgb == cellColor_) return;
    cellColor_ = rgb;
    Changed();
}

// Copies the range without clamping it, so it may lie outside this owner's buffer; Holds then
// answers false for every index until the range fits.
void TByteArea::Assign(const TByteArea& other) {
    start_ = other.start_;
    count_ = other.count_;
    Changed();
}

bool TByteArea::Holds(int index) const {
    int stop = Stop();
    // A count of 0 puts stop one below start, so the test start_ <= stop keeps an empty area from
    // colouring anything.
    return start_ >= 0 && stop < Size() && start_ <= stop && index >= start_ && index <= stop;
}

// ---- Buffer ----

void TByteTable::SetDataBlock(RawBytes value) {
    bool canChange = true;
    if (OnDatablockChanging) OnDatablockChanging(value, canChange);
    // The comparison comes after the handler, which receives value by reference and may have
    // rewritten it. An identical buffer ends here without a repaint or an event.
    if (!canChange || value == data_) return;
    bool lengthChanged = value.size() != data_.size();
    data_ = std::move(value);
    // At an unchanged length both ends still point into the buffer, so the selection survives. It
    // is cleared before Changed, so the owner's handler does not see indexes from the old length.
    if (lengthChanged) ClearSelection();
    Repaint();
    MarkStatusDirty();
    Changed();
}

void TByteTable::SetDataSize(int size) {
    bool canChange = true;
    if (OnDatablockSizeChanging) OnDatablockSizeChanging(size, canChange);
    // The size is tested after the handler because the handler may replace it, even with a
    // negative one.
    if (!canChange || size < 0 || size == DataSize()) return;
    data_.resize(static_cast<size_t>(size), '\0');
    ClearSelection();
    Repaint();
    MarkStatusDirty();
    Changed();
}

uint8_t* TByteTable::DataPointer() {
    return data_.empty() ? nullptr : reinterpret_cast<uint8_t*>(data_.data());
}

// ---- Selection ----

int TByteTable::ClampIndex(int value) const {
    // The lower bound -1 means no selection; an empty buffer has the upper bound -1 too, so
    // SelectAll on it selects nothing.
    return std::max(-1, std::min(value, DataSize() - 1));
}

void TByteTable::SetSelStart(int value) {
    selStart_ = ClampIndex(value);
    selectionDirty_ = true;
    MarkStatusDirty();
    Repaint();
}

void TByteTable::SetSelStop(int value) {
    selStop_ = ClampIndex(value);
    selectionDirty_ = true;
    MarkStatusDirty();
    Repaint();
}

void TByteTable::SelectAll() {
    SetSelStart(0);
    SetSelStop(DataSize() - 1);
}

void TByteTable::ClearSelection() {
    SetSelStart(-1);
    SetSelStop(-1);
}

bool TByteTable::Selection(int& min, int& max) const {
    min = std::min(selStart_, selStop_);
    max = std::max(selStart_, selStop_);
    // One unset end is enough to make min -1 and the selection invalid, so a half-set selection
    // counts as none.
    if (min >= 0 && max < DataSize()) return true;
    min = 0;
    max = -1;
    return false;
}

void TByteTable::SetStartAddress(int value) {
    if (value == startAddress_) return;
    startAddress_ = value;
    Repaint();
    MarkStatusDirty();
    Changed();
}

void TByteTable::SetDisplayMode(TByteDisplayMode mode) {
    if (mode == mode_) return;
    mode_ = mode;
    MarkStatusDirty();
    Repaint();
}

void TByteTable::MarkStatusDirty() {
    statusDirty_ = true;
    if (OnDirty) OnDirty();
}

// ---- Areas of the table ----

TByteArea* TByteTable::AddArea() {
    areas_.push_back(std::make_unique<TByteArea>(this));
    Repaint();
    // The table owns the area. The pointer stays good while further areas are added, because the
    // vector holds pointers, but it dies with ClearAreas or AssignAreas.
    return areas_.back().get();
}

TByteArea* TByteTable::Area(int index) const {
    if (index < 0 || index >= AreaCount()) return nullptr;
    return areas_[static_cast<size_t>(index)].get();
}

void TByteTable::ClearAreas() {
    areas_.clear();
    Repaint();
}

void TByteTable::AssignAreas(const TByteTable& other) {
    if (&other == this) return;
    areas_.clear();
    for (const auto& area : other.areas_) {
        areas_.push_back(std::make_unique<TByteArea>(this));
        // Through the setters, so a range longer than this buffer is cut to it.
        areas_.back()->SetStart(area->Start());
        // Start has to be set before Count, since SetCount cuts the count at the space left after
        // start_.
        areas_.back()->SetCount(area->Count());
    }
    Repaint();
}

const TByteArea* TByteTable::AreaAt(int index) const {
    for (const auto& area : areas_)
        if (area->Holds(index)) return area.get();
    return nullptr;
}

// ---- Texts ----

std::string TByteTable::AddressText(int address) const {
    // The cast to 32 bits keeps a negative address at eight digits: -1 reads FFFFFFFF, not sixteen
    // F's.
    if (mode_ == bd_hexadecimal) return UpperHex(static_cast<uint32_t>(address), 1);
    return std::to_string(address);
}

std::string TByteTable::RowCaption(int row) const {
    if (row < 0 || row >= RowCount()) return {};
    return AddressText(row * 8 + startAddress_);
}

std::string TByteTable::ValueText(int row, int k) const {
    if (row < 0 || k < 0 || k > 7) return {};
    // Computed in 64 bits so that a very large row number cannot overflow before it is compared
    // with the buffer size.
    int64_t i = static_cast<int64_t>(row) * 8 + k;
    if (i >= DataSize()) return {};
    auto b = static_cast<uint8_t>(data_[static_cast<size_t>(i)]);
    switch (mode_) {
        case bd_hexadecimal: return UpperHex(b, 2);
        case bd_ascii:
            if (Printable(b)) return std::string(1, static_cast<char>(b));
            // An unprintable byte becomes # and its decimal value, such as #10, the same form that
            // ApplyChangeAnswer reads back.
            return std::string(1, '#').append(std::to_string(b));
        default: return std::to_string(b);
    }
}

std::string TByteTable::RowText(int row) const {
    std::string text;
    if (row < 0) return text;
    for (int64_t i = static_cast<int64_t>(row) * 8; i < static_cast<int64_t>(row) * 8 + 8 && i < DataSize(); ++i) {
        auto b = static_cast<uint8_t>(data_[static_cast<size_t>(i)]);
        text.push_back(Printable(b) ? static_cast<char>(b) : '.');
    }
    return text;
}

std::string TByteTable::StatusText() const {
    if (data_.empty()) return "empty";
    std::string text = std::to_string(DataSize()) + " bytes";
    int min = 0;
    int max = -1;
    if (Selection(min, max)) {
        // Shown as addresses, not indexes: bytes 2 to 5 with start address 100 read 102...105 (=4
        // bytes).
        text += ";  selected byte(s): " + AddressText(startAddress_ + min);
        if (max > min)
            text += "..." + AddressText(startAddress_ + max) + " (=" + std::to_string(max - min + 1) +
                    " bytes)";
    }
    return text;
}

// ---- Changing one value ----

bool TByteTable::CanChangeValue(int index) const {
    int min = 0;
    int max = -1;
    return !denied_ && Selection(min, max) && min == max && index >= 0 && index < DataSize();
}

std::string TByteTable::ChangeCaption() const {
    return std::string("Change value (") + ByteDisplayModeName(mode_) + ")";
}

std::string TByteTable::ChangePrompt(int index) const {
    return "new value for address " + AddressText(index) + ":";
}

std::string TByteTable::ChangeDefault(int index) const {
    if (index < 0 || index >= DataSize()) return {};
    auto b = static_cast<uint8_t>(data_[static_cast<size_t>(index)]);
    if (mode_ == bd_hexadecimal) return UpperHex(b, 1);
    if (mode_ == bd_ascii) return ValueText(index / 8, index % 8);
    return std::to_string(b);
}

bool TByteTable::ApplyChangeAnswer(int index, const std::string& answer) {
    if (!CanChangeValue(index)) return false;
    std::string text = Trimmed(answer);
    // -1 stands for an answer that gives no value; the range test further down refuses it together
    // with values above 255.
    int64_t value = -1;
    if (mode_ == bd_ascii) {
        // An answer of one character is that character, even a blank.
        if (answer.size() == 1) value = static_cast<uint8_t>(answer[0]);
        else if (text.size() > 1 && text[0] == '#') value = StrToIntDefault(text.substr(1), -1);
    } else if (text.empty()) {
        value = -1;
    } else if (mode_ == bd_hexadecimal) {
        // More than eight characters are not converted at all, so the value stays -1 and the
        // answer is refused.
        if (text.size() <= 8) value = HexToInt64(text);
    } else {
        value = StrToIntDefault(text, -1);
    }
    if (value < 0 || value > 255) return false;
    // Written past SetDataBlock, so OnDatablockChanging is not asked; the length and the selection
    // stay as they were.
    data_[static_cast<size_t>(index)] = static_cast<char>(value);
    Changed();
    Repaint();
    return true;
}

// ---- Edits ----

bool TByteTable::DeleteSelection() {
    int min = 0;
    int max = -1;
    if (denied_ || !Selection(min, max)) return false;
    if (UserInterface().Ask("Do you really want to delete the selected bytes?", true) != TAnswer::Yes)
        return false;
    // The edit is made on a copy, so a refusal by the owner leaves the buffer untouched.
    RawBytes copy = data_;
    copy.erase(static_cast<size_t>(min), static_cast<size_t>(max - min + 1));
    SetDataBlock(std::move(copy));
    ClearSelection();
    Repaint();
    MarkStatusDirty();
    return true;
}

// position must lie in 0..DataSize(), or insert throws. InsertBytes passes the start of a valid
// selection and AddBytes the size itself, which also works for an empty buffer.
bool TByteTable::PutBytes(const RawBytes& bytes, int position) {
    RawBytes copy = data_;
    copy.insert(static_cast<size_t>(position), bytes);
    const size_t expected = copy.size();
    SetDataBlock(std::move(copy));
    // SetDataBlock returns nothing, so the length tells whether the bytes went in: a refusal
    // leaves the old, shorter size. Four bytes put at position 3 are then selected as 3 to 6.
    if (!bytes.empty() && data_.size() == expected) {
        SetSelStart(position);
        SetSelStop(position + static_cast<int>(bytes.size()) - 1);
    }
    Repaint();
    return true;
}

bool TByteTable::InsertBytes(const RawBytes& bytes) {
    int min = 0;
    int max = -1;
    if (denied_ || !Selection(min, max)) return false;
    return PutBytes(bytes, min);
}

bool TByteTable::AddBytes(const RawBytes& bytes) {
    if (denied_) return false;
    return PutBytes(bytes, DataSize());
}

bool TByteTable::ReplaceBytes(const RawBytes& bytes) {
    if (denied_) return false;
    SetDataBlock(bytes);
    Repaint();
    return true;
}

bool TByteTable::SelectedBytes(RawBytes& bytes) const {
    int min = 0;
    int max = -1;
    if (!Selection(min, max)) return false;
    bytes = data_.substr(static_cast<size_t>(min), static_cast<size_t>(max - min + 1));
    return true;
}

// ---- Files ----

bool ReadBytesFromFile(const std::string& fileName, bool strip, RawBytes& bytes) {
    std::error_code error;
    std::ifstream file;
    // A folder opens as a stream on some systems and reports a size of nothing sensible.
    if (std::filesystem::is_regular_file(fileName, error)) file.open(fileName, std::ios::binary);
    if (!file.is_open()) {
        UserInterface().ShowMessage("Cannot open file \"" + fileName + "\".");
        return false;
    }
    RawBytes content;
    bool complete = false;
    try {
        const auto size = std::filesystem::file_size(fileName, error);
        if (!error) {
            content.resize(static_cast<size_t>(size));
            file.read(content.data(), static_cast<std::streamsize>(content.size()));
            // A file that shrinks between the size query and the read gives fewer bytes than
            // expected and counts as a read error; an empty file is complete with 0 bytes.
            complete = static_cast<uintmax_t>(file.gcount()) == size;
        }
    } catch (const std::exception&) {
        complete = false;  // too large to hold
    }
    if (!complete) {
        UserInterface().ShowMessage("Error reading file \"" + fileName + "\".");
        return false;
    }
    if (strip) content.erase(std::remove(content.begin(), content.end(), '\n'), content.end());
    // The caller's bytes are replaced only here, after a complete read, so a failure leaves them
    // as they were.
    bytes = std::move(content);
    return true;
}

bool WriteBytesToFile(const std::string& fileName, const RawBytes& bytes) {
    std::ofstream file(fileName, std::ios::binary | std::ios::trunc);
    if (!file) {
        UserInterface().ShowMessage("Cannot create file \"" + fileName + "\".");
        return false;
    }
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes what is still buffered, so a write error such as a full disk may show up
    // only now; the stream is therefore tested after the close.
    file.close();
    if (!file) {
        UserInterface().ShowMessage("Error writing file \"" + fileName + "\".");
        return false;
    }
    return true;
}

}  // namespace vc
