/*
 * Keeps document snapshots as a chain in which an older text can be rebuilt only from its
 * successor, so items_ and the whole text in newest_ have to change together. Add extends the
 * chain at its new end, TruncateFrom cuts it there, and DropOldest shortens it at the old end,
 * renumbering the cached texts while its callers adjust position_. Get and GetCurrent reach texts
 * through TextAt, which fills that cache. Around the chain, selections are packed into runs, group
 * numbers become content keys and reason codes become button hints.
 */
#include "model/undohistory.h"

#include "model/bytes.h"
#include "model/metafile.h"
#include "model/selection.h"

namespace vc {

// Indexed by the ur codes, so the order must follow their values. A code added without its text
// here would leave a null pointer at the end of the table.
const char* const UndoReasonTexts[UndoReasonCount] = {
    "Restart",
    "Compose block(s)",
    "Append turbo data",
    "Delete selection",
    "Paste from clipboard",
    "Cut to clipboard",
    "Undo",
    "Ignore",
    "Move block(s) up",
    "Move block(s) down",
    "Separate block(s)",
    "Append block(s)",
    "Modify block",
    "Header changer",
    "Import file",
    "Explode block",
    "Implode blocks",
    "Edit skip/expand values",
    "Delete turbo data",
    "Cut turbo data to clipboard",
    "Receive file",
};

const char* UndoReasonText(int reason) {
    return reason >= 0 && reason < UndoReasonCount ? UndoReasonTexts[reason] : UndoReasonTexts[urIgnore];
}

void TSelectionElements::CaptureFrom(const TBlockSelection& list, int count) {
    CaptureFrom(list.SelectedFlags(count));
}

// Rows 2, 4, 5 and 6 become the items 2, 4 and 6 with the top bit set; the lone row 2 gets no
// second item.
void TSelectionElements::CaptureFrom(const std::vector<bool>& flags) {
    Items.clear();
    const size_t n = flags.size();
    for (size_t i = 0; i < n;) {
        if (!flags[i]) {
            ++i;
            continue;
        }
        size_t last = i;
        while (last + 1 < n && flags[last + 1]) ++last;
        Items.push_back(static_cast<uint32_t>(i));
        if (last > i) Items.push_back(static_cast<uint32_t>(last) | RangeBit);
        i = last + 1;
    }
}

std::vector<bool> TSelectionElements::Flags(int count) const {
    std::vector<bool> flags(count > 0 ? static_cast<size_t>(count) : 0, false);
    const uint64_t n = flags.size();
    for (size_t i = 0; i < Items.size(); ++i) {
        const uint64_t first = Items[i] & ~RangeBit;
        uint64_t last = first;
        if (i + 1 < Items.size() && (Items[i + 1] & RangeBit)) last = Items[++i] & ~RangeBit;
        // Clamping at n lets a selection be restored into a shorter list: the items 2 and 4..6
        // with count 6 set rows 2, 4 and 5.
        for (uint64_t row = first; row <= last && row < n; ++row) flags[row] = true;
    }
    return flags;
}

void RestoreSelection(const TSelectionElements& selection, TBlockSelection& list, int count) {
    list.SetSelectedFlags(selection.Flags(count), count);
}

Tundolist::Tundolist(int limit) { SetLimit(limit); }

void Tundolist::SetLimit(int n) {
    // The constructor passes through here while limit_ is still 0, so constructing with 1 or a
    // negative number leaves the history unlimited.
    if (n == limit_ || n == 1 || n < 0) return;
    limit_ = n;
    // Each drop shifts the remaining snapshots down by one, and position_ follows until it reaches
    // 0. Going from 30 snapshots to a limit of 20 moves position 25 to 15.
    while (limit_ != 0 && Count() > limit_) {
        DropOldest();
        if (position_ > 0) --position_;
    }
}

void Tundolist::DropOldest() {
    if (items_.empty()) return;
    // No other delta refers to the oldest text, so its entry can go without rebuilding anything.
    items_.erase(items_.begin());
    if (items_.empty()) {
        newest_.clear();
        newest_.shrink_to_fit();
    }
    // Cached texts stay valid but their indexes move down; the one for the dropped snapshot goes
    // from 0 to -1, which marks it empty.
    for (TCachedText& c : cache_)
        if (c.index >= 0 && --c.index < 0) c.text.clear();
}

void Tundolist::Add(std::string text, const TUndoState& state) {
    if (position_ >= 0 && position_ < Count() - 1) TruncateFrom(position_);
    const bool hadItems = !items_.empty();
    auto item = std::make_unique<Tundoitem>();
    item->State = state;
    // The snapshot that was newest becomes a delta against the new one; the texts older than it
    // stay deltas against their successors, so nothing else changes.
    if (hadItems) items_.back()->Delta.Analyse(text, newest_);
    // Only now may the old text be overwritten, since Analyse needed both texts to fill the
    // previous item's delta.
    newest_ = std::move(text);
    newest_.shrink_to_fit();  // a serialised text grows by doubling: keep only its bytes
    items_.push_back(std::move(item));
    if (hadItems) {
        while (limit_ != 0 && Count() > limit_) {
            DropOldest();
            if (position_ > 0) --position_;
        }
    }
    position_ = Count() - 1;
}

// The returned reference points into newest_ or the cache, so it holds only until the next rebuild
// or change of the list; callers copy it.
const std::string& Tundolist::TextAt(int index) {
    const int last = Count() - 1;
    if (index == last) return newest_;
    for (const TCachedText& c : cache_)
        if (c.index == index) return c.text;
    // Walk back from the nearest text held after index.
    int at = last;
    const std::string* source = &newest_;
    for (const TCachedText& c : cache_)
        if (c.index > index && c.index < at) {
            at = c.index;
            source = &c.text;
        }
    std::string current;   // the text of snapshot i
    std::string previous;  // the text of snapshot i + 1, when rebuilt here
    std::string next;
    // With six snapshots, an empty cache and index 2, deltas 4, 3 and 2 are applied in turn. At
    // the end current holds text 2 and previous holds text 3; the swaps pass buffers along without
    // copying texts.
    for (int i = at - 1; i >= index; --i) {
        items_[i]->Delta.Rebuild(*source, next);
        previous.swap(current);
        current.swap(next);
        source = &current;
    }
    TCachedText above;
    // The successor is cached too, unless it is the newest, which newest_ already holds. This must
    // come before cache_[0] is overwritten, because after a single-delta step the successor's text
    // may still lie there.
    if (index + 1 < last) {
        if (at - 1 > index) {
            above = TCachedText{index + 1, std::move(previous)};
        } else {
            for (TCachedText& c : cache_)
                if (c.index == index + 1) above = TCachedText{index + 1, std::move(c.text)};
        }
    }
    cache_[0] = TCachedText{index, std::move(current)};
    cache_[1] = std::move(above);
    return cache_[0].text;
}

// On a bad index both outputs are left untouched.
bool Tundolist::Get(int index, std::string& text, TUndoState& state) {
    if (index < 0 || index >= Count()) return false;
    text = TextAt(index);
    state = items_[index]->State;
    return true;
}

bool Tundolist::GetCurrent(std::string& text, TUndoState& state) { return Get(position_, text, state); }

uint8_t Tundolist::ReasonAt(int index) const {
    return index >= 0 && index < Count() ? items_[index]->State.Reason : static_cast<uint8_t>(urIgnore);
}

void Tundolist::TruncateFrom(int index) {
    if (index < 0) index = 0;
    if (index < Count()) {
        if (index == 0) {
            items_.clear();
            newest_.clear();
            newest_.shrink_to_fit();
        } else {
            // The snapshot before index becomes the newest and keeps its text whole.
            std::string text = TextAt(index - 1);
            // The text was rebuilt first because that walk may need the deltas removed here.
            // Cutting six snapshots at index 3 can read deltas 4, 3 and 2 before entries 3 to 5
            // go.
            items_.resize(static_cast<size_t>(index));
            // This delta was made against a successor that no longer exists.
            items_.back()->Delta.Clear();
            newest_ = std::move(text);
        }
        // Entries below index - 1 are whole texts of surviving snapshots and remain usable; the
        // one at index - 1 now lives in newest_.
        for (TCachedText& c : cache_)
            if (c.index >= index - 1) c = TCachedText{};
    }
    position_ = 0;
}

// Counts reserved capacity rather than text length. File names and selection items held on the
// heap by each State are left out.
size_t Tundolist::MemorySize() const {
    size_t size = newest_.capacity() + cache_[0].text.capacity() + cache_[1].text.capacity();
    for (const auto& item : items_) size += sizeof(Tundoitem) + item->Delta.MemorySize();
    return size;
}

bool StabiliseSnapshotGroups(std::string& metaText) {
    constexpr size_t groupField = 14;
    // New keys are collected with their offsets and written only after the whole text has scanned,
    // so a failure midway changes nothing.
    std::vector<std::pair<size_t, uint32_t>> keys;
    try {
        ByteReader r(metaText);
        r.skip(MetaFileHeaderSize);
        bool havePrevious = false;
        int32_t groupOfCurrent = 0;
        uint32_t keyOfCurrent = 0;
        while (!r.atEnd()) {
            const size_t at = r.position();
            const TMetaBlockHead head = TMetaBlockHead::Read(r);
            const int32_t group = head.group;
            // A negative length must be refused before the cast to size_t below turns it into a
            // huge one.
            if (head.valuesLength < 0 || head.DataSize() > r.remaining()) return false;
            const std::string_view values = r.view(static_cast<size_t>(head.valuesLength));
            r.skip(static_cast<size_t>(head.DataSize()));
            r.skip(head.extraLength);
            // A group is a run of neighbouring blocks with the same number; only its first block
            // is hashed, and the rest reuse that key.
            if (!havePrevious || group != groupOfCurrent) {
                // FNV-1a over the record without its group field and the description values.
                uint32_t key = 2166136261u;
                auto mix = [&key](std::string_view bytes) {
                    for (char c : bytes) key = (key ^ static_cast<uint8_t>(c)) * 16777619u;
                };
                const std::string_view head(metaText.data() + at, MetaBlockRecordSize);
                // Bytes 14 to 17, the group number, are skipped; hashing them would make the key
                // depend on the very numbering it replaces.
                mix(head.substr(0, groupField));
                mix(head.substr(groupField + 4));
                mix(values);
                key &= 0x7FFFFFFFu;
                // Adjacent groups with identical first blocks would otherwise merge. Three in a
                // row get key, key + 1 and key again, and the mask wraps 0x7FFFFFFF to 0.
                if (havePrevious && key == keyOfCurrent) key = (key + 1) & 0x7FFFFFFFu;
                groupOfCurrent = group;
                keyOfCurrent = key;
                havePrevious = true;
            }
            keys.emplace_back(at + groupField, keyOfCurrent);
        }
    } catch (const ReadPastEnd&) {
        return false;
    }
    // Stored lowest byte first: 0x12345678 is written as 78 56 34 12.
    for (const auto& [at, key] : keys)
        for (int i = 0; i < 4; ++i) metaText[at + i] = static_cast<char>((key >> (8 * i)) & 0xFF);
    return true;
}

std::string UndoHint(const Tundolist& list, uint8_t lastUndoReason) {
    const char* none = "removes the last changes";
    if (list.Count() == 0) return none;
    int k;
    // At the newest snapshot the caller's last reason wins, unless that was itself an undo; then,
    // as at older positions above 0, the snapshot's own reason is used.
    if (list.Position() == list.Count() - 1 && lastUndoReason != urUndo) k = lastUndoReason;
    else if (list.Position() < 1) k = urIgnore;
    else k = list.ReasonAt(list.Position());
    if (k == urIgnore) return none;
    return std::string("Undo: ") + UndoReasonText(k);
}

std::string RedoHint(const Tundolist& list) {
    const char* none = "restores the last changes";
    if (list.Count() == 0 || list.Position() >= list.Count() - 1) return none;
    // Redo names the change that produced the following snapshot, hence the reason at Position +
    // 1.
    const uint8_t k = list.ReasonAt(list.Position() + 1);
    if (k == urIgnore) return none;
    return std::string("Redo: ") + UndoReasonText(k);
}

}  // namespace vc
