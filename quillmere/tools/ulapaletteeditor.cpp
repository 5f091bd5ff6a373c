/*
 * Edits the 64 colours of the shared spectrum palette in a modal dialog, with four grids to choose
 * an entry and levels or a colour picker to change it. Begin saves the shared palette and loads
 * the caller's bytes into it. Each edit becomes one packed byte that ApplyByte writes straight
 * into that palette, so the grids and the label show it at once. End then hands the result over or
 * puts the saved state back, so each Begin needs its End.
 */
#include "quillmere/tools/ulapaletteeditor.h"

#include <cmath>

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollBar>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include "controls/apphelpers.h"
#include "controls/formresizing.h"
#include "controls/colourgrids.h"
#include "dialogs/composer/composerdialogs.h"
#include "dialogs/composersubforms.h"

namespace vc::quill {

TULAPlusPaletteEditorForm::TULAPlusPaletteEditorForm(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("ULAPlusPaletteEditorForm"));
    setWindowTitle(QStringLiteral("ULA Plus palette editor"));
    setProperty("helpContext", 340);
    InstallHelpShortcut(this);
    auto* outer = new QVBoxLayout(this);
    auto* h = new QHBoxLayout;
    outer->addLayout(h, 1);
    auto* left = new QVBoxLayout;
    h->addLayout(left, 1);
    left->addWidget(new QLabel(QStringLiteral("Select destination color:"), this));
    static const char* const captions[4] = {"CLUT 0 (BRIGHT 0; FLASH 0):", "CLUT 1 (BRIGHT 1; FLASH 0):",
                                            "CLUT 2 (BRIGHT 0; FLASH 1):", "CLUT 3 (BRIGHT 1; FLASH 1):"};
    for (int t = 0; t < 4; ++t) {
        left->addWidget(new QLabel(QString::fromLatin1(captions[t]), this));
        grids_[t] = new TSpectrumColourGrid(this);
        grids_[t]->setObjectName(QStringLiteral("palette%1").arg(t));
        grids_[t]->SetOverridePalette(t);
        grids_[t]->setMinimumSize(180, 40);
        // The handler reads the grid's state after the click: a colour outside 0 to 7 means that
        // nothing is pressed there now.
        grids_[t]->OnColourClick = [this, t](TSpectrumColourGrid& grid, QToolButton*, Tcolourclickkinds kind) {
            const int colour = kind == cck_ink ? grid.InkColour() : grid.PaperColour();
            // A click that released the button selects the entry again, which presses it again.
            if (colour < 0 || colour > 7) {
                const int again = selected_;
                // Forgetting the index first makes SelectEntry reload the levels too, not just
                // press the button.
                selected_ = -1;
                SelectEntry(again);
                return;
            }
            // Each CLUT takes 16 entries, eight inks and then eight papers: paper 5 of grid 2 is 2
            // * 16 + 8 + 5 = 45.
            SelectEntry(t * 16 + (kind == cck_paper ? 8 : 0) + colour);
        };
        left->addWidget(grids_[t]);
    }
    current_ = new QLabel(this);
    current_->setWordWrap(true);  // long colour names go onto a second line
    left->addWidget(current_);

    auto* right = new QVBoxLayout;
    h->addLayout(right);
    right->addWidget(new QLabel(QStringLiteral("Adjust colors:"), this));
    auto* g = new QGridLayout;
    static const char* const names[3] = {"Red:", "Green:", "Blue:"};
    for (int i = 0; i < 3; ++i) {
        g->addWidget(new QLabel(QString::fromLatin1(names[i]), this), i, 0);
        spins_[i] = new QSpinBox(this);
        // Blue has only two bits in the packed byte, red and green three.
        spins_[i]->setRange(0, i == 2 ? 3 : 7);
        bars_[i] = new QScrollBar(Qt::Horizontal, this);
        bars_[i]->setRange(0, i == 2 ? 3 : 7);
        bars_[i]->setPageStep(1);
        bars_[i]->setMinimumWidth(100);
        g->addWidget(spins_[i], i, 1);
        g->addWidget(bars_[i], i, 2);
        // Spin box and bar drive each other, and the comparison ends the echo. Only the spin box
        // reports to LevelsChanged, so a bar movement reaches the palette through it.
        connect(spins_[i], &QSpinBox::valueChanged, this, [this, i](int value) {
            if (bars_[i]->value() != value) bars_[i]->setValue(value);
            LevelsChanged();
        });
        connect(bars_[i], &QScrollBar::valueChanged, this, [this, i](int value) {
            if (spins_[i]->value() != value) spins_[i]->setValue(value);
        });
    }
    right->addLayout(g);
    picker_ = new THexaColorPicker(this);
    picker_->setMinimumSize(140, 140);
    picker_->OnChange = [this](unsigned red, unsigned green, unsigned blue) {
        const uint8_t b = ColorToULAplus(MakeColor(red, green, blue));
        // The flag holds LevelsChanged back while the three boxes change one by one; otherwise
        // bytes mixing old and new levels would be written in between. The bars still follow.
        settingLevels_ = true;
        spins_[0]->setValue((b >> 2) & 7);
        spins_[1]->setValue((b >> 5) & 7);
        spins_[2]->setValue(b & 3);
        settingLevels_ = false;
        ApplyByte(b);
    };
    right->addWidget(picker_, 1);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("&Cancel"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    outer->addWidget(buttons);
    aspectRatio_ = 40.0 / 180.0;
    resizer_ = new TDialogResizing(this);
    // The colour grids and the picker grow with the scaling, as the fonts do.
    resizer_->OnAfterScaling = [this](Ticonscaling scaling) {
        // Sizes are computed from the unscaled base each time, so repeated scalings do not add up:
        // a factor of 1.5 gives grids of at least 270 by 60.
        const double f = static_cast<double>(ScaleFactorOf(scaling));
        for (TSpectrumColourGrid* grid : grids_)
            grid->setMinimumSize(static_cast<int>(std::lround(180 * f)), static_cast<int>(std::lround(40 * f)));
        picker_->setMinimumSize(static_cast<int>(std::lround(140 * f)), static_cast<int>(std::lround(140 * f)));
        for (QScrollBar* bar : bars_) bar->setMinimumWidth(static_cast<int>(std::lround(100 * f)));
    };
}

void TULAPlusPaletteEditorForm::SetIconScaling(Ticonscaling scaling) { resizer_->SetIconScaling(scaling); }

void TULAPlusPaletteEditorForm::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    if (aspectRatio_ == 0) return;
    // Keeps the grids' proportions as they widen: a width of 200 gives a minimum height of 44.
    for (TSpectrumColourGrid* grid : grids_) grid->setMinimumHeight(static_cast<int>(grid->width() * aspectRatio_));
}

// The state is saved before the buffer is loaded, as End restores from it. With a null buffer the
// shared palette itself is edited.
void TULAPlusPaletteEditorForm::Begin(const uint8_t* buffer) {
    TULAColorPalette& p = SpectrumPalette();
    saved_ = p.Colors;
    savedMode_ = p.ULAplusMode;
    if (buffer) p.SetBytes(buffer);
    p.Quantize(p.Colors);
    for (TSpectrumColourGrid* grid : grids_) grid->Recolour();
    // No entry counts as selected, so SelectEntry(0) reads the levels even if entry 0 was selected
    // last time.
    selected_ = -1;
    SelectEntry(0);
}

// With a buffer, the result goes only there and the shared palette is restored on OK as well as on
// Cancel. Without one, OK leaves the edits in the shared palette. The bytes must be taken before
// the restore overwrites them.
bool TULAPlusPaletteEditorForm::End(bool ok, uint8_t* buffer) {
    TULAColorPalette& p = SpectrumPalette();
    if (ok && buffer) p.GetBytes(buffer);
    if (buffer || !ok) {
        p.AssignColors(saved_);
        p.SetULAplusMode(savedMode_);
    }
    for (TSpectrumColourGrid* grid : grids_) grid->Recolour();
    return ok;
}

bool TULAPlusPaletteEditorForm::Execute(uint8_t* buffer) {
    Begin(buffer);
    return End(exec() == QDialog::Accepted, buffer);
}

void TULAPlusPaletteEditorForm::SelectEntry(int index) {
    if (index < 0 || index > 63) return;
    // Reverses the click handler's sum: 45 gives CLUT 2, 45 % 16 = 13 and so paper, and colour 45
    // & 7 = 5.
    const int clut = index / 16, paper = (index % 16) >= 8, colour = index & 7;
    for (int t = 0; t < 4; ++t) {
        // The other grids get -1, so that one entry at most is pressed across all four.
        grids_[t]->SetInkColour(t == clut && !paper ? colour : -1);
        grids_[t]->SetPaperColour(t == clut && paper ? colour : -1);
    }
    if (index != selected_) {
        selected_ = index;
        uint8_t bytes[64];
        SpectrumPalette().GetBytes(bytes);
        const uint8_t b = bytes[index];
        // Without the flag, merely selecting an entry would write half-loaded levels into it and
        // switch ULAplus mode on.
        settingLevels_ = true;
        spins_[2]->setValue(b & 3);
        spins_[0]->setValue((b >> 2) & 7);
        spins_[1]->setValue((b >> 5) & 7);
        settingLevels_ = false;
    }
    UpdateLabel();
}

void TULAPlusPaletteEditorForm::LevelsChanged() {
    if (settingLevels_) return;
    const int red = spins_[0]->value(), green = spins_[1]->value(), blue = spins_[2]->value();
    // Packs green into bits 5 to 7, red into 2 to 4 and blue into 0 and 1: red 5, green 3, blue 2
    // give 0x14 | 0x60 | 0x02 = 0x76.
    ApplyByte(static_cast<uint8_t>(((red << 2) & 0x1C) | (blue & 3) | ((green << 5) & 0xE0)));
}

void TULAPlusPaletteEditorForm::ApplyByte(uint8_t value) {
    if (selected_ < 0 || selected_ > 63) return;
    TULAColorPalette& p = SpectrumPalette();
    // An edit turns ULAplus mode on; when End restores the palette, it puts the earlier mode back
    // too.
    p.SetULAplusMode(true);
    p.SetEntry(selected_, value);
    grids_[selected_ / 16]->Recolour();
    UpdateLabel();
}

QString TULAPlusPaletteEditorForm::CurrentColourText() const { return current_->text(); }

// Names the colour held in the palette, not the one picked. Both callers make sure that selected_
// is within 0 to 63 first.
void TULAPlusPaletteEditorForm::UpdateLabel() {
    const TColor c = TULAColorPalette::GetEntry(SpectrumPalette().Colors, selected_);
    current_->setText(QStringLiteral("Current color: [%1]").arg(QString::fromStdString(ColourNameOf(c))));
}

}  // namespace vc::quill
