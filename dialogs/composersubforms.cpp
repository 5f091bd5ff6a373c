#include "dialogs/composersubforms.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QFormLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QActionGroup>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QMouseEvent>
#include <QImage>
#include <QPolygonF>
#include <QHelpEvent>
#include <QToolTip>
#include <algorithm>
#include <cmath>
#include <QScrollBar>
#include <QToolBar>
#include <QTreeWidget>
#include <QSignalBlocker>
#include <QShowEvent>
#include <QTimer>
#include <QScreen>
#include <QTreeView>
#include <QTableView>
#include <QTabBar>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "controls/blockicons.h"
#include "controls/blocklistview.h"
#include "controls/formresizing.h"
#include "controls/listcolumns.h"
#include "controls/visualblocks.h"
#include "controls/colourgrids.h"
#include "controls/databasegrid.h"
#include "dialogs/composer/composermasks.h"
#include "formats/screen/spectrumcolors.h"
#include <QSpinBox>
#include <QGridLayout>
#include <QToolButton>
#include "model/textfields.h"

namespace vc {

namespace {

QDialogButtonBox* OkCancel(QDialog* d, const QString& ok = QStringLiteral("OK"),
                           const QString& cancel = QStringLiteral("Cancel")) {
    auto* box = new QDialogButtonBox(d);
    box->addButton(ok, QDialogButtonBox::AcceptRole);
    box->addButton(cancel, QDialogButtonBox::RejectRole);
    QObject::connect(box, &QDialogButtonBox::accepted, d, &QDialog::accept);
    QObject::connect(box, &QDialogButtonBox::rejected, d, &QDialog::reject);
    return box;
}

// A medium drawn as a 32 x 32 picture: tape cassette, disk, TR-DOS disk, MGT disk.
QIcon MediumIcon(int group) {
    QPixmap p(32, 32);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    const QColor colours[] = {QColor(90, 90, 90), QColor(40, 80, 170), QColor(170, 60, 40),
                              QColor(40, 140, 70)};
    g.setBrush(colours[group]);
    g.setPen(Qt::black);
    if (group == 0) {
        g.drawRoundedRect(2, 7, 28, 18, 3, 3);
        g.setBrush(Qt::white);
        g.drawEllipse(8, 12, 6, 6);
        g.drawEllipse(18, 12, 6, 6);
    } else {
        g.drawRect(4, 4, 24, 24);
        g.setBrush(Qt::white);
        g.drawRect(9, 4, 14, 9);
        g.drawText(QRect(4, 14, 24, 14), Qt::AlignCenter,
                   QString::fromLatin1(group == 1 ? "+3" : group == 2 ? "TR" : "MG"));
    }
    return QIcon(p);
}

}  // namespace

// ---- header changer

THeaderChangerForm::THeaderChangerForm(QWidget* owner) : QDialog(owner) {
    setWindowTitle(QStringLiteral("Header changer..."));
    auto* v = new QVBoxLayout(this);
    auto* label = new QLabel(
        QStringLiteral("Please select one of the destination file group the headers should be "
                       "changed to..."),
        this);
    label->setWordWrap(true);
    v->addWidget(label);
    list_ = new QListWidget(this);
    list_->setViewMode(QListView::IconMode);
    list_->setIconSize(QSize(32, 32));
    list_->setMovement(QListView::Static);
    list_->setResizeMode(QListView::Adjust);
    const char* captions[] = {"tape headers", "DSK headers", "TRD/SCL headers", "MGT/IMG headers"};
    for (int i = 0; i < 4; ++i) {
        auto* item = new QListWidgetItem(MediumIcon(i), QString::fromLatin1(captions[i]), list_);
        item->setData(Qt::UserRole, i + 1);
    }
    v->addWidget(list_);
    v->addWidget(OkCancel(this));
    connect(list_, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    resizer_ = new TDialogResizing(this);
    // The grid follows the font, so the captions stay whole at every size.
    FitList();
    resizer_->OnAfterScaling = [this](Ticonscaling) { FitList(); };
}

// A grid as wide as the longest caption, and room for two rows of two.
void THeaderChangerForm::FitList() {
    const QFontMetrics metrics(list_->font());
    int widest = 0;
    for (int i = 0; i < list_->count(); ++i) widest = std::max(widest, metrics.horizontalAdvance(list_->item(i)->text()));
    const QSize grid(std::max(110, widest + 2 * metrics.averageCharWidth()),
                     std::max(64, list_->iconSize().height() + 2 * metrics.height()));
    list_->setGridSize(grid);
    const int frame = 2 * list_->frameWidth();
    const int spare = metrics.averageCharWidth();
    list_->setMinimumSize(2 * grid.width() + frame + list_->verticalScrollBar()->sizeHint().width() + spare,
                          2 * grid.height() + frame + spare);
}

void THeaderChangerForm::SetIconScaling(Ticonscaling scaling) { resizer_->SetIconScaling(scaling); }

void THeaderChangerForm::Prepare(int group) {
    if (group >= 1 && group <= 4) list_->setCurrentRow(group - 1);
}

bool THeaderChangerForm::TakeResult(int& group) const {
    QListWidgetItem* item = list_->currentItem();
    if (!item || !item->isSelected()) return false;
    group = item->data(Qt::UserRole).toInt();
    return true;
}

bool THeaderChangerForm::Execute(int& group) {
    Prepare(group);
    if (exec() != QDialog::Accepted) return false;
    return TakeResult(group);
}

// ---- file attributes

TEditFileAttributesForm::TEditFileAttributesForm(QWidget* owner) : QDialog(owner) {
    setWindowTitle(QStringLiteral("Edit file attributes..."));
    auto* v = new QVBoxLayout(this);
    v->addWidget(new QLabel(QStringLiteral("Select the file attributes:"), this));
    const char* captions[] = {"read-only (R)", "hidden (H)", "archive (A)"};
    for (int i = 0; i < 3; ++i) {
        boxes_[i] = new QCheckBox(QString::fromLatin1(captions[i]), this);
        v->addWidget(boxes_[i]);
    }
    v->addWidget(OkCancel(this, QStringLiteral("&OK"), QStringLiteral("&Cancel")));
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    resizer_ = new TDialogResizing(this);
}

void TEditFileAttributesForm::SetIconScaling(Ticonscaling scaling) { resizer_->SetIconScaling(scaling); }

void TEditFileAttributesForm::Prepare(const std::string& letters, bool readOnly, bool hidden,
                                      bool archive) {
    const TFileAttributes a = ParseFileAttributes(letters);
    const bool ticked[] = {a.ReadOnly, a.Hidden, a.Archive};
    const bool enabled[] = {readOnly, hidden, archive};
    for (int i = 0; i < 3; ++i) {
        boxes_[i]->setChecked(ticked[i]);
        boxes_[i]->setEnabled(enabled[i]);
    }
}

std::string TEditFileAttributesForm::Result() const {
    TFileAttributes a;
    a.ReadOnly = boxes_[0]->isChecked();
    a.Hidden = boxes_[1]->isChecked();
    a.Archive = boxes_[2]->isChecked();
    return FileAttributeLetters(a, boxes_[0]->isEnabled(), boxes_[1]->isEnabled(),
                                boxes_[2]->isEnabled());
}

bool TEditFileAttributesForm::Execute(std::string& letters, bool readOnly, bool hidden, bool archive) {
    Prepare(letters, readOnly, hidden, archive);
    if (exec() != QDialog::Accepted) return false;
    letters = Result();
    return true;
}

// ---- progress

// No parent: disabling the other windows must not disable the progress form with its owner.
TProgressbarForm::TProgressbarForm(QWidget* owner)
    : QDialog(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint), owner_(owner) {
    auto* h = new QHBoxLayout(this);
    h->setContentsMargins(2, 2, 2, 2);
    bar_ = new QProgressBar(this);
    stopButton_ = new QPushButton(QStringLiteral("Stop"), this);
    stopButton_->setToolTip(QStringLiteral("click here to break the current procedure..."));
    h->addWidget(bar_, 1);
    h->addWidget(stopButton_);
    connect(stopButton_, &QPushButton::clicked, this, [this] { stop_ = true; });
    resize(319, 24);
}

void TProgressbarForm::Start(int max, const std::string& caption, bool stoppable) {
    bar_->setRange(0, max);
    bar_->setValue(0);
    setWindowTitle(QString::fromStdString(caption));
    savedTitle_ = QApplication::applicationDisplayName();
    QWidget* main = owner_ ? owner_->window() : nullptr;
    savedCaption_ = main ? main->windowTitle() : QString();
    max_ = max > 0 ? max : 1;
    shownPercent_ = -1;
    sinceShown_.invalidate();
    stop_ = false;
    stopButton_->setEnabled(stoppable);
    stoppable_ = stoppable;
    active_ = QApplication::activeWindow();
    show();
    enabled_.clear();
    if (stoppable) {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w == this) continue;
            // A window's own flag, not isEnabled(): a tool window over a window disabled just
            // before reads as disabled and would stay so after Finish.
            enabled_.emplace_back(w, !w->testAttribute(Qt::WA_ForceDisabled));
            w->setEnabled(false);
        }
    }
}

void TProgressbarForm::SetPosition(int position) {
    bar_->setValue(position);
    // The caption and the window are brought up to date when the percentage moves, or a moment
    // has passed: per block, a run over a large document spent most of its time repainting.
    const qint64 percent = static_cast<qint64>(position) * 100 / max_;
    if (percent == shownPercent_ && sinceShown_.isValid() && sinceShown_.elapsed() < 50) return;
    shownPercent_ = percent;
    sinceShown_.start();
    // The application's title is the main window's caption here. Qt's display name is left
    // alone: once set it is added to every window's title for the rest of the run.
    const QString title = savedTitle_ + QStringLiteral(" (%1 %)").arg(percent);
    if (QWidget* main = owner_ ? owner_->window() : nullptr) main->setWindowTitle(title);
    if (stoppable_) QApplication::processEvents();
}

void TProgressbarForm::Finish() {
    if (QWidget* main = owner_ ? owner_->window() : nullptr) main->setWindowTitle(savedCaption_);
    for (auto& [w, on] : enabled_)
        if (w) w->setEnabled(on);
    enabled_.clear();
    hide();
    if (active_) active_->activateWindow();
}

void TProgressbarForm::closeEvent(QCloseEvent* event) {
    stop_ = true;
    event->ignore();
}

TMaskValidator::TMaskValidator(TEditMask mask, QObject* parent) : QValidator(parent), mask_(std::move(mask)) {}

QValidator::State TMaskValidator::validate(QString& input, int&) const {
    switch (mask_.Validate(input.toLatin1().toStdString())) {
        case TMaskState::Acceptable: return Acceptable;
        case TMaskState::Intermediate: return Intermediate;
        default: return Invalid;
    }
}

void TMaskValidator::fixup(QString& input) const {
    std::string text = mask_.Fixup(input.toLatin1().toStdString());
    while (mask_.Validate(text) == TMaskState::Intermediate && static_cast<int>(text.size()) < mask_.Length())
        text += ' ';
    input = QString::fromLatin1(text.data(), static_cast<int>(text.size()));
}

// ---- pulse sequence editor

namespace {
enum { pcEntry, pcNumber, pcRepeats };
}  // namespace

TPulseSequenceEditorForm::TPulseSequenceEditorForm(QWidget* owner) : QDialog(owner) {
    setWindowTitle(QStringLiteral("Pulse sequence editor..."));
    auto* v = new QVBoxLayout(this);
    auto* bar = new QToolBar(this);
    QAction* insert = bar->addAction(QStringLiteral("Insert"));
    insert->setToolTip(QStringLiteral("inserts a new line at cursor position"));
    QAction* add = bar->addAction(QStringLiteral("Add"));
    add->setToolTip(QStringLiteral("appends a new line at the end of the list"));
    QAction* del = bar->addAction(QStringLiteral("Delete"));
    del->setToolTip(QStringLiteral("deletes the current line"));
    for (QAction* a : {insert, add, del})
        if (QWidget* button = bar->widgetForAction(a)) button->setFocusPolicy(Qt::TabFocus);
    v->addWidget(bar);
    table_ = new TDatabaseGrid(this);
    table_->setObjectName(QStringLiteral("PulseEditor"));
    symbolList_ = new TDatabaseLookupCombo(this);
    symbolList_->hide();
    table_->SetLookUpCombobox(symbolList_);
    TDatabaseTable& t = table_->Table();
    t.SetDatabaseColumns("Entry|Duration|Repeats");
    t.SetColumnTypes("Number|Number|Number");
    t.SetPrimaryKeyColumn("Entry");
    t.SetDeniedColumns("Entry");
    // The numbers as wide as they need; the duration or the symbol's name takes the rest.
    table_->horizontalHeader()->setSectionResizeMode(pcNumber, QHeaderView::Stretch);
    v->addWidget(table_, 1);
    symbols_ = std::make_unique<TDatabaseTable>();
    symbols_->SetDatabaseColumns("ID|Value");
    symbols_->SetPrimaryKeyColumn("ID");
    t.OnLookUpColumnChange = [this](const std::string& column, int, int, TDatabaseTable*& grid, std::string& result) {
        if (!symbolMode_ || column != "Symbol") return;
        grid = symbols_.get();
        result = "Value";
    };
    // A value that is not being edited and is not blank is kept in its range.
    t.OnCellValueChanged = [this](int col, int row, const std::string&, const std::string& value) {
        if (col == pcEntry || value.empty()) return UpdateStatus();
        const std::string clamped = col == pcRepeats ? ClampedIntegerText(value, 1, 65535)
                                                     : ClampedIntegerText(value, 0, 2147483647);
        if (clamped != value) table_->Table().SetCell(col, row, clamped);
        UpdateStatus();
    };
    t.OnLinesChanged = [this] { UpdateStatus(); };
    table_->OnEditorCreated = [this](int col, int, QWidget* editor) {
        auto* edit = qobject_cast<QLineEdit*>(editor);
        if (!edit || col == pcEntry) return;
        edit->setValidator(new TMaskValidator(TEditMask(col == pcRepeats ? "99999" : "9999999999"), edit));
    };
    status_ = new QLabel(this);
    v->addWidget(status_);
    auto* box = new QDialogButtonBox(this);
    ok_ = box->addButton(QStringLiteral("&OK"), QDialogButtonBox::AcceptRole);
    box->addButton(QStringLiteral("&Cancel"), QDialogButtonBox::RejectRole);
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    v->addWidget(box);
    connect(add, &QAction::triggered, this, [this] { AddLine(table_->Table().RecordCount() + 1); });
    connect(insert, &QAction::triggered, this, [this] { AddLine(std::max(table_->currentIndex().row(), 0) + 1); });
    connect(del, &QAction::triggered, this, [this] {
        table_->Table().DeleteRecord(table_->currentIndex().row() + 1);
        Renumber();
    });
    // Enter goes on through the table; the key is the grid's while it holds the focus.
    table_->installEventFilter(this);
    resize(360, 380);
    resizer_ = new TDialogResizing(this);
}

void TPulseSequenceEditorForm::SetIconScaling(Ticonscaling scaling) { resizer_->SetIconScaling(scaling); }

TPulseSequenceEditorForm::~TPulseSequenceEditorForm() = default;

bool TPulseSequenceEditorForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == table_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && key->modifiers() == Qt::NoModifier &&
            !table_->Editing()) {
            EnterKey();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// From the entry or duration column to the next column; from the repeats to the next line's
// duration, or a new line after the last.
void TPulseSequenceEditorForm::EnterKey() {
    const QModelIndex at = table_->currentIndex();
    const int row = std::max(at.row(), 0);
    if (at.column() < pcRepeats) {
        table_->setCurrentIndex(table_->model()->index(row, at.column() + 1));
    } else if (row + 1 < table_->model()->rowCount()) {
        table_->setCurrentIndex(table_->model()->index(row + 1, pcNumber));
    } else {
        AddLine(row + 2);
    }
}

void TPulseSequenceEditorForm::AddLine(int at) {
    TDatabaseTable& t = table_->Table();
    // An empty new line, its entry numbered with the others.
    t.InsertRecord(std::string(), at >= 1 && at <= t.RecordCount() ? at : t.RecordCount() + 1);
    Renumber();
    const int row = at <= t.RecordCount() ? at : t.RecordCount();
    table_->setCurrentIndex(table_->model()->index(row - 1, pcNumber));
}

void TPulseSequenceEditorForm::Renumber() {
    TDatabaseTable& t = table_->Table();
    t.BeginUpdate();
    for (int r = 1; r <= t.RecordCount(); ++r) t.SetCell(pcEntry, r, std::to_string(r));
    t.EndUpdate();
    const int row = std::max(table_->currentIndex().row(), 0);
    table_->setCurrentIndex(table_->model()->index(std::min(row, t.RecordCount() - 1), pcNumber));
    UpdateStatus();
}

void TPulseSequenceEditorForm::Prepare(const std::string& text, int limit, bool readRepeats,
                                       bool tzx, const std::vector<std::string>* symbols) {
    limit_ = limit;
    tzx_ = tzx;
    symbolMode_ = symbols != nullptr;
    symbolNames_ = symbols ? *symbols : std::vector<std::string>();
    TDatabaseTable& t = table_->Table();
    symbols_->SetRecordCount(1);
    symbols_->ClearRecord(1);
    if (symbols)
        for (size_t n = 0; n < symbols->size(); ++n) symbols_->AddRecord(std::to_string(n) + "|" + (*symbols)[n]);
    t.SetDatabaseColumns(symbolMode_ ? "Entry|Symbol|Repeats" : "Entry|Duration|Repeats");
    t.SetLookupColumns(symbolMode_ ? "Symbol" : "");
    // A line for each run of the text, or one empty line. The records are made at once and then
    // filled in one update: added one by one, each would look for an empty record and recount the
    // status.
    t.SetRecordCount(1);
    t.ClearRecord(1);
    const std::vector<TPulseLine> lines = ReadPulseText(text, readRepeats);
    t.BeginUpdate();
    t.SetRecordCount(std::max(1, static_cast<int>(lines.size())));
    for (int r = 1; r <= t.RecordCount(); ++r) {
        t.SetCell(pcEntry, r, std::to_string(r));
        if (static_cast<size_t>(r) > lines.size()) continue;
        const TPulseLine& line = lines[static_cast<size_t>(r - 1)];
        t.SetCell(pcNumber, r, std::to_string(line.Number));
        if (line.Repeats > 0) t.SetCell(pcRepeats, r, std::to_string(line.Repeats));
    }
    t.EndUpdate();
    t.SetHasChanged(false);
    t.SetModified(false);
    UpdateStatus();
    table_->setCurrentIndex(table_->model()->index(0, pcNumber));
    FitColumns(symbols);
}

void TPulseSequenceEditorForm::FitColumns(const std::vector<std::string>* symbols) {
    const QFontMetrics metrics(table_->font());
    const int margin = 2 * metrics.averageCharWidth();
    auto fit = [&](const char* header, const char* widest) {
        return std::max(metrics.horizontalAdvance(QString::fromLatin1(header)),
                        metrics.horizontalAdvance(QString::fromLatin1(widest))) + margin;
    };
    table_->setColumnWidth(pcEntry, fit("Entry", "99999"));
    table_->setColumnWidth(pcRepeats, fit("Repeats", "65535"));
    // In symbol mode the names are whole where the screen allows.
    if (!symbols) return;
    int name = 0;
    for (const std::string& n : *symbols) name = std::max(name, metrics.horizontalAdvance(QString::fromLatin1(n.c_str())));
    const int want = table_->columnWidth(pcEntry) + table_->columnWidth(pcRepeats) + name + 2 * margin +
                     table_->verticalScrollBar()->sizeHint().width() + (width() - table_->viewport()->width());
    const QScreen* screen = this->screen();
    const int most = screen ? screen->availableGeometry().width() * 9 / 10 : want;
    if (want > width()) resize(std::min(want, most), height());
}

std::vector<TPulseLine> TPulseSequenceEditorForm::Lines() const {
    std::vector<TPulseLine> lines;
    const TDatabaseTable& t = table_->Table();
    for (int r = 1; r <= t.RecordCount(); ++r) {
        TPulseLine line;
        bool ok = false;
        const qlonglong number = QString::fromStdString(t.Cell(pcNumber, r)).trimmed().toLongLong(&ok);
        line.Number = ok && number >= 0 ? std::min<qlonglong>(number, 2147483647) : -1;
        const int repeats = QString::fromStdString(t.Cell(pcRepeats, r)).trimmed().toInt(&ok);
        line.Repeats = ok && repeats > 0 ? std::min(repeats, 65535) : 0;
        lines.push_back(line);
    }
    return lines;
}

std::string TPulseSequenceEditorForm::Result(bool writeRepeats) const {
    return WritePulseText(Lines(), writeRepeats, symbolMode_);
}

void TPulseSequenceEditorForm::UpdateStatus() {
    bool okEnabled = true;
    status_->setText(QString::fromStdString(PulseStatusText(Lines(), limit_, tzx_, symbolMode_, okEnabled)));
    ok_->setEnabled(okEnabled);
    QFont f = status_->font();
    f.setBold(!okEnabled);
    status_->setFont(f);
    status_->setStyleSheet(okEnabled ? QString() : QStringLiteral("color: red"));
}

void TPulseSequenceEditorForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    table_->setFocus();
    table_->setCurrentIndex(table_->model()->index(0, pcNumber));
    // After the resizer's own sizing: the designed size grown with the scaling, then room for the
    // symbol names.
    QTimer::singleShot(0, this, [this] {
        const double f = static_cast<double>(ScaleFactorOf(resizer_->IconScaling()));
        resize(std::max(width(), static_cast<int>(360 * f)), std::max(height(), static_cast<int>(380 * f)));
        FitColumns(symbolMode_ ? &symbolNames_ : nullptr);
        // Grown, it stays on the screen.
        if (const QScreen* screen = this->screen()) {
            const QRect area = screen->availableGeometry();
            resize(std::min(width(), area.width()), std::min(height(), area.height() * 9 / 10));
            KeepWindowOnScreen(this);
        }
    });
}

bool TPulseSequenceEditorForm::Execute(std::string& text, int limit, bool writeRepeats,
                                       bool readRepeats, bool tzx,
                                       const std::vector<std::string>* symbols) {
    Prepare(text, limit, readRepeats, tzx, symbols);
    if (exec() != QDialog::Accepted) return false;
    text = Result(writeRepeats);
    return true;
}

// ---- byte sequence

namespace {
std::string BytesText(const RawBytes& bytes, int notation) {
    return notation == 1 ? BytesToHexText(bytes) : notation == 2 ? BytesToReadableText(bytes) : BytesToDecimalText(bytes);
}
RawBytes TextBytes(const std::string& text, int notation) {
    return notation == 1 ? HexTextToBytes(text) : notation == 2 ? ReadableTextToBytes(text) : DecimalTextToBytes(text);
}
}  // namespace

Teditbytesform::Teditbytesform(QWidget* owner) : QDialog(owner, Qt::Tool) {
    setWindowTitle(QStringLiteral("Edit bytes ..."));
    auto* v = new QVBoxLayout(this);
    auto* bar = new QToolBar(this);
    auto* group = new QActionGroup(this);
    const char* texts[] = {"Dec", "Hex", "Chr"};
    const char* hints[] = {"display bytes decimal", "display bytes hexadecimal", "display bytes as characters"};
    for (int i = 0; i < 3; ++i) {
        actions_[i] = bar->addAction(QString::fromLatin1(texts[i]));
        actions_[i]->setToolTip(QString::fromLatin1(hints[i]));
        actions_[i]->setCheckable(true);
        group->addAction(actions_[i]);
        connect(actions_[i], &QAction::triggered, this, [this, i] { SetNotation(i); });
    }
    actions_[0]->setChecked(true);
    v->addWidget(bar);
    memo_ = new QPlainTextEdit(this);
    memo_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    v->addWidget(memo_, 1);
    v->addWidget(OkCancel(this));
    resize(360, 200);
}

RawBytes Teditbytesform::Bytes() const {
    // The lines read as one, joined by blanks.
    QString text = memo_->toPlainText();
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return TextBytes(text.toLatin1().toStdString(), notation_);
}

void Teditbytesform::SetNotation(int notation) {
    if (notation == notation_ || notation < 0 || notation > 2) return;
    const RawBytes bytes = Bytes();
    notation_ = notation;
    actions_[notation]->setChecked(true);
    memo_->clear();
    if (!bytes.empty()) memo_->setPlainText(QString::fromLatin1(BytesText(bytes, notation_).c_str()));
}

void Teditbytesform::Prepare(const QString& caption, int notation, const RawBytes& bytes) {
    setWindowTitle(caption);
    notation_ = notation >= 0 && notation <= 2 ? notation : 0;
    actions_[notation_]->setChecked(true);
    memo_->clear();
    if (!bytes.empty()) memo_->setPlainText(QString::fromLatin1(BytesText(bytes, notation_).c_str()));
}

bool Teditbytesform::Execute(const QString& caption, int notation, RawBytes& bytes, bool requireChange,
                             bool allowEmpty) {
    const RawBytes given = bytes;
    Prepare(caption, notation, bytes);
    memo_->setFocus();
    if (exec() != QDialog::Accepted) return false;
    bytes = Bytes();
    return (!requireChange || bytes != given) && (allowEmpty || !bytes.empty());
}

// ---- skip and expand

TSkipExpandFigure SkipExpandFigureOf(const TSkipExpandValues& v, QSize size, const QFontMetrics& metrics,
                                     double factor) {
    // The measures are those of the small size, grown with the form.
    auto m = [factor](int pixels) { return static_cast<int>(std::lround(pixels * factor)); };
    TSkipExpandFigure f;
    f.left = m(10);
    f.right = size.width() - m(20);
    f.bar0 = QRect(QPoint(f.left, m(50)), QPoint(f.right, m(90)));
    f.bar1 = QRect(QPoint(f.left, size.height() - m(90)), QPoint(f.right, size.height() - m(50)));
    const int a = std::max(v.Address, 0);
    const TSkipExpandLayout stored = SkipExpandLayout(v, true);
    const TSkipExpandLayout effective = SkipExpandLayout(v, false);
    const int cut = effective.FrontCut;
    const int kept = effective.Kept;
    if (kept > 0) {
        // From the first and the last kept byte as stored to where they are in the effective block.
        const int y0 = f.bar0.bottom() + m(5), y1 = f.bar1.top() - m(10);
        for (int k : {0, kept - 1}) {
            const int x0 = f.X(a + cut + k), x1 = f.X(a + effective.FrontZeros + k);
            f.arrows.push_back(QPolygon({QPoint(x0, y0), QPoint(x0, y0 + m(15)), QPoint(x1, y1 - m(15)), QPoint(x1, y1)}));
            f.arrowHeads.push_back(QLine(x1, y1, x1 - m(5), y1 - m(10)));
            f.arrowHeads.push_back(QLine(x1, y1, x1 + m(5), y1 - m(10)));
        }
        // On the stored block: where the kept bytes begin and end, when not at its ends.
        if (cut > 0) f.dottedX.push_back(f.X(a + cut));
        if (kept < stored.Kept) f.dottedX.push_back(f.X(a + cut + kept - 1));
    }
    // "0" at the left end, "65535" ending at the right, the start address over its place between.
    const int baseline = f.bar0.top() - m(20);
    f.zeroLabel = QRect(f.left, baseline - metrics.ascent(), metrics.horizontalAdvance(QStringLiteral("0")),
                        metrics.height());
    const int topWidth = metrics.horizontalAdvance(QStringLiteral("65535"));
    f.topLabel = QRect(f.right - topWidth, baseline - metrics.ascent(), topWidth, metrics.height());
    if (a > 0) {
        f.addressText = QString::number(a);
        const int w = metrics.horizontalAdvance(f.addressText);
        int x = f.X(a) - w / 2;
        x = std::min(std::max(x, f.zeroLabel.right() + m(10)), f.topLabel.left() - m(10) - w);
        f.addressLabel = QRect(x, baseline - metrics.ascent(), w, metrics.height());
        f.addressLine = QLine(f.addressLabel.center().x(), f.addressLabel.bottom(), f.X(a), f.bar0.top());
    }
    return f;
}

int TSkipExpandFigure::X(int address) const {
    return left + static_cast<int>(std::lround((right - left + 1) * static_cast<double>(std::clamp(address, 0, 65535)) /
                                               65536.0));
}

namespace {
// Draws the stored and the effective block as bars over the 64K address space.
class TSkipExpandDrawing : public QWidget {
public:
    explicit TSkipExpandDrawing(Tskipexpandform* form) : QWidget(form), form_(form) { setMinimumSize(300, 190); }
    void SetScale(double factor) { setMinimumSize(static_cast<int>(300 * factor), static_cast<int>(190 * factor)); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter g(this);
        g.fillRect(rect(), palette().color(QPalette::Button));
        const TSkipExpandValues v = form_->Values();
        const TSkipExpandFigure figure = SkipExpandFigureOf(v, size(), g.fontMetrics(), form_->ScaleFactor());
        const int a = std::max(v.Address, 0);
        auto bar = [&](const QRect& area, const TSkipExpandLayout& l, const char* keptName) {
            const int top = area.top(), bottom = area.bottom();
            g.setPen(QColor(128, 128, 128));
            g.setBrush(QColor(128, 128, 128));
            g.drawRect(figure.left, top, figure.right - figure.left, bottom - top);
            const double factor = form_->ScaleFactor();
            for (int t = 0; t <= 64; ++t) {
                const int tx = figure.X(t * 1024);
                g.setPen(t % 16 == 0 ? Qt::black : Qt::gray);
                g.drawLine(tx, top - static_cast<int>(std::lround((t % 16 == 0 ? 8 : 4) * factor)), tx, top);
            }
            struct Part { int from, count; QColor fill, border; QString under; };
            const Part parts[] = {
                {a - l.FrontCut, l.FrontCut, QColor(192, 192, 192), QColor(192, 192, 192), QStringLiteral("cut")},
                {a, l.FrontZeros, Qt::yellow, Qt::yellow, QStringLiteral("zeroes")},
                {a + l.FrontZeros, l.Kept, Qt::yellow, Qt::black, QString::fromLatin1(keptName)},
                {a + l.FrontZeros + l.Kept, l.EndZeros, Qt::yellow, Qt::yellow, QStringLiteral("zeroes")},
                {a + l.FrontZeros + l.Kept + l.EndZeros, l.EndCut, QColor(192, 192, 192), QColor(192, 192, 192), QStringLiteral("cut")},
            };
            for (const Part& p : parts) {
                if (p.count <= 0) continue;
                const QRect r(QPoint(figure.X(p.from), top),
                              QPoint(std::max(figure.X(p.from + p.count), figure.X(p.from) + 1), bottom));
                g.setPen(p.border);
                g.setBrush(p.fill);
                g.drawRect(r);
                if (p.fill == QColor(192, 192, 192) && r.width() > 10) {
                    g.setPen(Qt::red);
                    g.drawLine(r.topLeft(), r.bottomRight());
                    g.drawLine(r.bottomLeft(), r.topRight());
                }
                g.setPen(Qt::black);
                const QString count = QString::number(p.count);
                if (p.fill != QColor(192, 192, 192) && g.fontMetrics().horizontalAdvance(count) < r.width())
                    g.drawText(r, Qt::AlignCenter, count);
                if (g.fontMetrics().horizontalAdvance(p.under) < r.width() + 20)
                    g.drawText(QRect(r.left() - 10, bottom + 2, r.width() + 20, g.fontMetrics().height()),
                               Qt::AlignHCenter, p.under);
            }
        };
        g.setPen(Qt::black);
        g.drawText(figure.zeroLabel, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("0"));
        g.drawText(figure.topLabel, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("65535"));
        bar(figure.bar0, SkipExpandLayout(v, true), "original block");
        bar(figure.bar1, SkipExpandLayout(v, false), "effective block");
        if (!figure.addressText.isEmpty()) {
            g.setPen(Qt::black);
            g.drawText(figure.addressLabel, Qt::AlignCenter, figure.addressText);
            g.setPen(Qt::red);
            g.drawLine(figure.addressLine);
        }
        g.setPen(QPen(Qt::red, 1, Qt::DotLine));
        for (int x : figure.dottedX) g.drawLine(x, figure.bar0.top(), x, figure.bar0.bottom());
        g.setPen(QPen(Qt::black, 1));
        g.setBrush(Qt::NoBrush);
        for (const QPolygon& arrow : figure.arrows) g.drawPolyline(arrow);
        for (const QLine& stroke : figure.arrowHeads) g.drawLine(stroke);
    }

private:
    Tskipexpandform* form_;
};
}  // namespace

Tskipexpandform::Tskipexpandform(QWidget* owner) : QDialog(owner, Qt::Dialog | Qt::WindowStaysOnTopHint) {
    setWindowTitle(QStringLiteral("Edit datablock address settings..."));
    setMinimumSize(330, 400);
    auto* v = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    const char* labels[] = {"Start address:", "Skipping value:", "Expanding value:"};
    for (int i = 0; i < 3; ++i) {
        fields_[i] = new QLineEdit(this);
        form->addRow(QString::fromLatin1(labels[i]), fields_[i]);
        connect(fields_[i], &QLineEdit::textEdited, this, [this, i](const QString& text) {
            const QString kept = QString::fromStdString(FilterSkipExpandField(text.toStdString(), i == 1));
            if (kept != text) {
                fields_[i]->setText(kept);
                fields_[i]->setCursorPosition(kept.size());
            }
            Values();
            drawing_->update();
        });
    }
    fields_[1]->setText(QStringLiteral("0"));
    v->addLayout(form);
    drawing_ = new TSkipExpandDrawing(this);
    v->addWidget(drawing_, 1);
    v->addWidget(OkCancel(this));
    resizer_ = new TDialogResizing(this);
    // The drawing and the form's least size grow with the scaling.
    resizer_->OnAfterScaling = [this](Ticonscaling scaling) {
        const double f = static_cast<double>(ScaleFactorOf(scaling));
        static_cast<TSkipExpandDrawing*>(drawing_)->SetScale(f);
        setMinimumSize(static_cast<int>(330 * f), static_cast<int>(400 * f));
        drawing_->update();
    };
}

void Tskipexpandform::SetIconScaling(Ticonscaling scaling) { resizer_->SetIconScaling(scaling); }

double Tskipexpandform::ScaleFactor() const { return static_cast<double>(ScaleFactorOf(resizer_->IconScaling())); }

TSkipExpandValues Tskipexpandform::Values() {
    TSkipExpandValues v;
    bool ok = false;
    v.Length = length_;
    int n = fields_[0]->text().toInt(&ok);
    v.Address = ok ? n : -1;
    n = fields_[1]->text().toInt(&ok);
    v.Skip = ok ? n : 0;
    n = fields_[2]->text().toInt(&ok);
    v.Expand = ok ? n : -1;
    const TSkipExpandValues read = v;
    NormaliseSkipExpand(v);
    if (v.Address != read.Address) fields_[0]->setText(QString::number(v.Address));
    if (v.Skip != read.Skip) fields_[1]->setText(QString::number(v.Skip));
    if (v.Expand != read.Expand) fields_[2]->setText(QString::number(v.Expand));
    return v;
}

void Tskipexpandform::Prepare(int length, int address, int skip, int expand) {
    if (length >= 0 && length <= 65536) length_ = length;
    fields_[2]->setText(expand < 0 ? QString() : QString::number(expand));
    fields_[0]->setText(address < 0 ? QString() : QString::number(address));
    fields_[1]->setText(QString::number(skip));
    Values();
    drawing_->update();
}

bool Tskipexpandform::Execute(int length, int& address, int& skip, int& expand) {
    Prepare(length, address, skip, expand);
    if (exec() != QDialog::Accepted) return false;
    const TSkipExpandValues v = Values();
    address = v.Address;
    skip = v.Skip;
    expand = v.Expand;
    return true;
}

// ---- palette editor

namespace {

// The brightness strip's width in a picker of that width.
int StripWidth(int width) { return std::max(6, width / 12); }

// The hexagon's radius: centred in the picker, clear of the brightness strip at its right edge.
double HexagonRadius(const QRectF& r) {
    const double room = (r.width() / 2 - StripWidth(static_cast<int>(r.width())) - 4) / (std::sqrt(3.0) / 2);
    return std::max(1.0, std::min(std::min(r.width(), r.height()) / 2 - 1, room));
}

// Around the centre pixel, so that a click there picks the grey exactly.
QPointF HexagonCentre(const QRect& r) { return QPointF(r.center()); }

QPolygonF Hexagon(const QRect& r) {
    const double radius = HexagonRadius(QRectF(r));
    QPolygonF h;
    for (int i = 0; i < 6; ++i) {
        const double a = (60.0 * i - 90.0) * M_PI / 180.0;
        h << HexagonCentre(r) + QPointF(radius * std::cos(a), radius * std::sin(a));
    }
    return h;
}

}  // namespace

THexaColorPicker::THexaColorPicker(QWidget* parent) : QWidget(parent) {
    setMinimumSize(120, 96);
    setMouseTracking(true);  // the hint follows the mouse
}

QRect THexaColorPicker::BrightnessStrip() const {
    const int w = StripWidth(width());
    return QRect(width() - w - 1, 1, w, std::max(1, height() - 2));
}

void THexaColorPicker::SetBrightness(int value) {
    value = std::clamp(value, 0, 255);
    if (value == brightness_) return;
    brightness_ = value;
    update();
}

bool THexaColorPicker::HueSaturationAt(QPoint at, double& hue, double& saturation) const {
    if (!Hexagon(rect()).containsPoint(QPointF(at), Qt::OddEvenFill)) return false;
    const QPointF d = QPointF(at) - HexagonCentre(rect());
    saturation = std::min(1.0, std::hypot(d.x(), d.y()) / HexagonRadius(QRectF(rect())));
    hue = std::atan2(-d.y(), d.x()) * 180.0 / M_PI;
    if (hue < 0) hue += 360.0;
    return true;
}

int THexaColorPicker::BrightnessAt(int y) const {
    const QRect strip = BrightnessStrip();
    return static_cast<int>(std::lround(255 * (1.0 - static_cast<double>(y - strip.top()) / std::max(1, strip.height() - 1))));
}

bool THexaColorPicker::ColourAt(QPoint at, unsigned& red, unsigned& green, unsigned& blue) const {
    double hue = hue_, saturation = saturation_;
    int value = brightness_;
    if (BrightnessStrip().contains(at)) value = BrightnessAt(at.y());
    else if (!HueSaturationAt(at, hue, saturation)) return false;
    const QColor c = QColor::fromHsvF(static_cast<float>(hue / 360.0), static_cast<float>(saturation),
                                      static_cast<float>(std::clamp(value, 0, 255) / 255.0));
    red = static_cast<unsigned>(c.red());
    green = static_cast<unsigned>(c.green());
    blue = static_cast<unsigned>(c.blue());
    return true;
}

QString THexaColorPicker::HintAt(QPoint at) const {
    unsigned r = 0, g = 0, b = 0;
    if (!ColourAt(at, r, g, b)) return QString();
    // The hint's format "RGB(%r, %g, %b)\rHex: #%hex", with a line break for the "\r".
    return QStringLiteral("RGB(%1, %2, %3)\nHex: #%4")
        .arg(r)
        .arg(g)
        .arg(b)
        .arg(QStringLiteral("%1").arg((r << 16) | (g << 8) | b, 6, 16, QLatin1Char('0')).toUpper());
}

void THexaColorPicker::paintEvent(QPaintEvent*) {
    QImage image(size(), QImage::Format_RGB32);
    image.fill(palette().color(QPalette::Window));
    const QRect strip = BrightnessStrip();
    for (int y = 0; y < height(); ++y)
        for (int x = 0; x < width(); ++x) {
            if (strip.contains(x, y)) continue;
            unsigned r = 0, g = 0, b = 0;
            if (ColourAt(QPoint(x, y), r, g, b)) image.setPixel(x, y, qRgb(static_cast<int>(r), static_cast<int>(g), static_cast<int>(b)));
        }
    // The strip: the picked hue and saturation from full brightness at the top to black.
    for (int y = strip.top(); y <= strip.bottom(); ++y) {
        unsigned r = 0, g = 0, b = 0;
        ColourAt(QPoint(strip.left(), y), r, g, b);
        for (int x = strip.left(); x <= strip.right(); ++x)
            image.setPixel(x, y, qRgb(static_cast<int>(r), static_cast<int>(g), static_cast<int>(b)));
    }
    QPainter p(this);
    p.drawImage(0, 0, image);
    p.setPen(Qt::gray);
    p.drawPolygon(Hexagon(rect()));
    p.drawRect(strip.adjusted(-1, -1, 0, 0));
    // The chosen brightness: a marker across the strip.
    const int my = strip.top() + static_cast<int>(std::lround((255 - brightness_) / 255.0 * (strip.height() - 1)));
    p.setPen(brightness_ > 127 ? Qt::black : Qt::white);
    p.drawLine(strip.left(), my, strip.right(), my);
}

void THexaColorPicker::Pick(QPoint at) {
    unsigned r = 0, g = 0, b = 0;
    if (!ColourAt(at, r, g, b)) return;
    if (BrightnessStrip().contains(at)) brightness_ = std::clamp(BrightnessAt(at.y()), 0, 255);
    else HueSaturationAt(at, hue_, saturation_);
    update();
    if (OnChange) OnChange(r, g, b);
}

void THexaColorPicker::mousePressEvent(QMouseEvent* event) { Pick(event->position().toPoint()); }

void THexaColorPicker::mouseMoveEvent(QMouseEvent* event) {
    if (event->buttons() & Qt::LeftButton) Pick(event->position().toPoint());
}

bool THexaColorPicker::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QString hint = HintAt(help->pos());
        if (hint.isEmpty()) QToolTip::hideText();
        else QToolTip::showText(help->globalPos(), hint, this);
        return true;
    }
    return QWidget::event(event);
}

TPaletteEditorForm::TPaletteEditorForm(QWidget* owner) : QDialog(owner) {
    setWindowTitle(QStringLiteral("Palette editor"));
    auto* outer = new QHBoxLayout(this);
    // The palette selector: switches the shown palette when the dialog is used as a viewer; editing a
    // palette hides it, since the edited bytes are the palette then.
    selector_ = new QToolBar(this);
    selector_->setOrientation(Qt::Vertical);
    selector_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    selector_->addAction(QStringLiteral("Toggle ULA+ mode"), this, [this] {
        SetPaletteMode(!SpectrumPalette().ULAplusMode);
    });
    for (int t = 0; t < 4; ++t)
        selector_->addAction(QStringLiteral("Global palette %1").arg(t), this, [this, t] {
            SetPaletteMode(false);
            SelectColour(16 * t);
        });
    for (int t = 0; t < 4; ++t)
        selector_->addAction(QStringLiteral("ULA+ palette %1").arg(t), this, [this, t] {
            SetPaletteMode(true);
            SelectColour(16 * t);
        });
    outer->addWidget(selector_);
    auto* v = new QVBoxLayout;
    outer->addLayout(v, 1);
    v->addWidget(new QLabel(QStringLiteral("Select destination color:"), this));
    const char* captions[] = {"BRIGHT 0; FLASH 0 (CLUT 0):", "BRIGHT 1; FLASH 0 (CLUT 1):",
                              "BRIGHT 0; FLASH 1 (CLUT 2):", "BRIGHT 1; FLASH 1 (CLUT 3):"};
    for (int t = 0; t < 4; ++t) {
        v->addWidget(new QLabel(QString::fromLatin1(captions[t]), this));
        grids_[t] = new TSpectrumColourGrid(this);
        grids_[t]->SetClut(t);
        grids_[t]->setMinimumHeight(44);
        grids_[t]->OnColourClick = [this, t](TSpectrumColourGrid&, QToolButton* button, Tcolourclickkinds kind) {
            for (int c = 0; c < 8; ++c)
                if (grids_[t]->ColourButton(kind == cck_ink ? 0 : 1, c) == button)
                    SelectColour(16 * t + c + (kind == cck_paper ? 8 : 0));
        };
        v->addWidget(grids_[t]);
    }
    name_ = new QLabel(QStringLiteral("Current color:"), this);
    v->addWidget(name_);
    v->addWidget(new QLabel(QStringLiteral("Adjust colors:"), this));
    auto* grid = new QGridLayout;
    const char* names[] = {"Red:", "Green:", "Blue:"};
    for (int i = 0; i < 3; ++i) {
        grid->addWidget(new QLabel(QString::fromLatin1(names[i]), this), i, 0);
        spins_[i] = new QSpinBox(this);
        spins_[i]->setAlignment(Qt::AlignCenter);
        spins_[i]->setRange(0, 255);
        spins_[i]->setSingleStep(8);  // in ULA+ mode too, where a step goes to the end of 0..7
        grid->addWidget(spins_[i], i, 1);
        bars_[i] = new QScrollBar(Qt::Horizontal, this);
        bars_[i]->setRange(0, 255);
        // Wide enough to drag; the narrow default left a thumb-sized track.
        bars_[i]->setMinimumWidth(128);
        grid->addWidget(bars_[i], i, 2);
        // The spin edit and its scroll bar follow each other; the spin edit's change sets the colour.
        connect(spins_[i], &QSpinBox::valueChanged, this, [this, i](int value) {
            if (bars_[i]->value() != value) bars_[i]->setValue(value);
            SliderChanged();
        });
        connect(bars_[i], &QScrollBar::valueChanged, this, [this, i](int value) {
            if (spins_[i]->value() != value) spins_[i]->setValue(value);
        });
    }
    picker_ = new THexaColorPicker(this);
    grid->addWidget(picker_, 0, 3, 3, 1);
    picker_->OnChange = [this](unsigned red, unsigned green, unsigned blue) {
        if (selected_ < 0) return;
        if (SpectrumPalette().ULAplusMode) {
            const int b = ColorToULAplus(static_cast<TColor>(red | (green << 8) | (blue << 16)));
            SetSliders((b >> 2) & 7, (b >> 5) & 7, b & 3);
        } else {
            SetSliders(static_cast<int>(red), static_cast<int>(green), static_cast<int>(blue));
        }
    };
    v->addLayout(grid);
    v->addWidget(OkCancel(this, QStringLiteral("&OK"), QStringLiteral("&Cancel")));
}

void TPaletteEditorForm::SetSliders(int red, int green, int blue) {
    spins_[0]->setValue(red);
    spins_[1]->setValue(green);
    spins_[2]->setValue(blue);
}

void TPaletteEditorForm::SelectColour(int index) {
    if (index < 0 || index > 63) return;
    for (int t = 0; t < 4; ++t) {
        grids_[t]->SetInkColour(t == index / 16 && (index & 8) == 0 ? index & 7 : -1);
        grids_[t]->SetPaperColour(t == index / 16 && (index & 8) != 0 ? index & 7 : -1);
    }
    if (index == selected_) return;
    selected_ = index;
    TULAColorPalette& p = SpectrumPalette();
    settingSliders_ = true;
    const bool plus = p.ULAplusMode;
    for (int i = 0; i < 3; ++i) {
        spins_[i]->setRange(0, plus ? (i == 2 ? 3 : 7) : 255);
        bars_[i]->setRange(0, spins_[i]->maximum());
    }
    if (plus) {
        uint8_t bytes[64];
        p.GetBytes(bytes);
        const int b = bytes[index];
        SetSliders((b >> 2) & 7, (b >> 5) & 7, b & 3);
    } else {
        const TColor c = TULAColorPalette::GetEntry(p.Colors, index);
        SetSliders(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
    }
    settingSliders_ = false;
    name_->setText(QStringLiteral("Current color: [%1]")
                       .arg(QString::fromStdString(ColourNameOf(TULAColorPalette::GetEntry(p.Colors, index)))));
}

void TPaletteEditorForm::SliderChanged() {
    if (settingSliders_ || selected_ < 0) return;
    TULAColorPalette& p = SpectrumPalette();
    const int r = spins_[0]->value(), g = spins_[1]->value(), b = spins_[2]->value();
    if (p.ULAplusMode)
        p.SetEntry(selected_, static_cast<uint8_t>(UlaPlusColourByte(r, g, b)));
    else
        p.SetColor(selected_ / 32, (selected_ / 16) & 1, (selected_ & 8) ? 1 : 0, selected_ & 7,
                   static_cast<TColor>(r | (g << 8) | (b << 16)));
    modified_ = true;
    for (TSpectrumColourGrid* grid : grids_) grid->Recolour();
    name_->setText(QStringLiteral("Current color: [%1]")
                       .arg(QString::fromStdString(ColourNameOf(TULAColorPalette::GetEntry(p.Colors, selected_)))));
}

void TPaletteEditorForm::SetPaletteMode(bool ulaPlus) {
    SpectrumPalette().SetULAplusMode(ulaPlus);
    for (TSpectrumColourGrid* grid : grids_) grid->Recolour();
    const int index = selected_;
    selected_ = -1;  // the sliders take the colour again in the new mode's ranges
    SelectColour(index < 0 ? 0 : index);
}

void TPaletteEditorForm::Begin(const uint8_t palette[64]) {
    selector_->hide();
    TULAColorPalette& p = SpectrumPalette();
    savedColours_ = p.Colors;
    savedMode_ = p.ULAplusMode;
    p.SetULAplusMode(true);
    p.SetBytes(palette);
    for (TSpectrumColourGrid* grid : grids_) grid->Recolour();
    selected_ = -1;
    SelectColour(0);
    modified_ = false;
}

bool TPaletteEditorForm::End(bool ok, uint8_t palette[64]) {
    TULAColorPalette& p = SpectrumPalette();
    if (ok && modified_) p.GetBytes(palette);
    p.SetColors(savedColours_);
    p.SetULAplusMode(savedMode_);
    return ok;
}

bool TPaletteEditorForm::EditULAPlusPalette(uint8_t palette[64]) {
    Begin(palette);
    bool ok = false;
    try {
        ok = exec() == QDialog::Accepted;
    } catch (...) {
        End(false, palette);
        throw;
    }
    return End(ok, palette);
}

// ---- block selection

Tselectblockform::Tselectblockform(QWidget* owner) : QDialog(owner) {
    setWindowTitle(QStringLiteral("Selecting datablock..."));
    auto* v = new QVBoxLayout(this);
    pages_ = new QStackedWidget(this);
    list_ = new QTreeWidget(pages_);
    list_->setRootIsDecorated(false);
    list_->setAllColumnsShowFocus(true);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setHeaderLabels({QStringLiteral("Group"), QStringLiteral("Name"), QStringLiteral("Info")});
    // Rows of one line each: the row of a block is found without measuring every row above it.
    list_->setUniformRowHeights(true);
    pages_->addWidget(list_);
    thumbnails_ = new TVisualBlocksView(pages_);
    thumbnails_->SetIconWidth(120);
    thumbnails_->SetIconHeight(96);
    thumbnails_->SetSpacingWidth(16);
    thumbnails_->SetSpacingHeight(20);
    pages_->addWidget(thumbnails_);
    v->addWidget(pages_, 1);
    tabs_ = new QTabBar(this);
    tabs_->setShape(QTabBar::RoundedSouth);
    v->addWidget(tabs_);
    auto* box = new QDialogButtonBox(this);
    ok_ = box->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    box->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    connect(box, &QDialogButtonBox::accepted, this, [this] {
        const int row = list_->indexOfTopLevelItem(list_->currentItem());
        chosen_ = Acceptable(row) ? doc_->GetGroup(row) : -1;
        accept();
    });
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    v->addWidget(box);

    connect(list_, &QTreeWidget::currentItemChanged, this, [this] { ListClicked(); });
    auto doubleClick = [this] {
        const int row = list_->indexOfTopLevelItem(list_->currentItem());
        if (Acceptable(row)) {
            chosen_ = doc_->GetGroup(row);
            accept();
        } else {
            chosen_ = -1;
        }
    };
    connect(list_, &QTreeWidget::itemDoubleClicked, this, doubleClick);
    connect(thumbnails_, &QAbstractItemView::doubleClicked, this, doubleClick);
    // A thumbnail chosen selects its block's row, which then counts as a click on the list.
    thumbnails_->OnSelectVisualBlock = [this](TVisualBlocksView&, int, int block) {
        if (block < 0 || block >= list_->topLevelItemCount()) return;
        list_->setCurrentItem(list_->topLevelItem(block));
        ListClicked();
    };
    connect(tabs_, &QTabBar::currentChanged, this, [this](int tab) {
        if (tab < 0) return;
        pages_->setCurrentIndex(tab);
        thumbnails_->clearSelection();
    });
    resizer_ = new TDialogResizing(this);
    resizer_->OnAfterScaling = [this](Ticonscaling scaling) { ApplyScaling(scaling); };
    resize(520, 360);
}

void Tselectblockform::ApplyScaling(Ticonscaling scaling) {
    const double f = static_cast<double>(ScaleFactorOf(scaling));
    thumbnails_->SetSpacingWidth(static_cast<int>(std::lround(16 * f)));
    thumbnails_->SetSpacingHeight(static_cast<int>(std::lround(20 * f)));
    thumbnails_->SetIconWidth(static_cast<int>(std::lround(120 * f)));
    thumbnails_->SetIconHeight(static_cast<int>(std::lround(96 * f)));
}

bool Tselectblockform::Acceptable(int row) const {
    if (!doc_ || row < 0 || row >= doc_->BlockCount()) return false;
    return types_.empty() || BlockTypeInArray(doc_->GetBlockType(row), types_) || doc_->GetLength(row) == 6912;
}

void Tselectblockform::ListClicked() {
    ok_->setEnabled(Acceptable(list_->indexOfTopLevelItem(list_->currentItem())));
}

bool Tselectblockform::Execute(const QAbstractItemView* columnsFrom, const TSpectrumFile& doc,
                               const Tblockarray& types, int& group, bool offerPictures) {
    doc_ = &doc;
    types_ = types;
    thumbnails_->SetSpectrumFile(&doc);
    thumbnails_->SetBlockTypes(types);

    {
        const QSignalBlocker blockTabs(tabs_);
        while (tabs_->count() > 0) tabs_->removeTab(0);
        tabs_->addTab(QStringLiteral("all blocks list"));
        if (offerPictures && thumbnails_->VisualBlockCount() > 0) {
            tabs_->addTab(QStringLiteral("visual blocks list"));
            tabs_->setCurrentIndex(std::clamp(lastTab_, 0, 1));
        } else {
            tabs_->setCurrentIndex(0);
        }
    }
    pages_->setCurrentIndex(tabs_->currentIndex());

    {
        const QSignalBlocker blockList(list_);
        list_->clear();
        // The caller's columns: caption, width and alignment of each.
        if (columnsFrom && columnsFrom->model()) {
            const QHeaderView* header = nullptr;
            if (auto* table = qobject_cast<const QTableView*>(columnsFrom)) header = table->horizontalHeader();
            if (auto* tree = qobject_cast<const QTreeView*>(columnsFrom)) header = tree->header();
            const QAbstractItemModel* m = columnsFrom->model();
            const int columns = m->columnCount();
            if (columns > 0) {
                QStringList captions;
                for (int c = 0; c < columns; ++c) captions << m->headerData(c, Qt::Horizontal).toString();
                list_->setColumnCount(columns);
                list_->setHeaderLabels(captions);
                for (int c = 0; c < columns; ++c) {
                    if (header) list_->setColumnWidth(c, header->sectionSize(c));
                    const QVariant align = m->headerData(c, Qt::Horizontal, Qt::TextAlignmentRole);
                    if (align.isValid())
                        list_->headerItem()->setTextAlignment(c, align.value<Qt::Alignment>());
                }
            }
        }
        const int columns = list_->columnCount();
        const TBlockIconList icons(16);  // each type's picture drawn once
        for (int i = 0; i < doc.BlockCount(); ++i) {
            TListItem item;
            doc.FillListItem(i, item);
            QStringList cols{QString::fromStdString(item.caption)};
            for (size_t s = 0; s < item.subItems.size() && cols.size() < columns; ++s)
                cols << Cp1252ToQString(item.subItems[s]);
            auto* it = new QTreeWidgetItem(list_, cols);
            it->setIcon(0, icons.Icon(item.imageIndex));
            for (int c = 0; c < columns; ++c)
                it->setTextAlignment(c, Qt::Alignment(list_->headerItem()->textAlignment(c)));
        }
        list_->setCurrentItem(nullptr);
        list_->clearSelection();
    }
    ok_->setEnabled(false);
    chosen_ = -1;
    for (int i = 0; i < doc.BlockCount(); ++i)
        if (doc.GetGroup(i) == group) {
            list_->setCurrentItem(list_->topLevelItem(i));
            list_->scrollToItem(list_->topLevelItem(i));
            ListClicked();
            break;
        }
    if (list_->currentItem()) list_->setFocus();

    const bool ok = exec() == QDialog::Accepted;
    lastTab_ = tabs_->currentIndex();
    thumbnails_->SetSpectrumFile(nullptr);
    doc_ = nullptr;
    if (ok) group = chosen_;
    return ok;
}

}  // namespace vc
