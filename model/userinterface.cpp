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

TUserInterface& UserInterface() { return *current; }
void SetUserInterface(TUserInterface* ui) { current = ui ? ui : &silent; }

}  // namespace vc
