// "Character grid ...": the 256 character codes as a 16 x 16 grid, drawn with a font of the desktop
// (in a Windows character set, decoded through its code page) or with an 8x8 character set; the
// chosen code goes to the host through a callback.
#pragma once

#include <functional>
#include <string>

#include <QDialog>
#include <QFont>

class QKeyEvent;

class QLabel;

namespace vc::quill {

// The character-set table of the editor: Windows character-set ids and their names.
struct TCharsetEntry {
    int code;
    const char* name;
};
extern const TCharsetEntry CharsetTable[18];
// The name of a character-set id, "unknown" when it is not in the table.
const char* CharsetName(int code);
// The text of one 8-bit code in the code page of a Windows character set (Windows-1252 for the
// default and unknown sets).
QString CharsetCharacter(int charset, int code);

// The editor's built-in code-page sets "*SYSTEM DOS" (code page 437), "*RUSSIAN" (866) and
// "*WINDOWS" (1252): the built-in set for codes 0..127 and the code page's characters for 128..255,
// drawn at 8 x 8 from a desktop font. Any other name gives the built-in set.
std::string CodePageSet(const std::string& name, const std::string& builtIn);

class TCharacterGridBox;

// The character code a key press selects in the grid: its character in Windows-1252, or for Enter,
// Tab, Backspace, Escape and Ctrl with a letter or one of "@[\\]^_" the control code; -1 for
// keys without one.
int KeyCharacterCode(const QKeyEvent& event);
// The font of a grid cell: the largest pixel size whose whole line height (ascent and descent)
// fits the cell height and at which the character fits the cell width.
QFont CellFont(const QString& family, int cellHeight, const QString& character, int cellWidth);

class TCharacterGridForm : public QDialog {
public:
    explicit TCharacterGridForm(QWidget* owner);

    int SelectedCode() const { return selected_; }
    int FontCharset() const { return charset_; }
    void SetFontCharset(int value);
    const std::string& CharacterSet() const { return set_; }
    void SetCharacterSet(const std::string& value);
    const QString& FontName() const { return fontName_; }
    void SetFontName(const QString& value);

    // The code under a point of the grid, -1 outside.
    int HitTest(int x, int y) const;
    void SelectCode(int code);
    // Clicking the grid or "Insert ".
    void InsertSelected();
    QString StatusText() const;
    QWidget* Grid() const;
    // The grid as drawn now.
    QImage GridImage() const;

    std::function<void(TCharacterGridForm&, int code)> OnInsertCharacter;

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    friend class TCharacterGridBox;
    void Draw(QPainter& p, QSize size) const;
    void DrawCell(QPainter& p, QSize size, int code) const;

    int selected_ = -1;
    int charset_ = 1;
    std::string set_;
    QString fontName_;
    TCharacterGridBox* box_;
    QLabel* status_;
};

}  // namespace vc::quill
