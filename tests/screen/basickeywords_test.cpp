/*
 * Checks keyword handling in both directions: typed text is matched to token bytes, and token
 * bytes are listed as text again. The index of spellings is tested first, then the matcher, with
 * and without replacing the text in the line, and finally the listing functions. The dialect
 * number runs through nearly all of it, because it decides which codes and words count as
 * keywords. Listing also carries a statement-start flag, which the caller passes by reference from
 * one token to the next.
 */
#include "formats/screen/basickeywords.h"

#include "support/testsupport.h"

namespace vc {
namespace {

std::string Token(int code) { return std::string(1, static_cast<char>(code)); }

TEST(KeywordIndex, HoldsEveryWrittenFormLongestFirst) {
    const TStringList& index = KeywordIndex();
    // The exact count makes any spelling added or lost show up here. Comparing neighbours is then
    // enough to check the order of the whole list, and equal entries are allowed.
    EXPECT_EQ(index.size(), 382u);
    for (size_t i = 1; i < index.size(); ++i)
        EXPECT_LE(CompareKeywordEntries(index[i - 1], index[i]), 0) << "entries " << i - 1 << ", " << i;
    TStringList forms;
    // Two choices give four spellings: with or without the inner space, and with or without the
    // trailing one. The prefix is put before each.
    AddKeywordSpellings(forms, "p", "GO TO ");
    EXPECT_EQ(forms, (TStringList{"pGOTO", "pGO TO", "pGOTO ", "pGO TO "}));
    forms.clear();
    // An empty keyword adds nothing, and RND, having no space to drop, adds a single form.
    AddKeywordSpellings(forms, "p", "");
    AddKeywordSpellings(forms, "p", "RND");
    EXPECT_EQ(forms, TStringList{"pRND"});
}

struct TMatchCase {
    const char* text;
    size_t pos;
    BasicDialect dialect;
    std::string token;  // empty: no match
};

class MatchKeywordTest : public ::testing::TestWithParam<TMatchCase> {};

// The reported length is that of the token, not of the text matched: "go to" covers five
// characters but gives 1, and "AND(" in dialect 3 gives 3. It starts at -1 so that a miss must set
// it to 0.
TEST_P(MatchKeywordTest, FindsTheLongestKeywordOfTheDialect) {
    const TMatchCase& c = GetParam();
    std::string line = c.text;
    std::string token;
    int length = -1;
    bool found = MatchKeyword(line, c.pos, c.dialect, token, false, length);
    EXPECT_EQ(found, !c.token.empty());
    EXPECT_TRUE(test::SameBytes(c.token, token));
    EXPECT_EQ(length, static_cast<int>(c.token.size()));
    EXPECT_EQ(line, c.text) << "no replacement asked";
}

const std::string kFnA = "\xA8" "a(";
// Positions count from zero, and one at or past the end finds nothing. A keyword ending in a
// letter must not run on into another letter, so PRINTER fails while PRINT1 and PRINT( match;
// INKEY$A matches because the keyword ends in "$". The opening bracket belongs to the token only
// for the Beta BASIC functions: AND( is one byte in dialect 1 but three bytes in dialect 3.
INSTANTIATE_TEST_SUITE_P(
    Cases, MatchKeywordTest,
    ::testing::Values(
        TMatchCase{"go to 10", 0, 1, Token(236)}, TMatchCase{"GOTO 10", 0, 2, Token(236)},
        TMatchCase{"Go To10", 0, 3, Token(236)}, TMatchCase{"gO tO 10", 0, 4, Token(236)},
        TMatchCase{"PRINTER", 0, 1, ""}, TMatchCase{"PRINT(", 0, 1, Token(245)},
        TMatchCase{"PRINT1", 0, 1, Token(245)}, TMatchCase{"INKEY$A", 0, 1, Token(166)},
        TMatchCase{"x PRINT", 2, 1, Token(245)}, TMatchCase{"PLAY", 0, 1, ""},
        TMatchCase{"PLAY", 0, 2, Token(164)}, TMatchCase{"PLAY", 0, 3, ""}, TMatchCase{"PLAY", 0, 4, Token(164)},
        TMatchCase{"SPECTRUM", 0, 2, Token(163)}, TMatchCase{"AND(", 0, 1, Token(198)},
        TMatchCase{"AND(1,2)", 0, 3, kFnA}, TMatchCase{"and (1,2)", 0, 4, kFnA},
        TMatchCase{"BIN$(5)", 0, 3, "\xA8" "B$"}, TMatchCase{"FP$(1)", 0, 3, ""},
        TMatchCase{"FP$(1)", 0, 4, "\xA8" "F$"}, TMatchCase{"ON ERROR GO TO", 0, 3, Token(157)},
        TMatchCase{"\x9E" "ERROR", 0, 3, Token(157)}, TMatchCase{"BLANK", 0, 3, Token(151)},
        TMatchCase{"<>", 0, 1, Token(201)}, TMatchCase{"< =", 0, 1, ""}, TMatchCase{"DEF FN f", 0, 1, Token(206)},
        TMatchCase{"DEFFN", 0, 1, Token(206)}, TMatchCase{"OPEN #4", 0, 1, Token(211)},
        TMatchCase{"GO TO", 0, 0, ""}, TMatchCase{"GO TO", 0, 5, ""}, TMatchCase{"GO", 0, 1, ""},
        TMatchCase{"PRINT", 9, 1, ""}));

TEST(MatchKeyword, ReplacesTheMatchAndTakesOneTrailingSpace) {
    std::string line = "10 GO TO 20";
    std::string token;
    int length = 0;
    ASSERT_TRUE(MatchKeyword(line, 3, kDialect48K, token, true, length));
    // Six characters, "GO TO" and the space after it, shrink to the single byte 0xEC, so the line
    // number follows directly.
    EXPECT_EQ(line, "10 \xEC" "20");
    line = "x and (1)";
    ASSERT_TRUE(MatchKeyword(line, 2, kDialectBetaBasic4, token, true, length));
    // Here the five characters "and (" become three bytes. The bracket is part of the replacement,
    // so the text goes on with "1)".
    EXPECT_EQ(line, "x \xA8" "a(1)");
    EXPECT_EQ(length, 3);
}

TEST(TokenToText, ListsByDialectAndTracksStatementStart) {
    struct Case {
        int code;
        BasicDialect dialect;
        bool startBefore;
        std::string text;
        bool startAfter;
    };
    // Plain characters leave the flag as it was, and most keywords clear it, but THEN and ELSE set
    // it because a new statement follows them. In dialect 0 codes such as 13 and 200 are spelled
    // out with CHR$. Dialect 5 is out of range and gives empty text with the flag untouched.
    const Case cases[] = {
        {65, 0, true, "A", true},          {200, 0, true, " CHR$ 200", false}, {13, 0, true, " CHR$ 13", false},
        {163, 1, true, "\xA3", true},      {163, 2, true, "SPECTRUM ", false}, {162, 2, true, "\xA2", true},
        {245, 1, true, "PRINT ", false},   {203, 1, false, "THEN ", true},     {203, 4, false, "THEN ", true},
        {164, 3, true, "PLAY ", false},    {164, 4, false, "USING ", false},   {148, 3, false, "ELSE ", true},
        {145, 3, true, "BLANK ", false},   {128, 4, true, "KEYWORDS ", false}, {100, 3, true, "d", true},
        {245, 5, true, "", true},
    };
    for (const Case& c : cases) {
        bool start = c.startBefore;
        EXPECT_EQ(TokenToText(static_cast<uint8_t>(c.code), c.dialect, start), c.text)
            << c.code << " in dialect " << int(c.dialect);
        EXPECT_EQ(start, c.startAfter) << c.code << " in dialect " << int(c.dialect);
    }
}

TEST(TokenToText, BetaBasicFunctionsAndLeadingSpaces) {
    // A letter with no named function in the dialect falls back to the FN form, as q does, and a
    // dialect without these functions gives empty text.
    EXPECT_EQ(BetaBasicFunctionText('q', '(', 3), "FN q(");
    EXPECT_EQ(BetaBasicFunctionText('b', '$', 4), "BIN$");
    EXPECT_EQ(BetaBasicFunctionText('a', '(', 3), "AND(");
    EXPECT_EQ(BetaBasicFunctionText('f', '$', 3), "FN f$");
    EXPECT_EQ(BetaBasicFunctionText('F', '$', 4), "FP$");
    EXPECT_EQ(BetaBasicFunctionText('a', '(', 1), "");

    // The answer depends on the dialect as well as the code: 163 is a plain character in dialect 1
    // but the keyword SPECTRUM in dialect 2, and just the latter takes a space.
    EXPECT_TRUE(KeywordHasLeadingSpace(245, 1));
    EXPECT_TRUE(KeywordHasLeadingSpace(197, 2));
    EXPECT_FALSE(KeywordHasLeadingSpace(199, 1));
    EXPECT_FALSE(KeywordHasLeadingSpace(163, 1));
    EXPECT_TRUE(KeywordHasLeadingSpace(163, 2));
    EXPECT_FALSE(KeywordHasLeadingSpace(145, 3));
    EXPECT_FALSE(KeywordHasLeadingSpace(151, 4));
    EXPECT_TRUE(KeywordHasLeadingSpace(144, 3));
    EXPECT_FALSE(KeywordHasLeadingSpace(245, 0));
}

}  // namespace
}  // namespace vc
