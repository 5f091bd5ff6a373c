/*
 * Builds the about box in two steps: the constructor lays out an empty picture label, an empty
 * version label and the OK button, and SetAboutInfo later fills both labels and the caption. One
 * file-level pointer gives the program its shared box; Aboutform returns what SetAboutform last
 * stored, so it gives null before the first store.
 */
#include "dialogs/aboutform.h"

#include <QCoreApplication>
#include <QLabel>
#include <QVBoxLayout>

#include "controls/apphelpers.h"
#include "controls/formresizing.h"

namespace vc {

namespace {

Taboutform* instance = nullptr;

}  // namespace

Taboutform::Taboutform(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("aboutform"));
    setProperty("helpContext", 2);
    setFixedSize(512, 235);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 6);
    image_ = new QLabel(this);
    image_->setObjectName(QStringLiteral("Image1"));
    image_->setFixedHeight(128);
    // The picture is stretched to the label, 128 pixels high, whatever its own proportions are.
    image_->setScaledContents(true);
    layout->addWidget(image_);
    versionLabel_ = new QLabel(this);
    versionLabel_->setObjectName(QStringLiteral("versionlabel"));
    versionLabel_->setAlignment(Qt::AlignCenter);
    versionLabel_->setWordWrap(true);
    // Stretch factor 1 gives the text the height that the picture and the button leave.
    layout->addWidget(versionLabel_, 1);
    AddCentredOkButton(this, layout);
    resizer_ = new TDialogResizing(this);
    InstallHelpShortcut(this);
}

void Taboutform::SetAboutInfo(const QPixmap& picture, const QString& programName) {
    image_->setPixmap(picture.copy());
    std::string version = GetFileVersionText(QCoreApplication::applicationFilePath(), true);
    versionLabel_->setText(QStringLiteral("version ") + QString::fromStdString(version) +
                           QStringLiteral("\nVellumcrag, the Spectrum file suite\n"
                                          "Made by the Vellumcrag developers\n"
                                          "Free software for keeping Spectrum programs alive"));
    setWindowTitle(QStringLiteral("About ") + programName + QStringLiteral(" ..."));
}

Taboutform* Aboutform() { return instance; }

void SetAboutform(Taboutform* form) { instance = form; }

}  // namespace vc
