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
#include <QTreeView>
#include <QTableView>
#include <QTabBar>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "controls/blockicons.h"
#include "controls/blocklistview.h"
#include "controls/formresizing.h"
#include "controls/visualblocks.h"
#include "controls/colourgrids.h"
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
    list_->setGridSize(QSize(110, 64));
    list_->setResizeMode(QListView::Adjust);
    const char* captions[] = {"tape headers", "DSK headers", "TRD/SCL headers", "MGT/IMG headers"};
    for (int i = 0; i < 4; ++i) {
        auto* item = new QListWidgetItem(MediumIcon(i), QString::fromLatin1(captions[i]), list_);
        item->setData(Qt::UserRole, i + 1);
    }
    list_->setMinimumSize(240, 80);
    v->addWidget(list_);
    v->addWidget(OkCancel(this));
    connect(list_, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
}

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
}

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
    // The application's title is the main window's caption here. Qt's display name is left
    // alone: once set it is added to every window's title for the rest of the run.
    const QString title = savedTitle_ + QStringLiteral(" (%1 %)").arg(static_cast<qint64>(position) * 100 / max_);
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

// ---- pulse sequence editor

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
    v->addWidget(bar);
    table_ = new QTableWidget(0, 3, this);
    table_->verticalHeader()->hide();
    table_->horizontalHeader()->setStretchLastSection(true);
    v->addWidget(table_, 1);
    status_ = new QLabel(this);
    v->addWidget(status_);
    auto* box = new QDialogButtonBox(this);
    ok_ = box->addButton(QStringLiteral("&OK"), QDialogButtonBox::AcceptRole);
    box->addButton(QStringLiteral("&Cancel"), QDialogButtonBox::RejectRole);
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    v->addWidget(box);
    connect(add, &QAction::triggered, this, [this] { AddLine(table_->rowCount()); });
    connect(insert, &QAction::triggered, this, [this] { AddLine(std::max(table_->currentRow(), 0)); });
    connect(del, &QAction::triggered, this, [this] {
        if (table_->rowCount() > 1 && table_->currentRow() >= 0) table_->removeRow(table_->currentRow());
        Renumber();
    });
    connect(table_, &QTableWidget::cellChanged, this, [this] { UpdateStatus(); });
    resize(360, 380);
}

void TPulseSequenceEditorForm::AddLine(int at) {
    table_->insertRow(at);
    for (int c = 0; c < 3; ++c) table_->setItem(at, c, new QTableWidgetItem());
    table_->item(at, 0)->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    Renumber();
    table_->setCurrentCell(at, 1);
}

void TPulseSequenceEditorForm::Renumber() {
    const QSignalBlocker block(table_);
    for (int r = 0; r < table_->rowCount(); ++r)
        if (QTableWidgetItem* it = table_->item(r, 0)) it->setText(QString::number(r + 1));
    UpdateStatus();
}

void TPulseSequenceEditorForm::Prepare(const std::string& text, int limit, bool readRepeats,
                                       bool tzx, const std::vector<std::string>* symbols) {
    limit_ = limit;
    tzx_ = tzx;
    symbolMode_ = symbols != nullptr;
    const QSignalBlocker block(table_);
    table_->setRowCount(0);
    table_->setHorizontalHeaderLabels({QStringLiteral("Entry"),
                                       symbolMode_ ? QStringLiteral("Symbol") : QStringLiteral("Duration"),
                                       QStringLiteral("Repeats")});
    std::vector<TPulseLine> lines = ReadPulseText(text, readRepeats);
    if (lines.empty()) lines.push_back({-2, 0});
    for (size_t i = 0; i < lines.size(); ++i) {
        const int r = static_cast<int>(i);
        table_->insertRow(r);
        auto* entry = new QTableWidgetItem(QString::number(r + 1));
        entry->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        table_->setItem(r, 0, entry);
        table_->setItem(r, 1, new QTableWidgetItem(lines[i].Number == -2 ? QString() : QString::number(lines[i].Number)));
        table_->setItem(r, 2, new QTableWidgetItem(lines[i].Repeats > 0 ? QString::number(lines[i].Repeats) : QString()));
    }
    UpdateStatus();
    table_->setCurrentCell(0, 1);
}

std::vector<TPulseLine> TPulseSequenceEditorForm::Lines() const {
    std::vector<TPulseLine> lines;
    for (int r = 0; r < table_->rowCount(); ++r) {
        TPulseLine line;
        bool ok = false;
        const QTableWidgetItem* n = table_->item(r, 1);
        const qlonglong number = n ? n->text().trimmed().toLongLong(&ok) : 0;
        line.Number = ok && number >= 0 ? std::min<qlonglong>(number, 2147483647) : -1;
        const QTableWidgetItem* rep = table_->item(r, 2);
        const int repeats = rep ? rep->text().trimmed().toInt(&ok) : 0;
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

bool TPulseSequenceEditorForm::Execute(std::string& text, int limit, bool writeRepeats,
                                       bool readRepeats, bool tzx,
                                       const std::vector<std::string>* symbols) {
    Prepare(text, limit, readRepeats, tzx, symbols);
    table_->setFocus();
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

namespace {
// Draws the stored and the effective block as bars over the 64K address space.
class TSkipExpandDrawing : public QWidget {
public:
    explicit TSkipExpandDrawing(Tskipexpandform* form) : QWidget(form), form_(form) { setMinimumSize(300, 190); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter g(this);
        g.fillRect(rect(), palette().color(QPalette::Button));
        const TSkipExpandValues v = form_->Values();
        const int a = std::max(v.Address, 0);
        const int left = 10, right = width() - 20;
        auto x = [&](int address) {
            return left + qRound((right - left + 1) * static_cast<double>(std::clamp(address, 0, 65535)) / 65536.0);
        };
        auto bar = [&](int top, int bottom, const TSkipExpandLayout& l, const char* keptName) {
            g.setPen(QColor(128, 128, 128));
            g.setBrush(QColor(128, 128, 128));
            g.drawRect(left, top, right - left, bottom - top);
            for (int t = 0; t <= 64; ++t) {
                const int tx = x(t * 1024);
                g.setPen(t % 16 == 0 ? Qt::black : Qt::gray);
                g.drawLine(tx, top - (t % 16 == 0 ? 8 : 4), tx, top);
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
                const QRect r(QPoint(x(p.from), top), QPoint(std::max(x(p.from + p.count), x(p.from) + 1), bottom));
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
                    g.drawText(QRect(r.left() - 10, bottom + 2, r.width() + 20, 16), Qt::AlignHCenter, p.under);
            }
        };
        g.setPen(Qt::black);
        g.drawText(QPoint(left, 30), QStringLiteral("0"));
        const QString top = QStringLiteral("65535");
        g.drawText(QPoint(right - g.fontMetrics().horizontalAdvance(top), 30), top);
        bar(50, 90, SkipExpandLayout(v, true), "original block");
        bar(height() - 90, height() - 50, SkipExpandLayout(v, false), "effective block");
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
}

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
    for (QSpinBox* spin : spins_) spin->setSingleStep(plus ? 1 : 8);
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
        for (int i = 0; i < doc.BlockCount(); ++i) {
            TListItem item;
            doc.FillListItem(i, item);
            QStringList cols{QString::fromStdString(item.caption)};
            for (size_t s = 0; s < item.subItems.size() && cols.size() < columns; ++s)
                cols << Cp1252ToQString(item.subItems[s]);
            auto* it = new QTreeWidgetItem(list_, cols);
            it->setIcon(0, QIcon(DrawBlockIconPixmap(item.imageIndex, 16)));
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
