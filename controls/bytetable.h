// What the byte editor shows and does, apart from the widget: a byte buffer in rows of 8 with an
// address, eight values and a text per row, a byte selection whose ends may run backwards, coloured
// areas clamped to the buffer, the status text, and the edits (change one value, delete, insert and
// append) with the owner's chance to refuse a new buffer. No Qt here, so tests need no display.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/bytes.h"

namespace vc {

enum TByteDisplayMode { bd_decimal, bd_hexadecimal, bd_ascii };

// "decimal", "hexadecimal", "ascii".
const char* ByteDisplayModeName(TByteDisplayMode mode);

class TByteTable;

// A coloured range; Stop is Start + Count - 1. The setters keep the range inside the owner's buffer.
class TByteArea {
public:
    explicit TByteArea(TByteTable* owner) : owner_(owner) {}
    int Start() const { return start_; }
    int Count() const { return count_; }
    int Stop() const { return start_ + count_ - 1; }
    uint32_t TextColor() const { return textColor_; }
    uint32_t CellColor() const { return cellColor_; }
    void SetStart(int value);
    void SetCount(int value);
    void SetStop(int value);
    void SetTextColor(uint32_t rgb);
    void SetCellColor(uint32_t rgb);
    // Start and Count of another area, not its colours.
    void Assign(const TByteArea& other);
    // Counts for colouring only while it is a valid range of the buffer.
    bool Holds(int index) const;

private:
    int Size() const;
    void Changed();

    TByteTable* owner_;
    int start_ = 0;
    int count_ = 0;
    uint32_t textColor_ = 0x000000;
    uint32_t cellColor_ = 0xFFFFFF;
};

class TByteTable {
public:
    TByteTable() = default;
    TByteTable(const TByteTable&) = delete;
    TByteTable& operator=(const TByteTable&) = delete;

    // Events. Changing may replace the new buffer or refuse it; SizeChanging the new size likewise.
    std::function<void()> OnDatablockChanged;
    std::function<void(RawBytes& newValue, bool& canChange)> OnDatablockChanging;
    std::function<void(int& newSize, bool& canChange)> OnDatablockSizeChanging;
    // The widget's hooks: repaint, and "something is dirty, run the idle work soon".
    std::function<void()> OnRepaint;
    std::function<void()> OnDirty;

    const RawBytes& DataBlock() const { return data_; }
    void SetDataBlock(RawBytes value);
    int DataSize() const { return static_cast<int>(data_.size()); }
    void SetDataSize(int size);
    // The bytes in place, nullptr when the buffer is empty.
    uint8_t* DataPointer();

    int SelStart() const { return selStart_; }
    int SelStop() const { return selStop_; }
    void SetSelStart(int value);
    void SetSelStop(int value);
    void SelectAll();
    void ClearSelection();
    // min and max of the two ends; false (0, -1) when the selection is not inside the buffer.
    bool Selection(int& min, int& max) const;

    int StartAddress() const { return startAddress_; }
    void SetStartAddress(int value);
    TByteDisplayMode DisplayMode() const { return mode_; }
    void SetDisplayMode(TByteDisplayMode mode);
    // Single byte values may not be changed, and no bytes deleted, inserted, added or replaced.
    bool Denied() const { return denied_; }
    void SetDenied(bool value) { denied_ = value; }

    // Areas, in collection order.
    TByteArea* AddArea();
    int AreaCount() const { return static_cast<int>(areas_.size()); }
    TByteArea* Area(int index) const;
    void ClearAreas();
    // The areas of another table take the place of these: one area each, with its Start and
    // Count (clamped to this buffer) but this table's default colours.
    void AssignAreas(const TByteTable& other);
    // The first area that colours byte i, or nullptr.
    const TByteArea* AreaAt(int index) const;
    void AreasChanged() { Repaint(); }

    // Display texts.
    int RowCount() const { return (DataSize() + 7) / 8; }
    std::string AddressText(int address) const;
    std::string RowCaption(int row) const;
    // Value cell k (0..7) of a row; empty beyond the buffer.
    std::string ValueText(int row, int k) const;
    std::string RowText(int row) const;
    std::string StatusText() const;

    // Changing one value: only when not denied, the selection is exactly one byte and index lies in
    // the buffer. The caption, prompt and default text of the change box, and the answer applied:
    // a value 0..255 is written in place and OnDatablockChanged fires; an empty or unreadable
    // answer, or one out of range, changes nothing and fires nothing.
    bool CanChangeValue(int index) const;
    std::string ChangeCaption() const;
    std::string ChangePrompt(int index) const;
    std::string ChangeDefault(int index) const;
    bool ApplyChangeAnswer(int index, const std::string& answer);

    // Edits through DataBlock (so the owner may refuse them); all refused while Denied.
    // DeleteSelection asks first (Yes goes on); InsertBytes goes before the selection's first byte
    // and needs a selection; both selects what came in unless it was empty or refused.
    bool DeleteSelection();
    bool InsertBytes(const RawBytes& bytes);
    bool AddBytes(const RawBytes& bytes);
    // The whole buffer from a file's bytes (OpenFile).
    bool ReplaceBytes(const RawBytes& bytes);
    // The selected bytes; false without a selection.
    bool SelectedBytes(RawBytes& bytes) const;

    // Deferred work: the widget reads and clears the flags on idle.
    bool StatusDirty() const { return statusDirty_; }
    bool SelectionDirty() const { return selectionDirty_; }
    void MarkStatusDirty();
    void ClearStatusDirty() { statusDirty_ = false; }
    void ClearSelectionDirty() { selectionDirty_ = false; }

private:
    void Repaint() {
        if (OnRepaint) OnRepaint();
    }
    void Changed() {
        if (OnDatablockChanged) OnDatablockChanged();
    }
    int ClampIndex(int value) const;
    bool PutBytes(const RawBytes& bytes, int position);

    RawBytes data_;
    int selStart_ = -1;
    int selStop_ = -1;
    int startAddress_ = 0;
    TByteDisplayMode mode_ = bd_decimal;
    bool denied_ = false;
    bool statusDirty_ = true;
    bool selectionDirty_ = false;
    std::vector<std::unique_ptr<TByteArea>> areas_;
};

// Whole files as bytes; a file that cannot be opened, read in full or written is reported to the
// user and gives false. With strip every line feed (10) is dropped.
bool ReadBytesFromFile(const std::string& fileName, bool strip, RawBytes& bytes);
bool WriteBytesToFile(const std::string& fileName, const RawBytes& bytes);

}  // namespace vc
