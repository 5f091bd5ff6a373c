// A stand-in for another program of the suite, for the exchange tests: listens as the module it is
// told, writes one line for every packet it receives, and can send packets of its own.
//
//   suitepeer --module N [--variant V] --log FILE [--send M FILE | --send-to SOCKET FILE]
//             [--answer-limit MS] [--quit-first] [--lifetime MS]
//
// --send reads packets from FILE (as EncodeSuitePacket writes them, one after the other) and sends
// them to module M once it listens, --send-to to the program listening at SOCKET; --answer-limit
// shortens the time a send waits for the receiver, --quit-first tells the application to quit
// before sending. Each log line: command kind code name-length data-length, then the name with its
// #0 separators shown as "|"; after the sends "sent", the result of each send (1 or 0) and the
// milliseconds they took. A close request (1004) ends the program.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include "suite/suitemessaging.h"
#include "suite/suitetransport.h"

using namespace vc;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int module = -1, variant = 0, sendTo = -1, lifetime = 30000;
    bool quitFirst = false;
    std::string log, sendFile, sendAddress;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : std::string(); };
        if (a == "--module") module = std::atoi(next().c_str());
        else if (a == "--variant") variant = std::atoi(next().c_str());
        else if (a == "--log") log = next();
        else if (a == "--lifetime") lifetime = std::atoi(next().c_str());
        else if (a == "--answer-limit") SetAnswerTimeLimit(std::atoi(next().c_str()));
        else if (a == "--quit-first") quitFirst = true;
        else if (a == "--send") {
            sendTo = std::atoi(next().c_str());
            sendFile = next();
        } else if (a == "--send-to") {
            sendAddress = next();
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
    if (sendTo >= 0 || !sendAddress.empty()) {
        QTimer::singleShot(0, &app, [&] {
            if (quitFirst) QCoreApplication::quit();
            std::ifstream in(sendFile, std::ios::binary);
            const RawBytes packets((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            std::string_view rest = packets;
            SuiteMessage message;
            TSuiteAddress ignored;
            size_t used = 0;
            std::string results;
            QElapsedTimer clock;
            clock.start();
            while (DecodeSuitePacket(rest, message, ignored, used) == TSuitePacketResult::complete) {
                const bool sent = sendAddress.empty() ? SendToModule(endpoint.Address(), sendTo, message, false)
                                                      : SendToWindow(endpoint.Address(), message, sendAddress);
                results += sent ? '1' : '0';
                rest.remove_prefix(used);
            }
            std::ofstream(log, std::ios::app) << "sent " << results << ' ' << clock.elapsed() << '\n';
        });
    }
    QTimer::singleShot(lifetime, &app, &QCoreApplication::quit);
    return app.exec();
}
