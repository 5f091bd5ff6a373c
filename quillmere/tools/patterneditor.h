// "pattern editor": one 8x8 pixel pattern (8 bytes, bit 7 leftmost) and, for a coloured pattern, its
// attribute. The left button draws in the chosen mode, the right button in the other one.
#pragma once

#include <cstdint>

#include <QDialog>
#include <QImage>

class QAction;
class QLabel;
class QToolBar;

namespace vc {
class TSpectrumBrightFlash;
class TSpectrumColourGrid;
}  // namespace vc

namespace vc::quill {

class TPatternPaintBox;

class Tpatterneditform : public QDialog {
public:
    explicit Tpatterneditform(QWidget* owner);

    bool Execute(bool coloured, uint8_t pattern[8], uint8_t& attribute);
    // Execute's steps around the modal loop (tests work between them).
    void Begin(bool coloured, const uint8_t pattern[8], uint8_t attribute);
    bool End(bool ok, uint8_t pattern[8], uint8_t& attribute);

    const uint8_t* Pattern() const { return pattern_; }
    bool Coloured() const { return coloured_; }
    // The attribute of the four colour choices, -1 while one is missing.
    int Attribute() const;
    // The mouse on the paint box (buttons as Qt gives them).
    void MouseAt(int x, int y, Qt::MouseButtons buttons);
    void Erase();
    void Repaint();
    QString PositionText() const;
    QString ValueText() const;
    const QImage& Bitmap() const { return bitmap_; }
    QWidget* PaintBox() const;
    QAction* SetAction() const { return set_; }
    QAction* ResetAction() const { return reset_; }
    TSpectrumColourGrid* ColourGrid() const { return grid_; }
    TSpectrumBrightFlash* BrightGrid() const { return bright_; }
    TSpectrumBrightFlash* FlashGrid() const { return flash_; }
    QToolBar* TopBar() const { return top_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    friend class TPatternPaintBox;
    // Draws the bitmap without asking the paint box for another paint (its paint event calls this).
    void Render();

    uint8_t pattern_[8] = {};
    bool coloured_ = false;
    bool ignoreMouse_ = false;
    QImage bitmap_;
    TPatternPaintBox* box_;
    QToolBar* top_;
    TSpectrumColourGrid* grid_;
    TSpectrumBrightFlash* bright_;
    TSpectrumBrightFlash* flash_;
    QAction* set_;
    QAction* reset_;
    QLabel* position_;
    QLabel* value_;
};

}  // namespace vc::quill
