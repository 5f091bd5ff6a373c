#include "tarnwick/tarnwickapp.h"

#include <QApplication>

#include <filesystem>

#include "dialogs/composer/composercore.h"
#include "dialogs/confirmationform.h"
#include "formats/formats.h"
#include "formats/picture/qtpicture.h"
#include "platform/registry.h"
#include "platform/qt/qtuserinterface.h"
#include "dialogs/aboutform.h"
#include "tarnwick/mainform.h"

namespace vc {

TTarnwickForms::TTarnwickForms() {
    QApplication::setApplicationName(QStringLiteral("Tarnwick"));
    RegisterFormats();
    InstallQtPictureDecoder();
    // The data block composer builds its loader types with the generators.
    InstallComposerLoaders();
    mainform_ = std::make_unique<Tmainform>();
    ui_ = std::make_unique<TQtUserInterface>(mainform_.get());
    SetUserInterface(ui_.get());
    // Settings that cannot be saved when the window closes are told once, in a message box.
    SetSettingsWriteFailureHandler([](const std::filesystem::path& folder) {
        UserInterface().ShowMessage("The settings cannot be saved in " + folder.string() + "!");
    });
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
    SetSettingsWriteFailureHandler(nullptr);
}

}  // namespace vc
