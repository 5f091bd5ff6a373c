// A stand-in for a module that runs hosted in another program's dialog, for the hosting tests: a
// window of its own, announced on the suite's sockets as the module of $VC_HOSTPEER_MODULE (4 by
// default) in the hosted variant when started with "/ASDIALOG=YES". It keeps the block it is
// sent; on accept (1003) it sends the block back with "!" appended to its data (its record's
// length field left as it was), on a close request (1004) it ends (unless $VC_HOSTPEER_KEEP is
// set: a user who does not answer). $VC_HOSTPEER_POS ("x,y") places the window before it shows.
// Every step is one line of $VC_HOSTPEER_LOG: "pid N", "window W", "block LENGTH", "accept",
// "close".
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include <QApplication>
#include <QLabel>
#include <QStringList>
#include <QTimer>

#include "suite/suitemessaging.h"
#include "suite/suitetransport.h"
#include "suite/x11desktop.h"

VC_FILE_VERSION_MARK("2.1");

using namespace vc;

namespace {

void Log(const std::string& line) {
    const char* file = std::getenv("VC_HOSTPEER_LOG");
    if (!file) return;
    std::ofstream(file, std::ios::app) << line << '\n';
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    int variant = 0;
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]) == "/ASDIALOG=YES") variant = 1;
    const char* moduleText = std::getenv("VC_HOSTPEER_MODULE");
    const SuiteModule module = moduleText ? std::atoi(moduleText) : smQuillmere;

    QLabel window(QStringLiteral("hosted"));
    window.setWindowTitle(QString::fromStdString(GetModuleWindowTitle(module) + "[peer]"));
    window.resize(320, 240);
    if (const char* pos = std::getenv("VC_HOSTPEER_POS")) {
        const QStringList xy = QString::fromLatin1(pos).split(u',');
        if (xy.size() == 2) window.move(xy[0].toInt(), xy[1].toInt());
    }
    window.show();

    std::string record;
    RawBytes data;
    TSuiteEndpoint endpoint;
    endpoint.OnMessage = [&](const SuiteMessage& message, const TSuiteAddress& reply) {
        std::string name;
        RawBytes bytes;
        int code = -1;
        const int command = DecodeSuiteMessage(message, name, bytes, code);
        if (command == scFirstItem) {
            record = name;
            data = bytes;
            Log("block " + std::to_string(data.size()));
        } else if (command == scControlCode && code == ccAccept) {
            Log("accept");
            data += "!";
            SendNamedDataToWindow(endpoint.Address(), record, data, false, reply);
        } else if (command == scControlCode && code == ccCloseRequest) {
            Log("close");
            if (!std::getenv("VC_HOSTPEER_KEEP")) QTimer::singleShot(0, &app, &QCoreApplication::quit);
        }
    };
    Log("pid " + std::to_string(getpid()));
    if (!endpoint.Listen(module, variant)) return 2;
    endpoint.SetWindowId(static_cast<uint64_t>(window.winId()));
    Log("window " + std::to_string(window.winId()));
    return app.exec();
}
