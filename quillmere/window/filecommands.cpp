/*
 * Carries out the editor window's file, clipboard, print and insert commands. Opening unpacks an
 * archive member if needed, asks about unsaved changes and then, by file type, gives the file to
 * the file window or reads it into the document; saving splits the same way on fileWindowMode_.
 * The file window is reached through the Container callbacks, which may be unset and are tested
 * before use. Pictures of embedded objects are added after loading or inserting and taken out
 * while a file is written. Edits usually end with a new layout, SetModified where needed and a
 * repaint request.
 */
#include "quillmere/window/filecommands.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDesktopServices>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QInputDialog>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QUrl>

#include "controls/apphelpers.h"
#include "controls/blocklistview.h"
#include "controls/bytesequence.h"
#include "formats/screen/zxdisplay.h"
#include "model/blocksearch.h"
#include "model/crc32.h"
#include "model/filetypetable.h"
#include "model/headerediting.h"
#include "model/spectrumfile.h"
#include "model/userinterface.h"
#include "platform/commandline.h"
#include "platform/filehelpers.h"
#include "quillmere/tools/charactergrid.h"
#include "quillmere/tools/printpreview.h"
#include "quillmere/window/quillmainform.h"
#include "suite/archive/archivefile.h"
#include "suite/archiveform.h"
#include "suite/runfile.h"

namespace vc::quill {

// While a hook is set it takes the place of the dialog or desktop call it is named after; an empty
// one leaves the real thing in use. They are static and so shared by all windows.
std::function<QString(const QString&, const QString&, bool)> TFileCommands::FileNameHook;
std::function<bool(const QString&, const QString&, QString&)> TFileCommands::InputHook;
std::function<bool(const QUrl&)> TFileCommands::OpenUrlHook;
std::function<void(TPrintPreviewDialog&, const TPrintCallbacks&)> TFileCommands::PrintHook;

namespace {

// The older editor's three numbered sets are code pages: drawn from the desktop's font in place of
// the built-in set the reader puts there (a set of the user's own of that name stays).
void UseCodePageSets(TFontDataList& fonts, const std::string& builtIn) {
    for (const char* name : {SystemDosSetName, RussianSetName, WindowsSetName})
        for (auto& [fontName, data] : fonts)
            if (QString::fromStdString(fontName).compare(QString::fromLatin1(name), Qt::CaseInsensitive) == 0 &&
                data == builtIn)
                data = CodePageSet(name, builtIn);
}

// The caret lives in the row text as an item of its own, so a document with a single row of just
// this item is an empty one.
const char kCursorItem = static_cast<char>(item::Cursor);

// File names travel as std::string in the file system's encoding and as QString towards Qt; these
// two are the only conversions.
QString FromFileName(const std::string& name) { return QFile::decodeName(QByteArray::fromStdString(name)); }
std::string ToFileName(const QString& name) { return QFile::encodeName(name).toStdString(); }

// Cuts at either kind of slash, since names stored in archives may use backslashes: "a\b/c.txt"
// gives "c.txt". A name ending in a slash gives an empty result.
std::string NamePart(const std::string& name) {
    const size_t slash = name.find_last_of("/\\");
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

// Empty when there is no slash, and also for a file directly in the root folder.
std::string FolderPart(const std::string& name) {
    const size_t slash = name.find_last_of('/');
    return slash == std::string::npos ? std::string() : name.substr(0, slash);
}

// The types kept in the file window, and the editor's own ones.
const filetypeset& ContainerTypes() {
    static const filetypeset set{wendletapefile, tzxfile, pzxfile, basfile, dskfile, trdfile,
                                 sclfile, mgtfile, imgfile, hobetabasicfile, vmffile};
    return set;
}
const filetypeset& OwnTypes() {
    static const filetypeset set{textfile, qpdfile, qplfile, qmefile};
    return set;
}
// The editor's own types are listed again here, so a type added to OwnTypes has to be added in
// this loop too.
filetypeset OpenableTypes() {
    filetypeset set = ContainerTypes();
    for (filetypes t : {textfile, qpdfile, qplfile, qmefile}) set.Include(t);
    return set;
}

// "description|*.a;*.b|..." as a Qt filter; each pattern also in upper case, as names on disk come
// in either.
QString QtFilter(const std::string& windowsFilter) {
    // Fields are read in pairs of description and patterns; a last field without a partner is
    // dropped. "Text (*.txt)|*.txt" becomes "Text (*.txt *.TXT)".
    const QStringList fields = QString::fromLatin1(windowsFilter.c_str()).split(u'|');
    QStringList out;
    for (qsizetype i = 0; i + 1 < fields.size(); i += 2) {
        QString description = fields[i];
        QStringList patterns;
        for (QString p : fields[i + 1].split(u';', Qt::SkipEmptyParts)) {
            if (p == u"*.*") p = QStringLiteral("*");  // every file, also one without extension
            patterns << p;
            if (p.toUpper() != p) patterns << p.toUpper();
        }
        // The description's own pattern list in brackets is cut off, because a new one with both
        // spellings follows. A description that is nothing but brackets stays.
        const qsizetype open = description.lastIndexOf(u'(');
        if (open > 0 && description.endsWith(u')')) description = description.left(open).trimmed();
        out << description + QStringLiteral(" (") + patterns.join(u' ') + u')';
    }
    return out.join(QStringLiteral(";;"));
}

// Steps from item to item and not byte by byte, because a data byte inside an item can have the
// same value as the cursor's code.
std::string RowWithoutCursor(const std::string& row) {
    std::string out;
    for (size_t p = 0; p < row.size(); p += static_cast<size_t>(ItemLength(row, p)))
        if (static_cast<uint8_t>(row[p]) != item::Cursor) out.append(row, p, static_cast<size_t>(ItemLength(row, p)));
    return out;
}

// An empty file counts as read, with empty data; false means it could not be opened or the read
// failed.
bool ReadFileBytes(const std::string& fileName, std::string& data) {
    std::ifstream in(fileName, std::ios::binary);
    if (!in) return false;
    data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

}  // namespace

// Loads the bytes as if they were a file, under an invented name whose extension tells the loader
// the type. Returns a JPEG of the first block that can be drawn, or an empty string when nothing
// can.
std::string RenderObjectPreview(const std::string& extension, const std::string& bytes) {
    TSpectrumFile file;
    const std::string name = "embedded." + extension;
    if (file.LoadFromStream(bytes, name, static_cast<int64_t>(bytes.size()), CRC32OfBuffer(bytes), nullptr, false,
                            false, true) == invalidfile)
        return {};
    ExplodeAllBlocks(file, false);
    MarkScreenLengths(file, "49152; 6911; 6913");
    // Pictures of their own size keep it; everything else fills a screen's 256 x 192.
    const bool exact = extension == "sev" || extension == "chx" || extension == "dwp" || extension == "dwm" ||
                       extension == "cti" || extension == "ctile";
    for (int i = 0; i < file.BlockCount(); ++i) {
        TRgbaImage image(256, 192);
        if (!RenderBlockPreview(image, file, i, exact) || image.Empty()) continue;
        // The QImage only borrows the pixels of image, 4 bytes each, so it must not outlive this
        // turn of the loop. The conversion drops the alpha channel, which JPEG cannot hold.
        const QImage picture(image.Bits(), image.Width(), image.Height(), image.Width() * 4, QImage::Format_RGBA8888);
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        if (!picture.convertToFormat(QImage::Format_RGB32).save(&buffer, "JPG", 95)) return {};
        return jpeg.toStdString();
    }
    return {};
}

// The form is the parent and so deletes this object. Drops arrive at the form, which is why its
// events are filtered.
TFileCommands::TFileCommands(Tmainform& form) : QObject(&form), form_(form) {
    form.setAcceptDrops(true);
    form.installEventFilter(this);
}

// The list belongs to the painter: whatever a load or a folder scan puts here is what the window
// draws with and what WriteOwnFile is given.
TFontDataList& TFileCommands::Fonts() { return form_.Painter().fontData; }

// ---- menus ------------------------------------------------------------------------------------

void TFileCommands::AddFileActions(QMenu* file, QAction* before) {
    // Inserts each entry ahead of the given action, so the entries appear in the order of the
    // calls.
    auto add = [&](const QString& text, auto slot) {
        auto* a = new QAction(text, file);
        connect(a, &QAction::triggered, this, slot);
        file->insertAction(before, a);
        return a;
    };
    QAction* open = add(QStringLiteral("&Open ..."), [this] {
        const std::string filter = BuildFileFilter(OpenableTypes(), fg_archive | fg_allsupported, {});
        const QString name = AskFileName(QStringLiteral("Open"), filter, false);
        if (name.isEmpty()) return;
        if (!QFileInfo::exists(name)) {
            UserInterface().ShowMessage("File does not exist!");
            return;
        }
        OpenDocument(ToFileName(name));
    });
    open->setObjectName(QStringLiteral("FileOpenAction"));
    saveAction_ = add(QStringLiteral("&Save"), [this] { SaveDocument(); });
    saveAction_->setObjectName(QStringLiteral("FileSaveAction"));
    // Nothing has changed yet; from here on SetModified switches the entry.
    saveAction_->setEnabled(false);
    QAction* saveAs = add(QStringLiteral("Save &as ..."), [this] {
        const std::string filter = BuildFileFilter(fileWindowMode_ ? ContainerTypes() : OwnTypes(), 0, {});
        const QString name = AskFileName(QStringLiteral("Save as"), filter, true, form_.DocumentName().FileName());
        if (!name.isEmpty()) SaveDocumentAs(ToFileName(name));
    });
    saveAs->setObjectName(QStringLiteral("FileSaveAsAction"));
    recentMenu_ = new QMenu(QStringLiteral("Last used files ..."), file);
    recentMenu_->setObjectName(QStringLiteral("Menu_LastUsedFiles"));
    file->insertMenu(before, recentMenu_);
    // The list is built each time the submenu opens, so files added since then appear without
    // further work.
    connect(recentMenu_, &QMenu::aboutToShow, this, [this] {
        FillMRUMenu(recentMenu_, form_.menuBar(), form_.LastUsedFiles(), [this](QAction* item) {
            QString name;
            if (GetMRUFileOfItem(item, form_.LastUsedFiles(), name)) OpenDocument(ToFileName(name));
        });
    });
    file->insertSeparator(before);
    add(QStringLiteral("&Print preview ..."), [this] { PrintPreview(); })->setObjectName(QStringLiteral("PrintPreviewAction"));
    add(QStringLiteral("&Run file"), [this] { RunFile(); })->setObjectName(QStringLiteral("RunFileAction"));
    // The entries' states (recent files, save, run, hosting) are the window's status.
    connect(file, &QMenu::aboutToShow, this, [this] { form_.UpdateStatus(); });
    file->insertSeparator(before);
}

void TFileCommands::AddEditActions(QMenu* edit) {
    edit->addSeparator();
    auto add = [&](const QString& text, const QKeySequence& key, auto slot) {
        QAction* a = edit->addAction(text, this, slot);
        a->setShortcut(key);
        return a;
    };
    // Ctrl with a letter is the Spectrum's symbol shift: the clipboard keys are the other classic set.
    cutAction_ = add(QStringLiteral("Cu&t"), QKeySequence(Qt::SHIFT | Qt::Key_Delete), [this] { CopyCutDeleteSelection(1); });
    cutAction_->setObjectName(QStringLiteral("EditCutAction"));
    copyAction_ = add(QStringLiteral("&Copy"), QKeySequence(Qt::CTRL | Qt::Key_Insert), [this] { CopyCutDeleteSelection(0); });
    copyAction_->setObjectName(QStringLiteral("EditCopyAction"));
    pasteAction_ = add(QStringLiteral("&Paste"), QKeySequence(Qt::SHIFT | Qt::Key_Insert), [this] { PasteFromClipboard(); });
    pasteAction_->setObjectName(QStringLiteral("EditPasteAction"));
    connect(edit, &QMenu::aboutToShow, this, [this] {
        const bool selected = form_.Document().HasSelection();
        cutAction_->setEnabled(selected);
        copyAction_->setEnabled(selected);
        pasteAction_->setEnabled(ClipboardHasContent());
    });
    // Paste follows the clipboard as it changes, also while the menu is closed (a toolbar or a
    // shortcut sees the same state).
    pasteAction_->setEnabled(ClipboardHasContent());
    // The action is the connection's context, so the connection ends with it.
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, pasteAction_,
            [this] { pasteAction_->setEnabled(ClipboardHasContent()); });
}

void TFileCommands::AddInsertActions(QMenu* insert) {
    insert->addAction(QStringLiteral("Insert &control code ..."), this, [this] {
        QString answer;
        bool ok = false;
        const QString title = QStringLiteral("Enter control code");
        const QString label = QStringLiteral("Enter one or a group of control code(s) (decimal):");
        if (InputHook) ok = InputHook(title, label, answer);
        else answer = QInputDialog::getText(&form_, title, label, QLineEdit::Normal, QString(), &ok);
        if (ok) InsertControlCodes(answer);
    })->setObjectName(QStringLiteral("InsertControlCodeAction"));
    insert->addAction(QStringLiteral("Insert &file object"), this, [this] {
        const QString name = AskFileName(QStringLiteral("Insert file object"), BuildFileFilter({}, fg_allfiles, {}), false);
        if (!name.isEmpty()) InsertFileObject(ToFileName(name));
    })->setObjectName(QStringLiteral("InsertFileObjectAction"));
    static const char* const angles[4] = {"0°", "90°", "180°", "270°"};
    for (bool coloured : {true, false}) {
        QMenu* sub = insert->addMenu(coloured ? QStringLiteral("Insert Spectrum file as coloured 8x8 blocks")
                                              : QStringLiteral("Insert Spectrum file as transparent 8x8 blocks"));
        sub->setObjectName(QStringLiteral("Menu_InsertScreenAsBlocks"));
        // The loop index is the rotation in quarter turns, so 2 goes with the label 180°. It is
        // captured by value, as the loop is long over when the entry is chosen.
        for (int rotation = 0; rotation < 4; ++rotation)
            sub->addAction(QString::fromUtf8(angles[rotation]), this, [this, coloured, rotation] {
                const QString name = AskFileName(QString(), BuildFileFilter({screenfile}, 0, {}), false);
                if (!name.isEmpty()) InsertScreenFile(ToFileName(name), coloured, rotation);
            });
    }
    insert->addSeparator();
    insert->addAction(QStringLiteral("&Execute object"), this, [this] { ExecuteObject(); })
        ->setObjectName(QStringLiteral("ExecuteObjectAction"));
    insert->addAction(QStringLiteral("Save &object as ..."), this, [this] {
        std::string object, extension, bytes;
        // Checked before the dialog, so no name is asked for when no object is selected;
        // SaveObjectAs then looks the object up again.
        if (!FindSelectedObject(object) || !EmbeddedFileParts(object, extension, bytes)) return;
        const QString name = AskFileName(QString(), "All files (*.*)|*.*", true, EmbeddedFileName(extension));
        if (!name.isEmpty()) SaveObjectAs(ToFileName(name));
    })->setObjectName(QStringLiteral("SaveObjectAsAction"));
}

QString TFileCommands::AskFileName(const QString& caption, const std::string& windowsFilter, bool save,
                                   const std::string& proposed) {
    const QString filter = QtFilter(windowsFilter);
    // A hook answers at once, and the last used folder is then neither used nor changed.
    if (FileNameHook) return FileNameHook(caption, filter, save);
    QString start = FromFileName(lastFolder_);
    // A bare name is put into the last used folder: "a.tap" with "/data" starts at "/data/a.tap".
    // A proposal with a path of its own is kept as it is.
    if (!proposed.empty()) start = FromFileName(lastFolder_.empty() || proposed.find('/') != std::string::npos
                                                    ? proposed
                                                    : lastFolder_ + "/" + proposed);
    const QString name = save ? QFileDialog::getSaveFileName(&form_, caption, start, filter)
                              : QFileDialog::getOpenFileName(&form_, caption, start, filter);
    // Cancel gives an empty name and must not forget the folder.
    if (!name.isEmpty()) lastFolder_ = FolderPart(ToFileName(name));
    return name;
}

// Handles drags and drops for the form and returns true, so the form itself does not see them. A
// drag without URLs is swallowed too, but not accepted.
bool TFileCommands::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &form_ && event->type() == QEvent::DragEnter) {
        auto* e = static_cast<QDragEnterEvent*>(event);
        if (e->mimeData()->hasUrls()) e->acceptProposedAction();
        return true;
    }
    if (watched == &form_ && event->type() == QEvent::Drop) {
        auto* e = static_cast<QDropEvent*>(event);
        QStringList files;
        // Links that are not local files are left out; if none remain, OpenDroppedFiles gets an
        // empty list and does nothing.
        for (const QUrl& url : e->mimeData()->urls())
            if (url.isLocalFile()) files << url.toLocalFile();
        e->acceptProposedAction();
        OpenDroppedFiles(files);
        return true;
    }
    return QObject::eventFilter(watched, event);
}

// ---- state ------------------------------------------------------------------------------------

void TFileCommands::SetFileWindowMode(bool on) {
    // Without a change of mode nothing happens, so the file window is not emptied twice. Leaving
    // the mode empties and hides it; entering only sets the flag and leaves filling and showing to
    // others.
    if (on == fileWindowMode_) return;
    fileWindowMode_ = on;
    if (!on) {
        if (Container.Clear) Container.Clear();
        if (Container.SetVisible) Container.SetVisible(false);
    }
}

// Keeps the flag, the Save entry and the status in step. Setting Modified on the document directly
// would leave the other two behind.
void TFileCommands::SetModified(bool modified) {
    form_.Document().Modified = modified;
    if (saveAction_) saveAction_->setEnabled(modified);
    form_.UpdateStatus();
}

// Replaces the whole list, so sets that came with an earlier document are dropped.
void TFileCommands::LoadFontFiles() { Fonts() = ScanFontFolder(ProgramDirectory()); }

// True means the caller may go on: nothing was changed, the user said No, or the save succeeded.
// Cancel and a failed save both give false, and the caller has to leave the document alone.
bool TFileCommands::AskSaveChanges() {
    TEditorDocument& doc = form_.Document();
    if (!doc.Modified) return true;
    const TSpectrumFileName& name = form_.DocumentName();
    std::string question;
    // With a host, Yes hands the content over instead of writing a file, so the wording differs.
    if (form_.StartMode() == 1 && SendToHost) question = "Your editor content has changed. Do you want to accept it?";
    else if (name.HasFileName()) question = NamePart(name.FileName()) + "\r\nhas been changed. Do you want to save it?";
    else question = "Your file has been changed. Do you want to save it?";
    const TAnswer answer = UserInterface().Ask(question, true);
    if (answer == TAnswer::Cancel) return false;
    if (answer == TAnswer::Yes) return SaveDocument();
    return true;
}

// ---- new and open -----------------------------------------------------------------------------

void TFileCommands::NewDocument(filetypes type, int editorMode) {
    // Empties the document without asking; a caller that must not lose changes calls
    // AskSaveChanges first.
    TEditorDocument& doc = form_.Document();
    form_.SetSyntaxState(-1);
    // The name is empty but the type is kept with it.
    form_.DocumentName().Assign(std::string(), false, type);
    doc.ClearRows();
    // The rows must hold the cursor item, or there would be no caret to type at.
    doc.SetRows(TStringList{std::string(1, kCursorItem)});
    if (ContainerTypes().Contains(type)) {
        SetFileWindowMode(true);
        if (Container.Clear) Container.Clear();
        if (Container.NewFile) Container.NewFile(type);
    } else {
        SetFileWindowMode(false);
        form_.SetEditorMode(editorMode);
    }
    doc.RecordUndoStep(ukRestart);
    SetModified(false);
    // Zero marks a row's layout as out of date, so that Relayout measures the row anew.
    for (auto& l : doc.RowLayouts) l.layoutValid = 0;
    form_.Relayout();
    doc.UpdateSelection(false);
    form_.RequestRepaint(1);
}

// Everything that can fail or be cancelled before the file is at hand comes first, while the
// present document is still untouched.
void TFileCommands::OpenDocument(const std::string& givenName) {
    if (givenName.empty()) return;
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(givenName, error);
    // The full, tidied path goes into the title and the recent files, so it stays right when the
    // current folder changes. If it cannot be formed, the given name is used.
    std::string fileName = error ? givenName : absolute.lexically_normal().string();
    uint64_t size = 0;
    try {
        if (!GetFileSize64(fileName, size, false)) return;
    } catch (const std::exception&) {
        UserInterface().ShowMessage("Cannot open file \"" + fileName + "\".");
        return;
    }
    bool inArchive = false;
    // Kept because fileName is about to become the unpacked member's path, while the recent files
    // should name the archive.
    const std::string archiveName = fileName;
    if (IsReadableArchiveName(fileName)) {
        // Builds one mask for each extension of each openable type, joined as "*.a;*.b", so the
        // archive dialog offers only members that can be loaded.
        std::string masks;
        const filetypeset openable = OpenableTypes();
        for (int t = 0; t < FileTypeCount; ++t) {
            if (!openable.Contains(static_cast<filetypes>(t))) continue;
            for (int e = 0; e < FileTypeTable[t].ExtensionCount; ++e)
                masks += std::string(masks.empty() ? "" : ";") + "*." + FileTypeTable[t].Extensions[e];
        }
        const std::string member = TOpenZipFileForm::Execute(fileName, masks, &form_);
        // No member was chosen; the document stays as it is.
        if (member.empty()) return;
        Tcompressedfile archive;
        uint32_t crc = 0;
        RawBytes data;
        const int result = archive.ExtractMember(fileName, member, false, crc, size, data);
        if (result != em_extracted) {
            UserInterface().ShowMessage(result == em_password  ? "Compressed file is password-protected!"
                                        : result == em_toolarge ? MemberTooLargeMessage
                                                                : "Error during reading file!");
            return;
        }
        // Only the member's own name: a stored path must not lead out of the temporary folder.
        const std::string base = NamePart(member);
        const std::string folder = UnzipFolder();
        // "." and ".." would name folders and not a file. These cases end without a message.
        if (base.empty() || base == "." || base == ".." || folder.empty()) return;
        const std::string path = folder + (folder.back() == '/' ? "" : "/") + base;
        if (!WriteFileSafely(path, data, std::string()).ok()) {
            UserInterface().ShowMessage("Error during writing file!");
            return;
        }
        fileName = path;
        inArchive = true;
    }
    // Asked only now that the file is there, so a cancelled or failed unpacking never raises the
    // question.
    if (!AskSaveChanges()) return;
    // The cursor is restored by hand at the end, so the branches between must not return early.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    TEditorDocument& doc = form_.Document();
    const filetypes type = FileTypeFromExtension(fileName);
    const std::string recent = inArchive ? archiveName : fileName;
    if (ContainerTypes().Contains(type)) {
        // The mode, name and recent files change only after the file window has taken the file.
        if (Container.LoadFile && Container.LoadFile(fileName, true, form_.Settings().ImplodeTZXGroups)) {
            SetFileWindowMode(true);
            form_.DocumentName().Assign(fileName, inArchive, type);
            form_.LastUsedFiles().Add(FromFileName(recent));
            SetModified(false);
        } else if (fileWindowMode_) {
            // The failed read has emptied the file window: the editor content stays as a document
            // without a name, so that a save asks for one instead of emptying the file named before.
            SetFileWindowMode(false);
            form_.DocumentName().Assign(std::string(), false, qmefile);
        }
    } else if (OwnTypes().Contains(type)) {
        std::string text, fontCodes;
        bool ok = false;
        int kind = itsPlainText;
        // The list is reset before the readers get it, so sets stored in the document are added to
        // those of the folder and not to those of the previous document.
        LoadFontFiles();
        if (type == qmefile) {
            ok = ReadQmeFile(fileName, text, Fonts());
            // kind tells InsertItemText how the text is to be read: own items, the two Quilpad
            // forms or plain text.
            kind = itsOwnItems;
        } else if (type == qpdfile) {
            ok = ReadQpdFile(fileName, text, fontCodes, Fonts(), form_.BuiltInCharset());
            UseCodePageSets(Fonts(), form_.BuiltInCharset());
            kind = itsQuilpadDocument;
        } else {
            ok = ReadWholeFile(fileName, text);
            kind = type == qplfile ? itsQuilpadLibrary : itsPlainText;
        }
        if (ok) {
            SetFileWindowMode(false);
            // Done only after a successful read, so a failure leaves the present rows and name in
            // place. NewDocument clears the name, which is why it is assigned after the insert.
            NewDocument(type, emText);
            InsertItemText(doc, text, itpDocumentStart, ukIgnore, fontCodes, kind, &Fonts(),
                           CodePageSet(SystemDosSetName, form_.BuiltInCharset()));
            form_.DocumentName().Assign(fileName, inArchive, type);
            form_.LastUsedFiles().Add(FromFileName(recent));
            doc.RecordUndoStep(ukRestart);
            SetModified(false);
        }
    } else {
        UserInterface().ShowMessage("File extension ." + std::string(FileNameExtension(fileName)) +
                                    " not supported. File not loaded!");
    }
    // Runs after a failed load as well, since the file window or the document may have changed by
    // then.
    AfterLoad();
    QApplication::restoreOverrideCursor();
}

void TFileCommands::BuildPreviews() {
    // The pictures change the size of their rows, so a new layout is needed, but only if something
    // was built.
    if (BuildObjectPreviews(form_.Document(), RenderObjectPreview)) form_.Relayout();
}

// Brings the view up to date with new content. The pictures come first because the layout depends
// on their size.
void TFileCommands::AfterLoad() {
    TEditorDocument& doc = form_.Document();
    BuildPreviews();
    for (auto& l : doc.RowLayouts) l.layoutValid = 0;
    form_.Relayout();
    doc.UpdateSelection(false);
    // The caret must not stand inside or before a line number. Being an item in the row, it is
    // moved by taking it out and putting it back just after the number; positions count from 1.
    // The row has then changed, so it is laid out again.
    if (doc.CaretBeforeNumerator()) {
        doc.RemoveCursorItem();
        doc.RestoreCursorItem({1 + kNumeratorLength, doc.CaretRow});
        form_.Relayout();
        doc.UpdateSelection(false);
    }
    form_.RequestRepaint(1);
    form_.UpdateStatus();
}

// The folder's character sets are read even when no file was given, so the editor starts with
// them.
void TFileCommands::OpenCommandLineFile() {
    LoadFontFiles();
    std::string name;
    if (GetCommandLineParameter("", name) && !name.empty()) OpenDocument(name);
}

void TFileCommands::OpenDroppedFiles(const QStringList& files) {
    if (files.isEmpty()) return;
    // Only the first of several dropped files is opened; a folder gets the message.
    if (QFileInfo(files.first()).isFile()) OpenDocument(ToFileName(files.first()));
    else UserInterface().ShowMessage("Cannot load dropped file!");
}

// ---- save -------------------------------------------------------------------------------------

bool TFileCommands::WriteOwn(const std::string& fileName, bool ask) {
    // Writes one of the editor's own types. ask is true when the name has just come from the user,
    // and false for a plain save under the known name.
    TEditorDocument& doc = form_.Document();
    const filetypes type = FileTypeFromExtension(fileName);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Files hold objects in their plain form.
    if (StripObjectPreviews(doc)) form_.Relayout();
    const bool ok = WriteOwnFile(doc, Fonts(), fileName, type, ask);
    // The pictures come back whether or not the write succeeded, because the document stays open
    // either way.
    BuildPreviews();
    // After a failure the old name and the modified flag stay, so a later question about saving
    // still comes.
    if (ok) {
        form_.DocumentName().Assign(fileName, false, type);
        form_.LastUsedFiles().Add(FromFileName(fileName));
        doc.RecordUndoStep(ukRestart);
        SetModified(false);
    }
    form_.Relayout();
    form_.RequestRepaint(1);
    QApplication::restoreOverrideCursor();
    return ok;
}

// Returns false when nothing was saved, also after a cancelled dialog; AskSaveChanges passes that
// on, so that opening or running stops.
bool TFileCommands::SaveDocument() {
    TEditorDocument& doc = form_.Document();
    if (form_.StartMode() == 1 && SendToHost) {
        // The changes count as saved only once the host has them; a failed send has said so and
        // keeps them.
        if (doc.Modified) {
            if (!SendToHost()) {
                SetModified(true);
                return false;
            }
            SetModified(false);
        }
        form_.close();
        return true;
    }
    const TSpectrumFileName& name = form_.DocumentName();
    std::string fileName = name.FileName();
    bool fromDialog = false;
    if (name.NeedsSaveAs()) {
        const std::string filter = BuildFileFilter(fileWindowMode_ ? ContainerTypes() : OwnTypes(), 0, {});
        // Only the bare name is proposed, so AskFileName places it in the last used folder and not
        // where the file was read from.
        const QString chosen = AskFileName(QStringLiteral("Save as"), filter, true, NamePart(fileName));
        if (chosen.isEmpty()) return false;
        fileName = ToFileName(chosen);
        fromDialog = true;
    }
    // The extension decides the format, so an unknown one is refused before anything is written.
    const filetypes type = FileTypeFromExtension(fileName);
    if (type == invalidfile) {
        UserInterface().ShowMessage("Illegal file extension! File not saved.");
        return false;
    }
    // The document's own text goes through WriteOwn; in file window mode the Container callback
    // writes, and the bookkeeping that WriteOwn does is repeated here.
    if (!fileWindowMode_) return WriteOwn(fileName, fromDialog);
    if (!Container.SaveToFile || !Container.SaveToFile(fileName)) return false;
    form_.DocumentName().Assign(fileName, false, type);
    form_.LastUsedFiles().Add(FromFileName(fileName));
    doc.RecordUndoStep(ukRestart);
    SetModified(false);
    return true;
}

bool TFileCommands::SaveDocumentAs(const std::string& fileName) {
    const filetypes type = FileTypeFromExtension(fileName);
    if (type == invalidfile) {
        UserInterface().ShowMessage("Illegal file extension! File not saved.");
        return false;
    }
    if (!fileWindowMode_) return WriteOwn(fileName, true);
    // The callback gets only the file name, so the question about replacing a file is asked here.
    // In the other branch it is left to the writer through the ask flag.
    if (!ConfirmOverwrite(fileName, true)) return false;
    if (!Container.SaveToFile || !Container.SaveToFile(fileName)) return false;
    form_.DocumentName().Assign(fileName, false, type);
    form_.LastUsedFiles().Add(FromFileName(fileName));
    form_.Document().RecordUndoStep(ukRestart);
    SetModified(false);
    return true;
}

// ---- printing and running ----

void TFileCommands::PrintPreview() {
    TEditorDocument& doc = form_.Document();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (doc.ReplaceTokens) doc.ReplaceKeywordsInCaretRow();
    // The listing is printed without its caret.
    const TEditorPosition caret = doc.RemoveCursorItem();
    // A row without its caret measures differently, so the layout is renewed before anything is
    // printed.
    form_.Relayout();
    TPrintCallbacks callbacks;
    // The callbacks draw from the live document while the dialog runs, so the caret has to stay
    // out until the dialog is gone.
    callbacks.OnDocumentWidth = [this](QPainter&, const QRect&) { return form_.PrintDocumentWidth(); };
    callbacks.OnRowHeight = [this](QPainter&, int row, const QRect&, const QRect&, int) { return form_.PrintRowHeight(row); };
    callbacks.OnDrawRow = [this](QPainter& canvas, int row, const QRect&, const QRect& rowRect, int rowHeight,
                                 int documentWidth, int) { form_.PrintDrawRow(canvas, row, rowRect, rowHeight, documentWidth); };
    // Restored before the dialog, in which the user has to work.
    QApplication::restoreOverrideCursor();
    {
        TPrintPreviewDialog dialog(&form_, form_.Settings().IconScaling);
        if (PrintHook) PrintHook(dialog, callbacks);
        else dialog.Execute(callbacks);
    }
    doc.RestoreCursorItem(caret);
    form_.Relayout();
    doc.UpdateSelection(false);
    form_.RequestRepaint(1);
}

// Runs the file on disk and not the editor's content, hence the question first. After No it is the
// last saved state that runs; a document without a name ends here quietly.
void TFileCommands::RunFile() {
    if (!AskSaveChanges()) return;
    const std::string name = form_.DocumentName().FileName();
    if (name.empty()) return;
    TApplicationsTable table;
    table.Read();
    std::string application, folder;
    std::vector<std::string> arguments;
    // An entry that was found but names no program is treated like none.
    if (!table.GetApplicationFor(name, application, false, folder, arguments) || application.empty()) {
        UserInterface().ShowMessage("No valid application found!");
        return;
    }
    if (!StartProgram(application, arguments, folder)) UserInterface().ShowMessage("Error running destination file!");
}

// ---- clipboard --------------------------------------------------------------------------------

namespace {

// Bytes Windows-1252 leaves undefined. The clipboard's text form gives them the control characters
// of the same number, so that every byte comes back; the views show them as U+FFFD.
bool IsUndefinedInCp1252(char16_t u) { return u == 0x81 || u == 0x8D || u == 0x8F || u == 0x90 || u == 0x9D; }

}  // namespace

// The conversion gives one character for each byte, so one index serves both. Byte 0x80 becomes
// the euro sign, while 0x81, which has no character, becomes U+0081.
QString ClipboardText(std::string_view bytes) {
    QString text = Cp1252ToQString(bytes);
    for (qsizetype i = 0; i < text.size(); ++i)
        if (const uint8_t b = static_cast<uint8_t>(bytes[static_cast<size_t>(i)]); IsUndefinedInCp1252(b)) text[i] = QChar(b);
    return text;
}

// The way back: U+0081 becomes byte 0x81 again. It needs one byte for each UTF-16 unit from the
// conversion, as both are indexed alike.
std::string ClipboardBytes(const QString& text) {
    std::string bytes = QStringToCp1252(text);
    for (qsizetype i = 0; i < text.size(); ++i)
        if (IsUndefinedInCp1252(text[i].unicode())) bytes[static_cast<size_t>(i)] = static_cast<char>(text[i].unicode());
    return bytes;
}

// mode 0 copies, 1 cuts and 2 deletes without touching the clipboard. False means there was no
// valid caret or no selection.
bool TFileCommands::CopyCutDeleteSelection(int mode) {
    TEditorDocument& doc = form_.Document();
    TEditorPosition from, to;
    if (!doc.CaretValid() || !doc.GetSelectionRange(from, to)) return false;
    const std::string text = SelectedItemText(doc, from, to);
    if (mode != 2 && !text.empty()) {
        std::string plain;
        RowsToPlainText(text, plain);
        // Two forms go out together: plain text for other programs, and a private block that keeps
        // the items and is preferred on pasting.
        auto* data = new QMimeData;
        data->setText(ClipboardText(plain));
        const std::string block = PrivateClipboardBlock(text);
        data->setData(QString::fromLatin1(QuillmereClipboardMimeType),
                      QByteArray(block.data(), static_cast<qsizetype>(block.size())));
        QGuiApplication::clipboard()->setMimeData(data);  // the clipboard owns it from here on
    }
    // A copy changes nothing in the document, so it ends before the modified flag is set.
    if (mode == 0) {
        form_.RequestRepaint(2);
        return true;
    }
    doc.DeleteSelection(mode == 1 ? ukCut : ukDeleteSelection);
    for (auto& l : doc.RowLayouts) l.layoutValid = 0;
    form_.Relayout();
    SetModified(true);
    form_.RequestRepaint(1);
    return true;
}

bool TFileCommands::ClipboardHasContent() const {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    // The clipboard can have no data object at all, hence the test of the pointer.
    return data && (data->hasFormat(QString::fromLatin1(QuillmereClipboardMimeType)) || data->hasText());
}

void TFileCommands::PasteFromClipboard() {
    TEditorDocument& doc = form_.Document();
    if (!doc.CaretValid()) return;
    // Pasting replaces the selection; mode 2 leaves the clipboard as it is, where a cut would
    // overwrite what is about to be pasted.
    if (doc.HasSelection()) CopyCutDeleteSelection(2);
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!data) return;
    const QString mime = QString::fromLatin1(QuillmereClipboardMimeType);
    // Asked for first, since a copy from the editor offers both forms and the text form has lost
    // the items. Only this form can bring in embedded objects, so only here are pictures built.
    if (data->hasFormat(mime)) {
        const QByteArray block = data->data(mime);
        if (InsertItemText(doc, PrivateClipboardText(std::string_view(block.constData(), static_cast<size_t>(block.size()))),
                           itpSelect, ukPaste, std::string(), itsOwnItems))
            BuildPreviews();
    } else if (data->hasText()) {
        InsertItemText(doc, ClipboardBytes(data->text()), itpSelect, ukPaste, std::string(), itsPlainText);
    } else {
        return;
    }
    form_.Relayout();
    SetModified(true);
    form_.RequestRepaint(1);
}

// ---- inserts ----------------------------------------------------------------------------------

void TFileCommands::InsertControlCodes(const QString& answer) {
    bool ok = false;
    RawBytes bytes;
    ParseByteSequence(answer.toLatin1().toStdString(), 0, ok, bytes);
    // An answer that cannot be parsed, or that holds no codes, inserts nothing and gives no
    // message.
    if (!ok || bytes.empty()) return;
    // Each code as a literal character, so 16 2 is two characters and not an INK item.
    std::string items;
    // Every code takes two bytes, the literal mark and the code itself, so 16 2 gives four bytes.
    for (char b : bytes) items += {static_cast<char>(item::Literal), b};
    InsertItemText(form_.Document(), items, itpAfter, ukInsertText, std::string(), itsOwnItems);
    form_.Relayout();
    form_.RequestRepaint(1);
}

void TFileCommands::InsertFileObject(const std::string& fileName) {
    std::error_code error;
    // A folder or device fails here as well, since only regular files can be embedded.
    if (!std::filesystem::is_regular_file(fileName, error)) {
        UserInterface().ShowMessage("File does not exist!");
        return;
    }
    const uintmax_t size = std::filesystem::file_size(fileName, error);
    // A size that cannot be determined takes the same way out as one over the limit, before any
    // memory is used for the contents.
    if (error || size >= 2147482623u) {
        UserInterface().ShowMessage("File too big!");
        return;
    }
    if (size == 0) return;
    std::string bytes;
    // Fewer bytes than the size found above means the read broke off, and a partial file must not
    // go into the document.
    if (!ReadFileBytes(fileName, bytes) || bytes.size() < size) {
        UserInterface().ShowMessage("Error reading file!");
        return;
    }
    form_.Document().InsertAtCursor(MakeEmbeddedFileItem(FileNameExtension(fileName), bytes), ukInsertObject);
    BuildPreviews();
    form_.Relayout();
    form_.RequestRepaint(1);
}

void TFileCommands::InsertScreenFile(const std::string& fileName, bool coloured, int rotation) {
    std::string screen, items, message;
    if (!ReadFileBytes(fileName, screen)) {
        UserInterface().ShowMessage("Error reading file!");
        return;
    }
    // The conversion judges the data itself and supplies the message, so there is no test of size
    // or type before it.
    if (!ScreenToBlockItems(screen, coloured, rotation, items, message)) {
        UserInterface().ShowMessage(message);
        return;
    }
    InsertItemText(form_.Document(), items, itpSelect, ukInsertObject, std::string(), itsOwnItems);
    form_.Relayout();
    form_.RequestRepaint(1);
}

// Succeeds only when the selection covers exactly one embedded file item in one row. On false,
// object is empty.
bool TFileCommands::FindSelectedObject(std::string& object) const {
    const TEditorDocument& doc = form_.Document();
    TEditorPosition from, to;
    object.clear();
    if (!doc.GetSelectionRange(from, to) || from.row != to.row || from.row < 0 ||
        from.row >= static_cast<int>(doc.Rows.size()))
        return false;
    // The caret is an item in the row too and would shift the bytes behind it, so the positions
    // are applied to the row without it.
    const std::string row = RowWithoutCursor(doc.Rows[static_cast<size_t>(from.row)]);
    // Positions count from 1 and bytes from 0. A selection from 5 to 25 starts at byte 4 and needs
    // an item of 20 bytes. at is used only once from.pos below 1 has been ruled out.
    const size_t at = static_cast<size_t>(from.pos - 1);
    if (from.pos < 1 || at >= row.size() || static_cast<uint8_t>(row[at]) != item::EmbeddedFile) return false;
    const int length = ItemLength(row, at);
    // The length the item states must be the one really there, which rejects an item cut short by
    // the end of the row.
    if (DeclaredItemLength(row, at) != length || to.pos - from.pos != length) return false;
    object = row.substr(at, static_cast<size_t>(length));
    return true;
}

void TFileCommands::ExecuteObject() {
    std::string object, extension, bytes;
    // Without a selected object, or with one that cannot be taken apart, nothing happens.
    if (!FindSelectedObject(object) || !EmbeddedFileParts(object, extension, bytes)) return;
    const std::string name = EmbeddedFileName(extension);
    // The object is data from the document: never started, only shown by the desktop's viewer for
    // its type, and only when the user agrees.
    if (UserInterface().Ask("Open the embedded file \"" + name + "\" with the desktop's viewer?", false) !=
        TAnswer::Yes)
        return;
    const std::string folder = UnzipFolder();
    const std::string path = folder.empty() ? std::string() : folder + (folder.back() == '/' ? "" : "/") + name;
    // An empty path stands for a missing temporary folder and is reported like a failed write.
    if (path.empty() || !WriteFileSafely(path, bytes, std::string()).ok()) {
        UserInterface().ShowMessage("Error executing file!");
        return;
    }
    const QUrl url = QUrl::fromLocalFile(FromFileName(path));
    const bool opened = OpenUrlHook ? OpenUrlHook(url) : QDesktopServices::openUrl(url);
    if (!opened) UserInterface().ShowMessage("No valid application found!");
}

// Finds the object anew from the selection, so the selection must still be in place when this is
// called.
void TFileCommands::SaveObjectAs(const std::string& fileName) {
    std::string object, extension, bytes;
    if (!FindSelectedObject(object) || !EmbeddedFileParts(object, extension, bytes)) return;
    if (!WriteFileSafely(fileName, bytes, std::string()).ok()) UserInterface().ShowMessage("Error during writing file!");
}

}  // namespace vc::quill
