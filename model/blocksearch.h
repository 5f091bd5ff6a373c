// Small searches over the block list: blocks of a type or of a set of types, blocks that can be shown
// as a Spectrum screen, screen lengths, blocks a writer cannot store, and two text routines for
// multi-line description fields. A block's type is read from field 1 of its record; a field that
// does not parse counts as noblock.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "model/blockformats.h"
#include "model/blocktypes.h"
#include "model/spectrumfile.h"

namespace vc {

class TScalableImageList;

inline constexpr std::array<blocktypes, 5> ScreenBlockTypes{
    screensblock, tzxseparatescreensblock, timexhicolorscreensblock, mltscreensblock,
    pixelsscreenblock};
Tblockarray ScreenBlockTypeArray();

// FILE TYPE, FILE INFO and version blocks: information that never counts as content.
bool IsFileInformationType(blocktypes type);

bool FindBlockOfType(const TSpectrumFile& doc, int start, blocktypes type, int& index);
bool FindBlockOfTypes(const TSpectrumFile& doc, int start, const Tblockarray& types, int& index);

// With anywhere: the first block of the type. Without: the first block after the file information
// blocks must be of the type; -1 otherwise.
int LocateBlockOfType(const TSpectrumFile& doc, blocktypes type, bool anywhere);
bool IsMltDocument(const TSpectrumFile& doc);

// True when some block is neither listed nor file information (a writer then reports blocks it
// left out).
bool HasOtherBlocks(const TSpectrumFile& doc, const Tblockarray& types);
bool HasOtherBlocksBesides(const TSpectrumFile& doc, const Tblockarray& types, blocktypes extraType);

// A block is viewable when its target length is 6912 (a screen), or, with checkLength, its data
// length is 6912, or its type is listed.
bool IsViewableBlock(const TSpectrumFile& doc, int index, bool checkLength, const Tblockarray& types);
int FindFirstViewableBlock(const TSpectrumFile& doc, bool checkLength, const Tblockarray& types);
// Cyclic search from start by step; start when no other viewable block is met, or when start is
// no block.
int FindNextViewableBlock(const TSpectrumFile& doc, int start, bool checkLength,
                          const Tblockarray& types, int step);
int CountViewableBlocks(const TSpectrumFile& doc, bool checkLength, const Tblockarray& types);
// The block index of the n-th viewable block, counted from 1; -1 when there are fewer.
int GetViewableBlock(const TSpectrumFile& doc, int n, bool checkLength, const Tblockarray& types);
int FindFirstScreenBlock(const TSpectrumFile& doc, bool checkLength);
int FindNextScreenBlock(const TSpectrumFile& doc, int start, bool checkLength, int step);

// Blocks without a target length whose length is in the list (digits separated by ";" or ",")
// get the target length 6912, so they are shown expanded to a full screen.
void MarkScreenLengths(TSpectrumFile& doc, std::string_view lengthList);

// Where a block icon is painted; the GUI layer implements it over its own image list class.
class TBlockIconCanvas {
public:
    virtual ~TBlockIconCanvas() = default;
    virtual void DrawImage(const TScalableImageList& images, int imageIndex, int x, int y,
                           bool enabled) = 0;
};
// Paints the icon of the type from the document's block image list; nothing without pictures.
void DrawBlockIcon(TSpectrumFile& doc, TBlockIconCanvas& canvas, int x, int y, blocktypes type);

void RemoveLineFeeds(std::string& text);
// Every CR not followed by an LF gets one, so texts stored with CR line ends show as lines.
void ExpandCarriageReturns(std::string& text);

}  // namespace vc
