// The editor window's character tools: the "&Character set" submenu of the View menu, the font
// chooser, the character grid and the 8x8 block commands with the pattern editor. Installed into the
// window's menus by one call; they work on the window's document through its public operations.
#pragma once

#include <cstdint>
#include <string>

#include <functional>

#include <QObject>

class QAction;
class QDialog;
class QMenu;

namespace vc::quill {

class Tmainform;
class TCharacterGridForm;
class Tpatterneditform;
class Tselectfontform;

// The 0-based position of the item that ends right before the cursor item in the caret row, -1 when
// the cursor item starts the row or there is no caret.
int ItemBeforeCaret(const Tmainform& form);
// Character-set item (3) at the caret: the item right before it is changed, else one is inserted when
// the caret's set differs.
void SetCharsetAtCursor(Tmainform& form, int code);
// Font item (30, size, name length, name): the font item right before the caret is replaced, else a
// new one is inserted.
void SetFontAtCursor(Tmainform& form, const std::string& name, int size);
// The font name and size (cell height over zoom) in force at the caret.
std::string CaretFontName(const Tmainform& form);
int CaretFontSize(const Tmainform& form);

class TCharacterTools : public QObject {
public:
    TCharacterTools(Tmainform& form, QMenu* viewMenu, QMenu* insertMenu);

    void FontActionExecute();
    // Shows the character grid beside the editor (it stays open), with the caret's font.
    void InsertSpecialCharacterActionExecute();
    void SyncCharacterGrid();
    // Opens the pattern editor; false when it was cancelled. Tests replace the modal run.
    void InsertBlock(bool coloured);
    void EditBlock();
    void RebuildCharsetMenu();
    QMenu* CharsetMenu() const { return charsetMenu_; }
    QAction* FontAction() const { return fontAction_; }
    QAction* InsertTransparentAction() const { return insertTransparent_; }
    QAction* InsertColouredAction() const { return insertColoured_; }
    QAction* EditTransparentAction() const { return editTransparent_; }
    QAction* EditColouredAction() const { return editColoured_; }
    Tpatterneditform& PatternEditor();
    TCharacterGridForm& CharacterGrid();
    Tselectfontform& FontChooser();
    void UpdateActions();

    // Runs a modal dialog (tests replace it and work the dialog themselves); true for OK.
    std::function<bool(QDialog&)> RunModal;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Tmainform& form_;
    QMenu* charsetMenu_;
    QAction* fontAction_;
    QAction* insertTransparent_;
    QAction* insertColoured_;
    QAction* editTransparent_;
    QAction* editColoured_;
    Tpatterneditform* patternEditor_ = nullptr;
    TCharacterGridForm* characterGrid_ = nullptr;
    Tselectfontform* fontChooser_ = nullptr;
};

// The window's hook: creates the tools as a child of the window.
TCharacterTools* InstallCharacterTools(Tmainform& form, QMenu* viewMenu, QMenu* insertMenu);

}  // namespace vc::quill
