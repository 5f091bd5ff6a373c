// Quillmere's editor window: the paint box with its back buffer and scroll bars, menus and toolbars,
// the status bar, settings (read at the first activation, written on close), the keyboard with the
// Spectrum key map, and the mouse.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

#include <QElapsedTimer>
#include <QFont>
#include <QImage>
#include <QMainWindow>

#include "controls/apphelpers.h"
#include "model/iconscaling.h"
#include "quillmere/editor/editordocument.h"
#include "quillmere/window/rowpainter.h"

class QAction;
class QActionGroup;
class QLabel;
class QProgressBar;
class QScrollBar;
class QTimer;
class QToolButton;
class QMenu;

namespace vc {
class TMainformResizing;
class TSpectrumColourGrid;
class TSpectrumBrightFlash;
class TPathText;
class TSpectrumFileName;
}  // namespace vc

namespace vc::quill {

inline constexpr const char* QuillmereWindowTitle = "Quillmere    ";
// The settings key of Quillmere for a start mode: subKey 0 the base key, 1 "\Settings", 2 "\Settings\Bars".
std::string QuillmereModuleKey(int startMode, int subKey);

// The settings of the table read at the first activation and written on close.
struct TQuillSettings {
    bool ReplaceTokensAtEditing = true;
    bool ForceLetterMode = false;
    bool UseSinclairFont = false;
    bool ShowRasterJumpsFor8x8Blocks = false;
    bool EmulateSinclairKeyboard = true;
    int WidenessFactor = 0;
    int SmallnessFactor = 0;
    int AutoNumerateIncrementTextMode = 1;
    int AutoNumerateIncrementBASICMode = 10;
    int NumeratorStartTextMode = 1;
    int NumeratorStartBASICMode = 10;
    Ticonscaling IconScaling = ics_small;
    int UndoRange = 20;
    std::string StandardTextFontName = "Arial";
    int StandardTextFontHeight = 16;
    std::string StandardBasicFontName = "Courier New";
    int StandardBasicFontHeight = 16;
    bool ImplodeTZXGroups = true;
    bool UseWindowsCursor = false;
    int Zoom = 1;
};

// Every character cell of a 6912-byte screen as an 8x8 block item, rotated by rotation quarter turns
// (0..3), a carriage return after each row of the result. False with the message when refused.
bool ScreenToBlockItems(const std::string& screen, bool coloured, int rotation, std::string& items,
                        std::string& error);

class TEditorView;
class TFileCommands;
class TMainExtras;
class TMainBars;
class Tsearchtextform;
class TKeyboardform;
class TRenumberingForm;
class Toptionsform;

class Tmainform : public QMainWindow {
    Q_OBJECT
public:
    explicit Tmainform(QWidget* parent = nullptr);
    ~Tmainform() override;

    TEditorDocument& Document() { return doc_; }
    TRowPainter& Painter() { return painter_; }
    TQuillSettings& Settings() { return settings_; }
    const std::string& BuiltInCharset() const { return builtInCharset_; }
    int StartMode() const { return startMode_; }
    int CursorMode() const { return cursorMode_; }
    int SyntaxState() const { return syntaxState_; }
    TSpectrumFileName& DocumentName() { return *documentName_; }
    QLabel* FileTypeInfoLabel() const { return fileTypeInfoLabel_; }
    TPathText* PathLabel() const { return pathLabel_; }
    QLabel* XYInfoLabel() const { return xyInfoLabel_; }
    QProgressBar* ProgressBar() const { return progressBar_; }
    QLabel* BasicModeInfoLabel() const { return basicModeInfoLabel_; }
    QToolButton* SyntaxHelpButton() const { return syntaxHelpButton_; }
    const QImage& BackBuffer() const { return buffer_; }
    TEditorView* View() const { return view_; }
    TFileCommands& FileCommands() { return *fileCommands_; }
    TMainExtras& Extras() { return *extras_; }
    TMainBars& Bars() { return *bars_; }
    TMRUList& LastUsedFiles() { return lastUsedFiles_; }

    // The first activation: command-line switches, settings, the file named on the command line.
    void FirstActivation();
    void ReadSettings();
    void WriteSettings();
    // Runs when the window has agreed to close (the program ends then).
    std::function<void()> OnClosed;
    // A window made after the settings were read (the file window) takes the place they keep for it
    // under the prefix; false when they keep none, so its maker places it.
    bool PlaceWindowFromSettings(QWidget* window, const std::string& prefix);
    void FileNameChanged();
    void SetSyntaxState(int value);
    // The message of a failed syntax check, shown while the state is 1.
    void SetSyntaxMessage(const QString& message) { syntaxMessage_ = message; }
    void SetEditorMode(int mode);
    void SetDialect(int dialect);  // token action 1..4 (0: none), base dialect in BASIC mode
    void SetZoom(int zoom);
    void SetShowColours(bool on);
    void SetShowControlCodes(bool on);
    void SetUseSinclairFont(bool on);
    void SetCursorMode(int mode);
    void SetCapsLock(bool on);
    void SetShiftDisplay(int state);
    void SetFlashPhase(bool phase) { painter_.flashPhase = phase; }

    // Layout and painting.
    void Relayout();
    bool RepaintEditor(bool interruptible);
    void RequestRepaint(int flags) { repaintRequest_ |= flags; }
    void ScrollCaretIntoView();
    void UpdateStatus();

    // Keyboard (also called with no event by tests and the virtual keyboard).
    void KeyDown(int key, Qt::KeyboardModifiers modifiers);
    void KeyPress(const QString& text);
    void KeyUp(int key, Qt::KeyboardModifiers modifiers);

    // Mouse, in paint-box coordinates.
    TEditorPosition PositionAtPoint(int x, int y);
    void MouseDown(int x, int y);
    void MouseMove(int x, int y);
    void MouseUp(int x, int y);
    bool MouseSelecting() const { return painter_.mouseSelecting; }

    // Attributes at the caret: INK 16, PAPER 17, FLASH 18, BRIGHT 19, INVERSE 20 with a value (8 or -1
    // for transparent): changes the item just before the caret or inserts one.
    void SetAttributeAtCursor(uint8_t code, int value);
    // The colour bar's pickers: a click (or an Ink, Paper, Bright or Flash menu entry) applies their
    // choice to the selection, or to the caret where it differs from the caret's state.
    void ColourGridColourClick(bool paper);
    void EffectClick(uint8_t code, int effect);
    TSpectrumColourGrid* ColourGrid() const { return colourGrid_; }
    TSpectrumBrightFlash* BrightGrid() const { return brightGrid_; }
    TSpectrumBrightFlash* FlashGrid() const { return flashGrid_; }
    void InsertScreenAsBlocks(const QString& fileName, bool coloured, int rotation);
    // Applies (code, value) to the selection: value at its start, the same items inside removed, and
    // at its end the value that was in force there, so nothing after the selection changes.
    void ApplyAttributeToSelection(uint8_t code, uint8_t value);
    // Text styles (bit 0 italic .. 6 small; mask 127 with value 0 is Normal) at the caret or on the
    // selection.
    void SetStyle(uint8_t mask, uint8_t value);
    void ApplyStyleToSelection(uint8_t mask, uint8_t value);
    // The hidden-number item for a typed number; false with the message when it cannot be made.
    bool InsertNumberCode(const QString& text);

    // Print callbacks: one row drawn into a rectangle of the printer's canvas.
    void PrintDrawRow(QPainter& canvas, int row, const QRect& destination, int sourceHeight, int sourceWidth);
    int PrintRowHeight(int row) const;
    int PrintDocumentWidth() const;
    void LoadSyntaxHelp(int dialect);
    const QStringList& SyntaxHelpLines() const { return syntaxHelpLines_; }

    // Search, replace and go to, renumbering, options and the virtual keyboard (dialogcommands.cpp).
    // Made when first used: a window the start need not build.
    Tsearchtextform* SearchForm();
    TKeyboardform* KeyboardForm() const { return keyboardForm_; }
    TRenumberingForm* RenumberingForm();
    Toptionsform* OptionsForm();
    bool FindText(const std::string& text, bool caseSensitive, int dialect, bool tokenSearch);
    // Kinds 0..10 of the search window's go-to list, or 11 with a BASIC line number.
    bool GotoItemOrLine(int kind, int lineNumber);
    void SearchNext();
    void ReplaceNext();
    void ReplaceAll();
    void GotoItem();
    void RenumberProgram();
    void EditOptions();
    void ShowKeyboardWindow();
    void HideKeyboardWindow();

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateActions();
    void CreateStatusBar();
    QWidget* FileWindowIfMade() const;
    void ApplyViewSettings();
    void OnIdle();
    void UpdateScrollBars();
    void TranslateKey(int key, Qt::KeyboardModifiers modifiers);
    void InsertText(const std::string& items);
    void NewDocument(int mode);
    void CreateDialogCommands(QMenu* edit, QMenu* view);
    void SyncKeyboardForm();
    QString LetterAtKey(int key) const;

    TEditorDocument doc_;
    TRowPainter painter_;
    TQuillSettings settings_;
    std::string builtInCharset_;
    std::unique_ptr<TSpectrumFileName> documentName_;
    TMainformResizing* resizer_ = nullptr;
    TMRUList lastUsedFiles_{10};
    TFileCommands* fileCommands_ = nullptr;  // a child of the window
    TMainExtras* extras_ = nullptr;          // a child of the window
    TMainBars* bars_ = nullptr;              // a child of the window
    TEditorView* view_ = nullptr;
    QScrollBar* hBar_ = nullptr;
    QScrollBar* vBar_ = nullptr;
    QImage buffer_;
    int vOffset_ = 0;
    int repaintRequest_ = 1;
    int repaintDepth_ = 0;
    int paintedCaretRow_ = -1;  // the caret row of the last repaint
    // The widths of the margin's numbers in the margin font they were measured in: a relayout
    // measures only numbers it has not met (an edit leaves most numbers as they were).
    QFont marginFont_;
    std::unordered_map<int, int> marginNumberWidths_;
    bool firstActivation_ = true;
    bool settingsWritten_ = false;
    int startMode_ = 0;
    bool writeProtection_ = false;
    int syntaxState_ = -1;
    QString syntaxMessage_;
    int cursorMode_ = 0;
    bool capsLock_ = false;
    int shiftDisplay_ = 0;
    bool keyHandled_ = false;
    int dialect_ = 0;  // checked token action
    TEditorPosition anchor_{-1, -1};
    int mouseX_ = 0, mouseY_ = 0;
    struct TKeyState {
        bool held = false;
        qint64 time = 0;
    };
    std::array<TKeyState, 256> keys_{};
    QElapsedTimer clock_;
    QTimer* flashTimer_ = nullptr;
    QTimer* scrollTimer_ = nullptr;
    QTimer* idleTimer_ = nullptr;
    QStringList syntaxHelpLines_;
    QStringList syntaxHelpEntries_;
    int loadedHelpDialect_ = -1;
    QString lastHelpKeyword_;

    QLabel* xyInfoLabel_ = nullptr;
    QProgressBar* progressBar_ = nullptr;
    QLabel* modifiedInfoLabel_ = nullptr;
    QLabel* fileTypeInfoLabel_ = nullptr;
    QLabel* basicModeInfoLabel_ = nullptr;
    QToolButton* syntaxHelpButton_ = nullptr;
    QMenu* syntaxHelpPopup_ = nullptr;
    TPathText* pathLabel_ = nullptr;

    QAction* undoAction_ = nullptr;
    QAction* redoAction_ = nullptr;
    QAction* showColoursAction_ = nullptr;
    QAction* showControlCodesAction_ = nullptr;
    QAction* basicFontAction_ = nullptr;
    QAction* replaceTokensAction_ = nullptr;
    QAction* forceLetterModeAction_ = nullptr;
    QAction* sinclairKeyboardAction_ = nullptr;
    std::array<QAction*, 5> tokenActions_{};
    std::array<QAction*, 8> zoomActions_{};
    std::array<QAction*, 7> styleActions_{};
    TSpectrumColourGrid* colourGrid_ = nullptr;
    TSpectrumBrightFlash* brightGrid_ = nullptr;
    TSpectrumBrightFlash* flashGrid_ = nullptr;
    void SizeColourPickers(int icon);
    QMenu* basicEditMenu_ = nullptr;
    QMenu* newMenu_ = nullptr;
    Tsearchtextform* searchForm_ = nullptr;
    TKeyboardform* keyboardForm_ = nullptr;
    TRenumberingForm* renumberingForm_ = nullptr;
    Toptionsform* optionsForm_ = nullptr;
    QAction* keyboardAction_ = nullptr;
};

// The paint box: shows the back buffer and hands keys and the mouse to the window.
class TEditorView : public QWidget {
public:
    explicit TEditorView(Tmainform* form);

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    bool focusNextPrevChild(bool) override { return false; }

private:
    Tmainform* form_;
};

}  // namespace vc::quill
