#include <QApplication>
#include <QStringList>

#include <string>
#include <vector>

#include "controls/apphelpers.h"
#include "platform/commandline.h"
#include "tarnwick/mainform.h"
#include "tarnwick/tarnwickapp.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // The arguments after Qt has taken its own options.
    std::vector<std::string> arguments;
    const QStringList all = QCoreApplication::arguments();
    for (qsizetype i = 1; i < all.size(); ++i) arguments.push_back(all[i].toStdString());
    vc::SetCommandLineArguments(std::move(arguments));
    vc::RegisterProgramFileVersion(QCoreApplication::applicationFilePath(), VC_VERSION);
    vc::TTarnwickForms forms;
    forms.Mainform()->show();
    return app.exec();
}
