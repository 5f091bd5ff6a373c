// How the suite's programs reach each other on Linux: each program listens on a local socket in a
// private folder of the user ($XDG_RUNTIME_DIR/vellumcrag, mode 0700; /tmp/vellumcrag-<uid> when
// the variable is unset) and keeps a record beside it with its module, start variant, process id
// and window id. Finding a module reads those records; a packet carries the sender's own socket as
// its reply address, which takes the place of a window handle. Only programs of the same user
// talk: the folder is private and both ends check the other's user id on connect.
//
// A send is synchronous like the message it stands for: it brings the receiver's window to the
// front, then waits (handling packets sent to itself meanwhile, but no user input) until the
// receiver has handled the packet or a time limit has passed. Once the application has been told
// to quit, a send only hands the packet over.
#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QLocalSocket>
#include <QObject>
#include <QPointer>

#include "suite/suitemessaging.h"

class QLocalServer;

namespace vc {

// A socket path; empty stands for no window.
using TSuiteAddress = std::string;

struct TModuleRecord {
    SuiteModule module = -1;
    int variant = 0;  // 0 on its own, 1 hosted as a dialog, 2 inside the launcher
    int64_t processId = 0;
    uint64_t windowId = 0;
    TSuiteAddress address;
};

// The private folder of the sockets and records, made when create is set. Empty when it cannot be
// made or is not private (not a real folder of this user, or open to others and not repairable).
std::filesystem::path SuiteRuntimeFolder(bool create);
// True when the process at the other end of the connected local socket runs as user uid.
bool PeerHasUser(int socketDescriptor, uint32_t uid);
// The process at the other end of a connected local socket, 0 when it cannot be told.
int64_t PeerProcess(int socketDescriptor);

// What the send routines need of the system; tests put a fake in its place.
class TSuiteTransport {
public:
    virtual ~TSuiteTransport() = default;
    // The records of the running programs, those inside the launcher first; records of programs
    // that have ended are left out.
    virtual std::vector<TModuleRecord> RunningModules() = 0;
    // Hands the packet to the program listening at target; false when it cannot be reached.
    virtual bool Deliver(const TSuiteAddress& target, const SuiteMessage& message,
                         const TSuiteAddress& replyAddress) = 0;
    // Runs program with its arguments (no shell), in the program's folder.
    virtual bool StartProgram(const std::string& program, const std::vector<std::string>& arguments,
                              int64_t& processId) = 0;
    virtual bool ProcessRunning(int64_t processId) = 0;
    // Raises the window of the program listening at target, where its record names one.
    virtual void BringToFront(const TSuiteAddress& target) { (void)target; }
};

// The local socket transport, or the one a test installed.
TSuiteTransport& SuiteTransport();
// nullptr goes back to the local sockets.
void SetSuiteTransport(TSuiteTransport* transport);

// How long a started module has to announce itself (milliseconds, default 10000).
void SetModuleStartTimeLimit(int milliseconds);
int ModuleStartTimeLimit();
// How long a send waits for the receiver to handle its packet (milliseconds, default 10000); past
// it the packet counts as sent.
void SetAnswerTimeLimit(int milliseconds);
int AnswerTimeLimit();

// The record of a running module other than the sender (own): inside the launcher first when the
// launcher runs, then one on its own; with topLevelOnly records inside the launcher do not count.
// A module running hosted in a dialog is never found: it belongs to its host.
bool FindModule(SuiteModule module, const TSuiteAddress& own, bool topLevelOnly, TModuleRecord& found);
// Waits at most timeLimit ms until module announces itself on its own (neither in the launcher nor
// hosted): the record of
// processId when not 0 (another one only once that process has ended, as a starter that handed
// over), else any. Ends early when the process has ended without a record. Packets sent to this
// program are handled meanwhile.
bool WaitForModule(SuiteModule module, int64_t processId, const TSuiteAddress& own,
                   int timeLimitMilliseconds, TModuleRecord& found);

// Starts the program (its path, no shell) with the arguments; true when the process was created.
bool StartModuleProcess(const std::string& path, const std::vector<std::string>& arguments = {},
                        int64_t* processId = nullptr);

// The senders: own is the sender's reply address. ToModule: finds the module (starting it from its
// "Path" setting and waiting for it when autoStart is set); false when no program was reached.
// ToWindow: false only for an empty target or one that cannot be reached. Both bring the
// receiver's window to the front and answer true whatever the receiver does with the packet.
bool SendToModule(const TSuiteAddress& own, SuiteModule module, const SuiteMessage& message, bool autoStart);
bool SendToWindow(const TSuiteAddress& own, const SuiteMessage& message, const TSuiteAddress& target);
bool SendNamedDataToModule(const TSuiteAddress& own, SuiteModule module, const std::string& name,
                           bool append, bool autoStart, const RawBytes* data);
bool SendNamedDataToWindow(const TSuiteAddress& own, const std::string& name, const RawBytes& data,
                           bool append, const TSuiteAddress& target);
bool SendControlCodeToModule(const TSuiteAddress& own, SuiteModule module, int code, bool autoStart);
bool SendControlCodeToWindow(const TSuiteAddress& own, const TSuiteAddress& target, int code);
bool SendNoSelectionToModule(const TSuiteAddress& own, SuiteModule module, bool autoStart);

// One listening socket of this program: a main window's (with a record, so that its module is
// found) or a hosting dialog's (no record; its address goes out as the reply address only).
class TSuiteEndpoint : public QObject {
public:
    using THandler = std::function<void(const SuiteMessage& message, const TSuiteAddress& replyAddress)>;

    explicit TSuiteEndpoint(QObject* parent = nullptr);
    ~TSuiteEndpoint() override;

    // Listens on a new socket in the private folder; with a module (0 and up) writes its record.
    // False when there is no private folder or the socket cannot be made.
    bool Listen(SuiteModule module, int variant);
    // Rewrites the record with the window's id (docking needs it).
    void SetWindowId(uint64_t windowId);
    const TSuiteAddress& Address() const { return address_; }
    bool Listening() const { return server_ != nullptr; }

    // Called for every packet received, on the user-interface thread, from the event loop (never
    // inside the socket's own signal), once per packet and in the order of arrival.
    THandler OnMessage;
    // While OnMessage runs: the process that sent the packet (0 when it cannot be told).
    int64_t SenderProcess() const { return senderProcess_; }

private:
    void AcceptConnections();
    void ReadFrom(QLocalSocket* socket);
    void DispatchPending();
    void WriteRecord();
    void Close();

    // A whole packet taken off its connection, waiting for its handler; the socket gets the answer
    // when it is still there.
    struct TPacket {
        SuiteMessage message;
        TSuiteAddress reply;
        QPointer<QLocalSocket> socket;
        int64_t sender = 0;
    };
    // What each connection has brought that is not a whole packet yet.
    std::map<QLocalSocket*, RawBytes> connections_;
    std::deque<TPacket> pending_;
    bool dispatchQueued_ = false;
    QLocalServer* server_ = nullptr;
    TSuiteAddress address_;
    std::filesystem::path recordPath_;
    SuiteModule module_ = -1;
    int variant_ = 0;
    uint64_t windowId_ = 0;
    int64_t senderProcess_ = 0;
};

}  // namespace vc
