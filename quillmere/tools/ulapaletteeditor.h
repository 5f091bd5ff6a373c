// "ULA Plus palette editor": the 64 colours of a ULAplus palette in four colour grids, one entry at a
// time set by red, green and blue levels or a colour picker. It edits the global palette while it is
// open, so every control shows the edited colours, and puts the global palette back when it closes
// (with a buffer always, without one after Cancel).
#pragma once

#include <array>
#include <cstdint>

#include <QDialog>

#include "formats/screen/spectrumcolors.h"
#include "model/iconscaling.h"

class QLabel;
class QScrollBar;
class QSpinBox;

namespace vc {
class TDialogResizing;
class THexaColorPicker;
class TSpectrumColourGrid;
}  // namespace vc

namespace vc::quill {

class TULAPlusPaletteEditorForm : public QDialog {
public:
    explicit TULAPlusPaletteEditorForm(QWidget* owner);
    // Applied when the dialog is first shown.
    void SetIconScaling(Ticonscaling scaling);

    // buffer: 64 GRB bytes in ULAplus order, or nullptr. True for OK.
    bool Execute(uint8_t* buffer);
    // Execute's steps around the modal loop (tests work between them).
    void Begin(const uint8_t* buffer);
    bool End(bool ok, uint8_t* buffer);

    void SelectEntry(int index);
    int SelectedIndex() const { return selected_; }
    // Applies a GRB byte to the selected entry.
    void ApplyByte(uint8_t value);
    QString CurrentColourText() const;
    TSpectrumColourGrid* Grid(int clut) const { return grids_[clut]; }
    QSpinBox* Level(int i) const { return spins_[i]; }  // red, green, blue
    QScrollBar* LevelBar(int i) const { return bars_[i]; }
    THexaColorPicker* Picker() const { return picker_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void LevelsChanged();
    void UpdateLabel();

    TDialogResizing* resizer_ = nullptr;
    TSpectrumColourGrid* grids_[4];
    QSpinBox* spins_[3];
    QScrollBar* bars_[3];
    THexaColorPicker* picker_;
    QLabel* current_;
    int selected_ = -1;
    bool settingLevels_ = false;
    double aspectRatio_ = 0;
    TULAColors saved_{};
    bool savedMode_ = false;
};

}  // namespace vc::quill
