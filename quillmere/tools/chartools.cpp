/*
 * Turns the menu commands for character sets, fonts, special characters and 8x8 blocks into item
 * bytes in the caret row. The free functions read that row and the painter's caret state to find
 * what is in force, then rewrite the item just before the caret or insert a new one.
 * TCharacterTools fills the two menus, creates its dialogs on first use and passes their results
 * on. The pattern editor and font chooser run modally, while the character grid stays open and
 * inserts through a callback. Direct row edits work on a copy: record the undo step, then store
 * the copy with SetRow.
 */
#include "quillmere/tools/chartools.h"

#include <QAction>
#include <QDialog>
#include <QEvent>
#include <QMenu>

#include "controls/formresizing.h"
#include "quillmere/tools/charactergrid.h"
#include "quillmere/tools/fontchooser.h"
#include "quillmere/tools/patterneditor.h"
#include "quillmere/window/quillmainform.h"

namespace vc::quill {

int ItemBeforeCaret(const Tmainform& form) { return const_cast<Tmainform&>(form).Document().ItemBeforeCaret(); }

namespace {

// Shared last step of the edits made here: call it after the row holds its new bytes, since it
// lays the document out again before scrolling to the caret.
void Changed(Tmainform& form) {
    form.Document().Modified = true;
    form.Relayout();
    form.ScrollCaretIntoView();
    form.RequestRepaint(1);
}

}  // namespace

namespace {

// The last font item of the caret row before the caret: its position, or -1.
int LastFontItemBeforeCaret(const TEditorDocument& doc) {
    // CaretPos counts from 1, so position 5 means offset 4; the result is clamped to the row's
    // length.
    if (!doc.CaretValid() || doc.CaretRow < 0 || doc.CaretRow >= static_cast<int>(doc.Rows.size())) return -1;
    const std::string& row = doc.Rows[static_cast<size_t>(doc.CaretRow)];
    const size_t caret = std::min(row.size(), static_cast<size_t>(std::max(0, doc.CaretPos - 1)));
    int found = -1;
    // Steps from item to item, so a parameter byte that happens to equal the font code is not
    // taken for an item. A hit needs its size and length bytes inside the row, which lets callers
    // read them unchecked.
    for (size_t p = 0; p < caret; p += static_cast<size_t>(ItemLength(row, p)))
        if (static_cast<uint8_t>(row[p]) == item::FontChange && p + 3 <= row.size()) found = static_cast<int>(p);
    return found;
}

}  // namespace

std::string CaretFontName(const Tmainform& form) {
    Tmainform& f = const_cast<Tmainform&>(form);
    const TEditorDocument& doc = f.Document();
    // A font item earlier in the caret row decides; else the font the row starts with.
    const int item = LastFontItemBeforeCaret(doc);
    if (item >= 0) {
        const std::string& row = doc.Rows[static_cast<size_t>(doc.CaretRow)];
        const size_t at = static_cast<size_t>(item);
        // The stored name length is capped by the item's length less its three head bytes, so a
        // length byte that is too large cannot pull in text after the item.
        const size_t n = std::min<size_t>(static_cast<uint8_t>(row[at + 2]), static_cast<size_t>(ItemLength(row, at)) - 3);
        return row.substr(at + 3, n);
    }
    // Index 0, like an index beyond the table, falls through to the document's base font.
    const int index = f.Painter().caret.state.fontIndex;
    if (index > 0 && static_cast<size_t>(index) < doc.FontNames.size()) return doc.FontNames[static_cast<size_t>(index)];
    return doc.BaseFontName();
}

int CaretFontSize(const Tmainform& form) {
    Tmainform& f = const_cast<Tmainform&>(form);
    const TEditorDocument& doc = f.Document();
    const int item = LastFontItemBeforeCaret(doc);
    if (item >= 0) {
        // A stored size of 0 gives no answer here and falls through to the cell height.
        const int size = static_cast<uint8_t>(doc.Rows[static_cast<size_t>(doc.CaretRow)][static_cast<size_t>(item) + 1]);
        if (size > 0) return size;
    }
    // Zoom is raised to at least 1 to keep the division valid: a cell height of 32 at zoom 2 gives
    // 16. Without a cell height the size is 16.
    const int zoom = std::max(1, f.Settings().Zoom);
    const int height = f.Painter().caret.state.cellHeight;
    return height > 0 ? height / zoom : 16;
}

// The code has to fit the item's single parameter byte, so values outside 0..255 are dropped.
void SetCharsetAtCursor(Tmainform& form, int code) {
    TEditorDocument& doc = form.Document();
    if (!doc.CaretValid() || code < 0 || code > 255) return;
    // A selection is wrapped in the set and the one in force after it.
    if (doc.HasSelection()) {
        form.ApplyAttributeToSelection(item::CharacterSet, static_cast<uint8_t>(code));
        return;
    }
    const int before = ItemBeforeCaret(form);
    std::string row = doc.Rows[static_cast<size_t>(doc.CaretRow)];
    // A complete two-byte set item right before the caret is reused, so choosing several sets in a
    // row does not pile up items. For example 3, 1 becomes 3, 204, and the row keeps its length.
    if (before >= 0 && static_cast<uint8_t>(row[static_cast<size_t>(before)]) == item::CharacterSet &&
        ItemLength(row, static_cast<size_t>(before)) == 2) {
        // Choosing the same set again leaves no undo step and does not mark the document as
        // modified.
        if (static_cast<uint8_t>(row[static_cast<size_t>(before) + 1]) == code) return;
        // The step must be recorded while the document still holds the old row; the change so far
        // exists in no more than the local copy.
        doc.RecordUndoStep(ukCharacterSet);
        row[static_cast<size_t>(before) + 1] = static_cast<char>(code);
        doc.SetRow(doc.CaretRow, row, true);
        Changed(form);
        return;
    }
    if (form.Painter().caret.state.characterSet == code) return;
    doc.InsertAtCursor(std::string{static_cast<char>(item::CharacterSet), static_cast<char>(code)}, ukCharacterSet);
    Changed(form);
}

// The name length is stored in one byte, so longer names are refused, while the size is clamped to
// 0..255. "Arial" at 12 becomes 30, 12, 5 and the five letters, 8 bytes in all.
void SetFontAtCursor(Tmainform& form, const std::string& name, int size) {
    TEditorDocument& doc = form.Document();
    if (!doc.CaretValid() || name.size() > 255) return;
    std::string font{static_cast<char>(item::FontChange), static_cast<char>(std::clamp(size, 0, 255)),
                     static_cast<char>(name.size())};
    font += name;
    const int before = ItemBeforeCaret(form);
    std::string row = doc.Rows[static_cast<size_t>(doc.CaretRow)];
    if (before >= 0 && static_cast<uint8_t>(row[static_cast<size_t>(before)]) == item::FontChange) {
        doc.RecordUndoStep(ukFont);
        const size_t at = static_cast<size_t>(before);
        // The old item is cut out by its own length, as the new name may be longer or shorter.
        row.replace(at, static_cast<size_t>(ItemLength(row, at)), font);
        doc.SetRow(doc.CaretRow, row, true);
    } else {
        doc.InsertAtCursor(font, ukFont);
    }
    Changed(form);
}

// The window is the QObject parent and deletes the tools along with itself, so form_ can be a
// plain reference.
TCharacterTools::TCharacterTools(Tmainform& form, QMenu* viewMenu, QMenu* insertMenu) : QObject(&form), form_(form) {
    setObjectName(QStringLiteral("CharacterTools"));
    RunModal = [](QDialog& d) { return d.exec() == QDialog::Accepted; };
    viewMenu->addSeparator();
    charsetMenu_ = viewMenu->addMenu(QStringLiteral("&Character set"));
    charsetMenu_->setObjectName(QStringLiteral("Menu_Characterset"));
    fontAction_ = viewMenu->addAction(QStringLiteral("Change current f&ont"), this, &TCharacterTools::FontActionExecute);
    fontAction_->setObjectName(QStringLiteral("FontAction"));
    // The caret may have moved since the menu was last open, so the check marks and enabled states
    // are worked out again just before it shows.
    connect(viewMenu, &QMenu::aboutToShow, this, [this] {
        RebuildCharsetMenu();
        UpdateActions();
    });
    insertMenu->addSeparator();
    insertMenu->addAction(QStringLiteral("Insert &special character ..."), this,
                          &TCharacterTools::InsertSpecialCharacterActionExecute)
        ->setObjectName(QStringLiteral("InsertSpecialCharacterAction"));
    insertTransparent_ = insertMenu->addAction(QStringLiteral("Insert &transparent 8x8 block"), this, [this] { InsertBlock(false); });
    insertColoured_ = insertMenu->addAction(QStringLiteral("Insert &coloured 8x8 block"), this, [this] { InsertBlock(true); });
    // Both edit actions run the same method, which tells the kind of block from the item's code.
    editTransparent_ = insertMenu->addAction(QStringLiteral("Edit &transparent 8x8 block"), this, &TCharacterTools::EditBlock);
    editColoured_ = insertMenu->addAction(QStringLiteral("Edit &coloured 8x8 block"), this, &TCharacterTools::EditBlock);
    insertTransparent_->setObjectName(QStringLiteral("InsertTransparentBlockAction"));
    insertColoured_->setObjectName(QStringLiteral("InsertColouredBlockAction"));
    editTransparent_->setObjectName(QStringLiteral("EditTransparentBlockAction"));
    editColoured_->setObjectName(QStringLiteral("EditColouredBlockAction"));
    connect(insertMenu, &QMenu::aboutToShow, this, &TCharacterTools::UpdateActions);
    RebuildCharsetMenu();
    UpdateActions();
}

// The font and insert actions depend on text mode; the edit actions depend on the item right
// before the caret, so at most one of them is enabled.
void TCharacterTools::UpdateActions() {
    const bool text = form_.Document().EditorMode == emText;
    fontAction_->setEnabled(text);
    insertTransparent_->setEnabled(text);
    insertColoured_->setEnabled(text);
    const int before = ItemBeforeCaret(form_);
    uint8_t code = 0;
    if (before >= 0) code = static_cast<uint8_t>(form_.Document().Rows[static_cast<size_t>(form_.Document().CaretRow)][static_cast<size_t>(before)]);
    editTransparent_->setEnabled(code == item::Block8x8);
    editColoured_->setEnabled(code == item::ColouredBlock8x8);
}

void TCharacterTools::RebuildCharsetMenu() {
    // Clearing deletes the actions the menu owns, and their connections go with them, so
    // rebuilding does not leave double handlers.
    charsetMenu_->clear();
    const int current = form_.Painter().caret.state.characterSet;
    for (const TCharsetEntry& e : CharsetTable) {
        QAction* a = charsetMenu_->addAction(QString::fromLatin1(e.name));
        a->setObjectName(QStringLiteral("Menu_Characterset%1").arg(e.code));
        a->setCheckable(true);
        // No entry is checked when the caret's set is missing from the table.
        a->setChecked(e.code == current);
        const int code = e.code;
        connect(a, &QAction::triggered, this, [this, code] {
            SetCharsetAtCursor(form_, code);
        });
    }
}

// Created on first use as a child of the window, then kept, so later calls return the same dialog.
Tpatterneditform& TCharacterTools::PatternEditor() {
    if (!patternEditor_) {
        patternEditor_ = new Tpatterneditform(&form_);
        (new TDialogResizing(patternEditor_))->SetIconScaling(form_.Settings().IconScaling);
    }
    return *patternEditor_;
}

TCharacterGridForm& TCharacterTools::CharacterGrid() {
    if (!characterGrid_) {
        characterGrid_ = new TCharacterGridForm(&form_);
        // A tool window that stays open beside the editor; it takes the caret's font whenever it
        // comes to the front.
        characterGrid_->setWindowFlag(Qt::Tool, true);
        // Being modeless, the grid lets the user go on typing and moving the caret between
        // insertions.
        characterGrid_->setModal(false);
        // Lets eventFilter see the grid's activation.
        characterGrid_->installEventFilter(this);
        (new TDialogResizing(characterGrid_))->SetIconScaling(form_.Settings().IconScaling);
        characterGrid_->OnInsertCharacter = [this](TCharacterGridForm&, int code) {
            if (code < 0 || code > 255) return;
            // The code goes in behind a Literal item. Stored bare, code 30 for example would read
            // as the start of a font item.
            form_.Document().InsertAtCursor(std::string{static_cast<char>(item::Literal), static_cast<char>(code)}, ukInsertText);
            Changed(form_);
        };
    }
    return *characterGrid_;
}

Tselectfontform& TCharacterTools::FontChooser() {
    if (!fontChooser_) {
        fontChooser_ = new Tselectfontform(&form_);
        (new TDialogResizing(fontChooser_))->SetIconScaling(form_.Settings().IconScaling);
        // Handed over once at creation; the values that vary from run to run go through Begin.
        fontChooser_->BuiltInSet = form_.BuiltInCharset();
    }
    return *fontChooser_;
}

// Names and data are filled in step, so the same index in both belongs to one font. Cancelling
// leaves the document untouched.
void TCharacterTools::FontActionExecute() {
    if (!form_.Document().CaretValid()) return;
    std::vector<std::string> names, data;
    for (const auto& [name, bytes] : form_.Painter().fontData) {
        names.push_back(name);
        data.push_back(bytes);
    }
    Tselectfontform& chooser = FontChooser();
    std::string name = CaretFontName(form_);
    int size = CaretFontSize(form_);
    chooser.Begin(names, data, form_.Painter().caret.state.characterSet, size, name);
    if (!RunModal(chooser)) return;
    SetFontAtCursor(form_, chooser.CurrentFont(), chooser.FontSize());
}

// The event is observed and not consumed, so the grid still handles its own activation.
bool TCharacterTools::eventFilter(QObject* watched, QEvent* event) {
    if (watched == characterGrid_ && event->type() == QEvent::WindowActivate) SyncCharacterGrid();
    return QObject::eventFilter(watched, event);
}

void TCharacterTools::InsertSpecialCharacterActionExecute() {
    if (!form_.Document().CaretValid()) return;
    TCharacterGridForm& grid = CharacterGrid();
    // Synchronised before showing, so the grid does not first appear with the font of an earlier
    // caret position.
    SyncCharacterGrid();
    grid.show();
    grid.raise();
    grid.activateWindow();
}

// Font names starting with '*' or '#' stand for 8x8 sets; other names, the empty one included, go
// to the grid as desktop fonts.
void TCharacterTools::SyncCharacterGrid() {
    if (!characterGrid_ || !form_.Document().CaretValid()) return;
    TCharacterGridForm& grid = *characterGrid_;
    const std::string font = CaretFontName(form_);
    grid.SetFontCharset(form_.Painter().caret.state.characterSet);
    if (!font.empty() && (font[0] == '*' || font[0] == '#')) {
        const std::string* data = nullptr;
        // Names are compared without regard to case, and the last match wins because the loop runs
        // to its end.
        for (const auto& [n, bytes] : form_.Painter().fontData)
            if (QString::fromLatin1(n.c_str()).compare(QString::fromLatin1(font.c_str()), Qt::CaseInsensitive) == 0) data = &bytes;
        if (QString::fromLatin1(font.c_str()).toUpper() == QStringLiteral("*QUILLMERE.CHR")) data = &form_.BuiltInCharset();
        // A set is 256 codes of 8 bytes, 2048 in all; one that is not found or has another size is
        // replaced by the built-in set.
        grid.SetCharacterSet(data && data->size() == 2048 ? *data : form_.BuiltInCharset());
    } else {
        grid.SetFontName(QString::fromLatin1(font.c_str()));
    }
}

void TCharacterTools::InsertBlock(bool coloured) {
    if (!form_.Document().CaretValid()) return;
    Tpatterneditform& editor = PatternEditor();
    uint8_t pattern[8] = {};
    uint8_t attribute = 56;
    editor.Begin(coloured, pattern, attribute);
    // End receives the dialog's result; when it returns true, pattern and attribute are taken as
    // the accepted values.
    if (!editor.End(RunModal(editor), pattern, attribute)) return;
    // The item is the code and 8 pattern bytes, plus an attribute byte if coloured: 9 or 10 bytes,
    // the lengths EditBlock checks for.
    std::string items(1, static_cast<char>(coloured ? item::ColouredBlock8x8 : item::Block8x8));
    items.append(reinterpret_cast<const char*>(pattern), 8);
    if (coloured) items += static_cast<char>(attribute);
    form_.Document().InsertAtCursor(items, ukInsertGraphicBlock);
    Changed(form_);
}

void TCharacterTools::EditBlock() {
    const int before = ItemBeforeCaret(form_);
    if (before < 0) return;
    TEditorDocument& doc = form_.Document();
    std::string row = doc.Rows[static_cast<size_t>(doc.CaretRow)];
    const size_t at = static_cast<size_t>(before);
    const uint8_t code = static_cast<uint8_t>(row[at]);
    const bool coloured = code == item::ColouredBlock8x8;
    // The exact length check guards the fixed offsets below. With a coloured item at 5, the
    // pattern is at 6..13 and the attribute at 14.
    if ((code != item::Block8x8 && !coloured) || ItemLength(row, at) != (coloured ? 10 : 9)) return;
    uint8_t pattern[8];
    std::copy(row.begin() + static_cast<long>(at) + 1, row.begin() + static_cast<long>(at) + 9, pattern);
    uint8_t attribute = coloured ? static_cast<uint8_t>(row[at + 9]) : 56;
    Tpatterneditform& editor = PatternEditor();
    editor.Begin(coloured, pattern, attribute);
    if (!editor.End(RunModal(editor), pattern, attribute)) return;
    // Recorded after the dialog is accepted, so cancelling adds no undo step, and before SetRow
    // replaces the row.
    doc.RecordUndoStep(ukInsertGraphicBlock);
    std::copy(pattern, pattern + 8, row.begin() + static_cast<long>(at) + 1);
    if (coloured) row[at + 9] = static_cast<char>(attribute);
    doc.SetRow(doc.CaretRow, row, true);
    Changed(form_);
}

// The returned object belongs to the window, so the caller must not delete it.
TCharacterTools* InstallCharacterTools(Tmainform& form, QMenu* viewMenu, QMenu* insertMenu) {
    return new TCharacterTools(form, viewMenu, insertMenu);
}

}  // namespace vc::quill
