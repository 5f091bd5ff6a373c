/*
 * Keeps one process-wide pointer to the interface in force, which starts at a static silent object
 * and goes back to it on null, so that UserInterface can return a reference without a check.
 */
#include "model/userinterface.h"

namespace vc {
namespace {

class TSilentUserInterface : public TUserInterface {
public:
    void ShowMessage(const std::string&) override {}
    TAnswer Ask(const std::string&, bool) override { return TAnswer::Cancel; }
};

TSilentUserInterface silent;
TUserInterface* current = &silent;

}  // namespace

std::string ExceptionMessage(const std::exception* error) {
    std::string text = "Internal error!";
    if (error && error->what() && *error->what()) text += std::string("\r\n") + error->what();
    return text;
}

TUserInterface& UserInterface() { return *current; }
void SetUserInterface(TUserInterface* ui) { current = ui ? ui : &silent; }

}  // namespace vc
