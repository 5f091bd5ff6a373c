// Edit boxes that depend on a check box: disabled, they take the button-face colour so that they read
// as unavailable even in styles that draw disabled edits like enabled ones.
#pragma once

class QWidget;

namespace vc {

// Disables the companion (when given) and the edit box; the edit box gets the button-face colour.
void DisableEditField(QWidget* companion, QWidget* edit);
// Enables both; the edit box gets the window (base) colour again.
void EnableEditField(QWidget* companion, QWidget* edit);

}  // namespace vc
