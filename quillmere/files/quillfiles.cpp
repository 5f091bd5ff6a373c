/*
 * Joins the editor's main form to the file window, the new-file dialog and the messages of the
 * suite's other programs. TQuillFiles hangs callbacks on the form's file commands and on the file
 * window, so opening, storing and saving pass through it while the rows themselves stay in the
 * form's document. Incoming messages are decoded, sorted by block type and turned into rows or an
 * inserted picture; outgoing content takes the opposite way, from rows to bytes to a named block.
 * The two windows are built on demand, so code that only asks about the file window tests its
 * pointer, while calling FileWindow() creates it. Much of the behaviour turns on start mode 1, an
 * editor hosted by another program.
 */
#include "quillmere/files/quillfiles.h"

#include <QAction>
#include <QDesktopServices>
#include <QUrl>

#include <filesystem>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

#include "controls/apphelpers.h"
#include "dialogs/composerform.h"
#include "controls/barprogress.h"
#include "controls/formresizing.h"
#include "formats/formats.h"
#include "formats/screen/basickeywords.h"
#include "model/blockformats.h"
#include "model/diskinfo.h"
#include "model/filetypetable.h"
#include "model/screenkinds.h"
#include "model/spectrumfile.h"
#include "model/textfields.h"
#include "model/userinterface.h"
#include "platform/commandline.h"
#include "platform/filehelpers.h"
#include "quillmere/editor/documentfiles.h"
#include "quillmere/editor/keywordhelp.h"
#include "quillmere/editor/programrows.h"
#include "quillmere/editor/syntaxcheck.h"
#include "quillmere/editor/variablesrows.h"
#include "quillmere/files/filelistform.h"
#include "quillmere/files/newfileform.h"
#include "quillmere/tools/ulapaletteeditor.h"
#include "quillmere/window/filecommands.h"
#include "quillmere/window/mainbars.h"
#include "quillmere/window/mainextras.h"
#include "quillmere/window/quillmainform.h"

namespace vc::quill {

// The page name is the keyword with its inner spaces as underscores, followed by the dialect's
// suffix: "GO TO" in dialect 2 gives "GO_TO_128k.htm". Dialects run from 1 to 4, so the empty
// entry at index 0 of the table only keeps the index equal to the dialect. An empty result means
// that there is no topic.
std::string KeywordHelpTopic(const std::string& keyword, int dialect) {
    static const char* const Suffix[5] = {"", "_48k", "_128k", "_BB3", "_BB4"};
    if (dialect < 1 || dialect > 4) return std::string();
    auto trim = [](std::string t) {
        const size_t a = t.find_first_not_of(' ');
        if (a == std::string::npos) return std::string();
        return t.substr(a, t.find_last_not_of(' ') - a + 1);
    };
    std::string topic = trim(keyword);
    for (char& c : topic)
        if (c == ' ') c = '_';
    if (!topic.empty() && topic.back() == '#') topic = trim(topic.substr(0, topic.size() - 1));
    // Reached with nothing left for a blank keyword or a lone "#"; without this test the result
    // would be a bare suffix such as "_48k.htm".
    if (topic.empty()) return std::string();
    return topic + Suffix[dialect] + ".htm";
}

namespace {

bool IsProgramOrVariables(blocktypes t) { return t == programblock || t == varsblock; }

// Runs a conversion into the editor's rows without touching the modified state: a block opened from
// the file window changes nothing of the file.
template <typename F>
bool KeepingModified(TEditorDocument& doc, F convert) {
    // The flag is put back whether the conversion succeeds or fails, and a document that was
    // already modified stays so.
    const bool modified = doc.Modified;
    const bool ok = convert();
    doc.Modified = modified;
    return ok;
}

}  // namespace

TQuillFiles::TQuillFiles(Tmainform& form, bool listen) : form_(form) {
    RegisterFormats();
    // The file window offers the loader types too.
    InstallComposerLoaders();
    // The composer's ULAplus palette bytes open this program's palette editor.
    Tdatablockcomposerform::PaletteEditor = [](QWidget* owner, uint8_t palette[64]) {
        TULAPlusPaletteEditorForm editor(owner);
        // The size of the composer that opens it.
        if (const TCustomDialogResizing* resizer = TCustomDialogResizing::OfWindow(owner))
            editor.SetIconScaling(resizer->IconScaling());
        return editor.Execute(palette);
    };
    // The handler is set before Listen is called, so a message that arrives at once finds it in
    // place.
    endpoint_ = std::make_unique<TSuiteEndpoint>(this);
    endpoint_->OnMessage = [this](const SuiteMessage& message, const TSuiteAddress& reply) {
        HandleMessage(message, reply);
    };
    if (listen) {
        // One string serves both switches in turn. ASDIALOG wins: when it says YES in any letter
        // case, INORLINSPIRE is not looked at.
        std::string value;
        const bool hosted = GetCommandLineParameter("ASDIALOG", value) && QString::fromStdString(value).toUpper() == u"YES";
        const bool inLauncher =
            !hosted && GetCommandLineParameter("INORLINSPIRE", value) && QString::fromStdString(value).toUpper() == u"YES";
        // 1 stands for hosted, 2 for started in the launcher, 0 for a program on its own.
        endpoint_->Listen(smQuillmere, hosted ? 1 : inLauncher ? 2 : 0);
        // A docked window need not ever become the active one: hosted, the start-up that reads the
        // switches runs now, so the first packet from the host finds the editor in its hosted mode.
        if (hosted) form.FirstActivation();
    }
    Configure();
}

// The callbacks hold a pointer to this object, and the form's command object would go on calling
// them after it is gone. The form must still be alive here, since its members are reached to clear
// them.
TQuillFiles::~TQuillFiles() {
    TFileCommands& commands = form_.FileCommands();
    commands.Container = {};
    commands.SendToHost = nullptr;
    form_.Extras().OnIconScaling = nullptr;
}

// The file window and the new-file dialog are made when first needed: most starts edit a program
// of their own and never show them.
Tfilelistform& TQuillFiles::FileWindow() {
    // The pointer is set before ConfigureFileWindow runs, because that method works on the window
    // through it. The callbacks are thus installed once for each window, before anyone receives a
    // reference to it.
    if (!fileWindow_) {
        fileWindow_ = std::make_unique<Tfilelistform>(&form_);
        ConfigureFileWindow();
        form_.PlaceWindowFromSettings(fileWindow_.get(), "FileWindow");
    }
    return *fileWindow_;
}

Tnewfileform& TQuillFiles::NewFileForm() {
    if (!newFileForm_) {
        newFileForm_ = std::make_unique<Tnewfileform>(&form_);
        // Made after the window passed its scaling to the dialogs: it takes the window's own.
        newFileForm_->SetIconScaling(form_.Settings().IconScaling);
    }
    return *newFileForm_;
}

void TQuillFiles::ConfigureFileWindow() {
    Tfilelistform& w = *fileWindow_;
    TFileWindow& fw = w.Window();
    fw.OwnModule = smQuillmere;
    fw.OnCanStore = [](blocktypes, const TBlockInfo&) { return true; };
    fw.OnIsEditableBlock = [](blocktypes t, const RawBytes*, const TBlockInfo&, int) { return IsProgramOrVariables(t); };
    fw.OnStoreEditorContent = [this](blocktypes t, RawBytes& stream, const TBlockInfo&) {
        TEditorDocument& doc = form_.Document();
        // Block type and editor mode must agree, or nothing is stored: a variables block asked for
        // while the editor is in BASIC mode gives false. The program is written to a buffer of its
        // own first, so a failed conversion leaves the caller's stream as it was.
        if (t == programblock && doc.EditorMode == emBasic) {
            ByteWriter out;
            if (!RowsToBasicProgram(doc, out)) return false;
            stream = out.take();
            return true;
        }
        if (t == varsblock && doc.EditorMode == emVariables) return RowsToVariables(doc, stream);
        return false;
    };
    fw.OnLoadBlockIntoEditor = [this](blocktypes t, const RawBytes& stream, const TBlockInfo&) {
        TEditorDocument& doc = form_.Document();
        bool ok = false;
        // The mode is switched before the rows are filled, so the content arrives in an editor
        // already set for its kind. Other block types leave ok false, yet the view is still laid
        // out and repainted.
        if (t == programblock) {
            form_.SetEditorMode(emBasic);
            ok = KeepingModified(doc, [&] { return BasicProgramToRows(doc, stream, false, true); });
        } else if (t == varsblock) {
            form_.SetEditorMode(emVariables);
            ok = KeepingModified(doc, [&] { return VariablesToRows(doc, stream, false, true); });
        }
        form_.Relayout();
        form_.RequestRepaint(1);
        return ok;
    };
    fw.OnModified = [this](bool) { form_.FileCommands().SetModified(true); };
    fw.OnBlockSelected = [this](int, blocktypes t, const TBlockInfo&, int, const RawBytes*) {
        // The keyboard goes to the text only for blocks that can be edited there; selecting
        // another kind leaves the focus where it is. The view is tested because the form may not
        // have one.
        if (IsProgramOrVariables(t) && form_.View()) form_.View()->setFocus();
    };
    // Asked afresh at each call, so the file window follows a document that has been renamed or
    // replaced by one of another type.
    fw.OnGetFileType = [this] { return form_.DocumentName().FileType(); };
    fw.OnConfirmLeave = [this] { return form_.FileCommands().AskSaveChanges(); };
    w.OnClose = [this] { form_.UpdateStatus(); };  // its toggle shows it closed
    w.SetEditableBlockTypes({programblock});
    w.SetVisualBlockTypes({tzxpictureblock, colouredcharmap, transparentcharmap, tzxseparatescreensblock, screensblock,
                           timexhicolorscreensblock, ctileblock});
    w.SetShowVisualBlocks(true);
    w.SetVisualInfoVisible(false);
    // It follows the window's icon scaling, from the one the settings gave.
    w.SetIconScaling(form_.Settings().IconScaling);
}

// Runs once, at the end of the constructor. The callbacks that merely query or hide the file
// window test fileWindow_ first, so that a start which never needs the window doesn't build it.
void TQuillFiles::Configure() {
    TFileCommands& commands = form_.FileCommands();
    commands.Container.LoadFile = [this](const std::string& name, bool askToAdd, bool implode) {
        bool loaded = false;
        {
            // The inner block ends the progress display before the window is shown or the failure
            // is returned.
            TProgressScope shown(FileWindow().ProgressBar());
            loaded = FileWindow().Window().LoadFile(name, askToAdd, implode);
        }
        if (!loaded) return false;
        FileWindow().show();
        return true;
    };
    commands.Container.SaveToFile = [this](const std::string& name) {
        TFileWindow& window = FileWindow().Window();
        TProgressScope shown(FileWindow().ProgressBar());
        // The file window's document loses its modified flag only after a successful save; a
        // failed one leaves it set.
        if (!window.SaveToFile(name)) return false;
        window.Document().SetModified(false);
        return true;
    };
    commands.Container.Clear = [this] {
        if (fileWindow_) fileWindow_->Window().Clear();
    };
    commands.Container.NewFile = [this](filetypes type) { FillNewFile(type); };
    commands.Container.SetVisible = [this](bool visible) {
        // Showing builds the window if need be, while hiding one that was never made does nothing.
        if (visible || fileWindow_) FileWindow().setVisible(visible);
    };
    commands.Container.IsVisible = [this] { return fileWindow_ && fileWindow_->isVisible(); };
    // Null until the window has been made, so callers must test it.
    commands.Container.Window = [this]() -> QWidget* { return fileWindow_.get(); };
    commands.SendToHost = [this] { return SendContentToHost(); };
    form_.Extras().OnIconScaling = [this](Ticonscaling scaling) {
        // A window made later takes the scaling from the settings in ConfigureFileWindow, so there
        // is nothing to pass on before it exists.
        if (fileWindow_) fileWindow_->SetIconScaling(scaling);
    };

    auto* help = new QAction(&form_);
    help->setObjectName(QStringLiteral("KeywordHelpAction"));
    help->setShortcut(QKeySequence::HelpContents);
    help->setShortcutContext(Qt::WindowShortcut);
    connect(help, &QAction::triggered, this, [this] { Help(); });
    // The action stands in no menu here, and Qt serves a shortcut only for actions added to a
    // widget; being a child of the form would not be enough.
    form_.addAction(help);

    // The File menu is found by its exact caption. If that text changes, the new-file action and
    // the send submenu are not created.
    for (QAction* menu : form_.menuBar()->actions()) {
        if (!menu->menu()) continue;
        if (menu->text() == u"&File") {
            // "New file..." heads the File menu; the send submenu follows it.
            QMenu* file = menu->menu();
            newFileAction_ = new QAction(QStringLiteral("New &file..."), file);
            newFileAction_->setObjectName(QStringLiteral("FileNewAction"));
            connect(newFileAction_, &QAction::triggered, this, [this] { NewFileCommand(); });
            // Both insertions below use this same action as their anchor, which gives the order:
            // new file, send submenu, former first entry. In an empty menu the value is null, and
            // Qt then appends instead.
            QAction* first = file->actions().value(0);
            file->insertAction(first, newFileAction_);
            form_.Bars().AddToBar(QStringLiteral("File bar"), newFileAction_, form_.Bars().Action(QStringLiteral("FileOpenAction")));
            sendMenu_ = new QMenu(QStringLiteral("Send editor content to ..."), file);
            sendMenu_->setObjectName(QStringLiteral("Menu_SendProgramTo"));
            QAction* tarnwick = sendMenu_->addAction(QStringLiteral("&Tarnwick"), this, [this] { SendContentToModule(smTarnwick); });
            tarnwick->setObjectName(QStringLiteral("SendToTarnwickAction"));
            QAction* lanternfen =
                sendMenu_->addAction(QStringLiteral("&Lanternfen"), this, [this] { SendContentToModule(smLanternfen); });
            lanternfen->setObjectName(QStringLiteral("SendToLanternfenAction"));
            // Only a program or variables block of the file window can be sent.
            connect(sendMenu_, &QMenu::aboutToShow, this, [this, tarnwick, lanternfen] {
                // Worked out each time the submenu opens, since the mode and the kind of document
                // can change between two openings.
                const bool on = form_.Document().EditorMode != emText && form_.FileCommands().FileWindowMode();
                tarnwick->setEnabled(on);
                lanternfen->setEnabled(on);
            });
            file->insertMenu(first, sendMenu_);
        }
    }
}

// ---- new files ----------------------------------------------------------------------------------

void TQuillFiles::NewFileCommand() {
    if (form_.StartMode() == 1) return;  // a hosted editor edits the block it was given
    int dskFormat = 0, dskKind = 2, trd = 0, mgt = 0, loader = 0;
    // The options returned here are not passed on. The dialog keeps them as its last choice, and
    // FillNewFile reads them from there.
    const filetypes type = NewFileForm().Execute(dskFormat, dskKind, trd, mgt, loader);
    // The question about unsaved changes comes after the dialog, so cancelling the dialog asks
    // nothing and changes nothing.
    if (type == invalidfile || !form_.FileCommands().AskSaveChanges()) return;
    const int mode = type == textfile || type == qmefile || type == qpdfile || type == qplfile ? emText : emBasic;
    form_.FileCommands().NewDocument(type, mode);
}

void TQuillFiles::FillNewFile(int t) {
    const filetypes type = static_cast<filetypes>(t);
    TFileWindow& w = FileWindow().Window();
    TSpectrumFile& doc = w.Document();
    // Taken as a copy, because the dialog's own answer is wiped at the end of this method.
    TNewFileChoice c = NewFileForm().LastChoice();
    // An answer for another type, or none, gives way to the defaults, as when ReceiveProgram
    // starts a tape without the dialog. With them a new DSK gets format 1 and image kind 0: the 0
    // for the format is raised to 1, and any image kind but 1 counts as 0.
    if (c.type != type) c = TNewFileChoice{type};
    // A new disk carries the format blocks its writer builds the image from.
    if (type == dskfile) AddDskFormatPreset(doc, c.dskFormat > 0 ? c.dskFormat : 1, c.dskImageKind == 1 ? 1 : 0);
    if (type == trdfile) AddTrdFormatPreset(doc, c.trdGeometry > 0 ? c.trdGeometry : 1);
    if (type == mgtfile || type == imgfile) AddMgtFormatPreset(doc, type == mgtfile ? 1 : 2);
    // The loader is tried only when one was chosen. If it can't be made, the file still gets a
    // plain program header and block, so there is something to edit.
    if (c.loaderKind == 0 || !w.NewFileWithLoader(c.loaderKind)) w.AddProgramHeaderAndBlock(false, awBoth, true, type);
    // Without this, a later file of the same type made without the dialog would inherit these
    // options.
    NewFileForm().ForgetChoice();
    FileWindow().show();
}

// ---- messages -----------------------------------------------------------------------------------

void TQuillFiles::HandleMessage(const SuiteMessage& message, const TSuiteAddress& replyAddress) {
    std::string text;
    RawBytes data;
    int code = -1;
    const int command = DecodeSuiteMessage(message, text, data, code);
    if (command == scFirstItem) {
        // The host's address is learned from the blocks it sends, and SendContentToHost can't
        // reply before one has come. A message without an address keeps the one already known.
        if (form_.StartMode() == 1 && !replyAddress.empty()) host_ = replyAddress;
        ReceiveBlock(text, data);
    } else if (command == scControlCode) {
        if (code == ccAccept) {
            form_.FileCommands().SaveDocument();
        } else if (code == ccCloseRequest) {
            // A second request while the first one is asked is passed over.
            if (closeRequestOpen_) return;
            closeRequestOpen_ = true;
            // An unmodified document closes without a question. For a modified one, any answer but
            // Yes keeps the editor open.
            const bool leave =
                !form_.Document().Modified || UserInterface().Ask(ExitWithoutSavingQuestion, true) == TAnswer::Yes;
            if (leave) {
                // Cleared before close(), so that the form closes with a document that no longer
                // counts as having unsaved changes.
                form_.FileCommands().SetModified(false);
                form_.close();
            }
            closeRequestOpen_ = false;
        }
    }
}

void TQuillFiles::ReceiveBlock(const std::string& record, const RawBytes& data) {
    blocktypes type = noblock;
    std::string values;
    if (!ParseBlockRecord(record, type, values)) return;
    // Capped at the largest int, so that the narrowing cannot turn a huge length negative.
    const int size = static_cast<int>(std::min<size_t>(data.size(), 0x7FFFFFFF));
    uint8_t kind = 0;
    // Screen blocks are accepted by their length as well as their type. One whose size matches no
    // screen kind fails both tests, matches no branch below and is dropped without a message; the
    // other picture types skip the size test.
    const bool screen = (type == screensblock || type == timexhicolorscreensblock) && ScreenKindFromSize(size, false, kind);
    const bool mlt = type == mltscreensblock && ScreenKindFromSize(size, true, kind);
    if (type == tzxpictureblock || type == colouredcharmap || type == transparentcharmap || screen || mlt) {
        // Screens get a fixed extension from their kind; the other pictures carry theirs in field
        // 2 of the record's values.
        std::string extension = screen ? "SCR" : mlt ? "MLT" : GetField(values, 2, '\x01');
        ReceivePicture(extension, data);
    } else if (type == programblock) {
        ReceiveProgram(data);
    } else if (type == varsblock) {
        ReceiveVariables(data);
    }
}

void TQuillFiles::ReceivePicture(const std::string& ext, const RawBytes& data) {
    if (data.size() >= 2147482623u) {
        UserInterface().ShowMessage(BlockTooBigMessage);
        return;
    }
    // An empty picture is ignored silently, before the document or its undo steps are touched.
    if (data.empty()) return;
    // The extension becomes exactly three characters, cut or padded with spaces and with only a to
    // z raised: "jpeg" gives "JPE" and "ab" gives "AB ".
    std::string extension = ext.substr(0, 3);
    for (char& ch : extension) ch = static_cast<char>(ch >= 'a' && ch <= 'z' ? ch - 32 : ch);
    extension.resize(3, ' ');
    form_.Document().InsertAtCursor(MakeEmbeddedFileItem(extension, data), ukInsertObject);
    // A screen shows as its picture, as an inserted one does.
    form_.FileCommands().BuildPreviews();
    form_.Relayout();
    form_.RequestRepaint(1);
}

void TQuillFiles::ReceiveProgram(const RawBytes& data) {
    TEditorDocument& doc = form_.Document();
    TFileCommands& commands = form_.FileCommands();
    const bool hosted = form_.StartMode() == 1;
    const bool basicMode = doc.EditorMode == emBasic || doc.EditorMode == emVariables;
    // There are three ways in. With a file window the program is added to the file; in text mode
    // it goes into a new tape once the user agrees; otherwise, and for a hosted editor in any
    // mode, it replaces the content of the editor.
    if (!hosted && commands.FileWindowMode()) {
        // The edited block keeps what was typed into it: the program comes as a block of its own.
        TFileWindow& w = FileWindow().Window();
        TSpectrumFile& file = w.Document();
        file.AddDataBlock(programblock, data.empty() ? TBlockData() : TBlockData(data), static_cast<int>(data.size()),
                          IsDiskFileType(form_.DocumentName().FileType()) ? -1 : 0, false);
        w.Notify();
        w.SelectAndOpenBlock(file.BlockCount() - 1);
        // Opening the new block may not succeed, for instance when the user declines to leave the
        // present one. The undo steps are restarted only if the new block is really the edited
        // one; the block stays in the file either way.
        if (w.EditedIndex() == file.BlockCount() - 1) {
            doc.RecordUndoStep(ukRestart);
            commands.SetModified(true);
        }
        return;
    }
    if (!hosted && !basicMode) {
        // Refusing either question drops the program and leaves the document as it was.
        if (UserInterface().Ask(NewTapeQuestion, true) != TAnswer::Yes) return;
        if (!commands.AskSaveChanges()) return;
        commands.NewDocument(tzxfile, emBasic);
        commands.LoadFontFiles();
        // The new tape's empty program block is the edited one: the program goes into it.
        doc.RecordUndoStep(ukReceiveProgram);
    } else {
        if (!commands.AskSaveChanges()) return;
        form_.SetEditorMode(emBasic);
        doc.RecordUndoStep(ukReceiveProgram);
    }
    // The sender still has what arrived: nothing is changed until the user edits it.
    if (BasicProgramToRows(doc, data, true, false)) commands.SetModified(false);
    form_.Relayout();
    form_.RequestRepaint(1);
}

void TQuillFiles::ReceiveVariables(const RawBytes& data) {
    TEditorDocument& doc = form_.Document();
    TFileCommands& commands = form_.FileCommands();
    const bool hosted = form_.StartMode() == 1;
    // Accepted where programs are: hosted, or in BASIC or variables mode without a container file.
    const bool accept = (hosted || doc.EditorMode != emText) && !commands.FileWindowMode();
    // A document with a file window is refused even in a hosted editor, unlike in ReceiveProgram,
    // which adds a block in that case when not hosted. The present content is left alone.
    if (!accept) {
        UserInterface().ShowMessage(VariablesOnlyInBasicMessage);
        return;
    }
    if (!commands.AskSaveChanges()) return;
    form_.SetEditorMode(emVariables);
    doc.RecordUndoStep(ukReceiveVariables);
    // If the conversion fails, the modified state is not cleared.
    if (VariablesToRows(doc, data, true, false)) commands.SetModified(false);
    form_.Relayout();
    form_.RequestRepaint(1);
}

// ---- help ---------------------------------------------------------------------------------------

std::string TQuillFiles::KeywordAtCaret() const {
    const TEditorDocument& doc = form_.Document();
    // The caret's position and dialect come from the painter, so there is no keyword until it has
    // found the caret.
    if (doc.EditorMode == emText || !form_.Painter().caret.found) return std::string();
    // The qualified name is needed: this method hides the free function of the same name, and a
    // plain call would look only at the member.
    return vc::quill::KeywordAtCaret(doc, form_.Painter().caret.state.dialect);
}

void TQuillFiles::Help() {
    const std::string keyword = KeywordAtCaret();
    // Emptied first, so that it stays empty whenever no keyword page is reached.
    lastHelpTopic_.clear();
    // General help is the fallback for context-help mode, for a caret on no keyword and for
    // variables mode, even if a keyword was found there.
    if (form_.Extras().ContextHelpMode() || keyword.empty() || form_.Document().EditorMode != emBasic) {
        bool callHelp = false;
        DispatchHelp(0, HelpContextOf(&form_), callHelp);
        return;
    }
    const std::string topic = KeywordHelpTopic(keyword, form_.Painter().caret.state.dialect);
    if (topic.empty()) return;
    // Recorded before the file is looked for, so the topic is known even when the help file is
    // missing. The form is the help file's name, "::/" and the page, such as "GO_TO_48k.htm".
    lastHelpTopic_ = std::string(KeywordHelpFile) + "::/" + topic;
    // The viewer is given the file; a page inside it cannot be named to it.
    const std::string file = ProgramDirectory() + KeywordHelpFile;
    if (std::filesystem::exists(file))
        QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(file)));
    else
        UserInterface().ShowMessage(NoHelpMessage);
}

// ---- sending ------------------------------------------------------------------------------------

bool TQuillFiles::ContentAsBlock(int& type, RawBytes& bytes) {
    TEditorDocument& doc = form_.Document();
    // The type is set only after a conversion has succeeded, so it stays 0 on failure and in text
    // mode, which has no block form.
    type = 0;
    bytes.clear();
    if (doc.EditorMode == emBasic) {
        ByteWriter out;
        if (!RowsToBasicProgram(doc, out)) return false;
        bytes = out.take();
        type = programblock;
        return true;
    }
    if (doc.EditorMode == emVariables) {
        if (!RowsToVariables(doc, bytes)) return false;
        type = varsblock;
        return true;
    }
    return false;
}

// The edited block is stored in the file window first, then the rows are converted again for the
// message. Each failure marks the document as modified, so content that did not reach the host is
// not taken for saved.
bool TQuillFiles::SendContentToHost() {
    TFileCommands& commands = form_.FileCommands();
    if (!FileWindow().Window().StoreEditorContent()) {
        UserInterface().ShowMessage(SaveBlockFailedMessage);
        commands.SetModified(true);
        return false;
    }
    int type = 0;
    RawBytes bytes;
    if (!ContentAsBlock(type, bytes)) {
        commands.SetModified(true);
        return false;
    }
    // A throwaway file with a single block, used only to obtain the record that describes it; the
    // bytes travel beside the record.
    TSpectrumFile block;
    block.AddDataBlock(static_cast<blocktypes>(type), bytes.empty() ? TBlockData() : TBlockData(bytes),
                       static_cast<int>(bytes.size()), -1, false);
    // An unknown host counts as a failed send, and the short circuit keeps the empty address from
    // being used.
    const bool sent = !host_.empty() &&
                      SendNamedDataToWindow(endpoint_->Address(), block.GetBlockRecord(0), bytes, false, host_);
    if (!sent) {
        // The changes were not handed over: they stay, and count as unsaved.
        commands.SetModified(true);
        UserInterface().ShowMessage(SendToHostFailedMessage);
        return false;
    }
    commands.SetModified(false);
    return true;
}

// Sends a copy to another program of the suite. Unlike SendContentToHost it leaves the modified
// flag alone, since the copy doesn't save the document.
bool TQuillFiles::SendContentToModule(int module) {
    if (!FileWindow().Window().StoreEditorContent()) {
        UserInterface().ShowMessage(SaveBlockFailedMessage);
        return false;
    }
    int type = 0;
    RawBytes bytes;
    // No message is shown here, so text mode or a failed conversion ends quietly with false.
    if (!ContentAsBlock(type, bytes)) return false;
    TSpectrumFile block;
    block.AddBlock(static_cast<blocktypes>(type), {}, bytes.empty() ? TBlockData() : TBlockData(bytes),
                   static_cast<int>(bytes.size()), -1, false);
    if (!SendNamedDataToModule(endpoint_->Address(), module, block.GetBlockRecord(0), false, true, &bytes)) {
        UserInterface().ShowMessage(GetModuleDisplayName(module) + " not found. Please open it and try again!");
        return false;
    }
    return true;
}

}  // namespace vc::quill
