#include "suite/suitetransport.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <system_error>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QProcess>
#include <QThread>
#include <QTimer>
#include <QVariant>

#include "suite/x11desktop.h"

namespace vc {

namespace {

namespace fs = std::filesystem;

// The receiver's answer once it has handled a packet.
constexpr char AckByte = 'A';
constexpr int ConnectTimeLimit = 2000;
constexpr uintmax_t MaxRecordSize = 4096;
// How long a connection may take to bring its packet.
constexpr int ConnectionTimeLimit = 60000;

std::atomic<int> startTimeLimit{10000};
// A send waits this long for the receiver to handle the packet; past it the packet still counts
// as sent (the receiver may be showing a message box).
std::atomic<int> answerTimeLimit{10000};
// Once the application is told to quit, the rest of a packet gets this long to go out.
constexpr int QuittingWriteLimit = 1000;

QString Q(const std::string& s) { return QString::fromLocal8Bit(s.data(), static_cast<qsizetype>(s.size())); }

// A folder of ours alone: a real folder (no link), owned by this user, open to no one else. A folder
// of ours that is open to others is closed; anything else is refused.
bool MakePrivateFolder(const fs::path& folder, bool create) {
    struct stat st {};
    if (lstat(folder.c_str(), &st) != 0) {
        if (errno != ENOENT || !create) return false;
        if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
        if (lstat(folder.c_str(), &st) != 0) return false;
    }
    if (!S_ISDIR(st.st_mode) || st.st_uid != getuid()) return false;
    if ((st.st_mode & 077) != 0 && chmod(folder.c_str(), 0700) != 0) return false;
    return true;
}

bool ProcessAlive(int64_t pid) {
    if (pid <= 0) return false;
    if (kill(static_cast<pid_t>(pid), 0) != 0 && errno != EPERM) return false;
    // A process that has ended but not been waited for is no longer running.
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return true;  // no /proc: kill's answer stands
    const size_t close = line.rfind(')');
    if (close == std::string::npos || close + 2 >= line.size()) return true;
    return line[close + 2] != 'Z';
}

bool ParseInt64(const std::string& text, int64_t& value) {
    if (text.empty() || text.size() > 20) return false;
    char* end = nullptr;
    errno = 0;
    const long long v = std::strtoll(text.c_str(), &end, 10);
    if (errno != 0 || end != text.c_str() + text.size()) return false;
    value = v;
    return true;
}

// A record as the endpoints write it; false for anything else.
bool ReadRecord(const fs::path& file, const fs::path& folder, TModuleRecord& record) {
    std::error_code ec;
    if (!fs::is_regular_file(fs::symlink_status(file, ec)) || fs::file_size(file, ec) > MaxRecordSize || ec)
        return false;
    std::ifstream in(file, std::ios::binary);
    std::string line;
    record = TModuleRecord{};
    int64_t value = 0;
    bool haveModule = false, havePid = false;
    while (std::getline(in, line)) {
        const size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        const std::string key = line.substr(0, eq), text = line.substr(eq + 1);
        if (key == "socket") {
            record.address = text;
        } else if (ParseInt64(text, value)) {
            // -1: an endpoint of no module (a hosting dialog), read only for its window.
            if (key == "module" && value >= -1 && value < SuiteModuleCount) {
                record.module = static_cast<SuiteModule>(value);
                haveModule = true;
            } else if (key == "variant" && value >= 0 && value <= 2) {
                record.variant = static_cast<int>(value);
            } else if (key == "pid" && value > 0) {
                record.processId = value;
                havePid = true;
            } else if (key == "window" && value >= 0) {
                record.windowId = static_cast<uint64_t>(value);
            }
        }
    }
    // Only sockets of the private folder are ever connected to.
    const fs::path socket(record.address);
    return haveModule && havePid && socket.parent_path() == folder && socket.extension() == ".sock";
}

// The records of the endpoints whose programs still run, with each file's time; records of
// programs that ended without cleaning up are removed.
std::vector<std::pair<fs::file_time_type, TModuleRecord>> LiveRecords() {
    std::vector<std::pair<fs::file_time_type, TModuleRecord>> found;
    const fs::path folder = SuiteRuntimeFolder(false);
    if (folder.empty()) return found;
    std::error_code ec;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec)) {
        if (entry.path().extension() != ".rec") continue;
        TModuleRecord record;
        if (!ReadRecord(entry.path(), folder, record)) continue;
        if (!ProcessAlive(record.processId)) {
            std::error_code ignored;
            fs::remove(entry.path(), ignored);
            fs::remove(record.address, ignored);
            continue;
        }
        found.emplace_back(entry.last_write_time(ec), record);
    }
    return found;
}

class TLocalSocketTransport : public TSuiteTransport {
public:
    std::vector<TModuleRecord> RunningModules() override {
        std::vector<TModuleRecord> records;
        std::vector<std::pair<fs::file_time_type, TModuleRecord>> found = LiveRecords();
        std::erase_if(found, [](const auto& f) { return f.second.module < 0; });
        // Inside the launcher first, then the most recently started.
        std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
            if ((a.second.variant == 2) != (b.second.variant == 2)) return a.second.variant == 2;
            return a.first > b.first;
        });
        for (auto& f : found) records.push_back(std::move(f.second));
        return records;
    }

    bool Deliver(const TSuiteAddress& target, const SuiteMessage& message,
                 const TSuiteAddress& replyAddress) override {
        if (target.empty() || message.payload.size() > MaxSuitePayload || replyAddress.size() > MaxSuiteAddress)
            return false;
        QLocalSocket socket;
        socket.connectToServer(Q(target));
        if (!socket.waitForConnected(ConnectTimeLimit)) return false;
        if (!PeerHasUser(static_cast<int>(socket.socketDescriptor()), getuid())) {
            socket.abort();
            return false;
        }
        const RawBytes packet = EncodeSuitePacket(message, replyAddress);
        socket.write(packet.data(), static_cast<qint64>(packet.size()));
        // Wait in a loop of our own: packets sent to this program meanwhile (a receiver in this
        // process, an answer sent back at once) are handled, user input is not.
        bool answered = false, gone = false;
        QEventLoop loop;
        QObject::connect(&socket, &QLocalSocket::readyRead, &loop, [&] {
            if (socket.read(1) == QByteArray(1, AckByte)) answered = true;
            loop.quit();
        });
        QObject::connect(&socket, &QLocalSocket::disconnected, &loop, [&] {
            gone = true;
            loop.quit();
        });
        QObject::connect(&socket, &QLocalSocket::errorOccurred, &loop, [&] {
            gone = true;
            loop.quit();
        });
        QTimer timer;
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
        timer.start(answerTimeLimit.load());
        socket.flush();
        while (!answered && !gone && timer.isActive()) {
            // Once the application is told to quit, every loop returns at once (-1) and its timer
            // never fires: the packet only goes out, without waiting for the answer.
            if (loop.exec(QEventLoop::ExcludeUserInputEvents) < 0) {
                QElapsedTimer clock;
                clock.start();
                while (socket.bytesToWrite() > 0 && socket.state() == QLocalSocket::ConnectedState &&
                       clock.elapsed() < QuittingWriteLimit)
                    socket.waitForBytesWritten(static_cast<int>(QuittingWriteLimit - clock.elapsed()));
                break;
            }
        }
        const bool written = socket.bytesToWrite() == 0;
        socket.abort();
        return answered || written;
    }

    void BringToFront(const TSuiteAddress& target) override {
        if (target.empty()) return;
        for (const auto& [time, record] : LiveRecords())
            if (record.address == target) {
                if (record.windowId) LinuxDesktop().BringToFront(record.windowId);
                return;
            }
    }

    bool StartProgram(const std::string& program, const std::vector<std::string>& arguments,
                      int64_t& processId) override {
        QStringList args;
        for (const std::string& a : arguments) args << Q(a);
        std::error_code ec;
        const fs::path folder = fs::absolute(fs::path(program), ec).parent_path();
        qint64 pid = 0;
        if (!QProcess::startDetached(Q(program), args, Q(folder.string()), &pid)) return false;
        processId = pid;
        return true;
    }

    bool ProcessRunning(int64_t processId) override { return ProcessAlive(processId); }
};

TLocalSocketTransport& LocalTransport() {
    static TLocalSocketTransport transport;
    return transport;
}

TSuiteTransport* installedTransport = nullptr;
std::atomic<int> endpointCounter{0};

// Lets queued socket events run without taking user input.
void PauseBriefly(int milliseconds) {
    if (QCoreApplication::instance()) QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    QThread::msleep(static_cast<unsigned long>(milliseconds));
}

}  // namespace

fs::path SuiteRuntimeFolder(bool create) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    fs::path folder;
    if (runtime && *runtime && fs::path(runtime).is_absolute()) {
        if (!MakePrivateFolder(runtime, false)) return {};
        folder = fs::path(runtime) / "vellumcrag";
    } else {
        folder = fs::path("/tmp") / ("vellumcrag-" + std::to_string(getuid()));
    }
    return MakePrivateFolder(folder, create) ? folder : fs::path();
}

bool PeerHasUser(int socketDescriptor, uint32_t uid) {
    if (socketDescriptor < 0) return false;
    struct ucred cred {};
    socklen_t length = sizeof cred;
    if (getsockopt(socketDescriptor, SOL_SOCKET, SO_PEERCRED, &cred, &length) != 0 || length != sizeof cred)
        return false;
    return cred.uid == uid;
}

int64_t PeerProcess(int socketDescriptor) {
    if (socketDescriptor < 0) return 0;
    struct ucred cred {};
    socklen_t length = sizeof cred;
    if (getsockopt(socketDescriptor, SOL_SOCKET, SO_PEERCRED, &cred, &length) != 0 || length != sizeof cred)
        return 0;
    return cred.pid;
}

TSuiteTransport& SuiteTransport() {
    return installedTransport ? *installedTransport : static_cast<TSuiteTransport&>(LocalTransport());
}

void SetSuiteTransport(TSuiteTransport* transport) { installedTransport = transport; }

void SetModuleStartTimeLimit(int milliseconds) { startTimeLimit = std::max(0, milliseconds); }
int ModuleStartTimeLimit() { return startTimeLimit; }

void SetAnswerTimeLimit(int milliseconds) { answerTimeLimit = std::max(0, milliseconds); }
int AnswerTimeLimit() { return answerTimeLimit; }

bool FindModule(SuiteModule module, const TSuiteAddress& own, bool topLevelOnly, TModuleRecord& found) {
    const std::vector<TModuleRecord> records = SuiteTransport().RunningModules();
    auto launcherRuns = std::any_of(records.begin(), records.end(),
                                    [](const TModuleRecord& r) { return r.module == smOrlinspire; });
    // A module docked in the launcher is found through the launcher, and first.
    if (launcherRuns && !topLevelOnly) {
        for (const TModuleRecord& r : records)
            if (r.module == module && r.variant == 2 && r.address != own) {
                found = r;
                return true;
            }
    }
    // One running hosted (variant 1) belongs to the dialog that hosts it and is never found.
    for (const TModuleRecord& r : records)
        if (r.module == module && r.variant == 0 && r.address != own) {
            found = r;
            return true;
        }
    return false;
}

bool WaitForModule(SuiteModule module, int64_t processId, const TSuiteAddress& own,
                   int timeLimitMilliseconds, TModuleRecord& found) {
    QElapsedTimer clock;
    clock.start();
    TSuiteTransport& transport = SuiteTransport();
    for (;;) {
        const bool running = processId > 0 && transport.ProcessRunning(processId);
        const std::vector<TModuleRecord> records = transport.RunningModules();
        const TModuleRecord* any = nullptr;
        for (const TModuleRecord& r : records) {
            if (r.module != module || r.variant != 0 || r.address == own) continue;
            if (processId > 0 && r.processId == processId) {
                found = r;
                return true;
            }
            if (!any) any = &r;
        }
        // Another program's record counts once the started one has ended (it may have handed over
        // to the real program) or when no particular process is awaited.
        if (any && !running) {
            found = *any;
            return true;
        }
        if (processId > 0 && !running) return false;
        if (clock.elapsed() >= timeLimitMilliseconds) return false;
        PauseBriefly(50);
    }
}

bool StartModuleProcess(const std::string& path, const std::vector<std::string>& arguments, int64_t* processId) {
    int64_t pid = 0;
    if (path.empty() || !SuiteTransport().StartProgram(path, arguments, pid)) return false;
    if (processId) *processId = pid;
    return true;
}

bool SendToModule(const TSuiteAddress& own, SuiteModule module, const SuiteMessage& message, bool autoStart) {
    TModuleRecord record;
    if (!FindModule(module, own, false, record)) {
        if (!autoStart) return false;
        std::string path;
        int64_t pid = 0;
        if (!GetModuleExePath(module, path) || !StartModuleProcess(path, {}, &pid)) return false;
        // After a start only programs of their own count, as the launcher's docked ones are not
        // the one just started.
        if (!WaitForModule(module, pid, own, ModuleStartTimeLimit(), record)) return false;
    }
    return SendToWindow(own, message, record.address);
}

bool SendToWindow(const TSuiteAddress& own, const SuiteMessage& message, const TSuiteAddress& target) {
    if (target.empty()) return false;
    SuiteTransport().BringToFront(target);
    return SuiteTransport().Deliver(target, message, own);
}

bool SendNamedDataToModule(const TSuiteAddress& own, SuiteModule module, const std::string& name,
                           bool append, bool autoStart, const RawBytes* data) {
    return SendToModule(own, module, MakeNamedDataMessage(name, data ? *data : RawBytes(), append), autoStart);
}

bool SendNamedDataToWindow(const TSuiteAddress& own, const std::string& name, const RawBytes& data,
                           bool append, const TSuiteAddress& target) {
    return SendToWindow(own, MakeNamedDataMessage(name, data, append), target);
}

bool SendControlCodeToModule(const TSuiteAddress& own, SuiteModule module, int code, bool autoStart) {
    return SendToModule(own, module, MakeControlCodeMessage(code), autoStart);
}

bool SendControlCodeToWindow(const TSuiteAddress& own, const TSuiteAddress& target, int code) {
    return SendToWindow(own, MakeControlCodeMessage(code), target);
}

bool SendNoSelectionToModule(const TSuiteAddress& own, SuiteModule module, bool autoStart) {
    return SendToModule(own, module, MakeNoSelectionMessage(), autoStart);
}

// ---------------------------------------------------------------------------------------------

TSuiteEndpoint::TSuiteEndpoint(QObject* parent) : QObject(parent) {}

TSuiteEndpoint::~TSuiteEndpoint() { Close(); }

bool TSuiteEndpoint::Listen(SuiteModule module, int variant) {
    Close();
    const fs::path folder = SuiteRuntimeFolder(true);
    if (folder.empty()) return false;
    const std::string stem = std::to_string(getpid()) + "-" + std::to_string(++endpointCounter);
    const fs::path socketPath = folder / (stem + ".sock");
    auto* server = new QLocalServer(this);
    // The folder keeps others out already; the socket itself is the user's alone as well.
    server->setSocketOptions(QLocalServer::UserAccessOption);
    QLocalServer::removeServer(Q(socketPath.string()));
    if (!server->listen(Q(socketPath.string()))) {
        delete server;
        return false;
    }
    server_ = server;
    address_ = socketPath.string();
    connect(server_, &QLocalServer::newConnection, this, [this] { AcceptConnections(); });
    module_ = module >= 0 && module < SuiteModuleCount ? module : -1;
    variant_ = variant;
    // Without a module the record is never found as a module; it names the window a packet to
    // this socket brings to the front.
    recordPath_ = folder / (stem + ".rec");
    WriteRecord();
    return true;
}

void TSuiteEndpoint::SetWindowId(uint64_t windowId) {
    windowId_ = windowId;
    if (!recordPath_.empty()) WriteRecord();
}

void TSuiteEndpoint::WriteRecord() {
    std::ostringstream text;
    text << "module=" << module_ << "\nvariant=" << variant_ << "\npid=" << getpid()
         << "\nwindow=" << windowId_ << "\nsocket=" << address_ << "\n";
    // Written beside and renamed over, so a reader never sees half a record.
    const fs::path temporary = recordPath_.string() + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << text.str();
        if (!out) return;
    }
    std::error_code ec;
    fs::permissions(temporary, fs::perms::owner_read | fs::perms::owner_write, ec);
    fs::rename(temporary, recordPath_, ec);
    if (ec) fs::remove(temporary, ec);
}

void TSuiteEndpoint::Close() {
    std::error_code ec;
    if (!recordPath_.empty()) fs::remove(recordPath_, ec);
    recordPath_.clear();
    if (server_) {
        server_->close();
        delete server_;
        server_ = nullptr;
        fs::remove(address_, ec);
    }
    address_.clear();
}

void TSuiteEndpoint::AcceptConnections() {
    while (server_ && server_->hasPendingConnections()) {
        QLocalSocket* socket = server_->nextPendingConnection();
        if (!socket) break;
        // Programs of another user never get in, whatever the folder's state.
        if (!PeerHasUser(static_cast<int>(socket->socketDescriptor()), getuid())) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        connections_[socket] = RawBytes();
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { ReadFrom(socket); });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QObject::destroyed, this, [this, socket] { connections_.erase(socket); });
        // A sender hands over one packet and goes; a connection that brings none in time is dropped.
        QTimer::singleShot(ConnectionTimeLimit, socket, [socket] { socket->abort(); });
        if (socket->bytesAvailable() > 0) ReadFrom(socket);
    }
}

void TSuiteEndpoint::ReadFrom(QLocalSocket* socket) {
    auto it = connections_.find(socket);
    if (it == connections_.end()) return;
    const QByteArray incoming = socket->readAll();
    RawBytes& buffer = it->second;
    buffer.append(incoming.constData(), static_cast<size_t>(incoming.size()));
    bool taken = false;
    for (;;) {
        TPacket packet;
        size_t consumed = 0;
        const TSuitePacketResult result = DecodeSuitePacket(buffer, packet.message, packet.reply, consumed);
        if (result == TSuitePacketResult::refused) {
            connections_.erase(it);
            socket->abort();
            socket->deleteLater();
            break;
        }
        if (result == TSuitePacketResult::incomplete) break;
        buffer.erase(0, consumed);
        packet.socket = socket;
        packet.sender = PeerProcess(static_cast<int>(socket->socketDescriptor()));
        pending_.push_back(std::move(packet));
        taken = true;
    }
    // Handled from the event loop, not inside the socket's signal: a handler may show a dialog for
    // as long as the user takes, and the sender, tired of waiting, may drop the connection
    // meanwhile, which deletes the socket while its signal would still be on the stack.
    if (taken && !dispatchQueued_) {
        dispatchQueued_ = true;
        QMetaObject::invokeMethod(this, [this] { DispatchPending(); }, Qt::QueuedConnection);
    }
}

void TSuiteEndpoint::DispatchPending() {
    dispatchQueued_ = false;
    QPointer<TSuiteEndpoint> self(this);
    // A handler's own loop may bring further packets: they are handled there, in their turn.
    while (!pending_.empty()) {
        TPacket packet = std::move(pending_.front());
        pending_.pop_front();
        if (OnMessage) {
            const THandler handler = OnMessage;  // the handler may close the endpoint
            const int64_t outer = senderProcess_;
            senderProcess_ = packet.sender;
            handler(packet.message, packet.reply);
            if (!self) return;
            senderProcess_ = outer;
        }
        // The answer tells a sender that still waits that the packet has been handled; one that
        // has given up has closed its end, and the socket has gone or goes with it.
        if (packet.socket && packet.socket->state() == QLocalSocket::ConnectedState) {
            packet.socket->write(&AckByte, 1);
            packet.socket->flush();
        }
    }
}

}  // namespace vc
