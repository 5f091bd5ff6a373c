// Delta encoding of one byte text against another: the new text as a list of literal pieces and
// references to runs of the old text. The undo history stores its snapshots this way, so a step
// costs about the size of what changed. Positions are 1-based and inclusive, as stored.
//
// Analysing probes the new text with windows of Window bytes, Window div Step passes of them, each
// pass Step bytes further in; a window found in the old text is extended both ways, overlaps are
// trimmed and matches shorter than half a window dropped, so a delta holds few, long references.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vc {

// A match found while analysing: new[NewStart..NewEnd] equals old[OldStart..OldEnd].
struct Ttextanalysiselement {
    std::string Text;
    int32_t OldStart = 0;
    int32_t OldEnd = 0;
    int32_t NewStart = 0;
    int32_t NewEnd = 0;
    int32_t Length() const { return OldStart <= 0 || OldEnd <= 0 ? 0 : OldEnd - OldStart + 1; }
    bool Empty() const { return OldEnd < OldStart; }
};

// One piece of a delta: Text, followed by old[OldStart..OldEnd] for a reference (Referenced set).
// A literal piece (Tfixtextelement) has Referenced clear and no old positions.
struct Ttextelement {
    std::string Text;
    bool Referenced = false;
    int32_t OldStart = 0;
    int32_t OldEnd = 0;
    int32_t Length() const { return OldStart <= 0 || OldEnd <= 0 ? 0 : OldEnd - OldStart + 1; }
};

// The first occurrence of any window-long piece in a text, found through an index of the text's
// hashed runs at every stride-th position instead of a scan from the left: the same position a
// plain left-to-right search gives, at a cost that does not grow with the text.
class TWindowFinder {
public:
    TWindowFinder(std::string_view text, int window);
    // The 0-based position of the first occurrence of text[...] equal to piece (window bytes), or
    // -1. A piece of another length is searched plainly.
    int64_t FindFirst(std::string_view piece) const;

private:
    std::string_view text_;
    int window_;
    int stride_;
    int keyLength_;
    uint64_t top_;  // the hash base to the key length - 1
    std::vector<std::pair<uint64_t, uint32_t>> anchors_;  // (hash of key run, position), sorted
    // A bit per hash bucket of the anchors: most offsets of a piece miss and end here.
    std::vector<uint64_t> filter_;
    int filterShift_ = 64;
    size_t FilterBit(uint64_t hash) const { return static_cast<size_t>((hash * 0x9E3779B97F4A7C15ull) >> filterShift_); }
};

class Ttextanalysiselements {
public:
    Ttextanalysiselements(int window = 1024, int step = 256);

    int Window() const { return window_; }
    int Step() const { return step_; }
    int Count() const { return static_cast<int>(items_.size()); }
    const std::vector<Ttextelement>& Items() const { return items_; }
    // Bytes held: literal text plus the elements themselves.
    size_t MemorySize() const;

    void Clear() { items_.clear(); }
    // One literal holding the whole text.
    void SetText(std::string_view text);
    // The delta of newText against oldText.
    void Analyse(std::string_view oldText, std::string_view newText);
    // The new text from the delta and the old text it was made against. References beyond the old
    // text give what of them the old text holds.
    void Rebuild(std::string_view oldText, std::string& out) const;
    std::string Rebuild(std::string_view oldText) const;

private:
    int window_;
    int step_;
    std::vector<Ttextelement> items_;
};

}  // namespace vc
