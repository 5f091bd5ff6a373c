// The editor window's commands that go through its smaller dialogs: search, replace and go to,
// the line-number jump, renumbering, the options, and the virtual keyboard.
#include <QAction>
#include <QApplication>
#include <QInputDialog>
#include <QMenu>
#include <QMenuBar>

#include "controls/formresizing.h"
#include "dialogs/composersubforms.h"
#include "model/userinterface.h"
#include "quillmere/editor/renumber.h"
#include "quillmere/editor/search.h"
#include "quillmere/window/optionsform.h"
#include "quillmere/window/quillmainform.h"
#include "quillmere/window/renumberform.h"
#include "quillmere/window/searchform.h"
#include "quillmere/window/virtualkeyboard.h"

namespace vc::quill {

namespace {

// The editor's keys for the Windows key codes the virtual keyboard sends.
int QtKeyOfWindowsCode(int code) {
    // Codes not listed pass unchanged, which fits letters and digits: Qt's key values for them are
    // their ASCII codes, as 65 for A.
    switch (code) {
        case 8: return Qt::Key_Backspace;
        case 13: return Qt::Key_Return;
        case 16: return Qt::Key_Shift;
        case 17: return Qt::Key_Control;
        case 20: return Qt::Key_CapsLock;
        case 32: return Qt::Key_Space;
        case 37: return Qt::Key_Left;
        case 38: return Qt::Key_Up;
        case 39: return Qt::Key_Right;
        case 40: return Qt::Key_Down;
        default: return code;
    }
}

// Shows the wait cursor for as long as the object lives, so every way out of a function restores
// it. Override cursors stack, so nested use is fine.
class TWaitCursor {
public:
    TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TWaitCursor() { QApplication::restoreOverrideCursor(); }
};

}  // namespace

// Makes the form at first use, as a child of the window, and ties its buttons to the commands
// below. The commands call this again to read the form's fields.
Tsearchtextform* Tmainform::SearchForm() {
    if (!searchForm_) {
        searchForm_ = new Tsearchtextform(this);
        searchForm_->OnSearch = [this] { SearchNext(); };
        searchForm_->OnReplace = [this] { ReplaceNext(); };
        searchForm_->OnReplaceAll = [this] { ReplaceAll(); };
        searchForm_->OnGoto = [this] { GotoItem(); };
        // Made after the window's scaling was handed to every dialog: it takes it here.
        searchForm_->DialogResizer()->SetIconScaling(resizer_->IconScaling());
    }
    return searchForm_;
}

// The keyboard window is made here at once, because its callbacks and menu entry belong together;
// the search, renumbering and options forms wait for their first use.
void Tmainform::CreateDialogCommands(QMenu* edit, QMenu* view) {
    keyboardForm_ = new TKeyboardform(this);
    keyboardForm_->OnKeyDown = [this](uint16_t code, Qt::KeyboardModifiers shift) { KeyDown(QtKeyOfWindowsCode(code), shift); };
    keyboardForm_->OnChar = [this](uint8_t c) { KeyPress(QString(QChar(c))); };
    keyboardForm_->OnKeyUp = [this](uint16_t code, Qt::KeyboardModifiers shift) { KeyUp(QtKeyOfWindowsCode(code), shift); };
    // Closing the window by its own button must also clear the check mark in the menu.
    keyboardForm_->OnClose = [this] { keyboardAction_->setChecked(false); };

    edit->addSeparator();
    edit->addAction(QStringLiteral("&Search/replace text..."), this, [this] {
        SearchForm()->show();
        SearchForm()->raise();
    })->setObjectName(QStringLiteral("EditSearchReplaceAction"));
    QAction* line = edit->addAction(QStringLiteral("Search l&ine number"), this, [this] {
        bool ok = false;
        const QString answer = QInputDialog::getText(this, QStringLiteral("GO TO line number"),
                                                     QStringLiteral("Enter a line number"), QLineEdit::Normal,
                                                     QStringLiteral("0"), &ok);
        bool number = false;
        // Blanks around the number are accepted. Cancel, a text that is no number and a negative
        // number all do nothing, without a message.
        const int value = answer.trimmed().toInt(&number);
        if (ok && number && value >= 0) GotoItemOrLine(kGotoLineNumber, value);
    });
    line->setObjectName(QStringLiteral("SearchLineNumberAction"));
    QAction* renumber = edit->addAction(QStringLiteral("Renumber ..."), this, [this] { RenumberProgram(); });
    renumber->setObjectName(QStringLiteral("RenumberAction"));
    // Both entries depend on the mode at the moment the menu opens: the jump works outside text
    // mode, renumbering only in BASIC mode.
    connect(edit, &QMenu::aboutToShow, this, [this, line, renumber] {
        line->setEnabled(doc_.EditorMode != emText);
        renumber->setEnabled(doc_.EditorMode == emBasic);
    });

    keyboardAction_ = view->addAction(QStringLiteral("Toggle virtual &keyboard"));
    keyboardAction_->setObjectName(QStringLiteral("KeyboardAction"));
    keyboardAction_->setCheckable(true);
    // triggered comes from the user's choice and not from setChecked, so the setChecked calls in
    // the two functions do not lead back here.
    connect(keyboardAction_, &QAction::triggered, this, [this](bool on) { on ? ShowKeyboardWindow() : HideKeyboardWindow(); });

    QMenu* tools = nullptr;
    // An existing menu is found by its exact text, ampersand included; a different spelling would
    // lead to a second Tools menu.
    for (QAction* a : menuBar()->actions())
        if (a->menu() && a->text() == QStringLiteral("&Tools")) tools = a->menu();
    if (!tools) tools = menuBar()->addMenu(QStringLiteral("&Tools"));
    tools->addAction(QStringLiteral("&Options ..."), this, [this] { EditOptions(); })
        ->setObjectName(QStringLiteral("OptionsAction"));
}

TRenumberingForm* Tmainform::RenumberingForm() {
    if (!renumberingForm_) renumberingForm_ = new TRenumberingForm(this);
    return renumberingForm_;
}

Toptionsform* Tmainform::OptionsForm() {
    // Made at first use: its run-file page reads and, when the window goes, writes its settings.
    if (!optionsForm_) {
        optionsForm_ = new Toptionsform(this);
        optionsForm_->DialogResizer()->SetIconScaling(resizer_->IconScaling());
    }
    return optionsForm_;
}

// ---- search -------------------------------------------------------------------------------------

bool Tmainform::FindText(const std::string& text, bool caseSensitive, int dialect, bool tokenSearch) {
    TWaitCursor wait;
    TSearchOptions options;
    options.text = text;
    options.caseSensitive = caseSensitive;
    options.dialect = dialect;
    options.tokenSearch = tokenSearch;
    // The qualified name reaches the free function, which the member of the same name hides here.
    const bool found = vc::quill::FindText(doc_, options);
    Relayout();
    // Or-ed in, so a repaint request already pending is kept.
    repaintRequest_ |= 1;
    return found;
}

// Wraps the free function of the same name with wait cursor, layout and repaint. The layout is
// renewed even when nothing was found.
bool Tmainform::GotoItemOrLine(int kind, int lineNumber) {
    TWaitCursor wait;
    const bool found = vc::quill::GotoItemOrLine(doc_, kind, lineNumber);
    Relayout();
    repaintRequest_ |= 1;
    return found;
}

// The fields are read from the form at each call, so a change made there applies to the very next
// search.
void Tmainform::SearchNext() {
    const Tsearchtextform& f = *SearchForm();
    if (!FindText(f.SearchText(), f.CaseSensitive(), f.TokenDialect(), f.TokenSearch()))
        UserInterface().ShowMessage("Search text not found!");
}

// Searches first and then replaces the match that this search selected. Without a match nothing is
// changed.
void Tmainform::ReplaceNext() {
    const Tsearchtextform& f = *SearchForm();
    if (!FindText(f.SearchText(), f.CaseSensitive(), f.TokenDialect(), f.TokenSearch())) {
        UserInterface().ShowMessage("Search text not found!");
        return;
    }
    TSearchOptions options;
    options.tokenSearch = f.TokenSearch();
    options.dialect = f.TokenDialect();
    ReplaceSelectedMatch(doc_, PrepareReplacementText(f.ReplaceText(), options));
    Relayout();
    repaintRequest_ |= 1;
}

void Tmainform::ReplaceAll() {
    Tsearchtextform& f = *SearchForm();
    TSearchOptions options;
    options.text = f.SearchText();
    options.caseSensitive = f.CaseSensitive();
    options.tokenSearch = f.TokenSearch();
    options.dialect = f.TokenDialect();
    const bool prompt = f.PromptOnEachItem();
    // Hiding keeps the form's contents, so ReplaceText can still be read during the run; the form
    // comes back at the end.
    f.hide();
    std::unique_ptr<TProgressbarForm> progress;
    // Without questions the run is one undo step: it is recorded first, then recording is
    // suspended, and the order matters. The suspension and the raised repaintDepth_ must both be
    // taken back after the run.
    if (!prompt) {
        doc_.RecordUndoStep(ukReplaceAll);
        doc_.UndoSuspended = true;
        ++repaintDepth_;  // no repaint until the end
        progress = std::make_unique<TProgressbarForm>(this);
        // The range is the row count and the position the caret's row, so a match in row 50 of 200
        // shows a quarter done.
        progress->Start(static_cast<int>(doc_.Rows.size()), "Replacing...", true);
    }
    int replaced = 0;
    // Called for each match before it is replaced. The count goes up here, so the third match
    // shows "3 items replaced".
    const auto decide = [&]() -> TReplaceDecision {
        if (!prompt) {
            progress->SetPosition(doc_.CaretRow);
            progress->setWindowTitle(QStringLiteral("Replacing... (%1 items replaced)").arg(++replaced));
            return rdReplace;
        }
        // The match has to be visible before the question about it, so layout, scrolling and
        // painting are done at once and not left to a request.
        Relayout();
        ScrollCaretIntoView();
        RepaintEditor(false);
        switch (UserInterface().Ask("Replace?", true)) {
            case TAnswer::Yes: return rdReplace;
            case TAnswer::No: return rdSkip;
            default: return rdStop;
        }
    };
    // progress exists only without questions; with them the run ends early through rdStop.
    const auto stop = [&] { return progress && progress->StopRequested(); };
    bool firstFound = false;
    {
        TWaitCursor wait;
        ReplaceAllMatches(doc_, options, f.ReplaceText(), decide, stop, firstFound);
    }
    if (!prompt) {
        --repaintDepth_;
        progress->Finish();
        doc_.UndoSuspended = false;
    }
    Relayout();
    repaintRequest_ |= 1;
    f.show();
    // Reported only when there was no match at all, not when the user skipped or stopped.
    if (!firstFound) UserInterface().ShowMessage("Search text not found!");
}

void Tmainform::GotoItem() {
    if (!GotoItemOrLine(SearchForm()->GotoItem(), -1)) UserInterface().ShowMessage("Item not found!");
}

// ---- renumbering --------------------------------------------------------------------------------

void Tmainform::RenumberProgram() {
    // The caret is an item inside the rows and would end up in the listing. It is put back before
    // the dialog opens, so cancelling leaves the document as it was.
    const TEditorPosition caret = doc_.RemoveCursorItem();
    const TStringList lines = ProgramListing(doc_.Rows, dialect_);
    doc_.RestoreCursorItem(caret);
    doc_.LayoutRows();
    TRenumberingForm& form = *RenumberingForm();
    if (!form.Execute(lines)) return;
    std::string error;
    if (!RenumberDocument(doc_, form.OnlySort(), settings_.NumeratorStartBASICMode,
                          settings_.AutoNumerateIncrementBASICMode, error))
        UserInterface().ShowMessage(error);
    Relayout();
    repaintRequest_ |= 1;
}

// ---- options ------------------------------------------------------------------------------------

void Tmainform::EditOptions() {
    // The dialog works on a copy, so Cancel leaves settings_ untouched. After OK the undo list,
    // the numbering and the resizer are given their values here, as they hold their own.
    TQuillSettings s = settings_;
    if (!OptionsForm()->Execute(s)) return;
    settings_ = s;
    doc_.Undo.SetRange(s.UndoRange);
    doc_.Autonumber = {s.NumeratorStartTextMode, s.AutoNumerateIncrementTextMode, s.NumeratorStartBASICMode,
                       s.AutoNumerateIncrementBASICMode};
    resizer_->SetIconScaling(s.IconScaling);
    ApplyViewSettings();
}

// ---- the virtual keyboard -----------------------------------------------------------------------

void Tmainform::ShowKeyboardWindow() {
    // Checked here as well, for calls that do not come from the menu. The window must be shown
    // before SyncKeyboardForm, which does nothing while it is hidden.
    keyboardAction_->setChecked(true);
    keyboardForm_->show();
    SyncKeyboardForm();
}

void Tmainform::HideKeyboardWindow() {
    keyboardAction_->setChecked(false);
    keyboardForm_->hide();
}

// Brings the keyboard's display in line with the editor's state. The dialect is the checked one of
// token actions 1 to 4, or 0 when none of them is checked.
void Tmainform::SyncKeyboardForm() {
    if (!keyboardForm_ || !keyboardForm_->isVisible()) return;
    int dialect = 0;
    for (int d = 1; d <= 4; ++d)
        if (tokenActions_[static_cast<size_t>(d)]->isChecked()) dialect = d;
    keyboardForm_->SetMode(dialect);
    keyboardForm_->SetGraphicsMode(cursorMode_ == 2);
    keyboardForm_->SetCapsLock(capsLock_);
}

}  // namespace vc::quill
