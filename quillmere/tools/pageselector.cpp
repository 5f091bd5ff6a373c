/*
 * Keeps a page number inside a range and lets four arrow buttons move it. A click goes through
 * Clicked to SetPage, which stores the number, updates the caption, calls OnPageChanged and then
 * refreshes the buttons. The range setters go the same way when a new limit pushes the page along,
 * so they can report a change too. The geometry is worked out apart from this, on a resize or when
 * a layout property changes.
 */
#include "quillmere/tools/pageselector.h"

#include <cmath>

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QToolButton>

namespace vc::quill {
namespace {

// The 8 x 8 arrows of the four buttons: |<, <, >, >|.
QPixmap ArrowImage(int i) {
    QPixmap pm(8, 8);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    const bool right = i >= 2;
    QPolygon tri;
    if (right) tri << QPoint(2, 0) << QPoint(6, 4) << QPoint(2, 8);
    else tri << QPoint(6, 0) << QPoint(2, 4) << QPoint(6, 8);
    p.drawPolygon(tri);
    // Without a pen the rectangle fills exactly one pixel column, the bar of "first"; the next
    // line does the same for "last".
    if (i == 0) p.drawRect(0, 0, 1, 8);
    if (i == 3) p.drawRect(7, 0, 1, 8);
    return pm;
}

}  // namespace

TPageSelector::TPageSelector(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("PageSelector1"));
    caption_ = new QLabel(this);
    caption_->setAlignment(Qt::AlignCenter);
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(10);
    caption_->setFont(f);
    static const char* const hints[4] = {"select first", "select previous", "select next", "select last"};
    for (int i = 0; i < 4; ++i) {
        buttons_[i] = new QToolButton(this);
        // A click leaves the focus off the small buttons; Clicked gives it to the selector itself.
        buttons_[i]->setFocusPolicy(Qt::NoFocus);
        buttons_[i]->setAutoRaise(true);
        buttons_[i]->setIcon(QIcon(ArrowImage(i)));
        buttons_[i]->setIconSize(QSize(8, 8));
        buttons_[i]->setToolTip(QString::fromLatin1(hints[i]));
        connect(buttons_[i], &QToolButton::clicked, this, [this, i] { Clicked(i); });
    }
    caption_->setText(QString::number(page_));
    UpdateButtons();
}

QString TPageSelector::Caption() const { return caption_->text(); }

// Both limits are put in order before SetPage runs, because SetPage ignores a value outside them.
// From 0..0 at page 0, a minimum of 1 makes the range 1..1 and moves the page to 1.
void TPageSelector::SetMinPage(int value) {
    if (value == min_) return;
    min_ = value;
    if (max_ < min_) max_ = min_;
    if (page_ < min_) SetPage(min_);
    UpdateButtons();
}

// The mirror of SetMinPage: at page 5, a maximum of 3 moves the page to 3 and reports it.
void TPageSelector::SetMaxPage(int value) {
    if (value == max_) return;
    max_ = value;
    if (min_ > max_) min_ = max_;
    if (page_ > max_) SetPage(max_);
    UpdateButtons();
}

void TPageSelector::SetPage(int value) {
    // Out-of-range values are dropped, not clamped, so a step beyond either end from Clicked
    // changes nothing.
    if (value == page_ || value < min_ || value > max_) return;
    page_ = value;
    caption_->setText(QString::number(page_));
    if (OnPageChanged) OnPageChanged(*this);
    UpdateButtons();
}

void TPageSelector::SetSelectorEnabled(bool value) {
    setEnabled(value);
    UpdateButtons();
}

void TPageSelector::SetButtonWidth(int value) {
    buttonWidth_ = value;
    LayoutButtons();
}

void TPageSelector::SetFirstLastButtons(bool value) {
    firstLast_ = value;
    LayoutButtons();
}

void TPageSelector::UpdateButtons() {
    // isEnabled also reflects a disabled parent, so the buttons follow the whole window's state.
    const bool on = isEnabled();
    buttons_[0]->setEnabled(on && page_ != min_);
    buttons_[1]->setEnabled(on && min_ < page_);
    buttons_[2]->setEnabled(on && page_ < max_);
    buttons_[3]->setEnabled(on && page_ != max_);
}

void TPageSelector::Clicked(int i) {
    switch (i) {
        case 0: SetPage(min_); break;
        case 1: SetPage(page_ - 1); break;
        case 2: SetPage(page_ + 1); break;
        default: SetPage(max_); break;
    }
    setFocus();
}

void TPageSelector::LayoutButtons() {
    const QRect r = contentsRect();
    // Without a set width a button takes three fifths of the height: 18 pixels give 11.
    const int w = buttonWidth_ > 0 ? buttonWidth_ : static_cast<int>(std::lround(r.height() * 3.0 / 5.0));
    if (firstLast_) {
        buttons_[0]->setGeometry(r.left(), r.top(), w, r.height());
        buttons_[1]->setGeometry(r.left() + w + 1, r.top(), w, r.height());
        // QRect::right() is the last pixel inside, hence the + 1. In a width of 90 with w = 16 the
        // buttons start at 0, 17, 57 and 74, and the caption gets the 24 pixels from 33.
        buttons_[3]->setGeometry(r.right() + 1 - w, r.top(), w, r.height());
        buttons_[2]->setGeometry(r.right() + 1 - 2 * w - 1, r.top(), w, r.height());
        caption_->setGeometry(r.left() + 2 * w + 1, r.top(), std::max(0, r.width() - 4 * w - 2), r.height());
    } else {
        buttons_[0]->setGeometry(r.left(), r.top(), 0, 0);
        buttons_[3]->setGeometry(r.left(), r.top(), 0, 0);
        buttons_[1]->setGeometry(r.left(), r.top(), w, r.height());
        buttons_[2]->setGeometry(r.right() + 1 - w, r.top(), w, r.height());
        caption_->setGeometry(r.left() + w, r.top(), std::max(0, r.width() - 2 * w), r.height());
    }
    for (int i = 0; i < 4; ++i) buttons_[i]->setVisible(firstLast_ || (i == 1 || i == 2));
}

void TPageSelector::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    LayoutButtons();
}

void TPageSelector::changeEvent(QEvent* event) {
    QFrame::changeEvent(event);
    // Covers enabling and disabling that does not come through SetSelectorEnabled, such as that of
    // a parent.
    if (event->type() == QEvent::EnabledChange) UpdateButtons();
}

}  // namespace vc::quill
