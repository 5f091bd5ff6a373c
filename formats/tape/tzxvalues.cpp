/*
 * Turns edited description text back into numbers and list items. Trimmed and SplitAt return views
 * into the caller's text, which must outlive them.
 */
#include "formats/tape/tzxvalues.h"

#include <charconv>

namespace vc {

std::string_view Trimmed(std::string_view s) {
    while (!s.empty() && static_cast<uint8_t>(s.front()) <= 32) s.remove_prefix(1);
    while (!s.empty() && static_cast<uint8_t>(s.back()) <= 32) s.remove_suffix(1);
    return s;
}

bool ParseNumber(std::string_view text, int64_t& value) {
    text = Trimmed(text);
    if (text.empty()) return false;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Parsing stops at the first character that does not fit, so "12ab" fails here, though value
    // already holds 12.
    return ec == std::errc() && end == text.data() + text.size();
}

std::vector<std::string_view> SplitAt(std::string_view text, char separator) {
    std::vector<std::string_view> items;
    if (Trimmed(text).empty()) return items;
    size_t start = 0;
    while (true) {
        const size_t at = text.find(separator, start);
        // Items stay untrimmed and may be empty: "1,,2" gives three.
        items.push_back(text.substr(start, at == std::string_view::npos ? text.npos : at - start));
        if (at == std::string_view::npos) break;
        start = at + 1;
    }
    return items;
}

TTzxValues ValuesOf(const TSpectrumFile& doc, int index) {
    TTzxValues v;
    doc.GetBlockValues(index, v.text);
    return v;
}

}  // namespace vc
