/*
 * Lists font families with a picture of their kind and floats a sample beside the list.
 * UpdateFonts rebuilds the rows from the font database, filtered by type and excluded names, and
 * stores a flag in each row from which the delegate picks the picture. Focus and selection changes
 * run UpdateHint, which decides whether the hint shows and where. The derived list adds two
 * callbacks: one runs after each refill to add further rows, the other tells the delegate which
 * rows are such entries.
 */
#include "quillmere/tools/fontlist.h"

#include <QFocusEvent>
#include <QFontDatabase>
#include <QLabel>
#include <QPainter>
#include <QStyledItemDelegate>

namespace vc::quill {
namespace {

// Rows: the kind's picture, then the name.
class TFontRowDelegate : public QStyledItemDelegate {
public:
    explicit TFontRowDelegate(TSTFontsList* list) : QStyledItemDelegate(list), list_(list) {}

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const bool selected = option.state & QStyle::State_Selected;
        p->fillRect(option.rect, selected ? option.palette.highlight() : option.palette.base());
        const QString name = index.data(Qt::DisplayRole).toString();
        QColor text = selected ? option.palette.color(QPalette::HighlightedText) : option.palette.color(QPalette::Text);
        QFont font = option.font;
        QPixmap picture = TSTFontsList::KindPicture(index.data(FontTypeRole).toInt());
        // In a plain TSTFontsList the cast gives null, and each row keeps its kind picture and the
        // view's font.
        auto* own = dynamic_cast<TOwnFontlist*>(list_);
        bool exists = false;
        if (own && own->IsRecordEntry && own->IsRecordEntry(name, exists)) {
            font = QFont(QStringLiteral("Courier"));
            // A font set in points reports a pixel size of -1; 12 is used then.
            font.setPixelSize(option.font.pixelSize() > 0 ? option.font.pixelSize() : 12);
            // A set without its file stands out in red, or in yellow on the highlight.
            if (!exists) text = selected ? QColor(Qt::yellow) : QColor(Qt::red);
            picture = TOwnFontlist::MarkPicture(exists);
        }
        // The picture is 16 wide plus a gap of 4, so the name starts 22 pixels from the left edge.
        // sizeHint adds the same 20 to the width.
        const int column = 16 + 4;
        p->drawPixmap(option.rect.left() + 2, option.rect.top() + (option.rect.height() - picture.height()) / 2, picture);
        p->setFont(font);
        p->setPen(text);
        p->drawText(option.rect.adjusted(column + 2, 0, 0, 0), Qt::AlignVCenter | Qt::TextSingleLine, name);
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const QSize s = QStyledItemDelegate::sizeHint(option, index);
        // Leaves room for the 12-pixel picture in small fonts: a text height of 10 gives a row of
        // 18, a height of 20 gives 23.
        return QSize(s.width() + 20, std::max(s.height() + 1, 16) + 2);
    }

private:
    TSTFontsList* list_;
};

}  // namespace

// The hint must exist before UpdateFonts, because selecting a row there reaches UpdateHint through
// currentChanged. Called from a constructor, UpdateFonts is this class's own version, even for a
// derived list.
TSTFontsList::TSTFontsList(QWidget* parent) : QListWidget(parent) {
    setSortingEnabled(true);
    setItemDelegate(new TFontRowDelegate(this));
    hint_ = new QLabel(nullptr, Qt::ToolTip);
    hint_->setWordWrap(true);
    hint_->setMargin(2);
    connect(this, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        if (item) fontName_ = item->text();
    });
    UpdateFonts();
}

// The hint is a window of its own without a parent, so Qt does not delete it along with the list.
TSTFontsList::~TSTFontsList() { delete hint_; }

// The highest flag wins, so 6 draws "T" and not "P". With no flag set the picture stays
// transparent but keeps its size.
QPixmap TSTFontsList::KindPicture(int flags) {
    QPixmap pm(16, 12);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(11);
    f.setBold(true);
    p.setFont(f);
    if (flags & 4) {  // scalable
        p.setPen(QColor(0, 0, 160));
        p.drawText(pm.rect(), Qt::AlignCenter, QStringLiteral("T"));
    } else if (flags & 2) {
        p.setPen(QColor(0, 120, 0));
        p.drawText(pm.rect(), Qt::AlignCenter, QStringLiteral("P"));
    } else if (flags & 1) {
        p.setPen(QColor(128, 0, 0));
        p.drawText(pm.rect(), Qt::AlignCenter, QStringLiteral("a"));
    }
    return pm;
}

// The whole name must match, without regard to case, and fontName_ takes the list's spelling. An
// unknown name changes nothing.
void TSTFontsList::SetFontName(const QString& name) {
    const auto found = findItems(name, Qt::MatchFixedString);
    if (found.isEmpty()) return;
    setCurrentItem(found.front());
    scrollToItem(found.front());
    fontName_ = found.front()->text();
}

void TSTFontsList::SetFontsType(int types) {
    fontsType_ = types;
    UpdateFonts();
}

void TSTFontsList::SetNoFonts(const QStringList& names) {
    noFonts_ = names;
    UpdateFonts();
}

// The remembered font is selected again if it is still listed, otherwise the first row; an empty
// list leaves the name empty. Painting is held back during the refill to avoid flicker.
void TSTFontsList::UpdateFonts() {
    const QString remembered = fontName_;
    setUpdatesEnabled(false);
    clear();
    for (const QString& family : QFontDatabase::families()) {
        if (noFonts_.contains(family, Qt::CaseInsensitive)) continue;
        // Scalable outline fonts stand for TrueType fonts, bitmap fonts for raster fonts.
        const bool scalable = QFontDatabase::isSmoothlyScalable(family) || QFontDatabase::isScalable(family);
        const bool bitmap = QFontDatabase::isBitmapScalable(family) || !scalable;
        // Two numberings meet here: flags is the row's picture value, where scalable is 4 and
        // bitmap 1, while kind is a TFontType for the filter, where they are 1 and 2. They must
        // not be swapped.
        const int flags = scalable ? 4 : bitmap ? 1 : 0;
        const int kind = scalable ? TrueTypeFonts : bitmap ? RasterFonts : OtherFonts;
        if (!(fontsType_ & kind)) continue;
        auto* item = new QListWidgetItem(family);
        item->setData(FontTypeRole, flags);
        addItem(item);
    }
    sortItems();
    setUpdatesEnabled(true);
    const auto found = findItems(remembered, Qt::MatchFixedString);
    if (!found.isEmpty()) setCurrentItem(found.front());
    else if (count() > 0) setCurrentRow(0);
    fontName_ = currentItem() ? currentItem()->text() : QString();
}

// Safe to call at any time: it hides the hint unless the list is visible, has the focus and a
// current row, and previews are on.
void TSTFontsList::UpdateHint() {
    if (!hasFocus() || !preview_.Visible || !currentItem() || !isVisible()) {
        hint_->hide();
        return;
    }
    const QString name = currentItem()->text();
    QFont f(name);
    f.setPixelSize(preview_.FontSize);
    f.setBold(preview_.Bold);
    f.setItalic(preview_.Italic);
    hint_->setFont(f);
    // "%1" is replaced only when it is the entire text; inside a longer text it is shown as it
    // stands.
    hint_->setText(preview_.Text == QStringLiteral("%1") ? name : preview_.Text);
    QPalette pal = hint_->palette();
    pal.setColor(QPalette::Window, preview_.Color);
    pal.setColor(QPalette::WindowText, preview_.FontColor);
    hint_->setPalette(pal);
    hint_->setAutoFillBackground(true);
    hint_->setMaximumWidth(preview_.MaxWidth);
    hint_->adjustSize();
    const int b = frameWidth() > 0 ? 2 : 0;
    int x = 0, y = 0;
    // Positions are relative to the list's top left corner. With a list 200 wide, a margin of 2
    // and a frame, ppRightTop gives x = 200 and y = -2; a hint 100 wide at ppLeftTop gives x =
    // -104.
    switch (preview_.Position) {
        case ppLeftTop: x = -hint_->width() - preview_.Margin - b; y = -b; break;
        case ppLeftBottom: x = -hint_->width() - preview_.Margin - b; y = height() - hint_->height() - b - 4; break;
        case ppRightTop: x = width() + preview_.Margin - b; y = -b; break;
        case ppRightBottom: x = width() + preview_.Margin - b; y = height() - hint_->height() - b - 4; break;
    }
    // The hint is a top-level window, so the position has to be turned into screen coordinates.
    hint_->move(mapToGlobal(QPoint(x, y)));
    hint_->show();
}

void TSTFontsList::focusInEvent(QFocusEvent* event) {
    QListWidget::focusInEvent(event);
    UpdateHint();
}
void TSTFontsList::focusOutEvent(QFocusEvent* event) {
    QListWidget::focusOutEvent(event);
    hint_->hide();
}
void TSTFontsList::hideEvent(QHideEvent* event) {
    QListWidget::hideEvent(event);
    hint_->hide();
}
// Catches moves by keyboard and by code as well as clicks, so the sample follows the current row.
void TSTFontsList::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QListWidget::currentChanged(current, previous);
    UpdateHint();
}

// The base constructor fills in the families while both callbacks are still empty, so the owner
// has to call UpdateFonts after setting them.
TOwnFontlist::TOwnFontlist(QWidget* parent) : TSTFontsList(parent) {}

// Rows added by the callback are not there yet when the base selects the remembered name, so an
// owner that wants one of them current selects it afterwards.
void TOwnFontlist::UpdateFonts() {
    TSTFontsList::UpdateFonts();
    if (OnUpdateFonts) OnUpdateFonts(*this);
}

// Has the same 16x12 size as KindPicture, so either fits the delegate's picture column.
QPixmap TOwnFontlist::MarkPicture(bool diskFont) {
    QPixmap pm(16, 12);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    if (diskFont) {  // a disk: the set's file lies in the program folder
        p.setPen(Qt::black);
        p.setBrush(QColor(60, 60, 200));
        p.drawRect(2, 0, 11, 11);
        p.fillRect(5, 1, 5, 3, Qt::white);
    } else {  // a chip: built in
        p.setPen(Qt::black);
        p.setBrush(QColor(40, 40, 40));
        p.drawRect(3, 2, 9, 7);
        // Four pins on each long side, at x = 4, 6, 8 and 10.
        for (int x = 4; x < 12; x += 2) {
            p.drawLine(x, 0, x, 2);
            p.drawLine(x, 9, x, 11);
        }
    }
    return pm;
}

}  // namespace vc::quill
