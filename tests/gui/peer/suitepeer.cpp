// A stand-in for another program of the suite, for the exchange tests: listens as the module it is
// told, writes one line for every packet it receives, and can send packets of its own.
//
//   suitepeer --module N [--variant V] --log FILE [--send M FILE] [--lifetime MS]
//
// --send reads packets from FILE (as EncodeSuitePacket writes them, one after the other) and sends
// them to module M once it listens. Each log line: command kind code name-length data-length, then
// the name with its #0 separators shown as "|". A close request (1004) ends the program.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include <QCoreApplication>
#include <QTimer>

#include "suite/suitemessaging.h"
#include "suite/suitetransport.h"

using namespace vc;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int module = -1, variant = 0, sendTo = -1, lifetime = 30000;
    std::string log, sendFile;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : std::string(); };
        if (a == "--module") module = std::atoi(next().c_str());
        else if (a == "--variant") variant = std::atoi(next().c_str());
        else if (a == "--log") log = next();
        else if (a == "--lifetime") lifetime = std::atoi(next().c_str());
        else if (a == "--send") {
            sendTo = std::atoi(next().c_str());
            sendFile = next();
        }
    }
    TSuiteEndpoint endpoint;
    endpoint.OnMessage = [&](const SuiteMessage& message, const TSuiteAddress&) {
        std::string name;
        RawBytes data;
        int code = -1;
        const int command = DecodeSuiteMessage(message, name, data, code);
        for (char& c : name)
            if (c == '\0') c = '|';
        std::ofstream out(log, std::ios::app);
        out << command << ' ' << message.Kind() << ' ' << code << ' ' << name.size() << ' ' << data.size()
            << ' ' << name << '\n';
        if (command == scControlCode && code == ccCloseRequest) QTimer::singleShot(0, &app, &QCoreApplication::quit);
    };
    if (!endpoint.Listen(module, variant)) return 2;
    if (sendTo >= 0) {
        QTimer::singleShot(0, &app, [&] {
            std::ifstream in(sendFile, std::ios::binary);
            const RawBytes packets((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            std::string_view rest = packets;
            SuiteMessage message;
            TSuiteAddress ignored;
            size_t used = 0;
            while (DecodeSuitePacket(rest, message, ignored, used) == TSuitePacketResult::complete) {
                SendToModule(endpoint.Address(), sendTo, message, false);
                rest.remove_prefix(used);
            }
            std::ofstream(log, std::ios::app) << "sent\n";
        });
    }
    QTimer::singleShot(lifetime, &app, &QCoreApplication::quit);
    return app.exec();
}
