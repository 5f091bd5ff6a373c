/*
 * Finds blocks by type or by length, counts them, marks them by length, and holds two line ending
 * helpers. The viewable functions all rest on one test, IsViewableBlock, so first, next, count and
 * n-th agree as long as they get the same checkLength and types. Searches answer -1 or false when
 * nothing fits, except the search for the next viewable block, which then gives back its start.
 * MarkScreenLengths feeds that test: the target length it stores makes a block viewable whatever
 * its type.
 */
#include "model/blocksearch.h"

#include "model/blockimages.h"
#include "model/iconscaling.h"
#include "model/textfields.h"

namespace vc {

Tblockarray ScreenBlockTypeArray() {
    return Tblockarray(ScreenBlockTypes.begin(), ScreenBlockTypes.end());
}

bool IsFileInformationType(blocktypes type) {
    return type == commonversioninfo || type == commonfiletypeinfo || type == commonfileinfo;
}

bool FindBlockOfType(const TSpectrumFile& doc, int start, blocktypes type, int& index) {
    // A negative start searches from the beginning, and index keeps its old value when nothing is
    // found.
    for (int i = start < 0 ? 0 : start; i < doc.BlockCount(); ++i) {
        if (doc.GetBlockType(i) == type) {
            index = i;
            return true;
        }
    }
    return false;
}

bool FindBlockOfTypes(const TSpectrumFile& doc, int start, const Tblockarray& types, int& index) {
    for (int i = start < 0 ? 0 : start; i < doc.BlockCount(); ++i) {
        if (BlockTypeInArray(doc.GetBlockType(i), types)) {
            index = i;
            return true;
        }
    }
    return false;
}

int LocateBlockOfType(const TSpectrumFile& doc, blocktypes type, bool anywhere) {
    for (int i = 0; i < doc.BlockCount(); ++i) {
        blocktypes t = doc.GetBlockType(i);
        // The wanted type is tested before the stop rule, so without anywhere a block still counts
        // when only file information blocks stand before it.
        if (t == type) return i;
        if (!anywhere && !IsFileInformationType(t)) return -1;
    }
    return -1;
}

bool IsMltDocument(const TSpectrumFile& doc) {
    return LocateBlockOfType(doc, mltscreensblock, false) >= 0;
}

bool HasOtherBlocks(const TSpectrumFile& doc, const Tblockarray& types) {
    for (int i = 0; i < doc.BlockCount(); ++i) {
        blocktypes t = doc.GetBlockType(i);
        if (!IsFileInformationType(t) && !BlockTypeInArray(t, types)) return true;
    }
    return false;
}

bool HasOtherBlocksBesides(const TSpectrumFile& doc, const Tblockarray& types, blocktypes extraType) {
    for (int i = 0; i < doc.BlockCount(); ++i) {
        blocktypes t = doc.GetBlockType(i);
        if (t != extraType && !IsFileInformationType(t) && !BlockTypeInArray(t, types)) return true;
    }
    return false;
}

bool IsViewableBlock(const TSpectrumFile& doc, int index, bool checkLength, const Tblockarray& types) {
    if (index < 0 || index >= doc.BlockCount()) return false;
    if (doc.GetTargetLength(index) == 6912) return true;
    if (checkLength && doc.GetLength(index) == 6912) return true;
    return BlockTypeInArray(doc.GetBlockType(index), types);
}

int FindFirstViewableBlock(const TSpectrumFile& doc, bool checkLength, const Tblockarray& types) {
    for (int i = 0; i < doc.BlockCount(); ++i)
        if (IsViewableBlock(doc, i, checkLength, types)) return i;
    return -1;
}

int FindNextViewableBlock(const TSpectrumFile& doc, int start, bool checkLength,
                          const Tblockarray& types, int step) {
    const int count = doc.BlockCount();
    if (start < 0 || start >= count) return start;
    int i = start;
    // One turn at most: with 5 blocks and step 1 from 3 the order is 4, 0, 1, 2, 3, so start
    // itself comes last and is the answer when no other block fits.
    for (int n = 0; n < count; ++n) {
        i += step;
        if (i > count - 1) i = 0;
        if (i < 0) i = count - 1;
        if (IsViewableBlock(doc, i, checkLength, types)) return i;
    }
    return start;
}

int CountViewableBlocks(const TSpectrumFile& doc, bool checkLength, const Tblockarray& types) {
    int n = 0;
    for (int i = 0; i < doc.BlockCount(); ++i)
        if (IsViewableBlock(doc, i, checkLength, types)) ++n;
    return n;
}

int GetViewableBlock(const TSpectrumFile& doc, int n, bool checkLength, const Tblockarray& types) {
    if (n < 1) return -1;
    // n counts down on viewable blocks only, because && skips the decrement for the others; n = 1
    // gives the first.
    for (int i = 0; i < doc.BlockCount(); ++i)
        if (IsViewableBlock(doc, i, checkLength, types) && --n == 0) return i;
    return -1;
}

int FindFirstScreenBlock(const TSpectrumFile& doc, bool checkLength) {
    return FindFirstViewableBlock(doc, checkLength, ScreenBlockTypeArray());
}

int FindNextScreenBlock(const TSpectrumFile& doc, int start, bool checkLength, int step) {
    return FindNextViewableBlock(doc, start, checkLength, ScreenBlockTypeArray(), step);
}

void MarkScreenLengths(TSpectrumFile& doc, std::string_view lengthList) {
    // Separators on both sides keep a length from matching part of another: "100, 2000" becomes
    // ";100;2000;", where ";200;" is not found. An empty list gives ";;", which no number matches.
    std::string keys = ";";
    for (char c : lengthList) {
        if (c == ',') c = ';';
        if ((c >= '0' && c <= '9') || c == ';') keys += c;
    }
    keys += ';';
    doc.BeginUpdate();
    bool changed = false;
    for (int i = 0; i < doc.BlockCount(); ++i) {
        // A block whose field 8 already holds something keeps it.
        if (!GetField(doc.GetBlockRecord(i), 8, '\0').empty()) continue;
        if (keys.find(";" + std::to_string(doc.GetLength(i)) + ";") != std::string::npos) {
            doc.SetTargetLength(i, 6912);
            changed = true;
        }
    }
    doc.EndUpdate();
    if (changed) doc.SetModified(true);
}

void DrawBlockIcon(TSpectrumFile& doc, TBlockIconCanvas& canvas, int x, int y, blocktypes type) {
    TScalableImageList* pictures = doc.BlkImages().Pictures();
    if (!pictures) return;
    canvas.DrawImage(*pictures, TSpectrumBlockImages::ImageIndex(type), x, y, true);
}

void RemoveLineFeeds(std::string& text) { std::erase(text, '\n'); }

void ExpandCarriageReturns(std::string& text) {
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    for (size_t i = 0; i < text.size(); ++i) {
        out += text[i];
        // Only a lone CR gains a line feed, one at the very end included; pairs stay as they are,
        // so a second run changes nothing.
        if (text[i] == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n')) out += '\n';
    }
    text = std::move(out);
}

}  // namespace vc
