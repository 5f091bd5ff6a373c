// A sorted list of the desktop's font families, each row marked with a picture of its kind (scalable
// fonts stand for TrueType fonts, bitmap fonts for raster fonts; there are no printer fonts here), and
// an optional hint beside the list that shows a sample text in the selected font while the list has
// the focus. TOwnFontlist adds the font chooser's character-set entries and their marks.
#pragma once

#include <functional>

#include <QFont>
#include <QListWidget>
#include <QStringList>

class QLabel;

namespace vc::quill {

enum TFontType { TrueTypeFonts = 1, RasterFonts = 2, DeviceFonts = 4, OtherFonts = 8 };
enum TPreviewPosition { ppLeftTop, ppLeftBottom, ppRightTop, ppRightBottom };

struct TPreview {
    QColor Color = QColor(255, 255, 225);
    QColor FontColor = Qt::black;
    int FontSize = 14;
    bool Bold = false, Italic = false;
    int MaxWidth = 200;
    int Margin = 2;
    TPreviewPosition Position = ppRightTop;
    QString Text = QStringLiteral("The quick brown fox jumps over the lazy dog");  // "%1": the font's name
    bool Visible = true;
};

// Item data role of the font-type flags (1 raster, 2 device, 4 TrueType).
inline constexpr int FontTypeRole = Qt::UserRole + 1;

class TSTFontsList : public QListWidget {
public:
    explicit TSTFontsList(QWidget* parent = nullptr);
    ~TSTFontsList() override;

    QString FontName() const { return fontName_; }
    void SetFontName(const QString& name);
    int FontsType() const { return fontsType_; }
    void SetFontsType(int types);
    const QStringList& NoFonts() const { return noFonts_; }
    void SetNoFonts(const QStringList& names);
    TPreview& Preview() { return preview_; }
    // Refreshes the list from the font database.
    virtual void UpdateFonts();
    // The hint window, shown while the list has the focus.
    QLabel* Hint() const { return hint_; }
    void UpdateHint();
    // The picture of a row's kind.
    static QPixmap KindPicture(int flags);

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void hideEvent(QHideEvent* event) override;

private:
    QString fontName_;
    int fontsType_ = TrueTypeFonts | RasterFonts | DeviceFonts | OtherFonts;
    QStringList noFonts_;
    TPreview preview_;
    QLabel* hint_;
};

class TOwnFontlist : public TSTFontsList {
public:
    explicit TOwnFontlist(QWidget* parent = nullptr);
    void UpdateFonts() override;
    std::function<void(TOwnFontlist&)> OnUpdateFonts;
    // The chooser's records: whether a row is one of its sets and whether its file exists.
    std::function<bool(const QString& name, bool& fileExists)> IsRecordEntry;
    static QPixmap MarkPicture(bool diskFont);
};

}  // namespace vc::quill
