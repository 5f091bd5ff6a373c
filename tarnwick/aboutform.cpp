/*
 * Builds the block editor's fixed-size about dialog and paints a picture for it. The constructor
 * leaves the picture and the version text empty, so SetAboutInfo has to fill them before the
 * dialog has anything to tell. One file-wide pointer holds the dialog in use: SetAboutform stores
 * it and Aboutform hands it out, as the constructor does not register itself.
 */
#include "tarnwick/aboutform.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "controls/apphelpers.h"
#include "controls/formresizing.h"

namespace vc {

namespace {

// Null until SetAboutform is called, so callers of Aboutform must allow for null. Nothing here
// deletes the form.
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
    // With no margin at the sides the label is 512 x 128, the size LoadAboutPicture paints; scaled
    // contents stretch a picture of another size to fit.
    image_->setFixedHeight(128);
    image_->setScaledContents(true);
    layout->addWidget(image_);
    versionLabel_ = new QLabel(this);
    versionLabel_->setObjectName(QStringLiteral("versionlabel"));
    versionLabel_->setAlignment(Qt::AlignCenter);
    versionLabel_->setWordWrap(true);
    layout->addWidget(versionLabel_, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(ok);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    resizer_ = new TDialogResizing(this);
    InstallHelpShortcut(this);
}

void Taboutform::SetAboutInfo(const QPixmap& picture, const QString& programName) {
    image_->setPixmap(picture.copy());
    // Asked of the running program's own file, so no version number has to be kept up to date
    // here.
    std::string version = GetFileVersionText(QCoreApplication::applicationFilePath(), true);
    versionLabel_->setText(QStringLiteral("version ") + QString::fromStdString(version) +
                           QStringLiteral("\nVellumcrag, the Spectrum file suite\n"
                                          "Block editor for tapes, snapshots, disks and screens\n"
                                          "Free software for keeping Spectrum programs alive"));
    setWindowTitle(QStringLiteral("About ") + programName + QStringLiteral(" ..."));
}

QPixmap LoadAboutPicture() {
    QPixmap pixmap(512, 128);
    QPainter p(&pixmap);
    QLinearGradient sky(0, 0, 0, 128);
    sky.setColorAt(0, QColor(0, 0, 90));
    sky.setColorAt(1, QColor(0, 0, 20));
    p.fillRect(pixmap.rect(), sky);
    // The four stripes of the suite, rising to the right.
    const QColor stripes[4] = {QColor(255, 0, 0), QColor(255, 255, 0), QColor(0, 255, 0), QColor(0, 255, 255)};
    p.setRenderHint(QPainter::Antialiasing);
    // Each band is 18 wide and moves 128 right over its height of 128, a slope of 45 degrees. Band
    // 0 runs from x 360..378 at the bottom to 488..506 at the top, and band 1 starts at 378, so
    // they touch without a gap. From band 1 on the tops pass x 512 and are cut off by the pixmap's
    // edge.
    for (int i = 0; i < 4; ++i) {
        QPolygonF band;
        band << QPointF(360 + i * 18, 128) << QPointF(378 + i * 18, 128) << QPointF(506 + i * 18, 0)
             << QPointF(488 + i * 18, 0);
        p.setPen(Qt::NoPen);
        p.setBrush(stripes[i]);
        p.drawPolygon(band);
    }
    QFont title(QStringLiteral("DejaVu Sans"));
    title.setPixelSize(52);
    title.setBold(true);
    p.setFont(title);
    p.setPen(Qt::white);
    p.drawText(QRect(24, 14, 400, 70), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Tarnwick"));
    QFont sub(QStringLiteral("DejaVu Sans"));
    sub.setPixelSize(16);
    p.setFont(sub);
    p.setPen(QColor(200, 200, 255));
    p.drawText(QRect(26, 80, 400, 30), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("ZX Spectrum block editor"));
    return pixmap;
}

Taboutform* Aboutform() { return instance; }

void SetAboutform(Taboutform* form) { instance = form; }

}  // namespace vc
