// Program start of the block editor: the forms are created once, in their fixed order, and live
// until the program ends.
#pragma once

#include <memory>

namespace vc {

class Taboutform;
class TConfirmationForm;
class Tmainform;
class TQtUserInterface;

class TTarnwickForms {
public:
    // Sets the application's name, registers the formats and installs the message boxes.
    TTarnwickForms();
    ~TTarnwickForms();
    Tmainform* Mainform() const { return mainform_.get(); }

private:
    std::unique_ptr<TQtUserInterface> ui_;
    std::unique_ptr<Tmainform> mainform_;
    std::unique_ptr<Taboutform> aboutform_;
    std::unique_ptr<TConfirmationForm> confirmationForm_;
};

}  // namespace vc
