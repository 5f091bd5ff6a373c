#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "model/textdelta.h"

namespace vc {
namespace {

std::string RandomText(std::mt19937& rng, size_t length, int alphabet = 256) {
    std::uniform_int_distribution<int> byte(0, alphabet - 1);
    std::string s(length, '\0');
    for (char& c : s) c = static_cast<char>(alphabet == 256 ? byte(rng) : 'a' + byte(rng));
    return s;
}

// The delta as plain probing builds it: every probe searched from the left of the old text and
// extended byte by byte, duplicates dropped by their four positions. The fast analysis must give
// the same elements.
std::vector<Ttextelement> PlainAnalyse(const std::string& oldText, const std::string& newText, int window, int step) {
    struct Match { int os, oe, ns, ne; };
    std::vector<Match> found;
    const int n = static_cast<int>(newText.size());
    const int m = static_cast<int>(oldText.size());
    for (int p = 0; p < window / step; ++p) {
        for (int s = p * step + 1; s <= n; s += window) {
            if (s + window - 1 > n) continue;
            size_t at = oldText.find(newText.substr(s - 1, window));
            if (at == std::string::npos) continue;
            int os = static_cast<int>(at) + 1, oe = os + window - 1, ns = s, ne = s + window - 1;
            while (os > 1 && ns > 1 && oldText[os - 2] == newText[ns - 2]) --os, --ns;
            while (ne < n && oe < m && oldText[oe] == newText[ne]) ++oe, ++ne;
            bool known = false;
            for (const Match& x : found) known |= x.os == os && x.oe == oe && x.ns == ns && x.ne == ne;
            if (!known) found.push_back({os, oe, ns, ne});
        }
    }
    std::stable_sort(found.begin(), found.end(), [](const Match& a, const Match& b) { return a.ns < b.ns; });
    const int minimum = std::max(1, window / 2);
    size_t i = 1;
    while (i < found.size()) {
        Match& a = found[i - 1];
        const Match& b = found[i];
        if (a.ne >= b.ns) {
            int cut = a.ne - b.ns + 1;
            a.ne -= cut;
            a.oe -= cut;
        }
        int length = a.os <= 0 || a.oe <= 0 ? 0 : a.oe - a.os + 1;
        if (a.oe < a.os || length < minimum) found.erase(found.begin() + static_cast<long>(i) - 1);
        else ++i;
    }
    std::vector<Ttextelement> out;
    if (found.empty()) {
        out.push_back({newText, false, 0, 0});
        return out;
    }
    int e = 0;
    for (const Match& x : found) {
        Ttextelement t;
        if (x.ns > 1) t.Text = newText.substr(e, x.ns - 1 - e);
        t.Referenced = true;
        t.OldStart = x.os;
        t.OldEnd = x.oe;
        out.push_back(t);
        e = x.ne;
    }
    if (e < n) out.push_back({newText.substr(e), false, 0, 0});
    return out;
}

auto Tie(const Ttextelement& e) { return std::tie(e.Text, e.Referenced, e.OldStart, e.OldEnd); }

// Edited versions of a text: the changes a block document goes through between two snapshots.
std::vector<std::pair<std::string, std::string>> EditedTexts(std::mt19937& rng) {
    std::vector<std::pair<std::string, std::string>> cases;
    for (int alphabet : {256, 2}) {
        const std::string base = RandomText(rng, 20000, alphabet);
        auto at = [&](size_t limit) { return std::uniform_int_distribution<size_t>(0, limit)(rng); };
        std::string s = base;
        s.insert(at(s.size()), RandomText(rng, 37, alphabet));
        cases.emplace_back(base, s);
        s = base;
        s.erase(at(s.size() - 3000), 2500);
        cases.emplace_back(base, s);
        s = base;
        for (int k = 0; k < 20; ++k) s[at(s.size() - 1)] ^= 0x5A;
        cases.emplace_back(base, s);
        // A block moved from the end to the front, and one doubled.
        cases.emplace_back(base, base.substr(15000) + base.substr(0, 15000));
        cases.emplace_back(base, base.substr(0, 9000) + base.substr(4000, 5000) + base.substr(9000));
        cases.emplace_back(base, RandomText(rng, 5000, alphabet));
        cases.emplace_back(std::string(), base);
        cases.emplace_back(base, std::string());
    }
    // Long runs of one byte, as the zero-filled data of a block list: many windows repeat.
    std::string zeros(30000, '\0');
    std::string withHeaders = zeros;
    for (size_t p = 0; p < withHeaders.size(); p += 6912) withHeaders.replace(p, 34, RandomText(rng, 34));
    cases.emplace_back(zeros, withHeaders);
    cases.emplace_back(withHeaders, zeros);
    std::string edited = withHeaders;
    edited.insert(10000, RandomText(rng, 100));
    cases.emplace_back(withHeaders, edited);
    // A text that repeats itself (equal blocks): every window's first occurrence lies at the start.
    std::string periodic;
    const std::string unit = RandomText(rng, 37);
    while (periodic.size() < 40000) periodic += unit;
    std::string periodicEdited = periodic;
    periodicEdited.erase(20000, 37);
    periodicEdited.insert(5000, "changed");
    cases.emplace_back(periodic, periodic);
    cases.emplace_back(periodic, periodicEdited);
    const std::string half = RandomText(rng, 9000);
    cases.emplace_back(half + half, half + half);
    cases.emplace_back(half + half, half + "x" + half);
    return cases;
}

TEST(TextDelta, RebuildGivesTheNewTextAndMatchesPlainProbing) {
    std::mt19937 rng(7);
    int index = 0;
    for (const auto& [oldText, newText] : EditedTexts(rng)) {
        SCOPED_TRACE(index++);
        Ttextanalysiselements delta(1024, 256);
        delta.Analyse(oldText, newText);
        EXPECT_TRUE(delta.Rebuild(oldText) == newText);
        const std::vector<Ttextelement> plain = PlainAnalyse(oldText, newText, 1024, 256);
        ASSERT_EQ(delta.Count(), static_cast<int>(plain.size()));
        for (size_t i = 0; i < plain.size(); ++i) EXPECT_TRUE(Tie(delta.Items()[i]) == Tie(plain[i])) << "element " << i;
    }
    // Small windows and steps that do not divide them, over short random texts.
    for (int round = 0; round < 200; ++round) {
        const int window = std::uniform_int_distribution<int>(4, 40)(rng);
        const int step = std::uniform_int_distribution<int>(1, window)(rng);
        const std::string a = RandomText(rng, std::uniform_int_distribution<size_t>(0, 400)(rng), 3);
        std::string b = a;
        if (!b.empty()) b.insert(std::uniform_int_distribution<size_t>(0, b.size())(rng), RandomText(rng, 5, 3));
        b += RandomText(rng, 20, 3);
        Ttextanalysiselements delta(window, step);
        delta.Analyse(a, b);
        ASSERT_TRUE(delta.Rebuild(a) == b) << window << "/" << step;
        const std::vector<Ttextelement> plain = PlainAnalyse(a, b, window, step);
        ASSERT_EQ(delta.Count(), static_cast<int>(plain.size())) << window << "/" << step;
        for (size_t i = 0; i < plain.size(); ++i) ASSERT_TRUE(Tie(delta.Items()[i]) == Tie(plain[i]));
    }
}

TEST(TextDelta, ShapesOfTheDelta) {
    std::mt19937 rng(11);
    Ttextanalysiselements delta(1024, 256);

    // Equal texts of 3000 characters: the probes all extend to the whole text, one reference.
    const std::string equal = RandomText(rng, 3000);
    delta.Analyse(equal, equal);
    ASSERT_EQ(delta.Count(), 1);
    EXPECT_TRUE(delta.Items()[0].Referenced);
    EXPECT_EQ(delta.Items()[0].OldStart, 1);
    EXPECT_EQ(delta.Items()[0].OldEnd, 3000);
    EXPECT_TRUE(delta.Items()[0].Text.empty());

    // Under a window: one literal, whatever the old text.
    const std::string shortText = equal.substr(100, 1023);
    delta.Analyse(equal, shortText);
    ASSERT_EQ(delta.Count(), 1);
    EXPECT_FALSE(delta.Items()[0].Referenced);
    EXPECT_EQ(delta.Items()[0].Text, shortText);

    // An empty old text gives a single literal; SetText rebuilds against any old text.
    delta.Analyse(std::string(), equal);
    ASSERT_EQ(delta.Count(), 1);
    EXPECT_FALSE(delta.Items()[0].Referenced);
    delta.SetText("literal");
    EXPECT_EQ(delta.Rebuild(equal), "literal");

    // One character inserted in the middle of 10000: a few references with short literals.
    const std::string big = RandomText(rng, 10000);
    std::string inserted = big;
    inserted.insert(5000, "X");
    delta.Analyse(big, inserted);
    EXPECT_TRUE(delta.Rebuild(big) == inserted);
    EXPECT_LE(delta.Count(), 3);
    size_t literal = 0;
    for (const Ttextelement& e : delta.Items()) literal += e.Text.size();
    EXPECT_LE(literal, 1024u);

    // A common run of 600 characters holds no whole window: the text is stored as a literal.
    const std::string other = RandomText(rng, 4000);
    std::string sharing = RandomText(rng, 2000) + other.substr(1000, 600) + RandomText(rng, 2000);
    delta.Analyse(other, sharing);
    ASSERT_EQ(delta.Count(), 1);
    EXPECT_FALSE(delta.Items()[0].Referenced);
}

TEST(TextDelta, TheWindowFinderFindsTheFirstOccurrence) {
    std::mt19937 rng(3);
    for (int window : {1, 8, 100, 1024}) {
        for (int alphabet : {256, 2, 1}) {
            const std::string text = RandomText(rng, 20000, alphabet);
            TWindowFinder finder(text, window);
            for (int k = 0; k < 300; ++k) {
                std::string piece;
                if (k % 3 == 0) {
                    piece = RandomText(rng, window, alphabet);
                } else {
                    size_t at = std::uniform_int_distribution<size_t>(0, text.size() - window)(rng);
                    piece = text.substr(at, window);
                }
                size_t expected = text.find(piece);
                int64_t want = expected == std::string::npos ? -1 : static_cast<int64_t>(expected);
                ASSERT_EQ(finder.FindFirst(piece), want) << window << " " << alphabet << " " << k;
            }
        }
    }
    // The last window of the text and a text shorter than a window.
    const std::string text = RandomText(rng, 5000);
    EXPECT_EQ(TWindowFinder(text, 1024).FindFirst(text.substr(5000 - 1024)), 5000 - 1024);
    EXPECT_EQ(TWindowFinder(text.substr(0, 1000), 1024).FindFirst(text.substr(0, 1024)), -1);
}

}  // namespace
}  // namespace vc
