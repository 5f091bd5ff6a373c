#include <QApplication>

#include "platform/qt/guardedapplication.h"

#include "controls/apphelpers.h"
#include "platform/commandline.h"
#include "suite/archiveform.h"
#include "tarnwick/mainform.h"
#include "tarnwick/tarnwickapp.h"

int main(int argc, char** argv) {
    vc::TGuardedApplication app(argc, argv);
    // The arguments after Qt has taken its own options out of argv, as the bytes they are: a file
    // name need not be valid UTF-8, and QCoreApplication::arguments() would replace such bytes.
    vc::SetCommandLineArguments(argc, argv);
    vc::RegisterProgramFileVersion(QCoreApplication::applicationFilePath(), VC_VERSION);
    vc::TTarnwickForms forms;
    forms.Mainform()->show();
    const int result = app.exec();
    vc::ClearUnzipFolderShowing(forms.Mainform());
    return result;
}
