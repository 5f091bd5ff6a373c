#include "tarnwick/composeractions.h"

#include <QAction>

#include <functional>

#include "controls/blocklistview.h"
#include "dialogs/composerform.h"
#include "dialogs/composersubforms.h"
#include "model/selection.h"
#include "model/undohistory.h"
#include "tarnwick/mainform.h"

namespace vc {

namespace {

// The header changer keeps its choice from one call to the next, like the form it shows.
THeaderChangerForm* HeaderChanger(Tmainform& form) {
    static QPointer<THeaderChangerForm> changer;
    if (!changer) changer = new THeaderChangerForm(&form);
    return changer;
}

// One address settings form for the window's life, like its other dialogs.
Tskipexpandform* SkipExpand(Tmainform& form) {
    static QPointer<Tskipexpandform> skipExpand;
    if (!skipExpand) skipExpand = new Tskipexpandform(&form);
    return skipExpand;
}

TProgressbarForm* Progress(Tmainform& form) {
    static QPointer<TProgressbarForm> progress;
    if (!progress) progress = new TProgressbarForm(&form);
    return progress;
}

// Runs a composer command: the undo step is taken only when the composer puts blocks in, so a
// cancelled one leaves the history as it was.
bool RunCommand(Tmainform& form, int reason, const std::function<bool()>& command) {
    BeforeComposerChange() = [&form, reason] { form.RecordUndo(reason); };
    bool result = false;
    try {
        result = command();
    } catch (...) {
        BeforeComposerChange() = nullptr;
        form.setbuttonstates();
        throw;
    }
    BeforeComposerChange() = nullptr;
    form.setbuttonstates();
    return result;
}

}  // namespace

bool ComposeCommand(Tmainform& form) {
    Tblockarray types;
    GetComposableBlockTypes(types);
    return RunCommand(form, urCompose, [&] {
        int index = -1, added = 0;
        return ComposeNewDatablock(form.Settings().DatablockComposerNumberFormat,
                                   form.Settings().IconScaling, form.SpectrumFile(), 2, types,
                                   index, added, false, "Add/insert a new datablock...");
    });
}

bool ModifyCommand(Tmainform& form) {
    return RunCommand(form, urModify, [&] {
        return EditSelectedDatablock(form.Settings().DatablockComposerNumberFormat,
                                     form.Settings().IconScaling, form.SpectrumFile());
    });
}

bool AddTurboCommand(Tmainform& form) {
    return RunCommand(form, urAppendTurbo, [&] {
        return AppendTurboDatablock(form.Settings().IconScaling, form.SpectrumFile());
    });
}

bool HeaderChangerCommand(Tmainform& form) {
    // Unsaved changes are offered for saving before every header of the selection is rewritten.
    if (!form.ConfirmSaveChanges(1)) return false;
    THeaderChangerForm* changer = HeaderChanger(form);
    changer->SetIconScaling(form.Settings().IconScaling);
    return RunCommand(form, urHeaderChanger, [&] {
        return ChangeBlockHeaders(form.Settings().IconScaling, form.SpectrumFile(),
                                  form.DocumentName().FileType(),
                                  [changer](int& group) { return changer->Execute(group); },
                                  Progress(form));
    });
}

bool SkipExpandCommand(Tmainform& form) {
    const int row = form.BlocksListView()->FirstSelectedRow();
    TSpectrumFile& doc = form.SpectrumFile();
    if (row < 0 || row >= doc.BlockCount()) return false;
    // The step is taken before the dialog opens; the edit itself then joins it.
    form.RecordUndo(urSkipExpand);
    int address = doc.GetAddress(row, false);
    int skip = doc.GetSkip(row);
    int expand = doc.GetTargetLength(row);
    SkipExpand(form)->SetIconScaling(form.Settings().IconScaling);
    if (!SkipExpand(form)->Execute(doc.GetLength(row), address, skip, expand)) {
        form.setbuttonstates();
        return false;
    }
    form.EditDocument(urSkipExpand, [&] {
        doc.SetAddress(row, address);
        doc.SetSkip(row, skip);
        doc.SetTargetLength(row, expand);
    });
    return true;
}

void UpdateComposerActions(Tmainform& form) {
    const TActionStates& st = form.ActionStates();
    auto set = [&](const char* name, bool on) {
        if (QAction* a = form.Action(QString::fromLatin1(name))) a->setEnabled(on);
    };
    set("EditComposeAction", true);
    set("EditModifyAction", st.modifiable);
    set("EditAddTurboAction", st.canAddAddition);
    set("HeaderChangerAction", st.canChangeHeader);
    set("EditSkipExpandAction", st.hasData);
}

void InstallComposerActions(Tmainform& form) {
    InstallComposerWindow(&form);
    struct Entry {
        const char* name;
        bool (*command)(Tmainform&);
    };
    for (Entry e : {Entry{"EditComposeAction", ComposeCommand}, Entry{"EditModifyAction", ModifyCommand},
                    Entry{"EditAddTurboAction", AddTurboCommand},
                    Entry{"HeaderChangerAction", HeaderChangerCommand},
                    Entry{"EditSkipExpandAction", SkipExpandCommand}}) {
        QAction* a = form.Action(QString::fromLatin1(e.name));
        if (!a) continue;
        // Not "live": the main window's own rules leave it to UpdateComposerActions.
        QObject::connect(a, &QAction::triggered, &form, [&form, command = e.command] { command(form); });
    }
    UpdateComposerActions(form);
}

}  // namespace vc
