// Tarnwick's exchange with the other programs of the suite over the local sockets: blocks sent to
// a stand-in program (a separate process), to a second Tarnwick, and received from the stand-in,
// with the messages and the undo step the user sees.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QAction>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QProcess>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "controls/blocklistview.h"
#include "model/newblocks.h"
#include "model/saferegistry.h"
#include "support/archivewriter.h"
#include "support/qtwait.h"
#include "support/tapblocks.h"
#include "suite/suitemessaging.h"
#include "suite/suitetransport.h"
#include "tarnwick/exchange.h"
#include "tarnwick_fixture.h"

namespace vc {
namespace {

using std::string_literals::operator""s;

using test::PumpUntil;

std::vector<std::string> ReadLines(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Field n (0-based) of a record shown with "|" between its fields.
std::string Field(const std::string& shown, int n) {
    std::vector<std::string> fields(1);
    for (char c : shown) {
        if (c == '|') fields.emplace_back();
        else fields.back() += c;
    }
    return n < static_cast<int>(fields.size()) ? fields[static_cast<size_t>(n)] : std::string();
}

class TarnwickExchange : public test::TarnwickFormsTest {
protected:
    void SetUp() override {
        // A runtime folder of the test's own: no program of the desktop (or of another test) is found.
        const char* old = std::getenv("XDG_RUNTIME_DIR");
        hadRuntime_ = old != nullptr;
        if (old) oldRuntime_ = old;
        setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
        chmod(runtime.path().c_str(), 0700);
        TarnwickFormsTest::SetUp();
    }
    void TearDown() override {
        for (QProcess* p : peers_) {
            p->kill();
            p->waitForFinished(3000);
            delete p;
        }
        TarnwickFormsTest::TearDown();
        if (hadRuntime_) setenv("XDG_RUNTIME_DIR", oldRuntime_.c_str(), 1);
        else unsetenv("XDG_RUNTIME_DIR");
    }

    TSpectrumFile& Doc() { return W().SpectrumFile(); }
    QAction* A(const char* name) { return W().Action(QString::fromLatin1(name)); }
    void Run(const char* name) {
        W().setbuttonstates();
        ASSERT_TRUE(A(name)->isEnabled()) << name;
        A(name)->trigger();
    }
    static void Select(Tmainform& w, std::initializer_list<int> rows) {
        const int count = w.SpectrumFile().BlockCount();
        std::vector<bool> flags(static_cast<size_t>(count), false);
        for (int r : rows) flags[static_cast<size_t>(r)] = true;
        w.BlocksListView()->SetSelectedFlags(flags, count);
        w.setbuttonstates();
    }
    // Two groups of a bytes header and its data each.
    static void AddTwoGroups(TSpectrumFile& doc, const std::string& prefix) {
        doc.BeginUpdate();
        for (int g = 0; g < 2; ++g) {
            NewTapeBytesHeader(doc, 32768, 3, prefix + std::to_string(g), -1);
            doc.AddDataBlock(standardblock, RawBytes(prefix + std::to_string(g)), 2, -1, true);
        }
        doc.EndUpdate();
    }
    static std::vector<std::string> Records(const TSpectrumFile& doc) {
        std::vector<std::string> r;
        for (int i = 0; i < doc.BlockCount(); ++i) {
            std::string rec = doc.GetBlockRecord(i);
            std::replace(rec.begin(), rec.end(), '\0', '|');
            r.push_back(rec + " " + doc.GetBlockDataString(i));
        }
        return r;
    }

    // Starts the stand-in program as module and waits until it listens.
    QProcess* StartPeer(SuiteModule module, std::vector<std::string> extra = {}) {
        auto* p = new QProcess;
        QStringList args{"--module", QString::number(module), "--log", QString::fromStdString(log.string())};
        for (const std::string& e : extra) args << QString::fromStdString(e);
        p->start(QStringLiteral(VC_SUITEPEER), args);
        peers_.push_back(p);
        EXPECT_TRUE(p->waitForStarted(5000));
        TModuleRecord found;
        EXPECT_TRUE(WaitForModule(module, p->processId(), "", 10000, found));
        return p;
    }
    // The stand-in's line after its sends ("sent", each result, the milliseconds), or empty.
    std::string SentLine() {
        for (const std::string& line : ReadLines(log))
            if (line.rfind("sent", 0) == 0) return line;
        return std::string();
    }

    test::TempDir runtime;
    test::TempDir work;
    std::filesystem::path log = work / "peer.log";

    std::vector<QProcess*> peers_;

private:
    bool hadRuntime_ = false;
    std::string oldRuntime_;
};

TEST_F(TarnwickExchange, WithNothingRunningSendingSaysTheModuleIsNotFound) {
    NewTapeProgramHeader(Doc(), 10, 0, "prog", -1);
    Doc().AddDataBlock(programblock, RawBytes(10, '\x01'), 10, -1, true);
    Select(W(), {1});
    Run("SendBlockToQuillmereAction");
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0], "Quillmere not found. Please open it and try again!");
    // Another Tarnwick: this window does not count as one.
    ui.messages.clear();
    Select(W(), {0, 1});
    Run("InsertBlockInAnotherTarnwickAction");
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0], "Tarnwick not found. Please open it and try again!");
    EXPECT_EQ(W().windowTitle().toStdString(), "Tarnwick    ");  // the busy caption went again
}

TEST_F(TarnwickExchange, AScreenWithItsPaletteArrivesWhole) {
    StartPeer(smLanternfen);
    Doc().BeginUpdate();
    Doc().AddDataBlock(screensblock, RawBytes(6912, '\x38'), 6912, -1, false);
    Doc().AddDataBlock(ulapluspalette, RawBytes(64, '\x07'), 64, -1, false);
    Doc().AddDataBlock(screensblock, RawBytes(6144, '\x00'), 6144, -1, false);
    Doc().EndUpdate();
    Select(W(), {0});
    Run("SendBlockToLanternfenAction");
    Select(W(), {2});  // no palette after it: the screen alone
    Run("SendBlockToLanternfenAction");
    EXPECT_TRUE(ui.messages.empty());
    const std::vector<std::string> lines = ReadLines(log);
    ASSERT_EQ(lines.size(), 2u);
    std::istringstream first(lines[0]);
    int command = 0, kind = 0, code = 0;
    size_t nameLength = 0, dataLength = 0;
    first >> command >> kind >> code >> nameLength >> dataLength;
    const std::string record = lines[0].substr(lines[0].size() - nameLength);
    EXPECT_EQ(command, 1);
    EXPECT_EQ(kind, 2);
    EXPECT_EQ(dataLength, 6976u);
    EXPECT_EQ(Field(record, 4), "6976");
    std::istringstream second(lines[1]);
    second >> command >> kind >> code >> nameLength >> dataLength;
    EXPECT_EQ(dataLength, 6144u);
}

TEST_F(TarnwickExchange, BlocksForAnotherTarnwickGoAsOneTransferAndTheControlCode) {
    StartPeer(smTarnwick);
    AddTwoGroups(Doc(), "a");
    Select(W(), {0, 1, 3});
    Run("InsertBlockInAnotherTarnwickAction");
    const std::vector<std::string> lines = ReadLines(log);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].substr(0, 4), "1 2 ");
    EXPECT_EQ(lines[1].substr(0, 4), "4 2 ");
    EXPECT_EQ(lines[2].substr(0, 4), "4 2 ");
    EXPECT_EQ(lines[3], "5 1001 1001 0 0 ");
    // Sending to a module with the size rule: the picture editor takes only whole screens.
    Select(W(), {1});
    W().setbuttonstates();
    SendBlocksToModule(W(), smDapplewisp, false, 0, false);
    EXPECT_TRUE(ui.messages.empty());  // skipped, not an error
    EXPECT_EQ(ReadLines(log).size(), 4u);
}

TEST_F(TarnwickExchange, ThreeRowsGoInBeforeTheOtherTarnwicksSelectedGroupAndOneUndoTakesThemOut) {
    AddTwoGroups(Doc(), "s");
    Doc().AddDataBlock(mcodeblock, RawBytes("xyz"), 3, -1, false);
    Tmainform other;
    ASSERT_FALSE(ExchangeAddress(other).empty());
    AddTwoGroups(other.SpectrumFile(), "o");
    other.RecordUndo(urCompose);
    Select(other, {3});  // the data of the second group: the blocks go before its header
    const std::vector<std::string> before = Records(other.SpectrumFile());

    Select(W(), {1, 2, 4});
    Run("InsertBlockInAnotherTarnwickAction");
    EXPECT_TRUE(ui.messages.empty());
    const TSpectrumFile& got = other.SpectrumFile();
    ASSERT_EQ(got.BlockCount(), 7);
    EXPECT_EQ(got.GetBlockType(0), tapebyteheader);
    EXPECT_EQ(got.GetBlockDataString(1), "o0");
    EXPECT_EQ(got.GetBlockDataString(2), "s0");
    EXPECT_EQ(got.GetBlockType(3), tapebyteheader);
    EXPECT_EQ(got.GetBlockDataString(4), "xyz");
    EXPECT_EQ(got.GetBlockType(5), tapebyteheader);
    EXPECT_EQ(got.GetBlockDataString(6), "o1");
    // Each received block is a group of its own.
    EXPECT_NE(got.GetGroup(2), got.GetGroup(3));
    EXPECT_NE(got.GetGroup(3), got.GetGroup(4));
    EXPECT_TRUE(got.Modified);
    // The sender kept its document.
    EXPECT_EQ(Doc().BlockCount(), 5);

    other.Undo();
    EXPECT_EQ(Records(other.SpectrumFile()), before);
    // Appending the same transfer twice puts it in twice.
    ASSERT_TRUE(SendControlCodeToModule(ExchangeAddress(W()), smTarnwick, ccAppendReceived, false));
    ASSERT_TRUE(SendControlCodeToModule(ExchangeAddress(W()), smTarnwick, ccAppendReceived, false));
    EXPECT_EQ(other.SpectrumFile().BlockCount(), 4 + 6);
    EXPECT_EQ(other.SpectrumFile().GetBlockDataString(9), "xyz");
}

TEST_F(TarnwickExchange, BlocksReceivedFromAnotherProgramAreInsertedAsOneUndoStep) {
    AddTwoGroups(Doc(), "m");
    W().RecordUndo(urCompose);
    Select(W(), {2});  // the second group's header
    const std::vector<std::string> before = Records(Doc());

    TSpectrumFile source;
    NewTapeBytesHeader(source, 16384, 4, "recv", -1);
    source.AddDataBlock(standardblock, RawBytes("DATA"), 4, -1, true);
    RawBytes packets;
    auto add = [&](const SuiteMessage& m) { packets += EncodeSuitePacket(m, ""); };
    std::string header = source.GetBlockRecord(0);
    add(MakeNamedDataMessage(header, source.GetBlockDataString(0), false));
    // A packet whose name length runs past its payload, and a record whose type does not read:
    // both are left out.
    SuiteMessage broken;
    broken.dwData = (uint32_t{scFurtherItem} << 16) | skNamedData;
    broken.payload = "\xFF\xFF\xFF\x7Fxx"s;
    add(broken);
    add(MakeNamedDataMessage("zzz\0" "1"s, "q", true));
    // A record whose length and CRC do not match its bytes: they are taken from the bytes.
    std::string data = source.GetBlockRecord(1);
    SetRecordLength(data, 999);
    add(MakeNamedDataMessage(data, source.GetBlockDataString(1), true));
    add(MakeControlCodeMessage(ccInsertReceived));
    const std::filesystem::path file = work / "packets.bin";
    std::ofstream(file, std::ios::binary) << packets;

    StartPeer(smDapplewisp, {"--send", "1", file.string()});
    ASSERT_TRUE(PumpUntil([&] { return Doc().BlockCount() == 6; }));
    ASSERT_TRUE(PumpUntil([&] { return !SentLine().empty(); }));
    EXPECT_EQ(Doc().GetBlockDataString(1), "m0");
    EXPECT_EQ(Doc().GetBlockType(2), tapebyteheader);
    EXPECT_EQ(Doc().GetBlockDataString(3), "DATA");
    EXPECT_EQ(Doc().GetLength(3), 4);
    TSpectrumFile check;
    check.AddDataBlock(standardblock, RawBytes("DATA"), 4, -1, false);
    EXPECT_EQ(Field(Records(Doc())[3], 8), Field(Records(check)[0], 8));  // the CRC of the bytes
    EXPECT_EQ(Doc().GetBlockDataString(5), "m1");
    const TSpectrumFile* transfer = ExchangeTransferList(W());
    ASSERT_NE(transfer, nullptr);
    EXPECT_EQ(transfer->BlockCount(), 2);

    W().Undo();
    EXPECT_EQ(Records(Doc()), before);
}

// The user who takes their time: the save question stays open (with its dialog's own loop) for so
// many milliseconds.
struct TSlowUserInterface : TScriptedUserInterface {
    int delay = 0;
    TAnswer Ask(const std::string& text, bool withCancel) override {
        QMessageBox box(QMessageBox::Question, QStringLiteral("Confirmation..."), QString::fromStdString(text),
                        QMessageBox::Yes | QMessageBox::No);
        QTimer::singleShot(delay, &box, &QDialog::accept);
        box.exec();
        return TScriptedUserInterface::Ask(text, withCancel);
    }
};

TEST_F(TarnwickExchange, ARequestAnsweredAfterTheSendersLimitOpensTheMemberOnceAndBothGoOn) {
    AddTwoGroups(Doc(), "k");
    Doc().SetModified(true);
    const std::filesystem::path zip = work / "games.zip";
    ASSERT_TRUE(test::WriteTestArchive(zip.string(), test::ArchiveKind::zip,
                                       {{"sent.tap", test::TapBlock(0xFF, "abcdef")}}));
    const std::filesystem::path file = work / "packets.bin";
    std::ofstream(file, std::ios::binary) << EncodeSuitePacket(MakeTextMessage(zip.string() + "|sent.tap"), "");
    TSlowUserInterface slow;
    slow.delay = 600;
    slow.answers = {TAnswer::No};  // not saved first, answered after the sender's 150 ms
    SetUserInterface(&slow);
    QProcess* peer = StartPeer(smOrlinspire, {"--answer-limit", "150", "--send", "1", file.string()});
    ASSERT_TRUE(PumpUntil([&] { return W().DocumentName().FileName() == "sent.tap"; }));
    SetUserInterface(&ui);
    EXPECT_EQ(slow.questions.size(), 1u);
    ASSERT_GT(Doc().BlockCount(), 0);
    EXPECT_EQ(Doc().GetBlockDataString(Doc().BlockCount() - 1), "abcdef");
    // The sender had its answer before the user had theirs, and both programs go on.
    ASSERT_TRUE(PumpUntil([&] { return !SentLine().empty(); }));
    const std::string sent = SentLine();
    EXPECT_EQ(sent.substr(0, 7), "sent 1 ");
    EXPECT_LT(std::atoi(sent.substr(7).c_str()), 600);
    EXPECT_EQ(peer->state(), QProcess::Running);
    W().Undo();
    EXPECT_EQ(Doc().BlockCount(), 4);
}

TEST_F(TarnwickExchange, ASendAfterTheApplicationWasToldToQuitReturnsAtOnce) {
    TSpectrumFile source;
    source.AddDataBlock(standardblock, RawBytes("q"), 1, -1, false);
    const std::filesystem::path file = work / "packets.bin";
    std::ofstream(file, std::ios::binary)
        << EncodeSuitePacket(MakeNamedDataMessage(source.GetBlockRecord(0), "q", false), "");
    // It quits before it could be waited for.
    auto* peer = new QProcess;
    peers_.push_back(peer);
    peer->start(QStringLiteral(VC_SUITEPEER), {"--log", QString::fromStdString(log.string()), "--quit-first",
                                               "--send", "1", QString::fromStdString(file.string())});
    ASSERT_TRUE(PumpUntil([&] { return !SentLine().empty(); }, 5000)) << "the send did not come back";
    const std::string sent = SentLine();
    EXPECT_EQ(sent.substr(0, 7), "sent 1 ");
    EXPECT_LT(std::atoi(sent.substr(7).c_str()), 1000);
    // The packet still went out, and the quitting program ends.
    EXPECT_TRUE(PumpUntil([&] { return ExchangeTransferList(W())->BlockCount() == 1; }));
    EXPECT_TRUE(PumpUntil([&] { return peer->state() == QProcess::NotRunning; }, 5000));
}

TEST_F(TarnwickExchange, AModuleIsStartedFromItsPathAndTheSendWaitsUntilItListens) {
    // The "Path" names a program of its own (here a script that becomes the stand-in).
    const std::filesystem::path starter = work / "quillmere";
    std::ofstream(starter) << "#!/bin/sh\nexec '" VC_SUITEPEER "' --module 4 --log '" << log.string() << "'\n";
    std::filesystem::permissions(starter, std::filesystem::perms::owner_all);
    {
        TSafeRegistry reg;
        ASSERT_TRUE(reg.OpenKey(GetModuleBaseKey(smQuillmere, 0), true));
        reg.WriteString("Path", starter.string());
    }
    NewTapeProgramHeader(Doc(), 3, 0, "p", -1);
    Doc().AddDataBlock(programblock, RawBytes("\x00\x0a\x01", 3), 3, -1, true);
    Select(W(), {1});
    Run("SendBlockToQuillmereAction");
    EXPECT_TRUE(ui.messages.empty());
    const std::vector<std::string> lines = ReadLines(log);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].substr(0, 8), "1 2 -1 3");  // a name length of 3 digits follows
    // Running now: the next send goes straight to it; a close request ends it.
    Run("SendBlockToQuillmereAction");
    EXPECT_EQ(ReadLines(log).size(), 2u);
    ASSERT_TRUE(SendControlCodeToModule(ExchangeAddress(W()), smQuillmere, ccCloseRequest, false));
    TModuleRecord found;
    EXPECT_TRUE(PumpUntil([&] { return !FindModule(smQuillmere, "", false, found); }, 5000));
}

TEST_F(TarnwickExchange, AModuleThatNeverListensEndsTheWaitWithTheMessage) {
    const std::filesystem::path starter = work / "quillmere";
    std::ofstream(starter) << "#!/bin/sh\nexec sleep 2\n";
    std::filesystem::permissions(starter, std::filesystem::perms::owner_all);
    {
        TSafeRegistry reg;
        ASSERT_TRUE(reg.OpenKey(GetModuleBaseKey(smQuillmere, 0), true));
        reg.WriteString("Path", starter.string());
    }
    SetModuleStartTimeLimit(300);
    NewTapeProgramHeader(Doc(), 3, 0, "p", -1);
    Doc().AddDataBlock(programblock, RawBytes("abc"), 3, -1, true);
    Select(W(), {1});
    QElapsedTimer clock;
    clock.start();
    Run("SendBlockToQuillmereAction");
    EXPECT_LT(clock.elapsed(), 1500);
    SetModuleStartTimeLimit(10000);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0], "Quillmere not found. Please open it and try again!");
}

TEST_F(TarnwickExchange, AReceivedFileIsOpenedAndCanBeUndone) {
    AddTwoGroups(Doc(), "k");
    W().RecordUndo(urCompose);
    const std::vector<std::string> before = Records(Doc());
    const std::filesystem::path tap = work / "sent.tap";
    std::ofstream(tap, std::ios::binary) << test::TapBlock(0xFF, "abcdef");
    const std::filesystem::path file = work / "packets.bin";
    std::ofstream(file, std::ios::binary) << EncodeSuitePacket(MakeTextMessage(tap.string()), "");
    ui.answers = {TAnswer::No};  // the changed document is not saved first
    StartPeer(smOrlinspire, {"--send", "1", file.string()});
    ASSERT_TRUE(PumpUntil([&] { return W().DocumentName().FileName() == tap.string(); }))
        << (ui.questions.empty() ? "" : ui.questions[0]) << (ui.messages.empty() ? "" : ui.messages[0]);
    EXPECT_NE(Records(Doc()), before);
    W().setbuttonstates();
    EXPECT_NE(A("EditUndoAction")->toolTip().toStdString().find("Receive file"), std::string::npos);
    W().Undo();
    EXPECT_EQ(Records(Doc()), before);
}

}  // namespace
}  // namespace vc
