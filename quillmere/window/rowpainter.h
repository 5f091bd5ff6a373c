// The one walk over a row's items that paints, measures and hit-tests it. Each item becomes a piece
// with a display text, a draw kind, its colours and its size; the three passes use the same pieces,
// so what is painted is what is measured and hit.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <QColor>
#include <QImage>
#include <QFont>
#include <QString>

#include "quillmere/editor/editordocument.h"

class QPainter;

namespace vc::quill {

enum TDrawKind : uint8_t { dkText, dkBox, dkBlockGraphic, dkUdgLetter, dkPicture, dkBlock8x8, dkTab, dkContinuation, dkBar };
enum TFontKind : uint8_t { fkWindows = 0, fk8x8 = 1, fkChx = 2 };

struct TViewSettings {
    int zoom = 1;
    int wideness = 0;   // 0: * 1.5, 1: * 2
    int smallness = 0;  // 0: * 0.67, 1: * 0.5
    bool showColours = true;
    bool showControlCodes = false;
    bool rasterJumps = false;
    bool useWindowsCursor = false;
    bool forceLetterMode = false;
    QString textFontName = QStringLiteral("Arial");
    int textFontHeight = 16;
    QString basicFontName = QStringLiteral("Courier New");
    int basicFontHeight = 16;
};

// What the walk found at the cursor item.
struct TCaretRecord {
    int row = -1;
    int pos = -1;     // 1-based byte position of the cursor item
    int column = 0;   // 1 + pieces before the cursor item
    int x0 = 0, x1 = 0;
    Trowlayout state;
    bool found = false;
};

struct TPiece {
    int pos = 0;  // 1-based byte position of the piece's first item
    int length = 0;
    int x = 0, w = 0, h = 0, gap = 0;
    TDrawKind kind = dkText;
    QByteArray text;  // 8-bit
    QColor paper, ink;
    uint8_t style = 0;
    bool flashSwap = false;  // FLASH and INVERSE swap paper and ink
    bool cursor = false;
    bool selected = false;
    const uint8_t* block = nullptr;  // 8 pattern bytes of an 8x8 block
    QImage picture;                  // an embedded picture or preview; null: the object's box
    QColor blockPaper, blockInk;
    bool ownColours = false;
    int fontKind = fkWindows;
    QFont font;
    std::shared_ptr<const std::string> fontData;  // 8x8 glyphs in force (style applied)
};

class TRowPainter : public TRowMetrics {
public:
    TViewSettings view;
    std::string builtInCharset;
    // Loaded 8x8 sets and CHX fonts: "*NAME" or "#NAME" with their data.
    std::vector<std::pair<std::string, std::string>> fontData;
    bool flashPhase = false;
    int cursorMode = 0;  // 0 normal, 1 extended, 2 graphics
    bool capsLock = false;
    int syntaxState = -1;
    bool mouseSelecting = false;
    int marginWidth = 0;
    // The margin numbers of a run of rows from marginFirstRow, counted once by the window for a
    // repaint (a row's own count walks up the document); rows outside it are counted alone.
    int marginFirstRow = 0;
    std::vector<int> marginNumbers;
    int hOffset = 0;
    int bufferWidth = 640;
    int viewHeight = 400;
    TCaretRecord caret;

    // Walks the row from its layout record; per-item when detailed, else runs of letters, digits or
    // (text dialect) printable bytes are one piece. Leaves the state at the row's end in endState.
    std::vector<TPiece> Walk(const TEditorDocument& doc, int row, bool detailed, Trowlayout* endState = nullptr,
                             int* height = nullptr);
    // Paints the row with its top at y (buffer coordinates).
    void PaintRow(QPainter& p, const TEditorDocument& doc, int row, int y);

    void MeasureRow(const TEditorDocument& doc, int row, int& height, int& width) override;
    int HitTest(const TEditorDocument& doc, int row, int x) override;
    int PositionX(const TEditorDocument& doc, int row, int pos) override;
    int ViewHeight(const TEditorDocument&) override { return viewHeight; }

    // The font of the number margin: the standard text font at its height times the zoom.
    QFont MarginFont() const;
    // The cursor letter at the caret: "K", "L", "C", "E" or "G" (with "?" before it after a failed check).
    QString CursorLetter(const Trowlayout& state) const;
    // The picture an embedded-file item shows: a BMP, JPEG, GIF or PNG file decoded, or the preview
    // of an object in the preview form; null when there is none (the object shows as a box).
    QImage ObjectPicture(std::string_view item) const;
    // Width in pixels of a TAB that starts at x.
    static int TabWidth(int x) { return 128 - (x % 128); }

private:
    QColor InkOf(uint8_t attribute) const;
    QColor PaperOf(uint8_t attribute) const;
    const std::string* FindFontData(const std::string& name) const;

    // Decoded pictures by a digest of their item, so a repaint does not decode again.
    mutable std::unordered_map<std::string, QImage> pictures_;
};

// The number ComputeAutoNumber gives each row from first to last (for a row without a numerator,
// the count it continues), in one walk: up from first to the start of its run, then down.
std::vector<int> AutoNumbers(const TEditorDocument& doc, int first, int last);

// An 8x8 set transformed by the style bits italic (0), underline (1) and bold (2).
std::string StyledCharset(const std::string& set, uint8_t style);

}  // namespace vc::quill
