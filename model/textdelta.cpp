#include "model/textdelta.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <map>

namespace vc {

namespace {

constexpr uint64_t HashBase = 0x100000001B3ull;

uint64_t PowerOf(uint64_t base, int exponent) {
    uint64_t result = 1;
    for (int i = 0; i < exponent; ++i) result *= base;
    return result;
}

// The polynomial hash of length bytes, four at a time (the same value as byte by byte).
uint64_t HashOf(const char* p, int length) {
    constexpr uint64_t b2 = HashBase * HashBase;
    constexpr uint64_t b3 = b2 * HashBase;
    constexpr uint64_t b4 = b3 * HashBase;
    const auto* u = reinterpret_cast<const uint8_t*>(p);
    uint64_t h = 0;
    int i = 0;
    for (; i < length % 4; ++i) h = h * HashBase + u[i];
    for (; i < length; i += 4) h = h * b4 + (u[i] * b3 + u[i + 1] * b2 + u[i + 2] * HashBase + u[i + 3]);
    return h;
}

// How many bytes a[i] == b[i] hold from the start, at most limit.
size_t CommonForward(const char* a, const char* b, size_t limit) {
    size_t n = 0;
    constexpr size_t chunk = 64;
    while (n + chunk <= limit && std::memcmp(a + n, b + n, chunk) == 0) n += chunk;
    while (n < limit && a[n] == b[n]) ++n;
    return n;
}

// How many bytes a[-1-i] == b[-1-i] hold, at most limit.
size_t CommonBackward(const char* aEnd, const char* bEnd, size_t limit) {
    size_t n = 0;
    constexpr size_t chunk = 64;
    while (n + chunk <= limit && std::memcmp(aEnd - n - chunk, bEnd - n - chunk, chunk) == 0) n += chunk;
    while (n < limit && aEnd[-1 - static_cast<ptrdiff_t>(n)] == bEnd[-1 - static_cast<ptrdiff_t>(n)]) ++n;
    return n;
}

}  // namespace

TWindowFinder::TWindowFinder(std::string_view text, int window)
    : text_(text), window_(window > 0 ? window : 1) {
    // Every occurrence of a window holds one stride-aligned run of keyLength_ bytes at an offset
    // below the stride: looking up those offsets finds every occurrence.
    stride_ = std::max(1, window_ / 8);
    keyLength_ = window_ - stride_ + 1;
    top_ = PowerOf(HashBase, keyLength_ - 1);
    const int64_t n = static_cast<int64_t>(text_.size());
    if (n < keyLength_) return;
    anchors_.reserve(static_cast<size_t>((n - keyLength_) / stride_ + 1));
    uint64_t h = HashOf(text_.data(), keyLength_);
    for (int64_t pos = 0, toAnchor = 0;; ++pos, --toAnchor) {
        if (toAnchor == 0) {
            anchors_.emplace_back(h, static_cast<uint32_t>(pos));
            toAnchor = stride_;
        }
        if (pos + keyLength_ >= n) break;
        h = (h - static_cast<uint8_t>(text_[pos]) * top_) * HashBase +
            static_cast<uint8_t>(text_[pos + keyLength_]);
    }
    std::sort(anchors_.begin(), anchors_.end());
    // About 32 filter bits per anchor.
    int bits = 6;
    while ((uint64_t{1} << bits) < anchors_.size() * 32 && bits < 40) ++bits;
    filterShift_ = 64 - bits;
    filter_.assign((size_t{1} << bits) / 64, 0);
    for (const auto& anchor : anchors_) {
        const size_t bit = FilterBit(anchor.first);
        filter_[bit >> 6] |= uint64_t{1} << (bit & 63);
    }
}

int64_t TWindowFinder::FindFirst(std::string_view piece) const {
    if (static_cast<int>(piece.size()) != window_) {
        size_t at = text_.find(piece);
        return at == std::string_view::npos ? -1 : static_cast<int64_t>(at);
    }
    const int64_t n = static_cast<int64_t>(text_.size());
    if (n < window_) return -1;
    int64_t best = n;  // no occurrence yet
    uint64_t h = HashOf(piece.data(), keyLength_);
    for (int d = 0; d < stride_; ++d) {
        if (d > 0)
            h = (h - static_cast<uint8_t>(piece[d - 1]) * top_) * HashBase +
                static_cast<uint8_t>(piece[d - 1 + keyLength_]);
        const size_t bit = FilterBit(h);
        if (!(filter_[bit >> 6] >> (bit & 63) & 1)) continue;
        auto it = std::lower_bound(anchors_.begin(), anchors_.end(), std::make_pair(h, uint32_t{0}));
        for (; it != anchors_.end() && it->first == h; ++it) {
            const int64_t q = static_cast<int64_t>(it->second) - d;
            if (q < 0) continue;
            if (q >= best || q + window_ > n) break;
            if (std::memcmp(text_.data() + q, piece.data(), static_cast<size_t>(window_)) == 0) {
                best = q;
                break;
            }
        }
    }
    return best < n ? best : -1;
}

Ttextanalysiselements::Ttextanalysiselements(int window, int step)
    : window_(window > 0 ? window : 1), step_(step > 0 ? step : 1) {}

size_t Ttextanalysiselements::MemorySize() const {
    size_t size = items_.capacity() * sizeof(Ttextelement);
    for (const Ttextelement& e : items_) size += e.Text.capacity();
    return size;
}

void Ttextanalysiselements::SetText(std::string_view text) {
    items_.clear();
    items_.push_back(Ttextelement{std::string(text), false, 0, 0});
}

void Ttextanalysiselements::Analyse(std::string_view oldText, std::string_view newText) {
    items_.clear();
    const int64_t oldLength = static_cast<int64_t>(oldText.size());
    const int64_t newLength = static_cast<int64_t>(newText.size());
    // A match's end in the new text is found lazily: extending every probe to the end of its run
    // costs the whole text per probe when the text repeats itself (a list of equal blocks), yet
    // the clean-up below cuts most matches at the start of the next one. So a match is extended
    // by at most ExtensionStep bytes at first (Open while its run may go on), and further only
    // where the clean-up needs its true end. The elements come out as full extension makes them.
    struct Match {
        int64_t os, oe, ns, ne;
        bool open;
    };
    constexpr int64_t ExtensionStep = 4096;
    auto extend = [&](Match& m, int64_t limit) {
        const int64_t room = std::min({oldLength - m.oe, newLength - m.ne, limit});
        const int64_t forward = static_cast<int64_t>(
            CommonForward(oldText.data() + m.oe, newText.data() + m.ne, static_cast<size_t>(room)));
        m.oe += forward;
        m.ne += forward;
        m.open = forward == room && room == limit && m.oe < oldLength && m.ne < newLength;
    };
    std::vector<Match> found;
    if (newLength >= window_ && oldLength >= window_) {
        TWindowFinder finder(oldText, window_);
        // The matches found so far by diagonal (old start - new start), by their new start. On one
        // diagonal, a probe that lies in or touches a known run extends to that run again: it is
        // the same match, not a new one.
        std::map<int64_t, std::map<int64_t, size_t>> byDiagonal;
        const int passes = window_ / step_;
        for (int p = 0; p < passes; ++p) {
            for (int64_t s = static_cast<int64_t>(p) * step_ + 1; s + window_ - 1 <= newLength; s += window_) {
                const int64_t q = finder.FindFirst(newText.substr(static_cast<size_t>(s - 1), static_cast<size_t>(window_)));
                if (q < 0) continue;
                const int64_t diagonal = q + 1 - s;
                auto& onDiagonal = byDiagonal[diagonal];
                auto next = onDiagonal.upper_bound(s);
                Match* before = next != onDiagonal.begin() ? &found[std::prev(next)->second] : nullptr;
                const int64_t windowEnd = s + window_ - 1;
                if (before && before->ne >= windowEnd) continue;
                Match m{q + 1, q + window_, s, windowEnd, false};
                // Back to the run before on this diagonal at most: reaching it joins the two.
                int64_t backLimit = std::min(m.os, m.ns) - 1;
                const int64_t toBefore = before ? s - (before->ne + 1) : -1;
                if (before && toBefore <= 0) {
                    before->oe += windowEnd - before->ne;
                    before->ne = windowEnd;
                    extend(*before, ExtensionStep);
                    continue;
                }
                if (before) backLimit = std::min(backLimit, toBefore);
                const int64_t back = static_cast<int64_t>(CommonBackward(
                    oldText.data() + m.os - 1, newText.data() + m.ns - 1, static_cast<size_t>(backLimit)));
                if (before && back == toBefore) {
                    before->oe += windowEnd - before->ne;
                    before->ne = windowEnd;
                    extend(*before, ExtensionStep);
                    continue;
                }
                m.os -= back;
                m.ns -= back;
                extend(m, ExtensionStep);
                onDiagonal[m.ns] = found.size();
                found.push_back(m);
            }
        }
    }
    std::stable_sort(found.begin(), found.end(), [](const Match& a, const Match& b) { return a.ns < b.ns; });
    // Overlaps are cut from the end of the earlier match; short matches are dropped. The last
    // match is kept as it is.
    const int64_t minimum = std::max(1, window_ / 2);
    std::vector<Ttextanalysiselement> kept;
    kept.reserve(found.size());
    for (size_t i = 0; i < found.size(); ++i) {
        Match& a = found[i];
        if (i + 1 == found.size()) {
            while (a.open) extend(a, newLength);
        } else {
            const Match& b = found[i + 1];
            // Only whether the run reaches the next match matters, not how far beyond.
            if (a.open && a.ne < b.ns) extend(a, b.ns - a.ne);
            if (a.ne >= b.ns) {
                const int64_t cut = a.ne - b.ns + 1;
                a.ne -= cut;
                a.oe -= cut;
            }
            const int64_t length = a.os <= 0 || a.oe <= 0 ? 0 : a.oe - a.os + 1;
            if (a.oe < a.os || length < minimum) continue;
        }
        kept.push_back(Ttextanalysiselement{std::string(), static_cast<int32_t>(a.os), static_cast<int32_t>(a.oe),
                                            static_cast<int32_t>(a.ns), static_cast<int32_t>(a.ne)});
    }
    if (kept.empty()) {
        SetText(newText);
        return;
    }
    items_.reserve(kept.size() + 1);
    int64_t covered = 0;
    for (Ttextanalysiselement& x : kept) {
        Ttextelement e;
        if (x.NewStart > 1 && x.NewStart - 1 > covered)
            e.Text.assign(newText.substr(static_cast<size_t>(covered), static_cast<size_t>(x.NewStart - 1 - covered)));
        e.Referenced = true;
        e.OldStart = x.OldStart;
        e.OldEnd = x.OldEnd;
        items_.push_back(std::move(e));
        covered = x.NewEnd;
    }
    if (covered < newLength)
        items_.push_back(Ttextelement{std::string(newText.substr(static_cast<size_t>(covered))), false, 0, 0});
}

void Ttextanalysiselements::Rebuild(std::string_view oldText, std::string& out) const {
    out.clear();
    size_t total = 0;
    for (const Ttextelement& e : items_) total += e.Text.size() + static_cast<size_t>(e.Length());
    out.reserve(total);
    for (const Ttextelement& e : items_) {
        out += e.Text;
        if (!e.Referenced || e.Length() == 0) continue;
        const size_t start = static_cast<size_t>(e.OldStart - 1);
        if (start >= oldText.size()) continue;
        out.append(oldText.substr(start, static_cast<size_t>(e.Length())));
    }
}

std::string Ttextanalysiselements::Rebuild(std::string_view oldText) const {
    std::string out;
    Rebuild(oldText, out);
    return out;
}

}  // namespace vc
