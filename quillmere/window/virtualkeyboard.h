// The virtual ZX Spectrum keyboard: a small window over the editor with the Spectrum's 40 keys.
// Clicking a key types into the editor through four callbacks, the two shift keys included; keys
// pressed on the PC keyboard are only mirrored. The labels follow the token dialect (Windows typing,
// or the Spectrum's keyword legends, with Beta BASIC's words in graphics mode).
#pragma once

#include <cstdint>
#include <functional>

#include <QImage>
#include <QWidget>

namespace vc::quill {

// One key of the keyboard: its key code, the keyword at its bottom, the symbol label at its top
// right, and the labels above and below it in the Spectrum modes (normal and Beta BASIC's).
struct TSpectrumKeyDescriptor {
    uint16_t code;
    const char* keyword;
    const char* symbol;
    const char* above;
    const char* aboveBeta;
    const char* below;
    const char* belowBeta;
};

constexpr int kSpectrumKeyCount = 40;
constexpr int kCapsShiftKey = 30;
constexpr int kSymbolShiftKey = 38;
// Rows 0-9, 10-19, 20-29 and 30-39 are the four rows of the keyboard.
extern const TSpectrumKeyDescriptor SpectrumKeys[kSpectrumKeyCount];
// 0 normal; 1 draws the key's character red; 2 draws the symbol label white.
int SpectrumKeyColourType(int index);

class TKeyboardform;

// One painted key.
class TSpectrumButton : public QWidget {
public:
    TSpectrumButton(TKeyboardform* form, int index, QWidget* parent);

    int Index() const { return index_; }
    uint16_t KeyCode() const { return SpectrumKeys[index_].code; }
    bool Pressed() const { return pressed_; }
    void SetPressedState(bool pressed);
    // The image of the key in a state at a size: a bevelled face with its character, keyword and
    // symbol label.
    QImage KeyImage(int width, int height, int bevel, bool pressed) const;

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    void RenewCache();

    TKeyboardform* form_;
    int index_;
    bool pressed_ = false;
    QImage up_, down_;
};

class TKeyboardform : public QWidget {
public:
    explicit TKeyboardform(QWidget* parent = nullptr);
    ~TKeyboardform() override;

    // Set once by the editor window. The shift set: CAPS SHIFT down gives Shift, SYMBOL SHIFT
    // Control.
    std::function<void(uint16_t code, Qt::KeyboardModifiers shift)> OnKeyDown, OnKeyUp;
    std::function<void(uint8_t character)> OnChar;
    std::function<void()> OnClose;

    // 0 Windows, 1 Spectrum 48k, 2 Spectrum 128k, 3 Beta BASIC 3, 4 Beta BASIC 4.
    void SetMode(int mode);
    int Mode() const { return mode_; }
    void SetGraphicsMode(bool on);
    bool GraphicsMode() const { return graphicsMode_; }
    void SetCapsLock(bool on) { capsLock_ = on; }
    bool CapsLock() const { return capsLock_; }
    static const char* ModeName(int mode);

    TSpectrumButton* Button(int index) const { return buttons_[index]; }
    QWidget* PaintBox() const { return paintBox_; }
    int HelpContext() const { return 330; }

    // What the mouse does on a key (also called by the buttons).
    void KeyMouseDown(int index);
    void KeyMouseUp(int index);
    // A key of the PC keyboard (Windows key code) pressed or released: the button is shown so,
    // nothing is reported.
    void MirrorKey(int keyCode, bool down);
    // The Windows key code of a key event's Qt key, 0 for none.
    static int WindowsKeyCode(int qtKey);

    // The shift state of the two shift keys.
    Qt::KeyboardModifiers ShiftSet() const;
    // Places the keys for the paint box's size.
    void PlaceKeys();
    void PaintBackground(QPainter& p, int width, int height) const;

protected:
    void closeEvent(class QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SetKeyPressed(int index, bool pressed, bool report);
    void ReportPress(int index);

    TSpectrumButton* buttons_[kSpectrumKeyCount] = {};
    QWidget* paintBox_ = nullptr;
    int mode_ = 0;
    bool graphicsMode_ = false;
    bool capsLock_ = false;
};

}  // namespace vc::quill
