// The small dialogs the composer opens: header changer, file attributes, progress, pulse sequence
// editor and block selection. Their logic is in composer/composerdialogs.h; these show it.
#pragma once

#include <QDialog>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QLine>
#include <QPolygon>
#include <QRect>
#include <QPointer>
#include <QValidator>
#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "dialogs/composer/composerdialogs.h"
#include "dialogs/composer/composerentries.h"
#include "dialogs/composer/composermasks.h"
#include "model/iconscaling.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QScrollBar;
class QSpinBox;
class QListWidget;
class QProgressBar;
class QPlainTextEdit;
class QPushButton;
class QAction;
class QTableWidget;
class QTreeWidget;
class QToolBar;
class QAbstractItemView;
class QStackedWidget;
class QTabBar;

namespace vc {

class TDatabaseGrid;
class TDatabaseLookupCombo;
class TDatabaseTable;
class TSpectrumColourGrid;
class TVisualBlocksView;
class TDialogResizing;

// The edit mask of a cell as a validator: what the mask refuses cannot be typed. Positions left
// empty count as blanks, as in a mask edit that shows them as spaces.
class TMaskValidator : public QValidator {
public:
    TMaskValidator(TEditMask mask, QObject* parent);
    State validate(QString& input, int& position) const override;
    void fixup(QString& input) const override;

private:
    TEditMask mask_;
};

class THeaderChangerForm : public QDialog {
public:
    explicit THeaderChangerForm(QWidget* owner);
    // In the group to preselect (1..4; else the previous choice stays), out the chosen one.
    bool Execute(int& group);
    void SetIconScaling(Ticonscaling scaling);
    QListWidget* List() const { return list_; }
    void Prepare(int group);
    bool TakeResult(int& group) const;

private:
    void FitList();
    QListWidget* list_;
    TDialogResizing* resizer_;
};

class TEditFileAttributesForm : public QDialog {
public:
    explicit TEditFileAttributesForm(QWidget* owner);
    bool Execute(std::string& letters, bool readOnly, bool hidden, bool archive);
    void SetIconScaling(Ticonscaling scaling);
    void Prepare(const std::string& letters, bool readOnly, bool hidden, bool archive);
    std::string Result() const;
    QCheckBox* Box(int i) const { return boxes_[i]; }

private:
    QCheckBox* boxes_[3];
    TDialogResizing* resizer_;
};

class TProgressbarForm : public QDialog, public TComposerProgress {
public:
    explicit TProgressbarForm(QWidget* owner);
    void Start(int max, const std::string& caption, bool stoppable) override;
    void SetPosition(int position) override;
    bool StopRequested() const override { return stop_; }
    void Finish() override;
    void Stop() { stop_ = true; }
    QPushButton* StopButton() const { return stopButton_; }

protected:
    void closeEvent(class QCloseEvent* event) override;

private:
    QProgressBar* bar_;
    QPushButton* stopButton_;
    bool stop_ = false;
    bool stoppable_ = false;
    int max_ = 1;
    qint64 shownPercent_ = -1;  // the percentage the caption shows
    QElapsedTimer sinceShown_;
    QPointer<QWidget> owner_;
    QString savedTitle_, savedCaption_;
    // The windows disabled by a stoppable start, kept by pointer so a window gone meanwhile is
    // skipped.
    std::vector<std::pair<QPointer<QWidget>, bool>> enabled_;
    QPointer<QWidget> active_;
};

// "Pulse sequence editor...": a pulse text as a table of runs (entry, duration or symbol,
// repeats); in symbol mode the symbols are picked from the names given.
class TPulseSequenceEditorForm : public QDialog {
public:
    explicit TPulseSequenceEditorForm(QWidget* owner);
    ~TPulseSequenceEditorForm() override;
    bool Execute(std::string& text, int limit, bool writeRepeats, bool readRepeats, bool tzx,
                 const std::vector<std::string>* symbols);
    void Prepare(const std::string& text, int limit, bool readRepeats, bool tzx,
                 const std::vector<std::string>* symbols);
    std::string Result(bool writeRepeats) const;
    std::vector<TPulseLine> Lines() const;
    void UpdateStatus();
    void SetIconScaling(Ticonscaling scaling);
    TDatabaseGrid* Table() const { return table_; }
    TDatabaseLookupCombo* SymbolList() const { return symbolList_; }
    QLabel* Status() const { return status_; }
    QPushButton* OkButton() const { return ok_; }
    // A new empty line at record position at (after the last for a larger one).
    void AddLine(int at);
    void EnterKey();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void Renumber();
    void FitColumns(const std::vector<std::string>* symbols);
    TDatabaseGrid* table_;
    TDatabaseLookupCombo* symbolList_;
    std::unique_ptr<TDatabaseTable> symbols_;
    TDialogResizing* resizer_;
    std::vector<std::string> symbolNames_;
    QLabel* status_;
    QPushButton* ok_;
    int limit_ = 0;
    bool tzx_ = false;
    bool symbolMode_ = false;
};

// "Edit bytes ...": a byte sequence typed in decimal (0), hexadecimal (1) or characters (2),
// switched between notations without losing the bytes.
class Teditbytesform : public QDialog {
public:
    explicit Teditbytesform(QWidget* owner);
    bool Execute(const QString& caption, int notation, RawBytes& bytes, bool requireChange,
                 bool allowEmpty);
    void Prepare(const QString& caption, int notation, const RawBytes& bytes);
    void SetNotation(int notation);
    RawBytes Bytes() const;
    QPlainTextEdit* Memo() const { return memo_; }

private:
    QPlainTextEdit* memo_;
    QAction* actions_[3];
    int notation_ = 0;
};

// The skip and expand drawing in a box of that size: the two bars over the address space, the
// arrows from the first and the last kept byte as stored to their places in the effective block,
// the red dotted marks of the kept bytes on the stored bar, and the address labels with the red
// line from the start address to its place.
struct TSkipExpandFigure {
    int left = 10, right = 0;
    QRect bar0, bar1;
    std::vector<QPolygon> arrows;
    std::vector<QLine> arrowHeads;
    std::vector<int> dottedX;
    QRect zeroLabel, topLabel, addressLabel;
    QString addressText;
    QLine addressLine;
    // The x of an address on the bars.
    int X(int address) const;
};
// factor: the measures of the small size are grown by it (1.5 and 2 for medium and large).
TSkipExpandFigure SkipExpandFigureOf(const TSkipExpandValues& v, QSize size, const QFontMetrics& metrics,
                                     double factor = 1.0);

// "Edit datablock address settings...": start address, skip and expand of one block, drawn as the
// block as stored and the effective block over the address space.
class Tskipexpandform : public QDialog {
public:
    explicit Tskipexpandform(QWidget* owner);
    bool Execute(int length, int& address, int& skip, int& expand);
    void SetIconScaling(Ticonscaling scaling);
    double ScaleFactor() const;
    void Prepare(int length, int address, int skip, int expand);
    // The fields read and normalised; also shown in the fields.
    TSkipExpandValues Values();
    QLineEdit* Field(int i) const { return fields_[i]; }

private:
    QLineEdit* fields_[3];
    QWidget* drawing_;
    TDialogResizing* resizer_;
    int length_ = 0;
};

// "Palette editor": the 64 colours of a ULAplus palette, edited on the program's palette while the
// dialog is open; the palette is put back as it was when it closes.
// A hexagon of colours: hues around the rim, the grey of the chosen brightness in the middle, and
// beside it a strip of brightness from black to white, so that every colour can be picked. A click
// (or a drag) picks the colour under it; the hint tells the colour under the mouse.
class THexaColorPicker : public QWidget {
public:
    explicit THexaColorPicker(QWidget* parent);
    std::function<void(unsigned red, unsigned green, unsigned blue)> OnChange;
    // The colour a click at a point picks (in the strip: the last hue and saturation at that
    // brightness); false outside the hexagon and the strip.
    bool ColourAt(QPoint at, unsigned& red, unsigned& green, unsigned& blue) const;
    // The hint for a point: "RGB(r, g, b)" and "Hex: #RRGGBB" on two lines; empty where nothing is
    // picked.
    QString HintAt(QPoint at) const;
    // The brightness of the hexagon, 0 (black) to 255.
    int Brightness() const { return brightness_; }
    void SetBrightness(int value);
    // The strip of brightness at the right edge, white at the top.
    QRect BrightnessStrip() const;

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;

private:
    void Pick(QPoint at);
    bool HueSaturationAt(QPoint at, double& hue, double& saturation) const;
    int BrightnessAt(int y) const;  // in the strip
    int brightness_ = 255;
    double hue_ = 0, saturation_ = 0;  // of the last colour picked in the hexagon
};

class TPaletteEditorForm : public QDialog {
public:
    explicit TPaletteEditorForm(QWidget* owner);
    // True for OK; the buffer is overwritten only when something changed.
    bool EditULAPlusPalette(uint8_t palette[64]);
    // The steps around the modal loop (tests work between them).
    void Begin(const uint8_t palette[64]);
    bool End(bool ok, uint8_t palette[64]);
    void SelectColour(int index);
    void SetSliders(int red, int green, int blue);
    int Selected() const { return selected_; }
    QLabel* NameLabel() const { return name_; }
    QSpinBox* Slider(int i) const { return spins_[i]; }
    QScrollBar* ScrollBar(int i) const { return bars_[i]; }
    THexaColorPicker* Picker() const { return picker_; }
    QToolBar* PaletteSelector() const { return selector_; }

private:
    void SliderChanged();
    void SetPaletteMode(bool ulaPlus);
    QToolBar* selector_;
    TSpectrumColourGrid* grids_[4];
    QSpinBox* spins_[3];
    QScrollBar* bars_[3];
    THexaColorPicker* picker_;
    QLabel* name_;
    int selected_ = -1;
    bool modified_ = false;
    bool settingSliders_ = false;
    std::array<uint32_t, 64> savedColours_{};
    bool savedMode_ = false;
};

class Tselectblockform : public QDialog {
public:
    explicit Tselectblockform(QWidget* owner);
    // columnsFrom: the caller's block list whose column captions, widths and alignments are copied
    // (nullptr: the list keeps its own). In the group to preselect, out the chosen group (-1 none).
    // offerPictures adds the thumbnail page when the document shows at least one picture.
    bool Execute(const QAbstractItemView* columnsFrom, const TSpectrumFile& doc, const Tblockarray& types,
                 int& group, bool offerPictures);
    QTreeWidget* List() const { return list_; }
    QTabBar* Tabs() const { return tabs_; }
    TVisualBlocksView* Thumbnails() const { return thumbnails_; }
    QPushButton* OkButton() const { return ok_; }

private:
    bool Acceptable(int row) const;
    void ListClicked();
    void ApplyScaling(Ticonscaling scaling);

    QTreeWidget* list_;
    TVisualBlocksView* thumbnails_;
    QStackedWidget* pages_;
    QTabBar* tabs_;
    QPushButton* ok_;
    TDialogResizing* resizer_;
    const TSpectrumFile* doc_ = nullptr;
    Tblockarray types_;
    int chosen_ = -1;
    int lastTab_ = 0;
};

}  // namespace vc
