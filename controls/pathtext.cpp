/*
 * Shortens a path to a pixel width by trying ever shorter candidates and returning the first that
 * fits, and paints the result in a one-line widget. The widget stores only the full text, which is
 * also its tooltip, and shortens it again for each paint and each DisplayText() call. A new width
 * or font therefore needs no stored result brought up to date.
 */
#include "controls/pathtext.h"

#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>
#include <QStringList>

namespace vc {

namespace {

const QString Ellipsis = QStringLiteral("...");

bool Fits(const QString& text, const QFontMetrics& metrics, int maxWidth) {
    return metrics.horizontalAdvance(text) <= maxWidth;
}

}  // namespace

QString MinimizePath(const QString& path, const QFontMetrics& metrics, int maxWidth) {
    if (Fits(path, metrics, maxWidth)) return path;
    // The separator the path uses: a Windows path keeps its backslashes.
    QChar separator = path.contains(u'\\') && !path.contains(u'/') ? u'\\' : u'/';
    QStringList parts = path.split(separator);
    // split() gives at least one part, even for an empty path, so takeLast() has something to
    // take. Without a separator no other part is left and only the file name steps below apply.
    QString file = parts.takeLast();
    if (!parts.isEmpty()) {
        QString root = parts.takeFirst();  // "" for an absolute path, "C:" for a drive
        // Folders replaced by "..." from the left, one more each time.
        for (qsizetype drop = 1; drop <= parts.size(); ++drop) {
            // "C:\a\b\f.txt" gives "C:\...\b\f.txt" with drop 1 and "C:\...\f.txt" with drop 2.
            QStringList kept = parts.mid(drop);
            QString candidate = root + separator + Ellipsis + separator;
            if (!kept.isEmpty()) candidate += kept.join(separator) + separator;
            candidate += file;
            if (Fits(candidate, metrics, maxWidth)) return candidate;
        }
        QString candidate = Ellipsis + separator + file;
        if (Fits(candidate, metrics, maxWidth)) return candidate;
    }
    if (Fits(file, metrics, maxWidth)) return file;
    return metrics.elidedText(file, Qt::ElideRight, maxWidth);
}

QString MinimizePathKeepDelimiter(const QString& path, const QFontMetrics& metrics, int maxWidth) {
    // With the delimiter left on, split() would yield an empty file name and the last folder could
    // be dropped.
    if (!path.isEmpty() && (path.endsWith(u'\\') || path.endsWith(u'/'))) {
        QChar last = path.back();
        return MinimizePath(path.left(path.size() - 1), metrics, maxWidth) + last;
    }
    return MinimizePath(path, metrics, maxWidth);
}

TPathText::TPathText(QWidget* parent) : QWidget(parent) {
    resize(30, 20);
    setAutoFillBackground(true);
}

void TPathText::SetCaption(const QString& text) {
    if (text == caption_) return;
    caption_ = text;
    setToolTip(text);
    update();
    if (OnChange) OnChange();
}

QString TPathText::DisplayText() const { return MinimizePath(caption_, fontMetrics(), width()); }

QSize TPathText::sizeHint() const { return {30, fontMetrics().height() + 4}; }

QSize TPathText::minimumSizeHint() const { return {10, fontMetrics().height() + 2}; }

void TPathText::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), palette().color(backgroundRole()));
    if (caption_.isEmpty()) return;
    p.setPen(palette().color(QPalette::WindowText));
    p.setClipRect(rect());
    p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, DisplayText());
}

}  // namespace vc
