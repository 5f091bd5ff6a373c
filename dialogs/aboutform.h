// The about box of both programs: a picture, the program's version, the maker lines and an OK button.
#pragma once

#include <QDialog>
#include <QPixmap>
#include <QString>

class QLabel;

namespace vc {

class TDialogResizing;

class Taboutform : public QDialog {
public:
    explicit Taboutform(QWidget* parent = nullptr);
    // Shows a copy of the picture, "version " + the program's compact version and the maker lines,
    // and the caption "About " + name + " ...".
    void SetAboutInfo(const QPixmap& picture, const QString& programName);
    QLabel* VersionLabel() const { return versionLabel_; }
    QLabel* Image() const { return image_; }
    TDialogResizing* DialogResizer() const { return resizer_; }

private:
    QLabel* image_;
    QLabel* versionLabel_;
    TDialogResizing* resizer_;
};

// The program's one about box.
Taboutform* Aboutform();
void SetAboutform(Taboutform* form);

}  // namespace vc
