// A one-line label that shows a file path shortened to its width, folders replaced by "...".
#pragma once

#include <functional>

#include <QString>
#include <QWidget>

class QFontMetrics;

namespace vc {

// The path shortened to maxWidth pixels: folder names after the first part are replaced by "..."
// from the left, then the first part too, and last the file name itself is cut with "...".
QString MinimizePath(const QString& path, const QFontMetrics& metrics, int maxWidth);
// As MinimizePath, with a trailing "\" or "/" taken off first and put back afterwards.
QString MinimizePathKeepDelimiter(const QString& path, const QFontMetrics& metrics, int maxWidth);

class TPathText : public QWidget {
public:
    explicit TPathText(QWidget* parent = nullptr);
    const QString& Caption() const { return caption_; }
    void SetCaption(const QString& text);
    // The text as painted for the present width.
    QString DisplayText() const;
    std::function<void()> OnChange;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString caption_;
};

}  // namespace vc
