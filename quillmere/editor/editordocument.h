// Quillmere's document: rows of items (editoritems.h) with one layout record per row, the caret (the
// single cursor item 24), the selection, the row primitives and every editing operation, and the
// undo history. Measuring and hit-testing belong to the painter; it implements TRowMetrics, and
// without one every item is one cell of a fixed grid.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/textfields.h"
#include "quillmere/editor/editoritems.h"
#include "quillmere/editor/undohistory.h"

namespace vc::quill {

class TEditorDocument;

enum TEditorMode { emText = 0, emBasic = 1, emVariables = 2 };

// What the painter provides. Every call may assume the document's layout records are in step with
// its rows.
class TRowMetrics {
public:
    virtual ~TRowMetrics() = default;
    // Height and width in pixels of a row that starts in the state of its layout record.
    virtual void MeasureRow(const TEditorDocument& doc, int row, int& height, int& width) = 0;
    // The 1-based byte position (in the row as stored) of the item under x, 0 when there is none.
    virtual int HitTest(const TEditorDocument& doc, int row, int x) = 0;
    // x of the insertion point before the byte at the 1-based position pos of the row.
    virtual int PositionX(const TEditorDocument& doc, int row, int pos) = 0;
    // Height of the visible part of the view in pixels.
    virtual int ViewHeight(const TEditorDocument& doc) = 0;
};

// The fixed grid: each item one cell of 8 x 8 pixels (the cursor none), a view of 24 rows.
class TCellMetrics : public TRowMetrics {
public:
    void MeasureRow(const TEditorDocument& doc, int row, int& height, int& width) override;
    int HitTest(const TEditorDocument& doc, int row, int x) override;
    int PositionX(const TEditorDocument& doc, int row, int pos) override;
    int ViewHeight(const TEditorDocument&) override { return 24 * 8; }
};

// Autonumber values of the settings, per editor mode.
struct TAutonumberSettings {
    int textStart = 10, textIncrement = 10;
    int basicStart = 10, basicIncrement = 10;
};

class TEditorDocument {
public:
    TEditorDocument();

    TStringList Rows;
    std::vector<Trowlayout> RowLayouts;
    int EditorMode = emText;
    // The font settings that give the base font, entry 0 of the document font list.
    std::string StandardTextFontName, StandardBasicFontName;
    bool UseSinclairFont = true;
    TStringList FontNames{""};
    int CaretRow = -1;  // found by the layout pass
    int CaretPos = 0;   // 1-based byte position of the cursor item
    int CaretX = 0;
    TEditorPosition SelectionStart, SelectionEnd;
    int RepaintRequest = 0;
    bool Modified = false;
    bool ReplaceTokens = true;  // "&Replace tokens at editing"
    uint8_t StartDialect = 1;   // the dialect of the token actions, for BASIC and variables mode
    bool SmallStyle = false;    // the "&Small" style action
    int StandardCellHeight = 8;
    TAutonumberSettings Autonumber;
    Tundolist Undo{20};
    // While set (Replace all), no undo step is recorded.
    bool UndoSuspended = false;
    // What followed the variables of the area the rows were read from (its end marker).
    std::string VariablesTail;

    // The base font of the mode: the text font in text mode; in BASIC and variables mode the
    // built-in 8x8 set "*QUILLMERE.CHR" with the Sinclair font on, else the BASIC font.
    std::string BaseFontName() const;
    // Changes the mode; every row is measured again.
    void SetEditorMode(int mode);

    void SetMetrics(TRowMetrics* metrics) { metrics_ = metrics; }
    TRowMetrics& Metrics() const { return metrics_ ? *metrics_ : cells_; }

    // Row primitives (no undo steps of their own).
    void AddRow(const std::string& text);
    void InsertRow(int index, const std::string& text, bool remeasureFollowing);
    void DeleteRow(int index, bool remeasureFollowing);
    void SetRow(int index, const std::string& text, bool remeasureFollowing);
    void ClearRows();
    void InvalidateRowsFrom(int index);
    // Replaces the document by rows (the cursor must be in one of them, or is put at the start).
    void SetRows(const TStringList& rows);

    // The cursor item.
    TEditorPosition RemoveCursorItem();
    void RestoreCursorItem(TEditorPosition caret);
    bool IsDocumentEmpty() const;
    bool CaretValid() const;
    // The 0-based start of the item that ends right before the cursor item, found by walking the
    // caret row's items from its start (so the last byte of a longer item never counts as one);
    // -1 when the cursor starts the row or there is no caret.
    int ItemBeforeCaret() const;

    // The layout pass: start states, line numbers, sizes of rows not valid, caret row and position.
    void LayoutRows();

    // Autonumbering.
    int ComputeAutoNumber(int row) const;
    void SetNumeratorIncrement(int row, int32_t value);
    void SetNumeratorStart(int row, int32_t value);
    void RemoveNumerator(int row);
    void SetAutonumberIncrementMode(bool on);
    void SetAutonumberStartMode(bool on);
    bool CaretBeforeNumerator() const;

    // Selection; positions are insertion points in rows without their cursor item.
    void UpdateSelection(bool extend);
    bool HasSelection() const { return !(SelectionStart == SelectionEnd); }
    bool GetSelectionRange(TEditorPosition& from, TEditorPosition& to) const;
    bool IsInSelection(int pos, int row) const;
    void SelectAll();
    // Deletes the selected items as an undo step of undoKind; false when nothing is selected.
    bool DeleteSelection(int undoKind = ukDeleteSelection);

    // Caret movements (true when the caret moved).
    bool CaretLeft(bool extend);
    bool CaretRight(bool extend);
    void CaretLeftWrap(bool extend);
    void CaretRightWrap(bool extend);
    bool CaretUp(bool extend, bool toRowEnd, bool replace);
    bool CaretDown(bool extend, bool toRowStart, bool replace);
    bool CaretPageUp(bool extend);
    bool CaretPageDown(bool extend);
    bool CaretHome(bool extend);
    bool CaretEnd(bool extend);
    bool CaretToDocumentStart(bool extend);
    void CaretToDocumentEnd(bool extend);

    // Editing.
    void InsertAtCursor(const std::string& items, int undoKind);
    void SplitRow(bool extend);
    void DeleteForward();
    void DeleteBackward();

    // Keyword replacement (keywordreplace.cpp).
    // typing: the caret stays in the row, so a line number it stands right after is still being
    // typed and keeps its form; every other caller is about to move the caret away.
    bool ReplaceKeywordsInRow(int row, bool typing = false);
    void ReplaceKeywordsInCaretRow(bool typing = false);

    // Undo: called before a change of the given kind. When the kind differs from the last one the
    // current state is pushed, labelled with the last kind (consecutive changes of one kind are one
    // step); "Restart" empties the history, "Undoing" comes from undo and redo, "Ignore" records
    // nothing.
    void RecordUndoStep(int kind);
    int LastUndoKind() const { return lastUndoKind_; }
    // The kind an undo would revert and the kind a redo would repeat; "Ignore" when there is none.
    int UndoHintKind() const;
    int RedoHintKind() const;
    void UndoStep();
    void RedoStep();

private:
    void Finish(bool extend);
    void SetCaretPosition(int pos);  // moves the cursor item within the caret row
    void ApplyUndoState(int index);
    std::string RowWithoutCursor(int row) const;

    mutable TCellMetrics cells_;
    int lastUndoKind_ = ukRestart;
    // The painter's metrics; null for the own grid, so a copied document never measures with the
    // grid of the document it was copied from.
    TRowMetrics* metrics_ = nullptr;
};

// The state after walking a row from the state at its start (what MeasureRow leaves for the next
// row): colours, style, dialect, string and REM state.
Trowlayout RowEndState(const TEditorDocument& doc, int row);

}  // namespace vc::quill
