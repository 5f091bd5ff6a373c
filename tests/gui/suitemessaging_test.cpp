// The suite's module table and keys, the packets between the programs and their wire form, and the
// transport's safe forms (private folder, peer user check) and module search, with a fake system.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLocalSocket>
#include <vector>

#include "platform/registry.h"
#include "model/saferegistry.h"
#include "suite/suitemessaging.h"
#include "suite/suitetransport.h"
#include "support/testsupport.h"

namespace vc {
namespace {

using std::string_literals::operator""s;

// The second argument is the variant: 1 adds "AsDialog" to Quillmere's base key and 2 adds
// "InOrlinspire" to Tarnwick's. The third picks the branch below it: 0 gives "Settings", 2 gives
// "Settings\Bars". The variant does not show everywhere: Dapplewisp's settings key for variant 1
// is the plain one, and Orlinspire's has no "Settings" part at all.
TEST(SuiteModules, KeysAndNames) {
    EXPECT_EQ(GetModuleBaseKey(smQuillmere, 1), "Software\\Vellumcrag\\Quillmere_Second_Edition\\AsDialog");
    EXPECT_EQ(GetModuleSettingsKey(smTarnwick, 2, 2), "Software\\Vellumcrag\\Tarnwick\\InOrlinspire\\Settings\\Bars");
    EXPECT_EQ(GetModuleSettingsKey(smDapplewisp, 1, 0), "Software\\Vellumcrag\\Dapplewisp\\Settings");
    EXPECT_EQ(GetModuleSettingsKey(smOrlinspire, 0, 0), "Software\\Vellumcrag\\Orlinspire");
    // The four trailing spaces belong to the window title; the display name comes without them.
    EXPECT_EQ(GetModuleWindowTitle(smQuillmere), "Quillmere    ");
    EXPECT_EQ(GetModuleDisplayName(smQuillmere), "Quillmere");
    EXPECT_EQ(GetModuleDisplayName(smInkspindle), "Inkspindle");
    // The count itself is one past the last module. Like -1 it gives an empty name instead of
    // reading outside the table.
    EXPECT_EQ(GetModuleDisplayName(SuiteModuleCount), "");
    EXPECT_EQ(GetModuleDisplayName(-1), "");
}

TEST(SuiteModules, ProgramPathComesFromThePlainKeyAndMustExist) {
    test::TempDir settings;
    SetSettingsDirectory(settings.path());
    const std::string program = (settings / "quillmere").string();
    std::ofstream(program) << "#!/bin/sh\n";
    // Starts with a stale value to show that a lookup which finds nothing empties the output.
    std::string path = "old";
    EXPECT_FALSE(GetModuleExePath(smQuillmere, path));
    EXPECT_EQ(path, "");
    {
        TSafeRegistry reg;
        ASSERT_TRUE(reg.OpenKey(GetModuleBaseKey(smQuillmere, 1), true));  // hosted variant: not read
        reg.WriteString("Path", program);
    }
    // The value just written sits under the key of variant 1, while the lookup reads that of
    // variant 0.
    EXPECT_FALSE(GetModuleExePath(smQuillmere, path));
    {
        TSafeRegistry reg;
        ASSERT_TRUE(reg.OpenKey(GetModuleBaseKey(smQuillmere, 0), true));
        reg.WriteString("Path", program + ".gone");
    }
    EXPECT_FALSE(GetModuleExePath(smQuillmere, path));
    EXPECT_EQ(path, program + ".gone");  // what was read, even when stale
    {
        TSafeRegistry reg;
        ASSERT_TRUE(reg.OpenKey(GetModuleBaseKey(smQuillmere, 0), true));
        reg.WriteString("Path", program);
    }
    // The script was written without execute permission, so existing is enough for the path to be
    // accepted.
    EXPECT_TRUE(GetModuleExePath(smQuillmere, path));
    EXPECT_EQ(path, program);
    SetSettingsDirectory({});
}

// The prefix is four bytes, lowest first, read back as a signed number, so -5 survives the round
// trip. Bytes after the fourth are ignored, and fewer than four give 0.
TEST(SuiteMessages, LengthPrefix) {
    EXPECT_EQ(IntToLengthPrefix(0x01020304), "\x04\x03\x02\x01"s);
    EXPECT_EQ(LengthPrefixToInt("\x04\x03\x02\x01xyz"s), 0x01020304);
    EXPECT_EQ(LengthPrefixToInt(IntToLengthPrefix(-5)), -5);
    EXPECT_EQ(LengthPrefixToInt("\x04\x03\x02"s), 0);
}

TEST(SuiteMessages, EncodingAndDecodingTable) {
    struct Case {
        const char* what;
        SuiteMessage message;
        uint32_t dwData;
        int command;
        std::string text;
        RawBytes data;
        int code;
    };
    // Builds messages by hand, for kinds, codes and damaged payloads that the Make functions do
    // not produce.
    auto raw = [](uint32_t dwData, RawBytes payload) {
        SuiteMessage m;
        m.dwData = dwData;
        m.payload = std::move(payload);
        return m;
    };
    // The high half of dwData is the command and the low half the kind of payload or, for command
    // 5, a signed code: 0x000503EC is command 5 with 0x03EC = 1004, and 0xFFFF reads as -1. A name
    // length of 5 with two bytes left is refused, as are negative and huge lengths, but a payload
    // too short to hold a length merely decodes to nothing. "\xFF" and "ab" are separate literals
    // because a hex escape would swallow the a and b as further digits.
    const std::vector<Case> cases = {
        {"named data, first item", MakeNamedDataMessage("rec\0ord"s, "DATA", false), 0x00010002, 1, "rec\0ord"s, "DATA", -1},
        {"named data, further item", MakeNamedDataMessage("n", "", true), 0x00040002, 4, "n", "", -1},
        {"named data with an empty stream", MakeNamedDataMessage("name", "", false), 0x00010002, 1, "name", "", -1},
        {"close request", MakeControlCodeMessage(ccCloseRequest), 0x000503EC, 5, "", "", 1004},
        {"insert", MakeControlCodeMessage(ccInsertReceived), 0x000503E9, 5, "", "", 1001},
        {"control code read signed", raw(0x0005FFFF, ""), 0x0005FFFF, 5, "", "", -1},
        {"no selection", MakeNoSelectionMessage(), 0x0002FFFF, 2, "", "", -1},
        {"text request", MakeTextMessage("a.tap|b"), 0x00000000, 0, "a.tap|b", "", -1},
        {"raw bytes", raw(0x00010001, "\x01\x02"s), 0x00010001, 1, "", "\x01\x02"s, -1},
        {"unknown kind fills nothing", raw(0x00010007, "abc"), 0x00010007, 1, "", "", -1},
        {"commands above 5 decode no payload", raw(0x00060000, "abc"), 0x00060000, 6, "", "", -1},
        {"named data shorter than its length", raw(0x00010002, "\x01\x00"s), 0x00010002, 1, "", "", -1},
        {"name runs to the end exactly", raw(0x00010002, "\x02\0\0\0ab"s), 0x00010002, 1, "ab", "", -1},
        {"name length past the payload refused", raw(0x00010002, "\x05\0\0\0ab"s), 0x00010002, SuiteMessageRefused, "", "", -1},
        {"negative name length refused", raw(0x00040002, "\xFF\xFF\xFF\xFF" "ab"s), 0x00040002, SuiteMessageRefused, "", "", -1},
        {"huge name length refused", raw(0x00010002, "\xFF\xFF\xFF\x7F" "ab"s), 0x00010002, SuiteMessageRefused, "", "", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.message.dwData, c.dwData);
        // All three outputs start with stale values, so a row that expects "" or -1 also proves
        // that the decoder resets them, even when it refuses the message.
        std::string text = "stale";
        RawBytes data = "stale";
        int code = 7;
        EXPECT_EQ(DecodeSuiteMessage(c.message, text, data, code), c.command);
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(data, c.data);
        EXPECT_EQ(code, c.code);
    }
    // The named-data payload itself: the length, the name, the data.
    EXPECT_EQ(MakeNamedDataMessage("ab", "xyz", false).payload, "\x02\0\0\0abxyz"s);
    // With no data the payload simply ends after the name; there is no second length to say so.
    EXPECT_EQ(MakeNamedDataMessage("ab", "", false).payload, "\x02\0\0\0ab"s);
}

TEST(SuiteMessages, PacketsOnTheWire) {
    const SuiteMessage m = MakeNamedDataMessage("record", "bytes", true);
    const RawBytes packet = EncodeSuitePacket(m, "/run/x.sock");
    // The header opens with the mark "VCSM", then dwData 0x00040002 with its lowest byte first,
    // then the length of the reply address: "/run/x.sock" has 11 characters, 0x0B. The payload
    // length follows at offset 12.
    EXPECT_EQ(packet.substr(0, 12), "VCSM\x02\x00\x04\x00\x0B\0\0\0"s);
    SuiteMessage out;
    std::string reply;
    size_t used = 0;
    // Every cut-off prefix asks for more; the whole packet (and more after it) gives it back.
    for (size_t n = 0; n < packet.size(); ++n)
        ASSERT_EQ(DecodeSuitePacket(std::string_view(packet).substr(0, n), out, reply, used),
                  TSuitePacketResult::incomplete) << n;
    // The extra "VCSM" is the beginning of another packet. It must neither disturb this one nor
    // count as used, because a reader cuts off the used bytes and goes on from there.
    ASSERT_EQ(DecodeSuitePacket(packet + "VCSM", out, reply, used), TSuitePacketResult::complete);
    EXPECT_EQ(used, packet.size());
    EXPECT_EQ(out.dwData, m.dwData);
    EXPECT_EQ(out.payload, m.payload);
    EXPECT_EQ(reply, "/run/x.sock");

    struct Bad {
        const char* what;
        RawBytes bytes;
    };
    // A bad packet is refused as soon as its bytes show it, not reported as incomplete: the second
    // row stops after 12 bytes, before any payload length, because its address length 0x1001 is
    // already too long. The last row is one byte over MaxSuitePayload.
    const std::vector<Bad> refused = {
        {"not a packet", "HTTP/1.1 200"},
        {"address longer than any socket path", "VCSM\0\0\0\0\x01\x10\0\0"s},
        {"negative payload length", "VCSM\0\0\0\0\0\0\0\0\xFF\xFF\xFF\xFF"s},
        {"payload beyond the limit", "VCSM\0\0\0\0\0\0\0\0"s + IntToLengthPrefix(static_cast<int32_t>(MaxSuitePayload + 1))},
    };
    for (const Bad& b : refused) {
        SCOPED_TRACE(b.what);
        EXPECT_EQ(DecodeSuitePacket(b.bytes, out, reply, used), TSuitePacketResult::refused);
    }
}

// ---- transport --------------------------------------------------------------------------------

class RuntimeFolder : public ::testing::Test {
protected:
    // Points the runtime folder at a temporary one, so the endpoints here never meet those of
    // programs the user has running.
    void SetUp() override {
        const char* old = std::getenv("XDG_RUNTIME_DIR");
        // Remembers whether the variable was set at all, since unset and empty are restored
        // differently. The value is copied before setenv, which may invalidate the pointer getenv
        // returned.
        hadOld_ = old != nullptr;
        if (old) old_ = old;
        setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
        chmod(runtime.path().c_str(), 0700);
    }
    void TearDown() override {
        if (hadOld_) setenv("XDG_RUNTIME_DIR", old_.c_str(), 1);
        else unsetenv("XDG_RUNTIME_DIR");
    }
    test::TempDir runtime;

private:
    bool hadOld_ = false;
    std::string old_;
};

// Uses lstat so that a link is reported as itself and not as its target. The mask drops the file
// type and leaves the nine permission bits.
mode_t ModeOf(const std::filesystem::path& p) {
    struct stat st {};
    lstat(p.c_str(), &st);
    return st.st_mode & 0777;
}

TEST_F(RuntimeFolder, IsMadePrivateAndRefusedWhenNotOurs) {
    EXPECT_TRUE(SuiteRuntimeFolder(false).empty());  // not made unless asked
    const std::filesystem::path folder = SuiteRuntimeFolder(true);
    ASSERT_EQ(folder, runtime.path() / "vellumcrag");
    EXPECT_EQ(ModeOf(folder), 0700u);
    // Opened to others behind our back: closed again.
    chmod(folder.c_str(), 0777);
    // A folder of our own with loosened rights is tightened back to 0700 and used, while the link
    // and the plain file below give an empty path.
    EXPECT_EQ(SuiteRuntimeFolder(true), folder);
    EXPECT_EQ(ModeOf(folder), 0700u);
    // A link in its place (to a folder anyone can write) is never used.
    std::filesystem::remove(folder);
    test::TempDir elsewhere;
    std::filesystem::create_directory_symlink(elsewhere.path(), folder);
    EXPECT_TRUE(SuiteRuntimeFolder(true).empty());
    std::filesystem::remove(folder);
    // A plain file in its place neither.
    std::ofstream(folder) << "x";
    EXPECT_TRUE(SuiteRuntimeFolder(true).empty());
    TSuiteEndpoint endpoint;
    // Without a folder there is no place for the socket, so listening fails as well.
    EXPECT_FALSE(endpoint.Listen(smTarnwick, 0));
}

// Both ends of a socket pair belong to this process, so the peer's user is our own. Asking for the
// next user id stands for a foreign peer without needing a second account, and a descriptor that
// is not open counts as no match.
TEST(SuiteTransport, PeerUserIsChecked) {
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    EXPECT_TRUE(PeerHasUser(fds[0], getuid()));
    EXPECT_FALSE(PeerHasUser(fds[0], getuid() + 1));
    EXPECT_FALSE(PeerHasUser(-1, getuid()));
    close(fds[0]);
    close(fds[1]);
}

TEST_F(RuntimeFolder, EndpointKeepsItsRecordWhileItListens) {
    std::string address;
    {
        TSuiteEndpoint endpoint;
        ASSERT_TRUE(endpoint.Listen(smQuillmere, 0));
        // The window id is set after listening began, so the record has to be brought up to date
        // for FindModule to report 4242 below.
        endpoint.SetWindowId(4242);
        address = endpoint.Address();
        // No permission bit for group or others may be set on the socket.
        EXPECT_EQ(ModeOf(address) & 077, 0u);
        TModuleRecord found;
        ASSERT_TRUE(FindModule(smQuillmere, "", false, found));
        EXPECT_EQ(found.address, address);
        EXPECT_EQ(found.variant, 0);
        EXPECT_EQ(found.processId, getpid());
        EXPECT_EQ(found.windowId, 4242u);
        // Never the sender itself.
        EXPECT_FALSE(FindModule(smQuillmere, address, false, found));
        EXPECT_FALSE(FindModule(smTarnwick, "", false, found));
    }
    TModuleRecord found;
    // Destroying the endpoint takes away both its record and its socket file, so neither outlives
    // the block.
    EXPECT_FALSE(FindModule(smQuillmere, "", false, found));
    EXPECT_FALSE(std::filesystem::exists(address));
}

TEST_F(RuntimeFolder, RecordsOfEndedProgramsAreDropped) {
    const std::filesystem::path folder = SuiteRuntimeFolder(true);
    // A process id that cannot be running: past the largest the system hands out.
    std::ofstream(folder / "1-1.rec") << "module=4\nvariant=0\npid=2147483600\nwindow=0\nsocket="
                                      << (folder / "1-1.sock").string() << "\n";
    // A record naming a socket outside the folder is not followed.
    std::ofstream(folder / "2-1.rec") << "module=4\nvariant=0\npid=" << getpid() << "\nsocket=/tmp/x.sock\n";
    TModuleRecord found;
    // One lookup judges both records. The second carries this process's own live id, so its socket
    // path alone rules it out; the first is dropped for its process and its file is deleted.
    EXPECT_FALSE(FindModule(smQuillmere, "", false, found));
    EXPECT_FALSE(std::filesystem::exists(folder / "1-1.rec"));
}

TEST_F(RuntimeFolder, AnEndpointDropsWhatIsNoPacketAndTakesBigOnesWhole) {
    TSuiteEndpoint receiver;
    // Module -1 listens without writing a record, so other programs cannot find it and have to be
    // given its address.
    ASSERT_TRUE(receiver.Listen(-1, 0));  // a dialog's: no record
    TModuleRecord found;
    EXPECT_FALSE(FindModule(smTarnwick, "", false, found));
    std::vector<std::pair<SuiteMessage, TSuiteAddress>> got;
    receiver.OnMessage = [&](const SuiteMessage& m, const TSuiteAddress& reply) { got.emplace_back(m, reply); };

    QLocalSocket intruder;
    intruder.connectToServer(QString::fromStdString(receiver.Address()));
    ASSERT_TRUE(intruder.waitForConnected(2000));
    intruder.write("GET / HTTP/1.0\r\n\r\n");
    intruder.flush();
    QElapsedTimer clock;
    clock.start();
    // Receiver and intruder share this thread, so events must be processed for the receiver to
    // read the bytes and drop the connection. The clock ends the loop after five seconds if it
    // never does.
    while (intruder.state() == QLocalSocket::ConnectedState && clock.elapsed() < 5000) {
        QCoreApplication::processEvents();
        intruder.waitForDisconnected(10);
    }
    EXPECT_NE(intruder.state(), QLocalSocket::ConnectedState);
    EXPECT_TRUE(got.empty());

    // A disk image's worth comes in many pieces and is handed on once, whole.
    const RawBytes image(3 << 20, '\x5A');
    // The image is 3 MiB. No event loop is run between this call and the check of got, so the
    // whole message must have been handed on by the time the send returns.
    EXPECT_TRUE(SendNamedDataToWindow("/reply/here.sock", "  Extended data", image, false, receiver.Address()));
    ASSERT_EQ(got.size(), 1u);
    std::string name;
    RawBytes data;
    int code = 0;
    EXPECT_EQ(DecodeSuiteMessage(got[0].first, name, data, code), scFirstItem);
    // The two leading spaces are part of the name and must arrive unchanged.
    EXPECT_EQ(name, "  Extended data");
    EXPECT_EQ(data.size(), image.size());
    EXPECT_EQ(got[0].second, "/reply/here.sock");
    // No window, no send.
    EXPECT_FALSE(SendControlCodeToWindow("me", "", ccAccept));
}

// A system of programs in memory.
class TFakeTransport : public TSuiteTransport {
public:
    std::vector<TModuleRecord> records;
    std::vector<std::pair<TSuiteAddress, SuiteMessage>> delivered;
    std::vector<std::pair<std::string, std::vector<std::string>>> started;
    // What a started program announces (none: it never does).
    std::vector<TModuleRecord> announcedOnStart;
    bool processLives = true;

    std::vector<TModuleRecord> RunningModules() override { return records; }
    // Notes the target and the message and reports success; the sender's address is not kept.
    bool Deliver(const TSuiteAddress& target, const SuiteMessage& message, const TSuiteAddress&) override {
        delivered.emplace_back(target, message);
        return true;
    }
    bool StartProgram(const std::string& program, const std::vector<std::string>& arguments,
                      int64_t& processId) override {
        started.emplace_back(program, arguments);
        processId = 777;
        // Each announced record gets the new process id, 777, so that the wait can match it to the
        // program just started. The loop works on copies and leaves announcedOnStart as the test
        // set it.
        for (TModuleRecord r : announcedOnStart) {
            r.processId = processId;
            records.push_back(r);
        }
        return true;
    }
    bool ProcessRunning(int64_t) override { return processLives; }
};

TModuleRecord Rec(SuiteModule module, int variant, const std::string& address) {
    TModuleRecord r;
    r.module = module;
    r.variant = variant;
    // Differs from the 777 that StartProgram hands out, so a record made here never looks like the
    // started process unless it is announced.
    r.processId = 100;
    r.address = address;
    return r;
}

class FakeSystem : public ::testing::Test {
protected:
    void SetUp() override {
        SetSuiteTransport(&fake);
        SetSettingsDirectory(settings.path());
    }
    // The transport pointer and the settings folder refer to members of this fixture, so both are
    // reset before those are destroyed. The time limit is global too and goes back to 10000 for
    // the tests that follow.
    void TearDown() override {
        SetSuiteTransport(nullptr);
        SetSettingsDirectory({});
        SetModuleStartTimeLimit(10000);
    }
    void SetPath(SuiteModule module, const std::string& path) {
        TSafeRegistry reg;
        // Writes under the key of variant 0, the one GetModuleExePath reads.
        ASSERT_TRUE(reg.OpenKey(GetModuleBaseKey(module, 0), true));
        reg.WriteString("Path", path);
    }
    TFakeTransport fake;
    test::TempDir settings;
};

TEST_F(FakeSystem, LauncherChildrenFirstAndOnlyWithTheLauncher) {
    // Variant 1 is hosted in a dialog, 0 stands on its own and 2 is docked in the launcher. The
    // hosted record comes first in the list, so the order of the records cannot be what decides
    // the answer.
    fake.records = {Rec(smTarnwick, 1, "hosted"), Rec(smTarnwick, 0, "top"), Rec(smTarnwick, 2, "docked")};
    TModuleRecord found;
    // Without the launcher a docked record does not count.
    ASSERT_TRUE(FindModule(smTarnwick, "", false, found));
    EXPECT_EQ(found.address, "top");
    fake.records.push_back(Rec(smOrlinspire, 0, "launcher"));
    ASSERT_TRUE(FindModule(smTarnwick, "", false, found));
    EXPECT_EQ(found.address, "docked");
    // With the third argument true the docked record is passed over although the launcher runs.
    ASSERT_TRUE(FindModule(smTarnwick, "", true, found));
    EXPECT_EQ(found.address, "top");
    // The sender is skipped: another Tarnwick is found, not this one.
    ASSERT_TRUE(FindModule(smTarnwick, "docked", false, found));
    EXPECT_EQ(found.address, "top");
    // One hosted in a dialog is its host's alone.
    fake.records = {Rec(smTarnwick, 1, "hosted")};
    // The hosted record is now the sole one, and it still does not count.
    EXPECT_FALSE(FindModule(smTarnwick, "", false, found));
}

TEST_F(FakeSystem, StartsTheModuleFromItsPathAndWaitsForIt) {
    const std::string program = (settings / "dapplewisp").string();
    std::ofstream(program) << "x";
    // Not running, no start wanted: nothing is started.
    EXPECT_FALSE(SendControlCodeToModule("me", smDapplewisp, ccAccept, false));
    EXPECT_TRUE(fake.started.empty());
    // Not running, no path: nothing to start.
    EXPECT_FALSE(SendControlCodeToModule("me", smDapplewisp, ccAccept, true));
    EXPECT_TRUE(fake.started.empty());

    SetPath(smDapplewisp, program);
    fake.announcedOnStart = {Rec(smDapplewisp, 0, "started")};
    // The first "true"-free flag marks a first item and the next one allows the start; the null
    // pointer means there is no data.
    EXPECT_TRUE(SendNamedDataToModule("me", smDapplewisp, "rec", false, true, nullptr));
    ASSERT_EQ(fake.started.size(), 1u);
    EXPECT_EQ(fake.started[0].first, program);
    EXPECT_TRUE(fake.started[0].second.empty());  // the path alone, no shell, no arguments
    ASSERT_EQ(fake.delivered.size(), 1u);
    EXPECT_EQ(fake.delivered[0].first, "started");
    // The payload is the length 3 and the name alone, since no data was given.
    EXPECT_EQ(fake.delivered[0].second.payload, "\x03\0\0\0rec"s);
}

TEST_F(FakeSystem, AModuleThatNeverAnnouncesItselfEndsTheWait) {
    const std::string program = (settings / "forgewright").string();
    std::ofstream(program) << "x";
    SetPath(smForgewright, program);
    // Shortens the wait, because this module never announces itself and the send runs into the
    // limit.
    SetModuleStartTimeLimit(200);
    EXPECT_FALSE(SendNoSelectionToModule("me", smForgewright, true));
    EXPECT_EQ(fake.started.size(), 1u);
    EXPECT_TRUE(fake.delivered.empty());
    // A started module that shows up only inside the launcher is not the one started.
    fake.records = {Rec(smOrlinspire, 0, "launcher")};
    fake.announcedOnStart = {Rec(smForgewright, 2, "docked")};
    fake.started.clear();
    EXPECT_FALSE(SendNoSelectionToModule("me", smForgewright, true));
    // A process that ends ends the wait at once.
    fake.records.clear();
    fake.announcedOnStart.clear();
    fake.processLives = false;
    // The limit is raised to 60000 so that it cannot be what ends this wait; the ended process has
    // to be noticed on its own.
    SetModuleStartTimeLimit(60000);
    EXPECT_FALSE(SendNoSelectionToModule("me", smForgewright, true));
}

}  // namespace
}  // namespace vc
