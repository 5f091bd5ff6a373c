/*
 * Lets the user edit the selected block in another program of the suite through a modal dialog.
 * One table ties each action to its module; it serves both the wiring and the choice of the
 * dialog's icon. The window calls UpdateHostingActions whenever its action states are refreshed.
 */
#include "tarnwick/hosting.h"

#include <QAction>

#include "controls/blocklistview.h"
#include "model/selection.h"
#include "model/undohistory.h"
#include "model/userinterface.h"
#include "suite/externalappform.h"
#include "tarnwick/mainform.h"

namespace vc {

namespace {

struct TEditAction {
    const char* name;
    SuiteModule module;
};

constexpr TEditAction EditActions[] = {
    {"EditQuillmereAction", smQuillmere},
    {"EditDapplewispAction", smDapplewisp},
    {"EditForgewrightAction", smForgewright},
};

}  // namespace

void InstallHostingActions(Tmainform& form) {
    for (const TEditAction& e : EditActions) {
        QAction* a = form.Action(QString::fromLatin1(e.name));
        if (!a) continue;
        // Not "live": UpdateHostingActions keeps its state.
        QObject::connect(a, &QAction::triggered, &form, [&form, module = e.module] { EditBlockWithModule(form, module); });
    }
    UpdateHostingActions(form);
}

// These actions are hidden as well as disabled, unlike those setbuttonstates handles, so menus and
// toolbars show just the editors that fit the selected block.
void UpdateHostingActions(Tmainform& form) {
    const TActionStates& st = form.ActionStates();
    auto set = [&form](const char* name, bool on) {
        if (QAction* a = form.Action(QString::fromLatin1(name))) {
            a->setVisible(on);
            a->setEnabled(on);
        }
    };
    set("EditQuillmereAction", st.modifiable && (st.programBlock || st.variablesBlock));
    set("EditDapplewispAction", st.pictureSelection);
    set("EditForgewrightAction", st.memoryBlock);
}

void EditBlockWithModule(Tmainform& form, SuiteModule module) {
    const int row = form.BlocksListView()->FirstSelectedRow();
    if (row < 0) return;
    std::string path;
    // The program is looked up before the undo step is recorded, so a module that is not installed
    // leaves the history as it was.
    if (!GetModuleExePath(module, path)) {
        UserInterface().ShowMessage("This function needs " + GetModuleDisplayName(module) +
                                    " on your system.\r\nPlease install it from the Vellumcrag download page.");
        return;
    }
    form.RecordUndo(urModify);
    TExternalApplicationForm dialog(&form, form.Settings().IconScaling);
    for (const TEditAction& e : EditActions)
        if (e.module == module)
            if (QAction* action = form.Action(QString::fromLatin1(e.name))) dialog.setWindowIcon(action->icon());
    // The dialog reports a replaced block through this callback; it makes the window ask for
    // saving later.
    dialog.OnBlockReplaced = [&form] { form.SpectrumFile().SetModified(true); };
    dialog.Execute(path, module, row, &form.SpectrumFile());
}

}  // namespace vc
