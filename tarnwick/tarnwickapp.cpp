#include "tarnwick/tarnwickapp.h"

#include <QApplication>

#include "dialogs/confirmationform.h"
#include "formats/formats.h"
#include "platform/qt/qtuserinterface.h"
#include "tarnwick/aboutform.h"
#include "tarnwick/mainform.h"

namespace vc {

TTarnwickForms::TTarnwickForms() {
    QApplication::setApplicationName(QStringLiteral("Tarnwick"));
    RegisterFormats();
    mainform_ = std::make_unique<Tmainform>();
    ui_ = std::make_unique<TQtUserInterface>(mainform_.get());
    SetUserInterface(ui_.get());
    aboutform_ = std::make_unique<Taboutform>(mainform_.get());
    SetAboutform(aboutform_.get());
    // The dialogs of the later commands join here in their order.
    confirmationForm_ = std::make_unique<TConfirmationForm>(mainform_.get());
    SetConfirmationForm(confirmationForm_.get());
}

TTarnwickForms::~TTarnwickForms() {
    SetConfirmationForm(nullptr);
    SetAboutform(nullptr);
    SetUserInterface(nullptr);
    confirmationForm_.reset();
    aboutform_.reset();
    mainform_.reset();
}

}  // namespace vc
