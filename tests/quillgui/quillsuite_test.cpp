// Quillmere's file window joined to the main window, and what it does with the suite's messages:
// hosted editing, received programs and pictures, control codes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <QMenu>
#include <QTemporaryDir>

#include "controls/apphelpers.h"
#include "dialogs/composerform.h"
#include "model/diskinfo.h"
#include "model/newblocks.h"
#include "model/selection.h"
#include "platform/commandline.h"
#include "platform/registry.h"
#include "quillmere/editor/programrows.h"
#include "quillmere/files/filelistform.h"
#include "quillmere/files/quillfiles.h"
#include "quillmere/tools/ulapaletteeditor.h"
#include "quillmere/window/filecommands.h"
#include "quillmere/window/quillmainform.h"
#include "suite/suitetransport.h"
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

// Answers questions from a script and can act while a question is open.
struct ReentrantUi : TScriptedUserInterface {
    std::function<void()> whileAsking;
    TAnswer Ask(const std::string& text, bool withCancel) override {
        if (whileAsking) {
            auto f = std::move(whileAsking);
            whileAsking = nullptr;
            f();
        }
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
        files_ = std::make_unique<TQuillFiles>(*form_, false);
        // The block composer's dialog stands aside: a new program gets a tape header.
        files_->FileWindow().Window().OnComposeBlocks = [this](const std::string&, const Tblockarray& types, int& index,
                                                                int& added) {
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

    // Changed content (here: a second program from the host's side): accept sends it back as a
    // program block.
    Receive(programblock, kOther);
    EXPECT_TRUE(form_->Document().Modified);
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
    EXPECT_NE(form_->Document().Rows[0].find("SCR"), std::string::npos);
    EXPECT_GT(form_->Document().Rows[0].size(), 6912u);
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
