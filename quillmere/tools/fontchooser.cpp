/*
 * Runs the font dialog around one current name, whose first character decides everything else: "#"
 * is kind 2, "*" is kind 1, and other names are desktop families of kind 0. Begin stores the names
 * and data, refills the list, which calls back here to add the sets, and then selects the font and
 * size. Clicks and the spin box change the same state, after which CheckSize judges the size and
 * the preview box repaints. Execute hands the choice back when the dialog is accepted.
 */
#include "quillmere/tools/fontchooser.h"

#include <cmath>

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFontInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QSpinBox>
#include <QVBoxLayout>

#include "controls/apphelpers.h"
#include "quillmere/tools/charactergrid.h"
#include "quillmere/tools/chxglyphs.h"
#include "quillmere/tools/fontlist.h"

namespace vc::quill {
namespace {

// Each paint draws the preview anew at the box's present size, so a resize or update() is enough
// to refresh it and the image is never stale on screen.
class TPreviewBox : public QWidget {
public:
    explicit TPreviewBox(Tselectfontform* form) : QWidget(form), form_(form) { setMinimumSize(240, 160); }

protected:
    void paintEvent(QPaintEvent*) override {
        form_->DrawPreview();
        QPainter p(this);
        p.drawImage(0, 0, form_->PreviewImage());
    }

private:
    Tselectfontform* form_;
};

// Each byte becomes one character, and the click handler goes back with toLatin1, so the names
// compare equal to those in names_.
QString Q(const std::string& s) { return QString::fromLatin1(s.c_str()); }

}  // namespace

Tselectfontform::Tselectfontform(QWidget* owner) : QDialog(owner, Qt::Tool) {
    setObjectName(QStringLiteral("selectfontform"));
    setWindowTitle(QStringLiteral("select font..."));
    setProperty("helpContext", 210);
    InstallHelpShortcut(this);
    FontFolder = QCoreApplication::applicationDirPath();
    auto* outer = new QVBoxLayout(this);
    auto* h = new QHBoxLayout;
    outer->addLayout(h, 1);
    auto* left = new QVBoxLayout;
    h->addLayout(left, 2);
    list_ = new TOwnFontlist(this);
    // The dialog has its own preview box, so the list's floating hint stays off.
    list_->Preview().Visible = false;
    left->addWidget(list_, 1);
    nameLabel_ = new QLabel(this);
    left->addWidget(nameLabel_);
    auto* right = new QVBoxLayout;
    h->addLayout(right, 3);
    right->addWidget(new QLabel(QStringLiteral("Preview text:"), this));
    previewBox_ = new TPreviewBox(this);
    right->addWidget(previewBox_, 1);
    sizeLabel_ = new QLabel(QStringLiteral("Font size (in pixels):"), this);
    right->addWidget(sizeLabel_);
    sizeEdit_ = new QSpinBox(this);
    sizeEdit_->setRange(6, 128);
    sizeEdit_->setValue(12);
    right->addWidget(sizeEdit_);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    outer->addWidget(buttons);

    // The records hold row numbers, so they are rebuilt after the names are in and sorted. The
    // list's constructor has already filled it once without this callback; the sets first appear
    // with the UpdateFonts call in Begin.
    list_->OnUpdateFonts = [this](TOwnFontlist& list) {
        for (const std::string& n : names_) list.addItem(Q(n));
        list.sortItems();
        RebuildRecords();
    };
    // Called by the row painter. The null check covers rows that are gone because the list was
    // cleared or refilled since the records were made.
    list_->IsRecordEntry = [this](const QString& name, bool& exists) {
        for (const TRecord& r : records_)
            if (list_->item(r.index) && list_->item(r.index)->text() == name) {
                exists = r.exists;
                return true;
            }
        return false;
    };
    connect(list_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        if (item) SetCurrentFont(item->text().toLatin1().toStdString());
    });
    connect(sizeEdit_, &QSpinBox::valueChanged, this, [this](int v) {
        // SetFontSize stores the size before it moves the spin box, so for a size within 6 to 128
        // the signal it causes ends here.
        if (v == size_) return;
        size_ = v;
        CheckSize();
        previewBox_->update();
    });
    resize(560, 380);
}

// The name after the mark must equal the whole file name, extension included: "#ABC" matches "abc"
// but not "abc.chx". Desktop families get no record.
void Tselectfontform::RebuildRecords() {
    records_.clear();
    for (int i = 0; i < list_->count(); ++i) {
        const QString t = list_->item(i)->text();
        if (!t.startsWith(u'#') && !t.startsWith(u'*')) continue;
        TRecord r;
        r.index = i;
        r.chx = t.startsWith(u'#');
        // File names are compared without regard to case: the names are upper case.
        const QDir dir(FontFolder);
        for (const QString& f : dir.entryList(QDir::Files))
            if (f.compare(t.mid(1), Qt::CaseInsensitive) == 0) r.exists = true;
        records_.push_back(r);
    }
}

void Tselectfontform::Begin(const std::vector<std::string>& fontNames, const std::vector<std::string>& fontData,
                            int charset, int size, const std::string& fontName) {
    names_ = fontNames;
    data_list_ = fontData;
    charset_ = charset > 255 ? 1 : charset;
    // names_ must be set by now, because the refill calls OnUpdateFonts, which adds them to the
    // list.
    list_->UpdateFonts();
    // If either call throws, the dialog still opens with whatever was set up to that point.
    try {
        SetCurrentFont(fontName);
        SetFontSize(size);
    } catch (...) {
    }
    CheckSize();
    DrawPreview();
}

// size and fontName are both input and output; on Cancel they keep the caller's values.
bool Tselectfontform::Execute(const std::vector<std::string>& fontNames, const std::vector<std::string>& fontData,
                              int charset, int& size, std::string& fontName) {
    Begin(fontNames, fontData, charset, size, fontName);
    if (exec() != QDialog::Accepted) return false;
    fontName = current_;
    size = size_;
    return true;
}

// An empty name clears the label but leaves kind_, data_ and the selected row as they were.
// Selecting the row from here does not emit itemClicked, so the click handler is not entered
// again.
void Tselectfontform::SetCurrentFont(const std::string& name) {
    current_ = name;
    nameLabel_->setText(Q(name));
    if (name.empty()) return;
    list_->SetFontName(Q(name));
    if (name[0] == '#' || name[0] == '*') {
        kind_ = name[0] == '#' ? 2 : 1;
        // The built-in set stands until a name matches exactly, case included. The shorter of the
        // two lists limits the search, and the first of duplicate names wins.
        data_ = BuiltInSet;
        for (size_t i = 0; i < names_.size() && i < data_list_.size(); ++i)
            if (names_[i] == name) {
                data_ = data_list_[i];
                break;
            }
    } else {
        kind_ = 0;
        data_.clear();
    }
    CheckSize();
    previewBox_->update();
}

void Tselectfontform::SetFontSize(int size) {
    size_ = size;
    sizeEdit_->setValue(std::clamp(size, 6, 128));
    CheckSize();
    previewBox_->update();
}

// Sets are stretched to any size, so only desktop fonts can fail. Colour and label are put back
// first and changed on a mismatch: asking for 12 where the font offers 13 shows "nearest=13" in
// red. The size itself is not corrected.
void Tselectfontform::CheckSize() {
    invalid_ = false;
    QPalette pal = sizeEdit_->palette();
    pal.setColor(QPalette::Text, palette().color(QPalette::Text));
    if (kind_ == 0 && !current_.empty()) {
        QFont f(Q(current_));
        f.setPixelSize(size_);
        // A bitmap font has only some sizes; the font database takes the nearest.
        const int measured = QFontInfo(f).pixelSize();
        if (measured != size_) {
            invalid_ = true;
            pal.setColor(QPalette::Text, Qt::red);
            sizeLabel_->setText(QStringLiteral("invalid height (nearest=%1)").arg(measured));
        }
    }
    if (!invalid_) sizeLabel_->setText(QStringLiteral("Font size (in pixels):"));
    sizeEdit_->setPalette(pal);
}

QString Tselectfontform::SizeLabelText() const { return sizeLabel_->text(); }

void Tselectfontform::DrawPreview() {
    // A box without an area would give a null image that cannot be painted on, so the minimum size
    // is used.
    const QSize s = previewBox_->size().isEmpty() ? QSize(240, 160) : previewBox_->size();
    preview_ = QImage(s, QImage::Format_RGB32);
    const QColor paper = palette().color(QPalette::Base), ink = palette().color(QPalette::Text);
    preview_.fill(paper);
    QPainter p(&preview_);
    QFont f(kind_ == 0 ? Q(current_) : QStringLiteral("Arial"));
    f.setPixelSize(std::max(1, size_));
    p.setFont(f);
    p.setPen(ink);
    const QFontMetrics fm(f);
    int x = 0, y = 0;
    // Fills the box row by row, wrapping before a character that would cross the right edge and
    // stopping at the first row that does not fit. At size 12 a set in a 240x160 box gives 20
    // characters a row and 13 rows.
    for (int k = 0;; ++k) {
        // Codes run from 32 to 255 and start over: k = 223 gives 255, k = 224 gives 32 again.
        const int code = 32 + k % 224;
        int w = size_, h = size_;
        if (kind_ == 0) {
            const QString ch = CharsetCharacter(charset_, code);
            w = std::max(1, fm.horizontalAdvance(ch));
            h = fm.height();
            if (x + w > s.width()) {
                x = 0;
                y += h;
            }
            if (y + h > s.height()) break;
            p.drawText(x, y + fm.ascent(), ch);
        } else {
            QImage glyph;
            const std::string one(1, static_cast<char>(code));
            // A "#" font whose data is not valid CHX falls through to 8x8 drawing, and there data
            // of any length but 2048 gives way to the built-in set.
            if (!(kind_ == 2 && DrawChxText(glyph, data_, one, false, ink, paper))) {
                DrawTextWithFont(glyph, data_.size() == 2048 ? data_ : BuiltInSet, one, ink, paper);
            }
            if (x + w > s.width()) {
                x = 0;
                y += size_;
            }
            if (y + size_ > s.height()) break;
            // The glyph is stretched to a square of size_ pixels, whatever its own width and
            // height in cells.
            p.drawImage(QRect(x, y, w, h), glyph);
        }
        x += w;
        if (k > 100000) break;  // a box narrower than one character
    }
}

}  // namespace vc::quill
