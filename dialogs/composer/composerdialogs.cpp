/*
 * Turns the texts and numbers of the composer's small dialogs into values and back, and corrects
 * what does not fit. Pulse texts are split at commas, read item by item into TPulseLine rows, and
 * written or counted from those rows. Skip and expand values are brought into range by
 * NormaliseSkipExpand, then turned into cuts and zeros by SkipExpandLayout. The memory editor
 * functions ask the composer core which kind of value is present and derive a size limit from
 * that. No state is kept between calls, and only AcceptMemoryContent talks to the user.
 */
#include "dialogs/composer/composerdialogs.h"

#include <algorithm>
#include <cstdio>

#include "model/userinterface.h"

namespace vc {

namespace {

std::string Trim(std::string_view s) {
    size_t a = 0, b = s.size();
    while (a < b && (s[a] == ' ' || s[a] == '\t')) ++a;
    while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t')) --b;
    return std::string(s.substr(a, b - a));
}

// A whole decimal number (optional sign); false for anything else.
bool ReadInt(std::string_view text, int64_t& value) {
    std::string t = Trim(text);
    if (t.empty()) return false;
    size_t i = 0;
    bool neg = false;
    if (t[0] == '-' || t[0] == '+') {
        neg = t[0] == '-';
        i = 1;
    }
    if (i >= t.size()) return false;
    int64_t v = 0;
    for (; i < t.size(); ++i) {
        if (t[i] < '0' || t[i] > '9') return false;
        v = v * 10 + (t[i] - '0');
        // Tested after each digit, so v cannot overflow however long the text is.
        if (v > 99999999999LL) return false;
    }
    // Written only on success: a caller's preset value survives a bad text.
    value = neg ? -v : v;
    return true;
}

std::string StripHash(std::string_view s) {
    std::string t = Trim(s);
    if (!t.empty() && t[0] == '#') t.erase(0, 1);
    return t;
}

// Splits at commas and drops one blank after each. Empty items are kept, so "1,,2" gives three
// items and a trailing comma gives an empty last one.
std::vector<std::string> SplitItems(std::string_view text) {
    std::vector<std::string> items;
    size_t start = 0;
    for (;;) {
        size_t comma = text.find(',', start);
        std::string_view item = text.substr(start, comma == std::string_view::npos ? text.npos : comma - start);
        items.emplace_back(item);
        if (comma == std::string_view::npos) break;
        start = comma + 1;
        if (start < text.size() && text[start] == ' ') ++start;
    }
    return items;
}

}  // namespace

bool ReadPulseItem(std::string_view item, int64_t& number, int64_t& repeats) {
    repeats = 1;
    const size_t star = item.find('*');
    // Without a star the count is npos and substr takes the whole item. For "100 *3" it takes "100
    // ", whose blank ReadInt trims.
    if (!ReadInt(item.substr(0, star), number)) return false;
    return star == std::string_view::npos || ReadInt(item.substr(star + 1), repeats);
}

std::vector<TPulseLine> ReadPulseText(std::string_view text, bool readRepeats) {
    std::vector<TPulseLine> lines;
    if (text.empty()) return lines;
    const std::vector<std::string> items = SplitItems(text);
    // One row per item, so a bad item keeps its place as -1. "100 *3" is bad here too, since the
    // star is not split off. Repeats stays 0, which the writer and the counter treat as one pulse.
    if (!readRepeats) {
        for (const std::string& item : items) {
            TPulseLine line;
            int64_t n;
            line.Number = ReadInt(StripHash(item), n) && n >= 0 ? n : -1;
            lines.push_back(line);
        }
        return lines;
    }
    // Equal neighbours are merged into one run: "100, 100 *2, 50" gives 100 with 3 repeats, then
    // 50 with 1. Bad items are skipped without closing the run, so "100, x, 100" is still one run
    // of 2.
    bool open = false;
    TPulseLine run;
    for (const std::string& item : items) {
        int64_t number = 0, repeats = 1;
        if (!ReadPulseItem(StripHash(item), number, repeats) || number < 0 || repeats < 1) continue;
        if (open && run.Number == number) {
            // The sum is formed in 64 bits and capped before the cast, as a repeat count may be
            // larger than an int.
            run.Repeats = static_cast<int>(std::min<int64_t>(run.Repeats + repeats, 2147483647));
            continue;
        }
        if (open) lines.push_back(run);
        run.Number = number;
        run.Repeats = static_cast<int>(std::min<int64_t>(repeats, 2147483647));
        open = true;
    }
    if (open) lines.push_back(run);
    return lines;
}

// A run of 100 with 3 repeats becomes "100 *3" with writeRepeats and "100, 100, 100" without it.
std::string WritePulseText(const std::vector<TPulseLine>& lines, bool writeRepeats, bool symbolMode) {
    std::string out;
    auto add = [&](int64_t n, int repeats) {
        if (!out.empty()) out += ", ";
        if (symbolMode) out += '#';
        out += std::to_string(n);
        if (repeats > 1) out += " *" + std::to_string(repeats);
    };
    for (const TPulseLine& line : lines) {
        if (line.Number < 0) continue;
        if (line.Repeats < 2)
            add(line.Number, 1);
        else if (writeRepeats)
            add(line.Number, line.Repeats);
        else
            for (int i = 0; i < line.Repeats; ++i) add(line.Number, 1);
    }
    return out;
}

std::string PulseStatusText(const std::vector<TPulseLine>& lines, int limit, bool tzx,
                            bool symbolMode, bool& okEnabled) {
    int total = 0;
    for (const TPulseLine& line : lines) {
        if (line.Number < 0) continue;
        total += line.Repeats > 0 ? line.Repeats : 1;
        if (total >= 256) {
            total = 256;
            break;
        }
    }
    std::string count = total >= 256 ? std::string(">255") + (tzx ? " (non-TZX!)" : "")
                                     : std::to_string(total);
    okEnabled = !(limit > 0 && total > limit);
    // The line count includes rows that are not numbers, while the pulse count leaves them out. A
    // limit of 0 or less means none.
    return std::to_string(lines.size()) + " lines, " + count + " " +
           (symbolMode ? "symbols" : "pulses") + " " +
           (limit > 0 ? "(max=" + std::to_string(limit) + ")" : std::string());
}

void NormaliseSkipExpand(TSkipExpandValues& v) {
    if (v.Address > 65535) v.Address = 65535;
    const int a = std::max(v.Address, 0);
    // The expanded block must end within 65536 bytes: at address 65000 Expand is at most 536.
    // Without an address the block counts as starting at 0. This comes before the Skip rules
    // because they depend on the final Expand.
    if (v.Expand >= 0 && a + v.Expand > 65536) v.Expand = 65536 - a;
    if (v.Length < v.Skip) v.Skip = v.Length;
    if (v.Expand >= 0) {
        // Skip stays between -Expand and Expand: with Expand 50, a Skip of 80 becomes 50 and -70
        // becomes -50.
        if (v.Expand < v.Skip) v.Skip = v.Expand;
        if (v.Skip < -v.Expand) v.Skip = -v.Expand;
    }
    if (v.Skip < -65536) v.Skip = -65536;
}

TSkipExpandLayout SkipExpandLayout(const TSkipExpandValues& v, bool stored) {
    TSkipExpandLayout l;
    const int s = stored ? 0 : v.Skip;
    const int e = stored ? -1 : v.Expand;
    l.FrontCut = s > 0 ? s : 0;
    l.FrontZeros = s < 0 ? -s : 0;
    if (e >= 0) {
        // r is the size after the skip alone, front zeros included; the end is then filled or cut
        // to reach e. Length 100, Skip 10, Expand 120: r is 90 and 30 zeros follow. Length 100,
        // Skip -20, Expand 50: r is 120, 70 bytes are cut, and 20 zeros plus 30 kept bytes make
        // 50.
        const int r = v.Length - s;
        l.EndZeros = r < e ? e - r : 0;
        l.EndCut = e < r ? r - e : 0;
    }
    l.Kept = v.Length - l.FrontCut - l.EndCut;
    // Values that were not normalised can cut more than the block holds.
    if (l.Kept < 0) l.Kept = 0;
    return l;
}

std::string FilterSkipExpandField(std::string_view text, bool allowMinus) {
    std::string out;
    for (size_t i = 0; i < text.size() && out.size() < 6; ++i) {
        const char c = text[i];
        // A minus counts only as the first character kept, so "5-3" becomes "53". Six characters
        // are just enough for "-65536".
        if ((c >= '0' && c <= '9') || (allowMinus && c == '-' && out.empty())) out += c;
    }
    return out;
}

TFileAttributes ParseFileAttributes(std::string_view letters) {
    TFileAttributes a;
    a.ReadOnly = letters.find('R') != std::string_view::npos;
    a.Hidden = letters.find('H') != std::string_view::npos;
    a.Archive = letters.find('A') != std::string_view::npos;
    return a;
}

std::string FileAttributeLetters(const TFileAttributes& a, bool readOnlyEnabled, bool hiddenEnabled,
                                 bool archiveEnabled) {
    std::string out;
    if (readOnlyEnabled && a.ReadOnly) out += 'R';
    if (hiddenEnabled && a.Hidden) out += 'H';
    if (archiveEnabled && a.Archive) out += 'A';
    return out;
}

// The first kind found decides, and only its presence matters: the text is not used. The word and
// triple limits are the largest numbers two and three bytes can hold.
int64_t MemoryEditorLimit(const TComposerCore& core, bool& exact) {
    exact = false;
    std::string text;
    if (core.FindValueOfKind(vk_DATAWORD, text)) return 65535;
    if (core.FindValueOfKind(vk_DATATRIPLE, text)) return 16777215;
    if (core.FindValueOfKind(vk_DATAQUAD, text)) return 99999999;
    if (core.FindValueOfKind(vk_ULABYTES, text)) {
        exact = true;
        return 64;
    }
    return -1;
}

bool AcceptMemoryContent(const TComposerCore& core, RawBytes& content) {
    bool exact = false;
    const int64_t limit = MemoryEditorLimit(core, exact);
    if (limit < 0) return true;
    const int64_t size = static_cast<int64_t>(content.size());
    if (size > limit) {
        char text[160];
        std::snprintf(text, sizeof text,
                      "The new block size %lld exceeds the maximum\nvalue of %lld bytes. Do you want "
                      "to truncate the new data block?",
                      static_cast<long long>(size), static_cast<long long>(limit));
        // content is changed only after a Yes. A palette that is too long is cut to 64 bytes here
        // and then passes the check below.
        if (UserInterface().Ask(text, true) != TAnswer::Yes) return false;
        content.resize(static_cast<size_t>(limit));
    }
    // A short palette file is no palette: taking the current colours in its place would hide that.
    if (exact && static_cast<int64_t>(content.size()) < limit) {
        UserInterface().ShowMessage("A ULAplus palette needs 64 bytes; this file holds " +
                                    std::to_string(content.size()) + ".");
        return false;
    }
    return true;
}

int64_t LimitMemorySize(const TComposerCore& core, int64_t size) {
    bool exact = false;
    const int64_t limit = MemoryEditorLimit(core, exact);
    if (limit < 0) return size;
    // A palette has one possible size, so the size asked for is ignored.
    if (exact) return limit;
    return std::min(size, limit);
}

// Finds the smallest width whose codes cover all symbols, up to 16 bits: 2 symbols need 1 bit, 5
// need 3.
int SymbolBits(int symbols) {
    int bits = 1;
    while ((1 << bits) < symbols && bits < 16) ++bits;
    return bits;
}

}  // namespace vc
