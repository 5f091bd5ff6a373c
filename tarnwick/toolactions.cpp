/*
 * Connects four actions of the main window to their handlers: options, running the document's
 * file, comparing and importing. The handlers are free functions that reach the document, settings
 * and block list through the form. Comparing and importing share one path: get a file name, load
 * that file into a separate local document, then open a dialog on it. Only importing changes the
 * open document, and it does so through EditDocument.
 */
#include "tarnwick/toolactions.h"

#include <QAction>
#include <QFile>
#include <QFileDialog>

#include "controls/blocklistview.h"
#include "model/selection.h"
#include "model/spectrumfile.h"
#include "model/undohistory.h"
#include "model/userinterface.h"
#include "suite/runfile.h"
#include "tarnwick/archiveopen.h"
#include "tarnwick/compareform.h"
#include "tarnwick/importform.h"
#include "tarnwick/mainform.h"
#include "tarnwick/optionsform.h"

namespace vc {

namespace {

// The other file of comparing and importing: the openable kinds and archives.
std::string AskOtherFile(Tmainform& form) {
    // The hook replaces the dialog but gets the same setup. Cancelling yields an empty string,
    // which both callers take as the signal to stop.
    TFileDialogSetup setup = SetupFileDialog(form.DocumentName(), filetypeset{}, fg_allsupported | fg_archive | fg_spectrum);
    if (form.FileDialogHook) return form.FileDialogHook(setup, false);
    const QString name = QFileDialog::getOpenFileName(&form, QString(), QString(), QtFileFilter(setup.Filter));
    return QFile::encodeName(name).toStdString();
}

}  // namespace

// Call once per form: a second call would connect the handlers again, and one click would then run
// them twice.
void InstallToolActions(Tmainform& form) {
    auto wire = [&](const char* name, std::function<void()> run) {
        QAction* action = form.Action(QString::fromLatin1(name));
        // An action the form does not have is skipped silently, so a misspelt name shows up only
        // as a command that does nothing.
        if (!action) return;
        action->setProperty("live", true);
        action->setEnabled(true);
        QObject::connect(action, &QAction::triggered, &form, std::move(run));
    };
    // The handlers run long after this function has returned, so they capture the pointer by
    // value.
    Tmainform* f = &form;
    wire("OptionsAction", [f] { OptionsActionExecute(*f); });
    wire("RunFileAction", [f] { RunFileActionExecute(*f); });
    wire("CompareAction", [f] { CompareActionExecute(*f); });
    wire("ImportFileAction", [f] { ImportFileActionExecute(*f); });
}

void OptionsActionExecute(Tmainform& form) {
    TTarnwickSettings& settings = form.Settings();
    // A copy, so that the old value is still in the settings for the comparison after the dialog.
    Ticonscaling scaling = settings.IconScaling;
    Toptionsform dialog(&form);
    if (dialog.Execute(settings, scaling) && scaling != settings.IconScaling) {
        UserInterface().ShowMessage("You changed the display size. Change will be done\rafter restart of program!");
        // Stored now, applied at the next start.
        settings.IconScaling = scaling;
    }
    // Unlike the icon size, the new undo range applies at once. After Cancel this passes the
    // unchanged value.
    form.UndoList().SetLimit(settings.UndoRange);
}

void RunFileActionExecute(Tmainform& form) {
    // Unsaved changes are settled first because the program is started on the file, not on the
    // document in memory. A document without a file name ends here without a message.
    if (!form.ConfirmSaveChanges(0) || !form.DocumentName().HasFileName()) return;
    TApplicationsTable table;
    table.Read();
    std::string application, start;
    std::vector<std::string> arguments;
    if (!table.GetApplicationFor(form.DocumentName().FileName(), application, true, start, arguments) ||
        application.empty()) {
        UserInterface().ShowMessage("No valid application found!");
        return;
    }
    if (!StartProgram(application, arguments, start)) UserInterface().ShowMessage("Error running destination file!");
}

void CompareActionExecute(Tmainform& form, std::string fileName) {
    if (fileName.empty()) fileName = AskOtherFile(form);
    if (fileName.empty()) return;
    TSpectrumFile other;
    std::string caption;
    // The loaded document lives only in this function, so the dialog must be finished with it when
    // Execute returns.
    if (LoadOtherFile(form, fileName, other, true, caption) != lo_loaded) return;
    Tcomparefileform dialog(&form);
    dialog.Execute(form.SpectrumFile(), other, caption, form.DocumentName().GetDisplayName(), form.BlocksListView());
}

void ImportFileActionExecute(Tmainform& form, std::string fileName) {
    if (fileName.empty()) fileName = AskOtherFile(form);
    if (fileName.empty()) return;
    form.RecordUndo(urImportFile);
    TSpectrumFile other;
    std::string caption;
    const int loaded = LoadOtherFile(form, fileName, other, false, caption);
    // Only lo_failed is reported here; any other result than lo_loaded ends the import quietly.
    if (loaded == lo_failed) UserInterface().ShowMessage("File could not be opened!");
    if (loaded != lo_loaded) return;
    Timportfileform dialog(&form);
    if (!dialog.Execute(other, caption, form.BlocksListView())) return;
    form.EditDocument(urImportFile, [&] {
        int index = form.BlocksListView()->FirstSelectedRow();
        // Without a selection the index is one past the last row: with 5 blocks it is 5, so the
        // import goes to the end.
        if (index < 0) index = form.SpectrumFile().BlockCount();
        PasteBlocks(form.SpectrumFile(), other, index, true, true, true);
    });
}

}  // namespace vc
