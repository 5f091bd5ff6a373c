#include <QApplication>

#include "controls/apphelpers.h"
#include "model/programvariant.h"
#include "platform/commandline.h"
#include "platform/qt/guardedapplication.h"
#include "platform/qt/qtuserinterface.h"
#include "quillmere/files/quillfiles.h"
#include "quillmere/window/quillmainform.h"
#include "suite/x11desktop.h"

// The version the suite's hosts check before they dock Quillmere into an editing dialog; the about
// box shows the same.
#define QUILLMERE_VERSION "2.1"
VC_FILE_VERSION_MARK(QUILLMERE_VERSION);

int main(int argc, char** argv) {
    // The shared library behaves as the BASIC editor's copy from here on.
    vc::SetProgramVariant(vc::TProgramVariant::BasicEditor);
    vc::TGuardedApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillmere"));
    // The arguments as the bytes they are (a file name need not be valid UTF-8).
    vc::SetCommandLineArguments(argc, argv);
    vc::RegisterProgramFileVersion(QCoreApplication::applicationFilePath(), QUILLMERE_VERSION);
    vc::quill::Tmainform form;
    // The file window and the suite's messages; the socket opens at once so that a host finds us.
    vc::quill::TQuillFiles files(form, true);
    vc::TQtUserInterface ui(&form);
    vc::SetUserInterface(&ui);
    // The program ends with its window, whatever else is still open (a menu closing after its
    // Exit entry was chosen counted as an open window, so the last-window rule did not fire).
    form.OnClosed = [] { QCoreApplication::quit(); };
    form.show();
    files.Endpoint().SetWindowId(static_cast<uint64_t>(form.winId()));
    const int result = app.exec();
    vc::SetUserInterface(nullptr);
    return result;
}
