// Quillmere's file window joined to the main window, and what it does with the suite's messages:
// hosted editing, received programs and pictures, control codes.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMessageBox>
#include <QProcess>
#include <QThread>
#include <QTimer>
#include <QMenu>
#include <QTemporaryDir>

#include <cstdlib>
#include <fstream>

#include "controls/apphelpers.h"
#include "dialogs/composerform.h"
#include "model/diskinfo.h"
#include "model/newblocks.h"
#include "model/selection.h"
#include "platform/commandline.h"
#include "platform/registry.h"
#include "quillmere/editor/documentfiles.h"
#include "quillmere/editor/programrows.h"
#include "quillmere/files/filelistform.h"
#include "quillmere/files/quillfiles.h"
#include "quillmere/tools/ulapaletteeditor.h"
#include "quillmere/window/filecommands.h"
#include "quillmere/window/quillmainform.h"
#include "suite/suitetransport.h"
#include "support/qtwait.h"
#include "support/testsupport.h"

namespace vc::quill {
namespace {

// 10 PRINT "A"
const RawBytes kProgram("\x00\x0a\x05\x00\xf5\x22\x41\x22\x0d", 9);
// 20 STOP
const RawBytes kOther("\x00\x14\x02\x00\xe2\x0d", 6);

struct FakeTransport : TSuiteTransport {
    struct Sent {
        TSuiteAddress target;
        SuiteMessage message;
    };
    std::vector<Sent> sent;
    bool reachable = true;
    std::vector<TModuleRecord> modules;
    std::vector<TModuleRecord> RunningModules() override { return modules; }
    bool Deliver(const TSuiteAddress& target, const SuiteMessage& message, const TSuiteAddress&) override {
        if (!reachable) return false;
        sent.push_back({target, message});
        return true;
    }
    bool StartProgram(const std::string&, const std::vector<std::string>&, int64_t&) override { return false; }
    bool ProcessRunning(int64_t) override { return false; }
};

// The user who takes their time: a dialog stays open for so many milliseconds.
void KeepDialogOpen(int milliseconds) {
    if (milliseconds <= 0) return;
    QMessageBox box(QMessageBox::Question, QStringLiteral("Confirmation..."), QStringLiteral("A question"),
                    QMessageBox::Yes | QMessageBox::No);
    QTimer::singleShot(milliseconds, &box, &QDialog::accept);
    box.exec();
}

// Answers questions from a script (after answerDelay ms) and can act while a question is open.
struct ReentrantUi : TScriptedUserInterface {
    std::function<void()> whileAsking;
    int answerDelay = 0;
    TAnswer Ask(const std::string& text, bool withCancel) override {
        if (whileAsking) {
            auto f = std::move(whileAsking);
            whileAsking = nullptr;
            f();
        }
        KeepDialogOpen(answerDelay);
        return TScriptedUserInterface::Ask(text, withCancel);
    }
};

class QuillSuite : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(settings_.isValid());
        SetSettingsDirectory(std::filesystem::path(settings_.path().toStdString()));
        SetSuiteTransport(&transport_);
    }
    void Start(bool hosted) {
        SetCommandLineArguments(hosted ? std::vector<std::string>{"/ASDIALOG=YES"} : std::vector<std::string>{});
        form_ = std::make_unique<Tmainform>();
        form_->FirstActivation();
        files_ = std::make_unique<TQuillFiles>(*form_, listen_);
        // The block composer's dialog stands aside: a new program gets a tape header.
        files_->FileWindow().Window().OnComposeBlocks = [this](const std::string&, const Tblockarray& types, int& index,
                                                                int& added) {
            KeepDialogOpen(ui_.answerDelay);
            ++composed_;
            TSpectrumFile& doc = files_->FileWindow().Document();
            if (types.empty() || types[0] != tapeprogramheader || !NewTapeProgramHeader(doc, 0, 0, "prog", 0)) return false;
            index = doc.BlockCount() - 1;
            added = 1;
            return true;
        };
    }
    void TearDown() override {
        files_.reset();
        form_.reset();
        SetSuiteTransport(nullptr);
        SetSettingsDirectory({});
        SetCommandLineArguments(std::vector<std::string>{});
    }
    void Receive(blocktypes type, const RawBytes& data, const TSuiteAddress& from = "host") {
        TSpectrumFile block;
        block.AddDataBlock(type, data.empty() ? TBlockData() : TBlockData(data), static_cast<int>(data.size()), -1, false);
        files_->HandleMessage(MakeNamedDataMessage(block.GetBlockRecord(0), data, false), from);
    }
    void Control(int code) { files_->HandleMessage(MakeControlCodeMessage(code), "host"); }
    RawBytes EditorProgram() {
        ByteWriter out;
        EXPECT_TRUE(RowsToBasicProgram(form_->Document(), out));
        return out.take();
    }
    TFileWindow& Window() { return files_->FileWindow().Window(); }

    QTemporaryDir settings_;
    FakeTransport transport_;
    ReentrantUi ui_;
    TUserInterfaceScope scope_{ui_};
    std::unique_ptr<Tmainform> form_;
    std::unique_ptr<TQuillFiles> files_;
    bool listen_ = false;  // the window's own socket (tests with a second process)
    int composed_ = 0;
};

TEST_F(QuillSuite, TheComposersPaletteBytesOpenQuillmeresPaletteEditor) {
    Tdatablockcomposerform::PaletteEditor = nullptr;
    Start(false);
    ASSERT_TRUE(Tdatablockcomposerform::PaletteEditor);
    uint8_t palette[64];
    std::fill(std::begin(palette), std::end(palette), 0x1C);
    bool ours = false;
    QTimer::singleShot(0, [&] {
        if (QWidget* dialog = QApplication::activeModalWidget()) {
            ours = dynamic_cast<TULAPlusPaletteEditorForm*>(dialog) != nullptr;
            if (auto* d = qobject_cast<QDialog*>(dialog)) d->reject();
        }
    });
    EXPECT_FALSE(Tdatablockcomposerform::PaletteEditor(form_.get(), palette));
    EXPECT_TRUE(ours);
    EXPECT_EQ(palette[0], 0x1C) << "Cancel leaves the bytes";
    Tdatablockcomposerform::PaletteEditor = nullptr;
}

TEST_F(QuillSuite, HostedEditingSendsTheBlockBackOnAccept) {
    Start(true);
    ASSERT_EQ(form_->StartMode(), 1);
    Receive(programblock, kProgram);
    EXPECT_EQ(files_->HostAddress(), "host");
    EXPECT_EQ(form_->Document().EditorMode, emBasic);
    EXPECT_EQ(EditorProgram(), kProgram);
    EXPECT_FALSE(form_->Document().Modified);

    // A second program from the host is no change of the user's either.
    Receive(programblock, kOther);
    EXPECT_EQ(EditorProgram(), kOther);
    EXPECT_FALSE(form_->Document().Modified);
    // Changed content (here: rows changed in the editor): accept sends it back as a program block.
    BasicProgramToRows(form_->Document(), kOther, false, false);
    form_->FileCommands().SetModified(true);
    Control(ccAccept);
    ASSERT_EQ(transport_.sent.size(), 1u);
    EXPECT_EQ(transport_.sent[0].target, "host");
    std::string record;
    RawBytes data;
    int code = 0;
    ASSERT_EQ(DecodeSuiteMessage(transport_.sent[0].message, record, data, code), scFirstItem);
    EXPECT_EQ(data, kOther);
    blocktypes type = noblock;
    std::string values;
    ASSERT_TRUE(ParseBlockRecord(record, type, values));
    EXPECT_EQ(type, programblock);
    EXPECT_FALSE(form_->Document().Modified);
}

TEST_F(QuillSuite, AFailedHostedSendKeepsTheChangesAndSaysSo) {
    Start(true);
    Receive(programblock, kProgram);
    BasicProgramToRows(form_->Document(), kOther, false, false);
    form_->FileCommands().SetModified(true);
    transport_.reachable = false;
    EXPECT_FALSE(files_->SendContentToHost());
    EXPECT_TRUE(form_->Document().Modified);
    ASSERT_FALSE(ui_.messages.empty());
    EXPECT_EQ(ui_.messages.back(), SendToHostFailedMessage);
    // Through the accept code too: the window stays and the changes count as unsaved.
    ui_.messages.clear();
    Control(ccAccept);
    EXPECT_TRUE(form_->Document().Modified);
    EXPECT_EQ(ui_.messages, std::vector<std::string>{SendToHostFailedMessage});
}

TEST_F(QuillSuite, CloseRequestWithChangesAsksOnceAndNoKeepsTheWindow) {
    Start(true);
    form_->show();
    Receive(programblock, kProgram);
    form_->FileCommands().SetModified(true);
    // A second request while the question is open is passed over.
    ui_.whileAsking = [this] { Control(ccCloseRequest); };
    ui_.answers = {TAnswer::No};
    Control(ccCloseRequest);
    ASSERT_EQ(ui_.questions.size(), 1u);
    EXPECT_EQ(ui_.questions[0], ExitWithoutSavingQuestion);
    EXPECT_TRUE(form_->isVisible());
    EXPECT_TRUE(form_->Document().Modified);
    // Yes: unmodified, and the window closes without a further question.
    ui_.answers = {TAnswer::Yes};
    Control(ccCloseRequest);
    EXPECT_FALSE(form_->Document().Modified);
    EXPECT_FALSE(form_->isVisible());
    EXPECT_EQ(ui_.questions.size(), 2u);
}

TEST_F(QuillSuite, AProgramReceivedBesideAFileGoesIntoABlockOfItsOwn) {
    Start(false);
    form_->FileCommands().NewDocument(wendletapefile, emBasic);
    TSpectrumFile& file = Window().Document();
    const int edited = Window().EditedIndex();
    ASSERT_GE(edited, 0);
    BasicProgramToRows(form_->Document(), kOther, false, false);  // typed into the edited block
    form_->FileCommands().SetModified(false);

    Receive(programblock, kProgram, "tarnwick");
    EXPECT_TRUE(ui_.questions.empty());
    EXPECT_EQ(file.GetBlockDataString(edited), kOther);  // what was typed, stored on leaving it
    EXPECT_EQ(Window().EditedIndex(), file.BlockCount() - 1);
    EXPECT_EQ(file.GetBlockDataString(Window().EditedIndex()), kProgram);
    EXPECT_EQ(EditorProgram(), kProgram);
    EXPECT_TRUE(form_->Document().Modified);
}

TEST_F(QuillSuite, PicturesGoInAsObjectsAndOddScreensAreIgnored) {
    Start(false);
    const size_t rows = form_->Document().Rows.size();
    const std::string before = form_->Document().Rows[0];
    Receive(screensblock, RawBytes(100, 'x'));
    EXPECT_EQ(form_->Document().Rows[0], before);
    Receive(screensblock, RawBytes(6912, '\x38'));
    ASSERT_EQ(form_->Document().Rows.size(), rows);
    const std::string& row = form_->Document().Rows[0];
    EXPECT_NE(row.find("SCR"), std::string::npos);
    EXPECT_GT(row.size(), 6912u);
    // It shows as its picture, not as the object's box.
    const size_t object = row.find(static_cast<char>(23));
    ASSERT_NE(object, std::string::npos);
    EXPECT_FALSE(EmbeddedPreviewBytes(std::string_view(row).substr(object)).empty());
}

TEST_F(QuillSuite, VariablesOnlyWhereTheyCanBeEdited) {
    Start(false);
    form_->FileCommands().NewDocument(wendletapefile, emBasic);
    Receive(varsblock, RawBytes("\x61\x00\x00\x05\x00\x00\x80", 7));
    EXPECT_EQ(ui_.messages, std::vector<std::string>{VariablesOnlyInBasicMessage});
}

TEST_F(QuillSuite, ANewTapeIsSavedWithTheTypedProgram) {
    Start(false);
    form_->FileCommands().NewDocument(wendletapefile, emBasic);
    EXPECT_TRUE(files_->FileWindow().isVisible());
    TSpectrumFile& file = Window().Document();
    ASSERT_EQ(file.BlockCount(), 2);
    BasicProgramToRows(form_->Document(), kProgram, false, false);
    vc::test::TempDir dir;
    const std::string name = (dir / "new.tap").string();
    ASSERT_TRUE(form_->FileCommands().SaveDocumentAs(name));
    const RawBytes tap = vc::test::ReadFile(name);
    // Opened again, the file window shows it with its program in the editor.
    files_->FileWindow().hide();
    form_->FileCommands().OpenDocument(name);
    EXPECT_TRUE(files_->FileWindow().isVisible());
    EXPECT_EQ(EditorProgram(), kProgram);
    // Header of 19 bytes announcing 9, then the 9 program bytes with flag and parity.
    ASSERT_EQ(tap.size(), 2 + 19 + 2 + 11u);
    EXPECT_EQ(static_cast<uint8_t>(tap[2 + 12]), 9);
    EXPECT_EQ(tap.substr(2 + 19 + 3, 9), kProgram);
}

// A file that fails to read leaves the file window empty: a save afterwards must not write that
// empty document over the file opened before it.
TEST_F(QuillSuite, AFailedOpenDoesNotLetASaveEmptyTheFileBefore) {
    Start(false);
    form_->FileCommands().NewDocument(wendletapefile, emBasic);
    BasicProgramToRows(form_->Document(), kProgram, false, false);
    vc::test::TempDir dir;
    const std::string good = (dir / "good.tap").string();
    ASSERT_TRUE(form_->FileCommands().SaveDocumentAs(good));
    const RawBytes saved = vc::test::ReadFile(good);
    const std::string broken = (dir / "broken.tzx").string();
    vc::test::WriteFile(broken, RawBytes("ZXTape!\x1a\x01\x20\xff", 11));
    form_->FileCommands().OpenDocument(broken);
    EXPECT_EQ(ui_.messages, std::vector<std::string>{"Unexpected end of file!"});
    // The program still stands in the editor; it is changed and saved.
    EXPECT_EQ(EditorProgram(), kProgram);
    BasicProgramToRows(form_->Document(), kOther, false, false);
    form_->FileCommands().SetModified(true);
    int asked = 0;
    TFileCommands::FileNameHook = [&asked](const QString&, const QString&, bool) {
        ++asked;
        return QString();
    };
    form_->FileCommands().SaveDocument();
    TFileCommands::FileNameHook = nullptr;
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(vc::test::ReadFile(good), saved);
}

TEST_F(QuillSuite, ANewDiskCarriesItsFormatAndAProgramWithoutPause) {
    Start(false);
    files_->FillNewFile(dskfile);
    TSpectrumFile& file = Window().Document();
    int dskType = -1;
    EXPECT_TRUE(HasDskFormatBlocks(file, dskType));
    const int edited = Window().EditedIndex();
    ASSERT_GE(edited, 0);
    EXPECT_EQ(file.GetBlockType(edited), programblock);
    EXPECT_EQ(file.GetPauseText(edited), "");
}

TEST_F(QuillSuite, TheEditedProgramGoesToTarnwickOrLanternfenIsNotFound) {
    Start(false);
    form_->FileCommands().NewDocument(wendletapefile, emBasic);
    BasicProgramToRows(form_->Document(), kProgram, false, false);
    TModuleRecord tarnwick;
    tarnwick.module = smTarnwick;
    tarnwick.processId = 1;
    tarnwick.address = "tarnwick-socket";
    transport_.modules = {tarnwick};
    ASSERT_TRUE(files_->SendContentToModule(smTarnwick));
    ASSERT_EQ(transport_.sent.size(), 1u);
    EXPECT_EQ(transport_.sent[0].target, "tarnwick-socket");
    std::string record;
    RawBytes data;
    int code = 0;
    ASSERT_EQ(DecodeSuiteMessage(transport_.sent[0].message, record, data, code), scFirstItem);
    EXPECT_EQ(data, kProgram);
    // The content was stored into its block first.
    EXPECT_EQ(Window().Document().GetBlockDataString(Window().EditedIndex()), kProgram);

    EXPECT_FALSE(files_->SendContentToModule(smLanternfen));
    EXPECT_EQ(ui_.messages, std::vector<std::string>{"Lanternfen not found. Please open it and try again!"});
    // The submenu offers it only for a block of the file window.
    ASSERT_NE(files_->SendMenu(), nullptr);
    emit files_->SendMenu()->aboutToShow();
    EXPECT_TRUE(files_->SendMenu()->actions()[0]->isEnabled());
}

// The editor on its own socket and a second program (the suite's stand-in) sending to it: a
// question the user answers after the sender has stopped waiting must not take the editor down.
class QuillSuitePeer : public QuillSuite {
protected:
    void SetUp() override {
        QuillSuite::SetUp();
        SetSuiteTransport(nullptr);
        const char* old = std::getenv("XDG_RUNTIME_DIR");
        if (old) oldRuntime_ = old;
        hadRuntime_ = old != nullptr;
        setenv("XDG_RUNTIME_DIR", runtime_.path().c_str(), 1);
        chmod(runtime_.path().c_str(), 0700);
        listen_ = true;
    }
    void TearDown() override {
        if (peer_) {
            peer_->kill();
            peer_->waitForFinished(3000);
        }
        QuillSuite::TearDown();
        if (hadRuntime_) setenv("XDG_RUNTIME_DIR", oldRuntime_.c_str(), 1);
        else unsetenv("XDG_RUNTIME_DIR");
    }
    // The stand-in sends the packets to this editor's socket, waiting at most limit ms for each
    // answer; the line it logs afterwards: "sent", each send's result, the milliseconds taken.
    std::string SendFromPeer(const std::vector<SuiteMessage>& messages, int limit) {
        RawBytes packets;
        for (const SuiteMessage& m : messages) packets += EncodeSuitePacket(m, "");
        const std::filesystem::path file = runtime_ / "packets.bin";
        std::ofstream(file, std::ios::binary | std::ios::trunc) << packets;
        const std::filesystem::path log = runtime_ / "peer.log";
        std::filesystem::remove(log);
        peer_ = std::make_unique<QProcess>();
        peer_->start(QStringLiteral(VC_SUITEPEER),
                     {"--log", QString::fromStdString(log.string()), "--answer-limit", QString::number(limit),
                      "--send-to", QString::fromStdString(files_->Endpoint().Address()),
                      QString::fromStdString(file.string())});
        EXPECT_TRUE(peer_->waitForStarted(5000));
        QElapsedTimer clock;
        clock.start();
        for (;;) {
            std::ifstream in(log);
            std::string line;
            if (std::getline(in, line) && line.rfind("sent", 0) == 0) return line;
            if (clock.elapsed() > 10000) return "no answer";
            QCoreApplication::processEvents();
            QThread::msleep(5);
        }
    }
    // Lets the handler of what arrived run (the editor handles packets from its event loop).
    static void Settle(const std::function<bool()>& done) { vc::test::PumpUntil(done, 5000); }
    static SuiteMessage ProgramMessage(const RawBytes& data) {
        TSpectrumFile block;
        block.AddDataBlock(programblock, TBlockData(data), static_cast<int>(data.size()), -1, false);
        return MakeNamedDataMessage(block.GetBlockRecord(0), data, false);
    }
    // "sent R MS": R the results, MS the time the sends took.
    static int SentMilliseconds(const std::string& line) { return std::atoi(line.substr(line.rfind(' ') + 1).c_str()); }

    vc::test::TempDir runtime_;
    std::unique_ptr<QProcess> peer_;

private:
    bool hadRuntime_ = false;
    std::string oldRuntime_;
};

TEST_F(QuillSuitePeer, AProgramForANewTapeIsTakenOnceHoweverLongTheUserTakes) {
    // Answered at once, and after the sender's limit has passed.
    for (const int delay : {0, 600}) {
        SCOPED_TRACE(delay);
        Start(false);
        composed_ = 0;
        ui_.questions.clear();
        ui_.answerDelay = delay;
        ui_.answers = {TAnswer::Yes};
        const std::string sent = SendFromPeer({ProgramMessage(kProgram)}, 150);
        ASSERT_EQ(sent.substr(0, 7), "sent 1 ");
        if (delay > 0) EXPECT_LT(SentMilliseconds(sent), delay) << "the sender does not wait for the dialogs";
        Settle([&] { return composed_ == 1 && form_->Document().EditorMode == emBasic; });
        EXPECT_EQ(ui_.questions, std::vector<std::string>{NewTapeQuestion});
        EXPECT_EQ(composed_, 1) << "the new tape's header was made once";
        EXPECT_EQ(EditorProgram(), kProgram);
        // What arrived is no change of the user's.
        EXPECT_FALSE(form_->Document().Modified);
        EXPECT_EQ(peer_->state(), QProcess::Running) << "the sender goes on";
        peer_->kill();
        peer_->waitForFinished(3000);
        peer_.reset();
        files_.reset();
        form_.reset();
    }
}

TEST_F(QuillSuitePeer, ACloseRequestAnsweredLateKeepsTheWorkAndTheNextOneIsAskedAgain) {
    Start(true);
    form_->show();
    Receive(programblock, kProgram);
    EXPECT_FALSE(form_->Document().Modified);
    BasicProgramToRows(form_->Document(), kOther, false, false);
    form_->FileCommands().SetModified(true);
    // "No" to leaving without saving, given after the host has stopped waiting.
    ui_.answerDelay = 600;
    ui_.answers = {TAnswer::No};
    const std::string sent = SendFromPeer({MakeControlCodeMessage(ccCloseRequest)}, 150);
    ASSERT_EQ(sent.substr(0, 7), "sent 1 ");
    EXPECT_LT(SentMilliseconds(sent), 600);
    Settle([&] { return !ui_.questions.empty(); });  // noted once answered
    EXPECT_EQ(ui_.questions, std::vector<std::string>{ExitWithoutSavingQuestion});
    EXPECT_TRUE(form_->isVisible());
    EXPECT_TRUE(form_->Document().Modified);
    EXPECT_EQ(EditorProgram(), kOther);
    EXPECT_EQ(peer_->state(), QProcess::Running) << "the sender goes on";
    peer_->kill();
    peer_->waitForFinished(3000);
    // The request is not stuck: the next one is asked, and Yes closes the window.
    ui_.answerDelay = 0;
    ui_.answers = {TAnswer::Yes};
    ASSERT_EQ(SendFromPeer({MakeControlCodeMessage(ccCloseRequest)}, 150).substr(0, 7), "sent 1 ");
    Settle([&] { return !form_->isVisible(); });
    EXPECT_EQ(ui_.questions.size(), 2u);
    EXPECT_FALSE(form_->isVisible());
}

TEST(KeywordHelp, TopicsFollowTheKeywordAndDialect) {
    struct Case {
        const char* keyword;
        int dialect;
        const char* topic;
    };
    for (const Case& c : {Case{"OPEN #", 2, "OPEN__128k.htm"}, Case{" PRINT ", 1, "PRINT_48k.htm"},
                          Case{"DEF PROC", 3, "DEF_PROC_BB3.htm"}, Case{"#", 4, ""}, Case{"PRINT", 0, ""}})
        EXPECT_EQ(KeywordHelpTopic(c.keyword, c.dialect), c.topic) << c.keyword;
}

TEST_F(QuillSuite, HelpOnAKeywordAsksForItsPage) {
    Start(false);
    form_->resize(640, 400);
    form_->SetEditorMode(emBasic);
    form_->Document().SetRows({std::string("  10 ") + static_cast<char>(0xF5) + static_cast<char>(item::Cursor)});
    form_->Relayout();
    form_->RepaintEditor(false);
    ASSERT_EQ(files_->KeywordAtCaret(), "PRINT");
    files_->Help();
    EXPECT_EQ(files_->LastHelpTopic(), "spectrumbasic.chm::/PRINT_48k.htm");
    EXPECT_EQ(ui_.messages, std::vector<std::string>{NoHelpMessage});
    // Not on a keyword: the program's own help.
    form_->Document().SetRows({std::string("  10 ") + static_cast<char>(item::Cursor)});
    form_->Relayout();
    form_->RepaintEditor(false);
    files_->Help();
    EXPECT_TRUE(files_->LastHelpTopic().empty());
}

}  // namespace
}  // namespace vc::quill
