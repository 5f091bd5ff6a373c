/*
 * The main window: it owns the open document, its name, the undo history and the settings, and
 * turns menu, toolbar, key, mouse and drop events into operations on them. Edits go through
 * EditDocument, which keeps an undo step only when the blocks really changed. Loading and saving
 * pass a chain of checks so that a refusal comes before the document or the file on disk is
 * touched. After changes setbuttonstates derives the enabled actions and status texts from the
 * document and the selection, often delayed to the next turn of the event loop. Command line and
 * stored settings are read at the first activation, not in the constructor.
 */
#include "tarnwick/mainform.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPainter>
#include <QProgressBar>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>

#include <filesystem>
#include <fstream>
#include <system_error>

#include "controls/barprogress.h"
#include "controls/blockicons.h"
#include "controls/blocklistview.h"
#include "controls/formresizing.h"
#include "controls/listcolumns.h"
#include "controls/pathtext.h"
#include "controls/staticimagelist.h"
#include "dialogs/confirmationform.h"
#include "formats/disk/diskdocument.h"
#include "formats/savedispatch.h"
#include "model/blockgroups.h"
#include "model/blockimages.h"
#include "model/blocksearch.h"
#include "model/crc32.h"
#include "model/formatregistry.h"
#include "model/headerediting.h"
#include "model/loaddispatch.h"
#include "model/metafile.h"
#include "model/saferegistry.h"
#include "model/selection.h"
#include "model/textfields.h"
#include "platform/commandline.h"
#include "platform/filebytes.h"
#include "platform/filehelpers.h"
#include "platform/qt/blockclipboard.h"
#include "dialogs/aboutform.h"
#include "tarnwick/aboutpicture.h"
#include "tarnwick/toolactions.h"
#include "tarnwick/composeractions.h"
#include "tarnwick/diskviews.h"
#include "tarnwick/exchange.h"
#include "tarnwick/hosting.h"
#include "suite/externalappform.h"

namespace vc {

namespace {

// Set at the start of the constructor and cleared by the destructor of the same window, so
// Mainform() gives null when no window exists.
Tmainform* mainformInstance = nullptr;

// These two convert as UTF-8 and suit texts and registry values. File names take the pair below,
// because their bytes need not be valid UTF-8.
QString Q(const std::string& text) { return QString::fromStdString(text); }
std::string S(const QString& text) { return text.toStdString(); }
// File names are bytes: the document keeps them as they are and only the views decode them.
QString FromFileName(const std::string& name) { return QFile::decodeName(QByteArray::fromStdString(name)); }
std::string ToFileName(const QString& name) { return QFile::encodeName(name).toStdString(); }

// Toolbar and menu pictures, drawn in code at 16 pixels.
enum ToolImage {
    // The values are positions in toolbarImages_: the constructor adds one picture for each number
    // from 0 to imgCount - 1. A new picture goes before imgCount and needs a case in
    // ToolImagePixmap, or it shows as a grey "?".
    imgNew, imgOpen, imgSave, imgSaveAs, imgRun, imgUndo, imgRedo, imgDelete, imgCopy, imgCut,
    imgPaste, imgMoveUp, imgMoveDown, imgExplode, imgImplode, imgSkipExpand, imgCompose,
    imgAddTurbo, imgModify, imgQuillmere, imgDapplewisp, imgForgewright, imgHelp, imgDeleteTurbo,
    imgCopyTurbo, imgCutTurbo, imgPasteTurbo, imgImport, imgCompare, imgHeaderChanger, imgAppend,
    imgSeparate, imgInsertAnother, imgAppendAnother, imgColumns, imgOptions, imgExit, imgAbout,
    imgDisk, imgExport, imgSend, imgCount
};

QPixmap SignImage(const QColor& colour, const QString& sign) { return SignPicture(colour, sign); }

QPixmap ToolImagePixmap(int image) {
    QStyle* style = QApplication::style();
    auto standard = [&](QStyle::StandardPixmap sp) { return style->standardIcon(sp).pixmap(16, 16); };
    switch (image) {
        case imgNew: return standard(QStyle::SP_FileIcon);
        case imgOpen: return standard(QStyle::SP_DialogOpenButton);
        case imgSave: return standard(QStyle::SP_DialogSaveButton);
        case imgSaveAs: return SignImage(QColor(40, 90, 200), QStringLiteral("S+"));
        case imgRun: return standard(QStyle::SP_MediaPlay);
        case imgUndo: return standard(QStyle::SP_ArrowBack);
        case imgRedo: return standard(QStyle::SP_ArrowForward);
        case imgDelete: return standard(QStyle::SP_TrashIcon);
        case imgCopy: return SignImage(QColor(60, 140, 60), QStringLiteral("Cp"));
        case imgCut: return SignImage(QColor(180, 60, 60), QStringLiteral("X"));
        case imgPaste: return SignImage(QColor(60, 100, 160), QStringLiteral("Pa"));
        case imgMoveUp: return standard(QStyle::SP_ArrowUp);
        case imgMoveDown: return standard(QStyle::SP_ArrowDown);
        case imgExplode: return SignImage(QColor(220, 120, 20), QStringLiteral("<>"));
        case imgImplode: return SignImage(QColor(220, 120, 20), QStringLiteral("><"));
        case imgSkipExpand: return SignImage(QColor(120, 80, 160), QStringLiteral("A"));
        case imgCompose: return SignImage(QColor(30, 150, 130), QStringLiteral("+"));
        case imgAddTurbo: return SignImage(QColor(200, 60, 140), QStringLiteral("T"));
        case imgModify: return SignImage(QColor(30, 110, 180), QStringLiteral("M"));
        case imgQuillmere: return SignImage(QColor(20, 120, 60), QStringLiteral("Q"));
        case imgDapplewisp: return SignImage(QColor(190, 40, 160), QStringLiteral("D"));
        case imgForgewright: return SignImage(QColor(120, 90, 40), QStringLiteral("F"));
        case imgHelp: return standard(QStyle::SP_DialogHelpButton);
        case imgDeleteTurbo: return SignImage(QColor(150, 40, 40), QStringLiteral("-T"));
        case imgCopyTurbo: return SignImage(QColor(60, 140, 60), QStringLiteral("cT"));
        case imgCutTurbo: return SignImage(QColor(180, 60, 60), QStringLiteral("xT"));
        case imgPasteTurbo: return SignImage(QColor(60, 100, 160), QStringLiteral("pT"));
        case imgImport: return SignImage(QColor(40, 130, 170), QStringLiteral("Im"));
        case imgCompare: return SignImage(QColor(100, 100, 180), QStringLiteral("="));
        case imgHeaderChanger: return SignImage(QColor(170, 120, 30), QStringLiteral("H"));
        case imgAppend: return SignImage(QColor(90, 90, 90), QStringLiteral("J"));
        case imgSeparate: return SignImage(QColor(90, 90, 90), QStringLiteral("/"));
        case imgInsertAnother: return SignImage(QColor(30, 90, 150), QStringLiteral("i>"));
        case imgAppendAnother: return SignImage(QColor(30, 90, 150), QStringLiteral("a>"));
        case imgColumns: return standard(QStyle::SP_FileDialogDetailedView);
        case imgOptions: return SignImage(QColor(100, 100, 110), QStringLiteral("O"));
        case imgExit: return standard(QStyle::SP_DialogCloseButton);
        case imgAbout: return standard(QStyle::SP_MessageBoxInformation);
        case imgDisk: return standard(QStyle::SP_DriveFDIcon);
        case imgExport: return SignImage(QColor(60, 60, 140), QStringLiteral("E"));
        case imgSend: return SignImage(QColor(20, 120, 160), QStringLiteral(">"));
        default: return SignImage(Qt::gray, QStringLiteral("?"));
    }
}

// The texts of the save question (reason 0 and 1).
const char* const SaveReasonTexts[2] = {
    "The file must be saved to disk before it can be executed.",
    "The file must be saved to disk, otherwise the changes are lost.",
};

std::string FileNameOnly(const std::string& name) {
    return std::filesystem::path(name).filename().string();
}

// Gives an empty text for a bare name such as "game.tap". ConfirmSaveChanges takes that as the
// sign of a document that came out of an archive.
std::string FolderOf(const std::string& name) {
    return std::filesystem::path(name).parent_path().string();
}

// The extension of a name with its dot (".z80"), empty when it has none.
std::string DottedExtension(const std::string& name) {
    // FileNameExtension gives the extension without its dot; the empty case is kept apart so that
    // no lone "." is returned.
    std::string_view ext = FileNameExtension(name);
    return ext.empty() ? std::string() : "." + std::string(ext);
}

// Replaces the last extension and does not add one: "game.tap" with ".bak" becomes "game.bak".
std::string WithExtension(const std::string& name, const std::string& dottedExtension) {
    std::filesystem::path p(name);
    p.replace_extension(dottedExtension);
    return p.string();
}

template <class Doc>
void ExplodeAllBlocksIfPossible(Doc& doc, bool includeMetaBlocks) {
    ExplodeAllBlocks(doc, includeMetaBlocks);
}

// Answers with the first disk kind that matches, and with invalidfile for a document of another
// kind. It judges the document itself, not its file name.
int DiskDocumentFileType(const TSpectrumFile& doc) {
    if (IsDskDocument(doc)) return dskfile;
    if (IsTrdDocument(doc)) return trdfile;
    if (IsMgtDocument(doc)) return mgtfile;
    if (IsImgDocument(doc)) return imgfile;
    return invalidfile;
}

}  // namespace

// Each start variant keeps its own settings. Variant 2 with subKey 2, for example, gives
// "Software\Vellumcrag\Tarnwick\InOrlinspire\Settings\Bars"; variant 0 with subKey 0 gives the
// plain program key. The callers put the leading backslash in front.
std::string TarnwickModuleKey(int startVariant, int subKey) {
    std::string key = "Software\\Vellumcrag\\Tarnwick";
    if (startVariant == 1) key += "\\AsDialog";
    else if (startVariant == 2) key += "\\InOrlinspire";
    if (subKey == 1) key += "\\Settings";
    else if (subKey == 2) key += "\\Settings\\Bars";
    return key;
}

const filetypeset& WritableFileTypes() {
    static const filetypeset set{wendletapefile, tzxfile, pzxfile, snafile, screenfile, sevfile,
                                 bscfile, basfile, chxfile, dskfile, trdfile, sclfile, mgtfile,
                                 imgfile, hobetabasicfile, hobetacodefile, hobetadatafile, cswfile,
                                 vmffile, dwpfile, dwmfile};
    return set;
}

// Turns description and pattern pairs parted by '|' into Qt's form. "Tape files
// (*.tap)|*.tap;*.tzx" becomes "Tape files (*.tap *.tzx)": the old bracket is cut off and a new
// one is built from the patterns. A last field without a partner is dropped. The entries keep the
// order of the pairs, which lets RunFileDialog use the same 1-based filter index on both sides.
QString QtFileFilter(const std::string& windowsFilter, QStringList* entries) {
    QStringList fields = Q(windowsFilter).split(u'|');
    QStringList out;
    for (qsizetype i = 0; i + 1 < fields.size(); i += 2) {
        QString description = fields[i];
        QStringList patterns = fields[i + 1].split(u';', Qt::SkipEmptyParts);
        // Qt reads the patterns from the last brackets of an entry, separated by blanks.
        qsizetype open = description.lastIndexOf(u'(');
        if (open > 0 && description.endsWith(u')')) description = description.left(open).trimmed();
        out << description + QStringLiteral(" (") + patterns.join(u' ') + u')';
    }
    if (entries) *entries = out;
    return out.join(QStringLiteral(";;"));
}

Tmainform* Mainform() { return mainformInstance; }

// The order of the steps matters: actions come before the menus and toolbars that look them up by
// name, the menu bar before the toolbar that carries it, and the status labels before the first
// FileNameChanged. Settings and the command line wait for ApplicationActivate.
Tmainform::Tmainform(QWidget* parent) : QMainWindow(parent) {
    mainformInstance = this;
    setObjectName(QStringLiteral("mainform"));
    setWindowTitle(QString::fromLatin1(TarnwickWindowTitle));
    setProperty("helpContext", 1);
    toolbarImages_ = std::make_unique<TStaticImageList>(16);
    toolbarImages_->BeginUpdate();
    // Drawn when first shown: most pictures belong to menus that are not open yet.
    for (int i = 0; i < imgCount; ++i) toolbarImages_->AddDeferred([i] { return ToolImagePixmap(i); });
    toolbarImages_->EndUpdate();

    // FormCreate: defaults are the settings' initial values.
    setAcceptDrops(true);
    // The callback writes to labels that CreateStatusBar makes further down, so the name must not
    // change before then. The explicit FileNameChanged at the end of the constructor fills them
    // for the first time.
    documentName_ = std::make_unique<TSpectrumFileName>([this](TSpectrumFileName&) { FileNameChanged(); });
    transferList_ = std::make_unique<TSpectrumFile>();

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(2, 2, 2, 0);
    layout->setSpacing(2);
    auto* caption = new QLabel(QStringLiteral("File structure:"), central);
    caption->setObjectName(QStringLiteral("FileStructureLabel"));
    layout->addWidget(caption);
    blocksListView_ = new TBlocksListView(central);
    layout->addWidget(blocksListView_, 1);
    progressBar_ = new QProgressBar(central);
    progressBar_->setObjectName(QStringLiteral("fileinfo_ProgressBar"));
    progressBar_->setTextVisible(false);
    progressBar_->setMaximumHeight(12);
    progressBar_->setVisible(false);
    layout->addWidget(progressBar_);
    setCentralWidget(central);
    progress_ = std::make_unique<TBarProgress>(progressBar_);

    // Ownership of the icon list moves to the document's block images. blockIcons_ is a plain
    // pointer into it and must not be deleted here.
    auto icons = std::make_unique<TBlockIconList>(16);
    blockIcons_ = icons.get();
    spectrumFile_.BlkImages().SetPictures(std::move(icons));
    blocksListView_->SetIcons(blockIcons_);
    blocksListView_->SetDocument(&spectrumFile_);
    spectrumFile_.OnModified = [this](TSpectrumFile&) { SpectrumFileModified(); };

    CreateActions();
    CreateMenus();
    CreateToolbars();
    CreateStatusBar();
    // These installers give commands to actions CreateActions left without one, so they can run
    // only after it.
    InstallToolActions(*this);
    InstallComposerActions(*this);
    InstallExchangeActions(*this);
    InstallHostingActions(*this);

    resizer_ = new TMainformResizing(this);
    resizer_->AddImageList(toolbarImages_.get());
    // When the image list changes, each action that carries an "imageIndex" fetches its icon again
    // under the same number. Actions created without a picture have no such property and are left
    // alone.
    toolbarImages_->OnChange = [this] {
        for (auto& [name, action] : actions_) {
            QVariant image = action->property("imageIndex");
            if (image.isValid()) action->setIcon(toolbarImages_->Icon(image.toInt()));
        }
    };
    // Carries a new icon size to everything that depends on it: menu font, dialogs, document,
    // block list and toolbars. The rows are refreshed after the document has its new size, so they
    // are drawn with the new pictures.
    resizer_->OnAfterScaling = [this](Ticonscaling scaling) {
        QFont font = menuBar_->font();
        font.setPixelSize(ScaledFontHeight(scaling));
        menuBar_->setFont(font);
        SetIconScalingOfAllDialogs(scaling);
        spectrumFile_.SetIconScaling(scaling);
        blocksListView_->SetIconSize(IconSizeOf(scaling));
        blocksListView_->BlockModel()->RefreshAll();
        for (QToolBar* bar : toolbars_) bar->setIconSize(QSize(IconSizeOf(scaling), IconSizeOf(scaling)));
    };

    connect(blocksListView_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { MarkActionStatesDirty(); });
    connect(blocksListView_, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        // A selection change only queues the refresh; doing it here makes sure the popup opens
        // with states that fit the rows now selected.
        setbuttonstates();
        blocksPopupMenu_->popup(blocksListView_->viewport()->mapToGlobal(pos));
    });
    blocksListView_->setContextMenuPolicy(Qt::CustomContextMenu);

    // The clipboard takes the place of the clipboard viewer chain.
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, [this] { UpdatePasteAction(); });
    UpdatePasteAction();
    RecordUndo(0);
    SetContextHelpMode(false);
    SetApplicationHelpFile(Q(ProgramDirectory()) + QStringLiteral("tarnwick.chm"));
    resize(678, 435 + 120);
    // The filter is set on the whole application, so eventFilter sees the events of every widget,
    // including other windows and dialogs. Its branches therefore have to check which object an
    // event belongs to. The destructor takes it off again.
    qApp->installEventFilter(this);
    FileNameChanged();
    MarkActionStatesDirty();
}

// The document and its name are members and go away before the base class deletes the child
// widgets. The list is therefore parted from the document first, and the callbacks are cleared so
// that nothing calls into a window that is half gone.
Tmainform::~Tmainform() {
    qApp->removeEventFilter(this);
    blocksListView_->SetDocument(nullptr);
    spectrumFile_.OnModified = nullptr;
    documentName_->OnChange = nullptr;
    if (mainformInstance == this) mainformInstance = nullptr;
}

// An action with live false starts disabled, and the state updates pass over it until an installer
// gives it a command. The object name is the key for Action(), for the menus and for the toolbars,
// so it must be unique: a second action of the same name would replace the first in the map.
QAction* Tmainform::AddAction(const char* name, const QString& caption, const QKeySequence& shortcut,
                              int image, bool live) {
    auto* action = new QAction(caption, this);
    action->setObjectName(QString::fromLatin1(name));
    if (!shortcut.isEmpty()) action->setShortcut(shortcut);
    if (image >= 0) {
        action->setProperty("imageIndex", image);
        action->setIcon(toolbarImages_->Icon(image));
    }
    action->setEnabled(live);
    action->setProperty("live", live);
    actions_[action->objectName()] = action;
    if (live) liveActions_.push_back(action);
    addAction(action);  // shortcuts work while the menu bar is hidden
    return action;
}

// Gives null for an unknown name. The menu and toolbar builders hand the result straight on, so
// the names in their lists must match those in CreateActions exactly.
QAction* Tmainform::Action(const QString& name) const {
    auto it = actions_.find(name);
    return it == actions_.end() ? nullptr : it->second;
}

QToolBar* Tmainform::Toolbar(const QString& title) const {
    for (QToolBar* bar : toolbars_)
        if (bar->windowTitle() == title) return bar;
    return nullptr;
}

void Tmainform::CreateActions() {
    using K = QKeySequence;
    // File
    connect(AddAction("FileNewAction", "&New ...", K(Qt::CTRL | Qt::Key_N), imgNew, true), &QAction::triggered, this, [this] { FileNew(); });
    connect(AddAction("FileOpenAction", "&Open ...", K(Qt::CTRL | Qt::Key_O), imgOpen, true), &QAction::triggered, this, [this] { OpenViaDialog(); });
    connect(AddAction("FileSaveAction", "&Save", K(Qt::CTRL | Qt::Key_S), imgSave, true), &QAction::triggered, this, [this] { Save(); });
    connect(AddAction("FileSaveAsAction", "Save &as ...", K(), imgSaveAs, true), &QAction::triggered, this, [this] { SaveAs(); });
    // Saves a copy only: the document keeps its name and its modified mark, which SaveAs would
    // both change.
    connect(AddAction("FileExportAsAction", "Save a &copy ...", K(), imgSaveAs, true), &QAction::triggered, this, [this] {
        if (ExecuteSaveDialog()) SaveToFile(lastSaveName_);
    });
    AddAction("RunFileAction", "&Run file", K(), imgRun, false);
    connect(AddAction("ExitAction", "E&xit", K(Qt::CTRL | Qt::Key_Q), imgExit, true), &QAction::triggered, this, [this] { close(); });
    // Edit
    connect(AddAction("EditUndoAction", "&Undo", K(), imgUndo, true), &QAction::triggered, this, [this] { Undo(); });
    connect(AddAction("EditRedoAction", "&Redo", K(), imgRedo, true), &QAction::triggered, this, [this] { Redo(); });
    connect(AddAction("EditCopyAction", "&Copy to clipboard", K(Qt::CTRL | Qt::Key_C), imgCopy, true), &QAction::triggered, this, [this] { CopyToClipboard(); });
    connect(AddAction("EditCutAction", "Cu&t to clipboard", K(Qt::CTRL | Qt::Key_X), imgCut, true), &QAction::triggered, this, [this] { CutToClipboard(true, urCut); });
    connect(AddAction("EditPasteAction", "&Paste from clipboard", K(Qt::CTRL | Qt::Key_V), imgPaste, true), &QAction::triggered, this, [this] { PasteFromClipboard(); });
    connect(AddAction("EditDeleteAction", "&Delete block", K(Qt::CTRL | Qt::Key_Y), imgDelete, true), &QAction::triggered, this, [this] { DeleteSelected(); });
    AddAction("EditComposeAction", "C&ompose datablock ...", K(), imgCompose, false);
    AddAction("EditAddTurboAction", "&Add turbo data ...", K(), imgAddTurbo, false);
    AddAction("EditModifyAction", "&Modify datablock ...", K(), imgModify, false);
    // The reason given to EditDocument decides the undo grouping: repeated edits with the same
    // reason share one step.
    connect(AddAction("EditExplodeAction", "E&xplode datablock", K(Qt::ALT | Qt::Key_E), imgExplode, true), &QAction::triggered, this, [this] {
        EditDocument(urExplode, [this] { ExplodeSelectedBlock(spectrumFile_); });
    });
    connect(AddAction("EditImplodeAction", "&Implode datablocks", K(Qt::ALT | Qt::Key_I), imgImplode, true), &QAction::triggered, this, [this] {
        EditDocument(urImplode, [this] { ImplodeSelectedBlocks(spectrumFile_); });
    });
    connect(AddAction("SeparateBlockAction", "Separates block from &group", K(), imgSeparate, true), &QAction::triggered, this, [this] {
        // The row is read before the edit starts and captured by value, so the change works on the
        // row that was selected at the click.
        const int row = blocksListView_->FirstSelectedRow();
        if (row >= 0) EditDocument(urSeparate, [this, row] { SplitFromPrevious(spectrumFile_, row); });
    });
    connect(AddAction("AppendBlockAction", "A&ppends block to previous", K(), imgAppend, true), &QAction::triggered, this, [this] {
        const int row = blocksListView_->FirstSelectedRow();
        if (row >= 0) EditDocument(urAppend, [this, row] { JoinWithPrevious(spectrumFile_, row); });
    });
    AddAction("EditSkipExpandAction", "Edit address, skip- and expand values", K(Qt::ALT | Qt::Key_A), imgSkipExpand, false);
    connect(AddAction("DeleteTurboAction", "&Delete turbo data", K(), imgDeleteTurbo, true), &QAction::triggered, this, [this] {
        if (blocksListView_->FirstSelectedRow() >= 0)
            EditDocument(urDeleteTurbo, [this] { DeleteSelectedBlocks(spectrumFile_, true, false); });
    });
    connect(AddAction("CopyTurboAction", "&Copy turbo data to clipboard", K(), imgCopyTurbo, true), &QAction::triggered, this, [this] { CopySelected(false); });
    connect(AddAction("CutTurboAction", "Cu&t turbo data to clipboard", K(), imgCutTurbo, true), &QAction::triggered, this, [this] { CutToClipboard(false, urCutTurbo); });
    // Enabled only with a clipboard document of blocks, which the window does not supply.
    connect(AddAction("PasteTurboAction", "&Paste turbo data from clipboard", K(), imgPasteTurbo, false), &QAction::triggered, this, [this] { PasteFromClipboard(); });
    connect(AddAction("EditMoveUpAction", "Move selection &up", K(), imgMoveUp, true), &QAction::triggered, this, [this] { MoveSelection(false); });
    connect(AddAction("EditMoveDownAction", "Move selection &down", K(), imgMoveDown, true), &QAction::triggered, this, [this] { MoveSelection(true); });
    AddAction("EditQuillmereAction", "E&dit datablock with Quillmere...", K(), imgQuillmere, false);
    AddAction("EditDapplewispAction", "E&dit datablock with Dapplewisp...", K(), imgDapplewisp, false);
    AddAction("EditForgewrightAction", "Edit datablock with Forgewright...", K(), imgForgewright, false);
    // View, disk
    connect(AddAction("AdjustColumnsAction", "&Adjust columns", K(), imgColumns, true), &QAction::triggered, this, [this] { ShowColumnChooser(); });
    // ConfirmSaveChanges comes first; the view opens only when the user did not cancel and a
    // requested save succeeded.
    connect(AddAction("ShowDiskImageAction", "Sho&w disk image...", K(), imgDisk, true), &QAction::triggered, this, [this] { if (ConfirmSaveChanges(1)) ShowDiskImageOf(spectrumFile_, this); });
    connect(AddAction("ShowDiskProperties", "Show disk &properties ...", K(), imgDisk, true), &QAction::triggered, this, [this] { if (ConfirmSaveChanges(1)) ShowDiskPropertiesOf(spectrumFile_, this); });
    AddAction("SendDiskImageToLanternfen", "Se&nd disk image to Lanternfen", K(), imgSend, false);
    // Tools
    AddAction("OptionsAction", "&Options ...", K(Qt::ALT | Qt::Key_O), imgOptions, false);
    struct Export { const char* name; const char* caption; filetypes type; };
    const Export exports[] = {
        {"ExportAsBinAction", "as &binary file ...", binaryfile},
        {"ExportAsScrAction", "as &screen file ...", screenfile},
        {"ExportAsJPGAction", "as &JPG picture ...", jpgfile},
        {"ExportAsGIFAction", "as &GIF picture ...", giffile},
        {"ExportAsBMPAction", "as B&MP picture ...", bmpfile},
        {"ExportAsPNGAction", "as &PNG picture ...", pngfile},
        {"ExportAsDWPAction", "as &Dapplewisp picture ...", dwpfile},
        {"ExportAsDWMAction", "as Dapplewisp m&ap ...", dwmfile},
    };
    for (const Export& e : exports) {
        // Copied to a local of this turn and captured by value, because the exports array is gone
        // when the action is triggered.
        filetypes type = e.type;
        connect(AddAction(e.name, e.caption, K(), imgExport, true), &QAction::triggered, this,
                [this, type] { exportcurrentblock(type); });
    }
    AddAction("SendBlockToDapplewispAction", "Send to Dapplewisp", K(), imgDapplewisp, false);
    AddAction("SendBlockToQuillmereAction", "Send to Quillmere", K(), imgQuillmere, false);
    AddAction("SendBlockToLanternfenAction", "Send to Lanternfen", K(), imgSend, false);
    AddAction("SendBlockToForgewrightAction", "Send to Forgewright", K(), imgForgewright, false);
    AddAction("InsertBlockInAnotherTarnwickAction", "Insert in another Tarnwick", K(Qt::ALT | Qt::Key_S), imgInsertAnother, false);
    AddAction("AppendBlockToAnotherTarnwickAction", "Append to another Tarnwick", K(Qt::CTRL | Qt::ALT | Qt::Key_S), imgAppendAnother, false);
    AddAction("CompareAction", "Com&pare with another file ...", K(), imgCompare, false);
    AddAction("ImportFileAction", "&Import file ...", K(), imgImport, false);
    AddAction("HeaderChangerAction", "Header changer", K(), imgHeaderChanger, false);
    // Help
    connect(AddAction("HelpContextAction", "&Context help...", K(), imgHelp, true), &QAction::triggered, this, [this] { SetContextHelpMode(true); });
    connect(AddAction("AboutAction", "&About Tarnwick ...", K(), imgAbout, true), &QAction::triggered, this, [this] { About(); });
    // This action exists for its shortcut alone. It is not entered in actions_, so neither
    // Action() nor the state updates know it.
    auto* help = new QAction(this);
    help->setShortcut(QKeySequence::HelpContents);
    connect(help, &QAction::triggered, this, [this] { ShowHelp(); });
    addAction(help);
}

void Tmainform::CreateMenus() {
    menuBar_ = new QMenuBar(this);
    menuBar_->setObjectName(QStringLiteral("MainMenuBar"));
    menuBar_->setNativeMenuBar(false);
    // A name starting with '|' stands for a separator; any other is looked up among the existing
    // actions, so menus share their state with the toolbars.
    auto add = [this](QMenu* menu, std::initializer_list<const char*> names) {
        for (const char* name : names) {
            if (name[0] == '|') menu->addSeparator();
            else menu->addAction(Action(QString::fromLatin1(name)));
        }
    };
    QMenu* file = menuBar_->addMenu(QStringLiteral("&File"));
    add(file, {"FileNewAction", "FileOpenAction", "|", "FileSaveAction", "FileSaveAsAction",
               "FileExportAsAction", "|", "RunFileAction", "|"});
    lastUsedMenu_ = file->addMenu(QStringLiteral("Last used files ..."));
    lastUsedMenu_->setObjectName(QStringLiteral("LastUsedFilesMenu"));
    // The submenu is enabled when the File menu opens and filled when it opens itself, so both
    // follow the list of used files without being told of its changes.
    connect(file, &QMenu::aboutToShow, this, [this] { lastUsedMenu_->setEnabled(lastUsedFiles_.Count() > 0); });
    connect(lastUsedMenu_, &QMenu::aboutToShow, this, [this] { FillLastUsedFilesMenu(); });
    file->addSeparator();
    add(file, {"ExitAction"});

    auto turboMenu = [&](QMenu* parent, const QString& title) {
        QMenu* turbo = parent->addMenu(title);
        add(turbo, {"DeleteTurboAction", "|", "CopyTurboAction", "CutTurboAction", "PasteTurboAction"});
        return turbo;
    };
    QMenu* edit = menuBar_->addMenu(QStringLiteral("&Edit"));
    add(edit, {"EditUndoAction", "EditRedoAction", "|", "EditCopyAction", "EditCutAction",
               "EditPasteAction", "|", "EditDeleteAction", "|", "EditComposeAction",
               "EditAddTurboAction", "EditModifyAction", "|", "EditExplodeAction",
               "EditImplodeAction", "SeparateBlockAction", "AppendBlockAction",
               "EditSkipExpandAction"});
    turboMenu(edit, QStringLiteral("Turbo data..."));

    QMenu* view = menuBar_->addMenu(QStringLiteral("&View"));
    add(view, {"AdjustColumnsAction"});
    QMenu* disk = menuBar_->addMenu(QStringLiteral("D&isk"));
    add(disk, {"ShowDiskImageAction", "ShowDiskProperties", "|", "SendDiskImageToLanternfen"});

    QMenu* tools = menuBar_->addMenu(QStringLiteral("&Tools"));
    add(tools, {"OptionsAction", "|"});
    exportMenu_ = tools->addMenu(QStringLiteral("E&xport as ..."));
    add(exportMenu_, {"ExportAsBinAction", "ExportAsScrAction", "ExportAsJPGAction",
                      "ExportAsGIFAction", "ExportAsBMPAction", "ExportAsPNGAction",
                      "ExportAsDWPAction", "ExportAsDWMAction"});
    // The export entries depend on the selected block. They are worked out again on opening, since
    // the refresh queued by a selection change may not have run yet.
    connect(exportMenu_, &QMenu::aboutToShow, this, [this] { UpdateExportActions(blocksListView_->FirstSelectedRow()); });
    QMenu* send = tools->addMenu(QStringLiteral("&Send block to ..."));
    add(send, {"SendBlockToDapplewispAction", "SendBlockToQuillmereAction",
               "SendBlockToLanternfenAction", "SendBlockToForgewrightAction", "|",
               "InsertBlockInAnotherTarnwickAction", "AppendBlockToAnotherTarnwickAction"});
    tools->addSeparator();
    add(tools, {"CompareAction", "ImportFileAction", "HeaderChangerAction", "|"});
    toolbarsMenu_ = tools->addMenu(QStringLiteral("Toolbars"));
    connect(toolbarsMenu_, &QMenu::aboutToShow, this, [this] {
        FillToolbarsMenu(this, toolbarsMenu_, [this](QAction* item) { ToggleToolbarOfItem(this, item); });
    });

    QMenu* helpMenu = menuBar_->addMenu(QStringLiteral("&Help"));
    add(helpMenu, {"HelpContextAction", "|", "AboutAction"});

    // The block list's popup.
    blocksPopupMenu_ = new QMenu(this);
    blocksPopupMenu_->setObjectName(QStringLiteral("BlocksPopupMenu"));
    add(blocksPopupMenu_, {"EditComposeAction", "EditModifyAction", "EditQuillmereAction",
                           "EditDapplewispAction", "|", "EditCopyAction", "EditCutAction",
                           "EditPasteAction", "|", "EditDeleteAction", "|", "EditExplodeAction",
                           "EditImplodeAction", "SeparateBlockAction", "AppendBlockAction", "|"});
    turboMenu(blocksPopupMenu_, QStringLiteral("Turbo data ..."));
    popupExportMenu_ = blocksPopupMenu_->addMenu(QStringLiteral("&Export as ..."));
    add(popupExportMenu_, {"ExportAsBinAction", "ExportAsScrAction", "ExportAsJPGAction",
                           "ExportAsGIFAction", "ExportAsBMPAction", "ExportAsDWPAction",
                           "ExportAsDWMAction"});
    connect(popupExportMenu_, &QMenu::aboutToShow, this, [this] { UpdateExportActions(blocksListView_->FirstSelectedRow()); });
    QMenu* popupSend = blocksPopupMenu_->addMenu(QStringLiteral("&Send to ..."));
    add(popupSend, {"SendBlockToDapplewispAction", "SendBlockToQuillmereAction",
                    "SendBlockToLanternfenAction", "SendBlockToForgewrightAction", "|"});
    popupSend->addAction(QStringLiteral("Send to another Tarnwick's clipboard"))->setEnabled(false);
    add(popupSend, {"|", "InsertBlockInAnotherTarnwickAction", "AppendBlockToAnotherTarnwickAction"});

    adjustColumnsPopupMenu_ = new QMenu(this);
    adjustColumnsPopupMenu_->setObjectName(QStringLiteral("AdjustColumnsPopupMenu"));
    reactivateMainMenuPopup_ = new QMenu(this);
    reactivateMainMenuPopup_->setObjectName(QStringLiteral("ReactivateMainMenuPopUp"));
    diskImagePopupMenu_ = new QMenu(this);
    add(diskImagePopupMenu_, {"ShowDiskImageAction", "ShowDiskProperties"});
    // The title-bar stripes, where this program can paint them.
    menuBar_->setCornerWidget(new TCaptionStripes(menuBar_), Qt::TopRightCorner);
}

// A bar's title is also its object name. Qt's saveState and restoreState recognise bars by that
// name, and Toolbar() searches by the title, so a changed title loses the stored place of the bar
// and breaks lookups.
void Tmainform::CreateToolbars() {
    auto bar = [this](const QString& title, Qt::ToolBarArea area, std::initializer_list<const char*> names) {
        auto* toolbar = new QToolBar(title, this);
        toolbar->setObjectName(title);
        toolbar->setIconSize(QSize(16, 16));
        for (const char* name : names) {
            if (name[0] == '|') toolbar->addSeparator();
            else toolbar->addAction(Action(QString::fromLatin1(name)));
        }
        addToolBar(area, toolbar);
        toolbars_.push_back(toolbar);
        return toolbar;
    };
    // The menu is a toolbar of its own, as every other bar: it can be hidden (F10 brings it back),
    // moved and floated, and its place is kept with the layout.
    auto* menuToolbar = new QToolBar(QStringLiteral("Main menu bar"), this);
    menuToolbar->setObjectName(QStringLiteral("Main menu bar"));
    // The expanding policy lets the menu bar take the width of the toolbar that holds it.
    menuBar_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    menuToolbar->addWidget(menuBar_);
    addToolBar(Qt::TopToolBarArea, menuToolbar);
    addToolBarBreak(Qt::TopToolBarArea);
    toolbars_.push_back(menuToolbar);
    bar(QStringLiteral("Options bar"), Qt::TopToolBarArea, {"AdjustColumnsAction", "OptionsAction"});
    bar(QStringLiteral("Browse bar"), Qt::TopToolBarArea,
        {"FileNewAction", "FileOpenAction", "FileSaveAction", "FileSaveAsAction", "|", "RunFileAction"});
    bar(QStringLiteral("Edit bar"), Qt::TopToolBarArea,
        {"EditUndoAction", "EditRedoAction", "|", "EditDeleteAction", "|", "EditCopyAction",
         "EditCutAction", "EditPasteAction", "|", "EditMoveUpAction", "EditMoveDownAction"});
    addToolBarBreak(Qt::TopToolBarArea);
    bar(QStringLiteral("Datablock bar"), Qt::TopToolBarArea,
        {"EditExplodeAction", "EditImplodeAction", "|", "EditSkipExpandAction", "|",
         "EditComposeAction", "EditAddTurboAction", "|", "EditModifyAction", "EditQuillmereAction",
         "EditDapplewispAction", "EditForgewrightAction"});
    bar(QStringLiteral("Help bar"), Qt::TopToolBarArea, {"HelpContextAction"});
    bar(QStringLiteral("Edit turbo bar"), Qt::TopToolBarArea,
        {"DeleteTurboAction", "|", "CopyTurboAction", "CutTurboAction", "PasteTurboAction"});
    bar(QStringLiteral("Tools bar"), Qt::LeftToolBarArea,
        {"ImportFileAction", "CompareAction", "HeaderChangerAction", "|", "AppendBlockAction",
         "SeparateBlockAction"});
    bar(QStringLiteral("Send bar"), Qt::LeftToolBarArea,
        {"InsertBlockInAnotherTarnwickAction", "AppendBlockToAnotherTarnwickAction"});
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        FillMenuBarPopup(reactivateMainMenuPopup_, Toolbar(QStringLiteral("Main menu bar")),
                         [this](QAction*) { ShowToolbar(Toolbar(QStringLiteral("Main menu bar"))); });
        // Shown only when FillMenuBarPopup put an entry in; otherwise an empty popup would appear.
        if (!reactivateMainMenuPopup_->isEmpty()) reactivateMainMenuPopup_->popup(mapToGlobal(pos));
    });
}

void Tmainform::CreateStatusBar() {
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("StatusBar"));
    bar->setSizeGripEnabled(true);
    auto label = [bar](const char* name, int width) {
        auto* l = new QLabel(bar);
        l->setObjectName(QString::fromLatin1(name));
        l->setMinimumWidth(width);
        l->setFrameShape(QFrame::StyledPanel);
        l->setFrameShadow(QFrame::Sunken);
        bar->addWidget(l);
        return l;
    };
    linesInfoLabel_ = label("LinesInfoLabel", 90);
    modifiedInfoLabel_ = label("ModifiedInfoLabel", 60);
    fileTypeInfoLabel_ = label("FileTypeInfoLabel", 70);
    diskInfoLabel_ = label("DiskInfoLabel", 100);
    diskInfoLabel_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(diskInfoLabel_, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        diskImagePopupMenu_->popup(diskInfoLabel_->mapToGlobal(pos));
    });
    pathLabel_ = new TPathText(bar);
    pathLabel_->setObjectName(QStringLiteral("PathLabel"));
    // The stretch of 1 gives the path all the width the labels before it leave over.
    bar->addWidget(pathLabel_, 1);
}

// Runs its body once, however many activations are queued. The start variant is settled before
// ReadSettings, because it is part of the registry key, and the settings are read before a file is
// opened, because loading obeys them. A file name on the command line comes last.
void Tmainform::ApplicationActivate() {
    if (!firstActivation_) return;
    firstActivation_ = false;
    if (auto* about = Aboutform()) about->SetAboutInfo(LoadAboutPicture(), QStringLiteral("Tarnwick"));
    FileNameChanged();
    std::string value;
    if (GetCommandLineParameter("WRITEPROTECTION", value) && QString::fromStdString(value).toUpper() == u"ON")
        writeProtection_ = true;
    if (GetCommandLineParameter("INORLINSPIRE", value) && QString::fromStdString(value).toUpper() == u"YES") {
        startVariant_ = 2;
        // Inside the launcher, floating toolbars stay above every form.
        SetToolbarsFloatingMode(this, 1);
    }
    ReadSettings();
    std::string fileName;
    GetCommandLineParameter("", fileName);
    // An archive named there goes through the member dialog as from the open dialog: read as a
    // plain file it only gave "no reader".
    if (!fileName.empty()) OpenFile(false, fileName, true);
    setbuttonstates();
}

// Each value is read with the present setting as its default, so a missing entry changes nothing.
// Limited numbers are checked before they are taken over; a stored value of 7 for
// ConfirmOverwritingFiles, for example, is ignored and the old one stays.
void Tmainform::ReadSettings() {
    TSafeRegistry reg;
    bool placed = false;
    if (reg.OpenKeyReadOnly("\\" + TarnwickModuleKey(startVariant_, 1))) {
        TTarnwickSettings& s = settings_;
        s.AutoExplodeFiles = reg.ReadBoolDefault("AutoExplodeFiles", s.AutoExplodeFiles);
        s.PZXCompatibilityMode = reg.ReadBoolDefault("PZXCompatibilityMode", s.PZXCompatibilityMode);
        s.ImplodeTZXGroups = reg.ReadBoolDefault("ImplodeTZXGroups", s.ImplodeTZXGroups);
        s.ExplodeMetablocksEnter = reg.ReadBoolDefault("ExplodeMetablocksEnter", s.ExplodeMetablocksEnter);
        s.ExplodeMetablocksDblClick = reg.ReadBoolDefault("ExplodeMetablocksDblClick", s.ExplodeMetablocksDblClick);
        s.See6912BytesBlocksAsScreen = reg.ReadBoolDefault("See6912BytesBlocksAsScreen", s.See6912BytesBlocksAsScreen);
        s.AutoSelectFirstScreen = reg.ReadBoolDefault("AutoSelectFirstScreen", s.AutoSelectFirstScreen);
        s.AutoExpand = reg.ReadBoolDefault("AutoExpand", s.AutoExpand);
        s.AutoExpandValues = reg.ReadStringDefault("AutoExpandValues", s.AutoExpandValues);
        s.MovingCursor = reg.ReadIntegerDefault("MovingCursor", s.MovingCursor);
        s.PressingENTER = reg.ReadIntegerDefault("PressingENTER", s.PressingENTER);
        s.MouseClick = reg.ReadIntegerDefault("MouseClick", s.MouseClick);
        s.MouseDoubleClick = reg.ReadIntegerDefault("MouseDoubleClick", s.MouseDoubleClick);
        int v = reg.ReadIntegerDefault("ConfirmOverwritingFiles", s.ConfirmOverwritingFiles);
        if (v >= 0 && v <= 3) s.ConfirmOverwritingFiles = static_cast<uint8_t>(v);
        v = reg.ReadIntegerDefault("ConfirmOverwritingBackupFiles", s.ConfirmOverwritingBackupFiles);
        if (v >= 0 && v <= 3) s.ConfirmOverwritingBackupFiles = static_cast<uint8_t>(v);
        s.CreateBackupFiles = reg.ReadBoolDefault("CreateBackupFiles", s.CreateBackupFiles);
        s.IconScaling = TextToIconScaling(reg.ReadStringDefault("IconScaling", "Small"));
        // Applied before the column widths are read, as these are converted to the icon size shown
        // at that moment.
        ApplyIconScaling(s.IconScaling);
        // The undo history's limit ignores 1 and negative values.
        int range = reg.ReadIntegerDefault("UndoRange", s.UndoRange);
        if (range > 1 || range == 0) s.UndoRange = range;
        // Passed on even when the stored range was refused, so the history always works with the
        // value held in the settings.
        undoList_.SetLimit(s.UndoRange);
        // The stored widths are those of the Small size; the list shows them at its own.
        const Ticonscaling shown = resizer_->IconScaling();
        blockColumnWidths_ = reg.ReadStringDefault("BlockColumnWidths", GetColumnWidthsText(blocksListView_, shown));
        SetColumnWidthsText(blocksListView_, blockColumnWidths_, shown);
        placed = LoadWindowPosition(reg, this, "MainWindow");
        LoadMRUList(reg, lastUsedFiles_);
        s.DatablockComposerNumberFormat = reg.ReadStringDefault("DatablockComposerNumberFormat", "Dec");
        reg.CloseKey();
    }
    // A first start puts the window in the middle of the screen.
    if (!placed) CentreWindowOnScreen(this);
    TSafeRegistry bars;
    if (bars.OpenKeyReadOnly("\\" + TarnwickModuleKey(startVariant_, 2))) {
        try {
            // restoreState finds the bars by their object names, so it can work only after
            // CreateToolbars. Data that cannot be read leaves the built-in layout standing.
            std::string layout = bars.ReadBinaryData("Layout");
            if (!layout.empty()) restoreState(QByteArray(layout.data(), static_cast<qsizetype>(layout.size())));
        } catch (...) {
        }
    }
}

void Tmainform::WriteSettings() {
    TSafeRegistry reg;
    try {
        // The second argument creates the key when it does not exist yet. Three keys are written
        // in turn: the program path in the plain key, the settings, and the toolbar layout.
        if (reg.OpenKey("\\" + TarnwickModuleKey(startVariant_, 0), true)) {
            reg.WriteString("Path", S(QCoreApplication::applicationFilePath()));
            reg.CloseKey();
        }
        if (reg.OpenKey("\\" + TarnwickModuleKey(startVariant_, 1), true)) {
            const TTarnwickSettings& s = settings_;
            reg.WriteBool("AutoExplodeFiles", s.AutoExplodeFiles);
            reg.WriteBool("PZXCompatibilityMode", s.PZXCompatibilityMode);
            reg.WriteBool("ImplodeTZXGroups", s.ImplodeTZXGroups);
            reg.WriteBool("ExplodeMetablocksEnter", s.ExplodeMetablocksEnter);
            reg.WriteBool("ExplodeMetablocksDblClick", s.ExplodeMetablocksDblClick);
            reg.WriteBool("See6912BytesBlocksAsScreen", s.See6912BytesBlocksAsScreen);
            reg.WriteBool("AutoSelectFirstScreen", s.AutoSelectFirstScreen);
            reg.WriteBool("AutoExpand", s.AutoExpand);
            reg.WriteString("AutoExpandValues", s.AutoExpandValues);
            reg.WriteInteger("MovingCursor", s.MovingCursor);
            reg.WriteInteger("PressingENTER", s.PressingENTER);
            reg.WriteInteger("MouseClick", s.MouseClick);
            reg.WriteInteger("MouseDoubleClick", s.MouseDoubleClick);
            reg.WriteInteger("ConfirmOverwritingFiles", s.ConfirmOverwritingFiles);
            reg.WriteInteger("ConfirmOverwritingBackupFiles", s.ConfirmOverwritingBackupFiles);
            reg.WriteInteger("UndoRange", s.UndoRange);
            reg.WriteBool("CreateBackupFiles", s.CreateBackupFiles);
            // Taken from the list itself and converted from the icon size shown, since the user
            // may have moved the columns' edges since the start.
            reg.WriteString("BlockColumnWidths", GetColumnWidthsText(blocksListView_, resizer_->IconScaling()));
            reg.WriteString("IconScaling", IconScalingToText(s.IconScaling));
            reg.WriteString("DatablockComposerNumberFormat", s.DatablockComposerNumberFormat);
            SaveWindowPosition(reg, this, "MainWindow");
            SaveMRUList(reg, lastUsedFiles_);
            reg.CloseKey();
        }
        if (reg.OpenKey("\\" + TarnwickModuleKey(startVariant_, 2), true)) {
            QByteArray layout = saveState();
            reg.WriteBinaryData("Layout", std::string_view(layout.constData(), static_cast<size_t>(layout.size())));
            reg.CloseKey();
        }
    } catch (...) {
        // Settings that cannot be written are lost; the program still ends.
    }
}

void Tmainform::WriteSettingsOnce() {
    if (settingsWritten_) return;
    // Marked before the writing, so a second call returns at once even when the first attempt
    // failed.
    settingsWritten_ = true;
    WriteSettings();
}

void Tmainform::ApplyIconScaling(Ticonscaling scaling) { resizer_->SetIconScaling(scaling); }

// Brings the type label, the path label and the caption in line with the document's name. The
// label uses the first extension of the kind, so a kind whose first extension is "tzx" shows
// "*.tzx-file"; kinds without an extension show nothing.
void Tmainform::FileNameChanged() {
    const TSpectrumFileName& name = *documentName_;
    filetypes type = name.FileType();
    fileTypeInfoLabel_->setText(type > 0 && type < FileTypeCount && FileTypeTable[type].ExtensionCount > 0
                                    ? QStringLiteral("*.") + QString::fromLatin1(FileTypeTable[type].Extensions[0]) +
                                          QStringLiteral("-file")
                                    : QString());
    QString fileName = FromFileName(name.FileName());
    pathLabel_->SetCaption(fileName);
    QString caption = QString::fromLatin1(TarnwickWindowTitle);
    if (name.HasFileName())
        caption += u'[' + MinimizePath(fileName, fontMetrics(), 400) + u']';
    setWindowTitle(caption);
}

void Tmainform::SpectrumFileModified() { setbuttonstates(); }

// Gathers any number of changes into one refresh. The first call queues a timer of 0 ms, and calls
// made before it fires only set the flag. If setbuttonstates runs directly in the meantime it
// clears the flag, and the queued call then has nothing left to do.
void Tmainform::MarkActionStatesDirty() {
    actionStatesDirty_ = true;
    if (idleQueued_) return;
    idleQueued_ = true;
    QTimer::singleShot(0, this, [this] {
        idleQueued_ = false;
        if (actionStatesDirty_) {
            actionStatesDirty_ = false;
            setbuttonstates();
        }
    });
}

// Derives everything that depends on document and selection in one pass. The states are stored in
// actionStates_ before the update functions at the end are called, because the exchange and
// hosting ones read them from there.
void Tmainform::setbuttonstates() {
    actionStatesDirty_ = false;
    // Constructors outside an update leave the row count to the next update; the list follows the
    // document here as well.
    if (spectrumFile_.UpdateCount == 0) blocksListView_->SetItemCount(spectrumFile_.BlockCount());
    actionStates_ = GetActionStates(spectrumFile_, 0, nullptr);
    const TActionStates& st = actionStates_;
    const bool hasBlocks = spectrumFile_.BlockCount() > 0;
    // Actions that are not live are left untouched here: they have no command yet or get their
    // state from another function.
    auto set = [this](const char* name, bool enabled) {
        if (QAction* a = Action(QString::fromLatin1(name)); a && a->property("live").toBool())
            a->setEnabled(enabled);
    };
    // Only the actions whose commands exist follow their rules (the composer's and the skip and
    // expand one follow UpdateComposerActions, the exchange ones UpdateExchangeActions, editing
    // with a module UpdateHostingActions).
    set("EditCopyAction", st.canCopy);
    set("EditCutAction", st.canCut);
    set("EditDeleteAction", st.canDelete);
    set("EditExplodeAction", st.canExplode);
    set("EditImplodeAction", st.canImplode);
    set("DeleteTurboAction", st.additionSelected);
    set("CopyTurboAction", st.additionSelected);
    set("CutTurboAction", st.additionSelected);
    set("SeparateBlockAction", st.canSplit);
    set("AppendBlockAction", st.canJoin);
    set("EditMoveUpAction", st.canMoveUp);
    set("EditMoveDownAction", st.canMoveDown);
    set("EditUndoAction", undoList_.CanUndo());
    set("EditRedoAction", undoList_.CanRedo());
    UpdateUndoHints();
    set("ExportAsBinAction", st.canExport);
    set("FileExportAsAction", hasBlocks);
    set("FileSaveAsAction", hasBlocks);
    set("FileSaveAction", spectrumFile_.Modified);
    set("CompareAction", hasBlocks);
    set("RunFileAction", spectrumFile_.Modified || documentName_->HasFileName());
    modifiedInfoLabel_->setText(spectrumFile_.Modified ? QStringLiteral("modified") : QString());
    int selected = blocksListView_->SelectedCount();
    linesInfoLabel_->setText(selected > 1 ? QStringLiteral("%1 selected").arg(selected)
                                          : QStringLiteral("%1 lines").arg(spectrumFile_.BlockCount()));
    QString disk;
    switch (DiskDocumentFileType(spectrumFile_)) {
        case dskfile: disk = QStringLiteral("DSK-image loaded"); break;
        case trdfile: disk = QStringLiteral("TRD-image loaded"); break;
        case mgtfile: disk = QStringLiteral("MGT-image loaded"); break;
        case imgfile: disk = QStringLiteral("IMG-image loaded"); break;
        default: break;
    }
    // A document may be of a disk kind and yet hold no image object; the label then stays empty.
    if (!spectrumFile_.DiskImage()) disk.clear();
    diskInfoLabel_->setText(disk);
    UpdateExportActions(blocksListView_->FirstSelectedRow());
    UpdateComposerActions(*this);
    UpdateExchangeActions(*this);
    UpdateHostingActions(*this);
}

// Paste depends on the clipboard and not on the document, so it is refreshed by clipboard changes
// and after copying, outside setbuttonstates.
void Tmainform::UpdatePasteAction() {
    if (QAction* paste = Action(QStringLiteral("EditPasteAction"))) paste->setEnabled(ClipboardHasBlocks());
}

// Writes the whole document as text and notes focus, selection and file name beside it. When the
// text cannot be written the result is false and state is not filled in, so callers may use both
// only after true.
bool Tmainform::TakeUndoSnapshot(uint8_t storedReason, std::string& text, TUndoState& state) {
    text.clear();
    if (WriteMetaFile(spectrumFile_, text, true, nullptr) != vmfOk) return false;
    StabiliseSnapshotGroups(text);
    state = TUndoState();
    state.Reason = storedReason;
    state.FocusedIndex = blocksListView_->FirstSelectedRow();
    state.Selection.CaptureFrom(*blocksListView_, spectrumFile_.BlockCount());
    // The step keeps the file the blocks belong to: undoing an open or a received file must not
    // leave the old blocks under the new name.
    state.FileName = documentName_->FileName();
    state.InArchive = documentName_->InArchive();
    state.FileType = documentName_->FileType();
    return true;
}

// Stores the document as it is now, before the change named by reason. The stored step carries the
// reason of the change that led to this state: after a delete, RecordUndo(urPaste) keeps the
// present blocks under urDelete and remembers urPaste as the last reason. A second urPaste right
// after it stores nothing.
void Tmainform::RecordUndo(int reason) {
    auto snapshot = [this](uint8_t storedReason) {
        std::string text;
        TUndoState state;
        if (!TakeUndoSnapshot(storedReason, text, state)) return false;
        undoList_.Add(std::move(text), state);
        return true;
    };
    if (reason == urRestart) {
        // Drops every stored step, so nothing from before can be brought back.
        undoList_.TruncateFrom(0);
        lastUndoReason_ = urRestart;
    } else if (reason == urUndo) {
        // Before going back, the newest state is stored once so that Redo can return to it.
        // Further undos in a row find urUndo as the last reason and store nothing.
        if (lastUndoReason_ != urUndo && snapshot(lastUndoReason_)) lastUndoReason_ = urUndo;
    } else if (const int stored = NewUndoStepReason(reason); stored >= 0) {
        if (snapshot(static_cast<uint8_t>(stored))) lastUndoReason_ = static_cast<uint8_t>(reason);
    }
    MarkActionStatesDirty();
}

// Gives the reason to store with a new step, or -1 when none is due. Straight after an undo there
// is no earlier change to name, so the new reason itself is stored.
int Tmainform::NewUndoStepReason(int reason) const {
    // Consecutive changes of one kind form one step.
    if (reason == lastUndoReason_ || reason == urIgnore || reason == urRestart || reason == urUndo || reason < 0 ||
        reason >= UndoReasonCount)
        return -1;
    return lastUndoReason_ == urUndo ? reason : lastUndoReason_;
}

// Runs a change as one undoable edit. The snapshot is taken beforehand but joins the history only
// if the change marked the document, so a command that refuses leaves no empty step and does not
// cut the grouping of the edits around it.
void Tmainform::EditDocument(int reason, const std::function<void()>& change) {
    // A step of its own is taken as RecordUndo would take it, but kept only after a change.
    const int stored = NewUndoStepReason(reason);
    // No new step is due, for instance for a second delete in a row; RecordUndo still handles the
    // special reasons and marks the states for a refresh.
    if (stored < 0) RecordUndo(reason);
    std::string before;
    TUndoState state;
    const bool haveBefore = stored >= 0 && TakeUndoSnapshot(static_cast<uint8_t>(stored), before, state);
    // The operations mark the document when they change it; one that refuses leaves the flag.
    const bool wasModified = spectrumFile_.Modified;
    // Cleared so that the flag shows what this change alone did. Line for line below, the earlier
    // value is joined in again, and a document that was modified before stays modified even when
    // the change did nothing.
    spectrumFile_.Modified = false;
    spectrumFile_.BeginUpdate();
    change();
    spectrumFile_.EndUpdate();
    const bool changed = spectrumFile_.Modified;
    spectrumFile_.SetModified(wasModified || changed);
    if (changed && haveBefore) {
        undoList_.Add(std::move(before), state);
        // Moved on only together with the stored step. If the snapshot failed, the change stands
        // but the last reason stays as it was.
        lastUndoReason_ = static_cast<uint8_t>(reason);
        MarkActionStatesDirty();
    }
    setbuttonstates();
}

// The present state is stored before the position is read, as storing adds to the history that the
// position refers to.
void Tmainform::Undo() {
    RecordUndo(urUndo);
    if (undoList_.Position() <= 0) return;
    undoList_.SetPosition(undoList_.Position() - 1);
    LoadUndoSnapshot();
}

void Tmainform::Redo() {
    // At the newest step there is nothing to go forward to, and the call ends before it touches
    // the history.
    if (undoList_.Position() >= undoList_.Count() - 1) return;
    RecordUndo(urUndo);
    undoList_.SetPosition(undoList_.Position() + 1);
    LoadUndoSnapshot();
}

// Replaces all blocks by those of the step at the current position, then puts back the file name,
// the focus and the selection. Deletion and reading share one update, so the list does not follow
// the empty state between them.
void Tmainform::LoadUndoSnapshot() {
    std::string text;
    TUndoState state;
    if (!undoList_.GetCurrent(text, state)) return;
    // A disk image the document holds is not part of the snapshot. While the snapshot belongs to
    // the same file the image stays (its blocks are written into it on saving); only Clear, for
    // a snapshot of another file, drops it.
    const TSpectrumFileName& name = *documentName_;
    const bool sameFile = state.FileName == name.FileName() && state.InArchive == name.InArchive() &&
                          state.FileType == name.FileType();
    spectrumFile_.BeginUpdate();
    if (sameFile && spectrumFile_.DiskImage())
        spectrumFile_.DeleteBlocks(std::vector<bool>(static_cast<size_t>(spectrumFile_.BlockCount()), true));
    else
        spectrumFile_.Clear();
    const int result = ReadMetaFile(spectrumFile_, text, std::string(), 0, false, nullptr);
    spectrumFile_.EndUpdate();
    if (result != vmfOk) UserInterface().ShowMessage(MetaFileMessage(result));
    documentName_->Assign(state.FileName, state.InArchive, state.FileType);
    // Marked as modified without comparing: the file on disk may hold a different state than the
    // one just restored.
    spectrumFile_.SetModified(true);
    const int count = spectrumFile_.BlockCount();
    // The stored row can lie outside the restored blocks, or be -1 when nothing was selected; the
    // focus is then left alone.
    if (state.FocusedIndex >= 0 && state.FocusedIndex < count) {
        blocksListView_->SetFocused(state.FocusedIndex, true);
        blocksListView_->MakeVisible(state.FocusedIndex);
    }
    RestoreSelection(state.Selection, *blocksListView_, count);
    setbuttonstates();
}

void Tmainform::UpdateUndoHints() {
    if (QAction* undo = Action(QStringLiteral("EditUndoAction"))) {
        const QString hint = QString::fromLatin1(UndoHint(undoList_, lastUndoReason_).c_str());
        undo->setToolTip(hint);
        undo->setStatusTip(hint);
    }
    if (QAction* redo = Action(QStringLiteral("EditRedoAction"))) {
        const QString hint = QString::fromLatin1(RedoHint(undoList_).c_str());
        redo->setToolTip(hint);
        redo->setStatusTip(hint);
    }
}

// Brings a queued refresh forward, for callers about to ask an action whether it is enabled.
void Tmainform::SettleActionStates() {
    if (actionStatesDirty_) setbuttonstates();
}

// A setting of 0 refreshes the states and 1 also sends the block to the preview without starting
// that program; other values do nothing.
void Tmainform::BlocksListViewClick() {
    if (settings_.MouseClick == 0 || settings_.MouseClick == 1) MarkActionStatesDirty();
    if (settings_.MouseClick == 1) PreviewSelectedBlock(*this, false);
}

// Shared by double click and ENTER, each with its own two settings. Exploding a metablock comes
// first and ends the call; only otherwise does the setting count, with 1 for modifying the block
// and 2 for a preview that may start its program.
void Tmainform::ExplodeOrModify(bool explodeMetaBlocks, int setting) {
    // The enabled states are read below, and a click just before may have left them out of date.
    SettleActionStates();
    const int row = blocksListView_->FirstSelectedRow();
    QAction* explode = Action(QStringLiteral("EditExplodeAction"));
    if (explodeMetaBlocks && explode->isEnabled() && row >= 0 &&
        spectrumFile_.GetBlockType(row) == metablock) {
        EditDocument(urExplode, [this] { ExplodeSelectedBlock(spectrumFile_); });
        return;
    }
    if (setting == 1) {
        QAction* modify = Action(QStringLiteral("EditModifyAction"));
        if (modify->isEnabled()) modify->trigger();
        MarkActionStatesDirty();
    } else if (setting == 2) {
        PreviewSelectedBlock(*this, true);
        MarkActionStatesDirty();
    }
}

void Tmainform::BlocksListViewDblClick() {
    ExplodeOrModify(settings_.ExplodeMetablocksDblClick, settings_.MouseDoubleClick);
}

// True tells eventFilter to swallow the key. Cursor keys give false, so the list still moves its
// selection.
bool Tmainform::BlocksListViewKeyDown(int key) {
    switch (key) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            ExplodeOrModify(settings_.ExplodeMetablocksEnter, settings_.PressingENTER);
            return true;
        case Qt::Key_PageUp: case Qt::Key_PageDown: case Qt::Key_End: case Qt::Key_Home:
        case Qt::Key_Up: case Qt::Key_Down:
            if (settings_.MovingCursor == 0 || settings_.MovingCursor == 1) MarkActionStatesDirty();
            // Before the list moves: the row selected before the key is shown.
            if (settings_.MovingCursor == 1) PreviewSelectedBlock(*this, false);
            return false;
        default:
            return false;
    }
}

// While the mode is on, the next left or right click is caught by eventFilter, which switches it
// off again and shows the help for that spot.
void Tmainform::SetContextHelpMode(bool on) {
    contextHelpMode_ = on;
    SetCursorRecursive(this, on ? QCursor(Qt::WhatsThisCursor) : QCursor(Qt::ArrowCursor));
}

void Tmainform::ShowHelp() {
    bool callHelp = false;
    DispatchHelp(0, HelpContextOf(this), callHelp);
}

void Tmainform::About() {
    if (auto* about = Aboutform()) about->exec();
}

void Tmainform::ShowColumnChooser() {
    // The qualifier is needed: inside the class the plain name would find this method and not the
    // free function.
    vc::ShowColumnChooser(adjustColumnsPopupMenu_, blocksListView_,
                          [this](QAction* item) { ToggleColumnOfItem(item, blocksListView_, resizer_->IconScaling()); });
}

void Tmainform::clear() {
    spectrumFile_.Clear();
    // Assigning the name also fires its change callback, which resets the caption and the labels.
    documentName_->Assign("", false, invalidfile);
}

void Tmainform::FileNew() {
    if (!ConfirmSaveChanges(1)) return;
    clear();
    spectrumFile_.SetModified(false);
    // Emptying the document is not an edit, so the modified mark is taken off before the undo
    // history is dealt with.
    RecordUndo(0);
}

// True means the caller may go on: nothing to save, the user said no, or the save succeeded. False
// means cancelled or failed, and the caller must leave the document alone.
bool Tmainform::ConfirmSaveChanges(int reason) {
    const TSpectrumFileName& name = *documentName_;
    const char* reasonText = SaveReasonTexts[reason == 0 ? 0 : 1];
    // A name without a folder belongs to no file on disk. The question is then asked even for an
    // unmodified document, and "game.tap" would be stored under that name in the temp folder.
    if (name.HasFileName() && FolderOf(name.FileName()).empty()) {
        TAnswer a = UserInterface().Ask(std::string(reasonText) +
                                            "\r\nDo you want to save the file (it will be stored in the temp file folder)?",
                                        true);
        if (a == TAnswer::Cancel) return false;
        if (a == TAnswer::No) return true;
        // The document takes the new name only once the file is there.
        const std::string temporary = GetTempDirectory() + name.FileName();
        if (!SaveToFile(temporary)) return false;
        documentName_->SetFileName(temporary);
        spectrumFile_.SetModified(false);
        return true;
    }
    if (!spectrumFile_.Modified) return true;
    // The folder is left out of the question; a document without a name gets a general wording.
    std::string question = name.HasFileName()
                               ? FileNameOnly(name.FileName()) + "\r\nhas been changed. Do you want to save it?"
                               : "Your file has been changed. Do you want to save it?";
    TAnswer a = UserInterface().Ask(question, true);
    if (a == TAnswer::Cancel) return false;
    if (a == TAnswer::No) return true;
    return Save();
}

// Checks everything that can refuse the file before the document is replaced: the name, the size,
// a reader for the kind, and the user's answer about unsaved changes. With allowArchiveDialog an
// archive is handed to the member dialog, which then takes over the whole job.
void Tmainform::OpenFile(bool restartUndo, const std::string& givenName, bool allowArchiveDialog) {
    if (givenName.empty()) return;
    // A name without folder stands for an archive member; a file named relative to the working
    // folder keeps its folder.
    std::error_code absoluteError;
    // Done with the error code overload, so a path that cannot be resolved falls back to the name
    // as given. A name like "a/../b.tap" loses its detour, which keeps one file from appearing
    // under two names.
    std::filesystem::path absolute = std::filesystem::absolute(givenName, absoluteError);
    const std::string fileName = absoluteError ? givenName : absolute.lexically_normal().string();
    uint64_t size = 0;
    try {
        // Opening never changes the file's permissions: a read-only file is read as it is.
        if (!GetFileSize64(fileName, size, false)) return;
    } catch (const std::exception&) {
        UserInterface().ShowMessage("Cannot open file \"" + fileName + "\".");
        return;
    }
    // A compressed archive goes through the member dialog; from the command line it is read as is.
    if (allowArchiveDialog && OpenArchiveViaDialog(restartUndo, fileName)) return;
    // A kind without reader is told before the save question: the document stays.
    if (!HasReaderFor(std::string_view(), fileName, static_cast<int64_t>(size))) return;
    if (!ConfirmSaveChanges(1)) return;
    uint32_t crc = 0;
    if (LoadFromFile(false, false, true, crc, static_cast<uint32_t>(size), fileName)) {
        // Loading clears the document's name on its way, so the name is assigned only afterwards,
        // and only after success.
        documentName_->Assign(fileName, false, FileTypeFromExtension(fileName));
        if (restartUndo) RecordUndo(0);
        lastUsedFiles_.Add(FromFileName(fileName));
        lastOpenFolder_ = FromFileName(FolderOf(fileName));
    }
}

// Reads the file through a byte source, works out its CRC and hands both to loadspectrumfiledata.
// A file that cannot be opened or read is reported whatever showErrors says, and the document
// stays as it was.
bool Tmainform::LoadFromFile(bool restartUndo, bool inArchive, bool showErrors, uint32_t& crc,
                             uint32_t size, const std::string& fileName) {
    // A big file is read as its reader asks: the blocks of a big tape go straight from the file into
    // their buffers, so the load needs little more memory than the document.
    TFileBytes file;
    if (!file.Open(fileName)) {
        UserInterface().ShowMessage(file.ReadFailed() ? std::string("File read error!")
                                                      : "Cannot open file \"" + fileName + "\".");
        return false;
    }
    crc = CRC32OfFileBytes(file);
    // Passes false for restartUndo, because the step is recorded here afterwards; passing the flag
    // on would record it twice.
    bool ok = loadspectrumfiledata(false, inArchive, showErrors, crc, size, fileName, file.View());
    if (restartUndo) RecordUndo(0);
    return ok;
}

// Replaces the document by the blocks read from data. The reader is checked before clear(), so an
// unknown kind costs the user nothing; a reader that fails later leaves an empty document without
// a name, never half of a file.
bool Tmainform::loadspectrumfiledata(bool restartUndo, bool inArchive, bool showErrors, uint32_t crc,
                                     uint32_t size, const std::string& fileName, std::string_view data) {
    if (!HasReaderFor(data, fileName, size, showErrors)) return false;
    TProgressScope progressShown(progressBar_);
    spectrumFile_.BeginUpdate();
    clear();
    filetypes read = spectrumFile_.LoadFromStream(data, fileName, size, crc, progress_.get(), showErrors,
                                                  settings_.PZXCompatibilityMode, settings_.ImplodeTZXGroups);
    bool ok = read != invalidfile;
    if (ok) {
        documentName_->SetFileType(read);
        documentName_->SetInArchive(inArchive);
        // For text and picture kinds the first row is selected at once.
        switch (read) {
            case textfile: case bmpfile: case giffile: case jpgfile: case pngfile: case qpdfile:
            case qplfile: case qmefile: case dwpfile: case dwmfile:
                SelectBlock(spectrumFile_, 0);
                break;
            default: break;
        }
        // Exploding comes before the two steps below, because it can change the rows: screens
        // inside a group can be found only after their blocks stand in the list.
        if (settings_.AutoExplodeFiles) ExplodeAllBlocksIfPossible(spectrumFile_, !settings_.ImplodeTZXGroups);
        if (settings_.AutoExpand) MarkScreenLengths(spectrumFile_, settings_.AutoExpandValues);
        autoselectscreen();
    } else {
        clear();
    }
    spectrumFile_.EndUpdate();
    // Reading the blocks may have set the modified mark; a document just loaded must not count as
    // changed.
    spectrumFile_.SetModified(false);
    if (restartUndo) RecordUndo(0);
    return ok;
}

// Callers use it twice: once with empty data, when only name and size are known, and once with the
// content at hand.
bool Tmainform::HasReaderFor(std::string_view data, const std::string& fileName, int64_t size,
                             bool showErrors) {
    if (FindReader(LoadedFileKind(data, fileName, size))) return true;
    if (showErrors)
        UserInterface().ShowMessage(FileNameExtension(fileName).empty()
                                        ? "The file name has no extension, so its file type is unknown!"
                                        : "*" + DottedExtension(fileName) +
                                              "-files cannot be opened! There is no reader for this file type.");
    return false;
}

void Tmainform::autoselectscreen() {
    if (!settings_.AutoSelectFirstScreen) return;
    // A result below 0 means that no screen was found, and the selection stays as it is.
    int index = FindFirstScreenBlock(spectrumFile_, settings_.See6912BytesBlocksAsScreen);
    if (index >= 0) SelectBlock(spectrumFile_, index);
}

// Shows the open or save dialog and returns the chosen name as bytes, or an empty string when it
// was cancelled. FileDialogHook, when set, answers in its place, and its result is returned
// unchanged.
std::string Tmainform::RunFileDialog(const TFileDialogSetup& setup, bool save) {
    if (FileDialogHook) return FileDialogHook(setup, save);
    QStringList entries;
    QString filter = QtFileFilter(setup.Filter, &entries);
    QFileDialog dialog(this, save ? QStringLiteral("Save as") : QStringLiteral("Open"));
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setNameFilter(filter);
    // The filter index counts from 1, the entries from 0, so index 2 selects entries[1]. An index
    // outside the list leaves the dialog's own choice.
    if (setup.FilterIndex >= 1 && setup.FilterIndex <= entries.size())
        dialog.selectNameFilter(entries[setup.FilterIndex - 1]);
    // A bare name saved takes the extension of the filter chosen (below), not a fixed default.
    if (!save && !setup.DefaultExtension.empty()) dialog.setDefaultSuffix(Q(setup.DefaultExtension));
    if (!lastOpenFolder_.isEmpty()) dialog.setDirectory(lastOpenFolder_);
    if (!setup.FileName.empty()) dialog.selectFile(FromFileName(setup.FileName));
    if (save) dialog.setOption(QFileDialog::DontConfirmOverwrite);  // the save routine asks itself
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    const std::string name = ToFileName(dialog.selectedFiles().first());
    if (!save) return name;
    // Back to a 1-based index; a filter not found among the entries gives -1 + 1 = 0.
    return WithFilterExtension(name, setup.Filter, static_cast<int>(entries.indexOf(dialog.selectedNameFilter())) + 1);
}

void Tmainform::OpenViaDialog() {
    TFileDialogSetup setup = SetupFileDialog(*documentName_, filetypeset{},
                                             fg_allsupported | fg_archive | fg_spectrum);
    std::string name = RunFileDialog(setup, false);
    if (name.empty()) return;
    // The dialog hook can return any name, so the file's existence is checked here. The undo
    // history starts afresh with a file opened this way.
    if (std::filesystem::exists(name)) OpenFile(true, name, true);
    else UserInterface().ShowMessage("File does not exist!");
}

void Tmainform::FillLastUsedFilesMenu() {
    FillMRUMenu(lastUsedMenu_, menuBar_, lastUsedFiles_, [this](QAction* item) { LastUsedFileClick(item); });
}

void Tmainform::LastUsedFileClick(QAction* item) {
    QString name;
    if (GetMRUFileOfItem(item, lastUsedFiles_, name)) OpenFile(true, ToFileName(name), true);
}

filetypes Tmainform::SaveToStream(const std::string& fileName, RawBytes& stream) {
    TProgressScope progressShown(progressBar_);
    return SaveDocumentToStream(spectrumFile_, fileName, stream, progress_.get(), true);
}

// First builds the complete content in memory, then asks its questions, then writes. A kind that
// cannot be written or a "no" therefore ends the call before the old file is touched. The
// document's name and modified mark are left to the callers, as a saved copy must not change them.
bool Tmainform::SaveToFile(const std::string& fileName) {
    RawBytes stream;
    if (SaveToStream(fileName, stream) == invalidfile) return false;
    const char* const writingError = "Disk writing error! File not saved.";
    // A name that cannot be written is told before any question is asked.
    if (std::string problem = FileWriteProblem(fileName); !problem.empty()) {
        UserInterface().ShowMessage(std::string(writingError) + "\r\n" + problem);
        return false;
    }
    std::error_code ec;
    const bool exists = std::filesystem::exists(fileName, ec);
    TConfirmationForm* confirm = ConfirmationForm();
    // Returns the remembered answer when there is one and asks otherwise. It gets the setting by
    // reference, so the dialog can store a lasting answer there. Without the dialog form a plain
    // question is put, and a cancel comes back as cfAsk; the callers go on with cfYes alone, so it
    // stops the save as "no" does.
    auto ask = [confirm](const std::string& text, uint8_t& remembered) -> uint8_t {
        if (remembered == cfNo) remembered = cfAsk;  // a stored "no" is never applied: ask instead
        if (remembered != cfAsk) return remembered;
        if (!confirm) {
            TAnswer a = UserInterface().Ask(text, true);
            return a == TAnswer::Yes ? cfYes : a == TAnswer::No ? cfNo : cfAsk;
        }
        return confirm->Execute(QFile::decodeName(QByteArray::fromStdString(text)), remembered,
                                QStringLiteral("Confirmation..."), 0, -1);
    };
    std::string backup;
    // With backups switched on the existing file is kept under the backup name, so the question is
    // about an older backup and not about the file itself. "game.tap", for example, leaves
    // "game.bak" behind.
    if (exists && settings_.CreateBackupFiles) {
        backup = WithExtension(fileName, ".bak");
        // A ".bak" file is its own backup name: it is replaced without one.
        if (backup == fileName) backup.clear();
        if (!backup.empty() && std::filesystem::exists(backup, ec)) {
            uint8_t answer = ask("There is already a backup file [" + backup + "]. Do you want to overwrite it?",
                                 settings_.ConfirmOverwritingBackupFiles);
            if (answer != cfYes) return false;
        }
    } else if (exists) {
        uint8_t answer = ask("The file [" + fileName + "] already exists. Do you want to overwrite it?",
                             settings_.ConfirmOverwritingFiles);
        if (answer != cfYes) return false;
    }
    // The new content is written in full beside the file before the old file becomes the backup
    // and is replaced, so a failure leaves the file and its old backup as they were.
    const TSafeWriteResult result = WriteFileSafely(fileName, stream, backup);
    if (result.ok()) return true;
    const char* text = writingError;
    if (result.step == TSafeWriteStep::Backup) text = "Could not rename file to BAK! File not saved.";
    else if (result.step == TSafeWriteStep::OldBackup) text = "Old BAK file could not be deleted! File not saved.";
    UserInterface().ShowMessage(std::string(text) + "\r\n" + result.cause);
    return false;
}

// The modified mark goes only after the file was written; a failed save leaves the document marked
// as changed.
bool Tmainform::SaveUnderCurrentName() {
    if (!SaveToFile(documentName_->FileName())) return false;
    spectrumFile_.SetModified(false);
    return true;
}

bool Tmainform::Save() { return documentName_->NeedsSaveAs() ? SaveAs() : SaveUnderCurrentName(); }

// Name, kind and the list of used files follow only after the file was written. The kind comes
// from the extension of the chosen name, not from what the document was before.
bool Tmainform::SaveAs() {
    if (!SaveViaDialog()) return false;
    spectrumFile_.SetModified(false);
    documentName_->Assign(lastSaveName_, false, FileTypeFromExtension(lastSaveName_));
    lastUsedFiles_.Add(FromFileName(lastSaveName_));
    RecordUndo(0);
    return true;
}

bool Tmainform::SaveViaDialog() { return ExecuteSaveDialog() && SaveToFile(lastSaveName_); }

// Stores the chosen name in lastSaveName_ and returns false when the dialog was cancelled. It
// writes no file, so it serves both SaveAs and the saved copy.
bool Tmainform::ExecuteSaveDialog() {
    // A kind that cannot be written is replaced for the dialog only: the document keeps its name,
    // kind and caption until a save succeeds.
    TSpectrumFileName offered;
    offered.Assign(documentName_->FileName(), documentName_->InArchive(), documentName_->FileType());
    filetypes type = offered.FileType();
    // Kinds above 63 are refused before the set is asked. What cannot be written is offered as the
    // disk kind its blocks belong to, or else as a TZX file.
    if (type > 63 || !WritableFileTypes().Contains(type)) {
        int disk = DiskDocumentFileType(spectrumFile_);
        offered.SetFileType(disk != invalidfile ? static_cast<filetypes>(disk) : tzxfile);
    }
    TFileDialogSetup setup = SetupFileDialog(offered, WritableFileTypes(), 0);
    // The document's own kind, not a later kind sharing its extension.
    if (const int own = OwnFilterEntry(setup.Filter, offered.FileType())) setup.FilterIndex = own;
    lastSaveName_ = RunFileDialog(setup, true);
    return !lastSaveName_.empty();
}

// The file type only chooses the filter and the extension offered; the block's bytes are written
// as they are, without conversion.
void Tmainform::exportcurrentblock(filetypes fileType) {
    std::string base = RemoveFileExtension(FileNameOnly(documentName_->FileName()));
    TFileDialogSetup setup = ConfigureFileDialog(base, fileType, filetypeset{fileType}, 0);
    std::string name = RunFileDialog(setup, true);
    int row = blocksListView_->FirstSelectedRow();
    if (name.empty() || row < 0) return;
    // A block without a data buffer has nothing to export, and the call ends quietly.
    const RawBytes* data = spectrumFile_.GetBlockData(row);
    if (!data) return;
    RawBytes bytes = spectrumFile_.GetBlockDataString(row);
    const TSafeWriteResult result = WriteFileSafely(name, bytes, std::string());
    if (!result.ok()) UserInterface().ShowMessage("Disk writing error! File not saved.\r\n" + result.cause);
}

// Switches all picture exports off and then on again where the block fits, so nothing is left over
// from the row selected before. A row below 0 or a block without data keeps them all off.
// ExportAsBinAction is not handled here; setbuttonstates sets it.
void Tmainform::UpdateExportActions(int row) {
    const char* pictures[] = {"ExportAsScrAction", "ExportAsGIFAction", "ExportAsJPGAction", "ExportAsPNGAction",
                              "ExportAsBMPAction", "ExportAsDWPAction", "ExportAsDWMAction"};
    for (const char* name : pictures) Action(QString::fromLatin1(name))->setEnabled(false);
    if (row < 0 || !spectrumFile_.GetBlockData(row)) return;
    // A length of 6912 bytes is enough for the screen export, whatever the type of the block.
    if (spectrumFile_.GetLength(row) == 6912) Action(QStringLiteral("ExportAsScrAction"))->setEnabled(true);
    blocktypes type;
    std::string values;
    if (spectrumFile_.GetBlockType(row) == tzxpictureblock &&
        spectrumFile_.GetBlockTypeAndValues(row, type, values)) {
        // A picture block names its format in field 2 of its values, which are parted by the
        // character 1. The comparison ignores case, so "gif" enables the GIF export too; an
        // unknown format enables none.
        QString format = QString::fromLatin1(GetField(values, 2, '\x01').c_str());
        const std::pair<const char*, const char*> kinds[] = {
            {"GIF", "ExportAsGIFAction"}, {"JPG", "ExportAsJPGAction"}, {"PNG", "ExportAsPNGAction"},
            {"BMP", "ExportAsBMPAction"}, {"DWP", "ExportAsDWPAction"}, {"DWM", "ExportAsDWMAction"}};
        for (const auto& [kind, action] : kinds)
            if (format.compare(QString::fromLatin1(kind), Qt::CaseInsensitive) == 0)
                Action(QString::fromLatin1(action))->setEnabled(true);
    }
}

void Tmainform::CopyToClipboard() { CopySelected(true); }

// The blocks are copied by way of a scratch document. When nothing was copied into it, the
// clipboard keeps what it had.
void Tmainform::CopySelected(bool extendToAdditions) {
    TSpectrumFile scratch;
    CopySelectedBlocksTo(spectrumFile_, scratch, true, extendToAdditions);
    if (scratch.BlockCount() > 0) CopyBlocksToClipboard(scratch);
    UpdatePasteAction();
}

void Tmainform::CutToClipboard(bool extendToAdditions, int reason) {
    if (blocksListView_->FirstSelectedRow() < 0) return;
    TSpectrumFile scratch;
    // The scratch document is filled inside the edit and goes to the clipboard afterwards, so the
    // clipboard is not touched while the document is in the middle of an update.
    EditDocument(reason, [&] { CutSelectedBlocksTo(spectrumFile_, scratch, true, extendToAdditions, true); });
    if (scratch.BlockCount() > 0) CopyBlocksToClipboard(scratch);
    UpdatePasteAction();
}

void Tmainform::DeleteSelected() {
    if (blocksListView_->FirstSelectedRow() < 0) return;
    EditDocument(urDelete, [this] { DeleteSelectedBlocks(spectrumFile_, true, true); });
}

void Tmainform::PasteFromClipboard() {
    TSpectrumFile scratch;
    // Left before EditDocument when the clipboard has no usable blocks, so no snapshot is made for
    // nothing.
    if (!PasteBlocksFromClipboard(scratch)) return;
    EditDocument(urPaste, [&] {
        int index = blocksListView_->FirstSelectedRow();
        PasteBlocks(spectrumFile_, scratch, index, true, true, true);
    });
}

// The edge is tested before the edit: a range already at the top, or ending in the last row,
// cannot move, and no snapshot is taken for it. With 10 blocks, a selection whose last row is 9
// does not move down.
void Tmainform::MoveSelection(bool down) {
    int first = 0;
    int last = 0;
    if (!GetSelectionRange(spectrumFile_, true, first, last)) return;
    if (down ? last >= spectrumFile_.BlockCount() - 1 : first <= 0) return;
    EditDocument(down ? urMoveDown : urMoveUp, [this, down] {
        // The move functions report where the blocks went; the results are not needed here, as the
        // refresh reads the document again.
        int oldFirst = 0;
        int newIndex = 0;
        int count = 0;
        if (down) MoveSelectionDown(spectrumFile_, oldFirst, newIndex, count);
        else MoveSelectionUp(spectrumFile_, oldFirst, newIndex, count);
    });
}

// A cancelled question or a failed save keeps the window open. The settings are written only when
// it really closes, so that they hold the last window place and bar layout.
void Tmainform::closeEvent(QCloseEvent* event) {
    if (!ConfirmSaveChanges(1)) {
        event->ignore();
        return;
    }
    setAcceptDrops(false);
    WriteSettingsOnce();
    event->accept();
}

void Tmainform::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void Tmainform::dropEvent(QDropEvent* event) {
    event->acceptProposedAction();
    OpenDroppedFiles(event->mimeData()->urls());
}

// The name is taken from the percent-encoded path, which keeps its bytes: "%E9" becomes the single
// byte E9 even though that is not valid UTF-8 by itself. A URL that is not a local file leaves the
// name empty and ends in the message.
void Tmainform::OpenDroppedFiles(const QList<QUrl>& urls) {
    if (urls.isEmpty()) return;
    // Of a drop only the first file counts.
    // The path's percent-encoding holds the name's bytes; toLocalFile() would decode them as UTF-8.
    const QUrl& url = urls.first();
    std::string name;
    if (url.isLocalFile())
        name = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()).toStdString();
    if (!name.empty() && std::filesystem::exists(name)) OpenFile(true, name, true);
    else UserInterface().ShowMessage("Cannot load dropped file!");
}

// Show and activation may both come before the timer fires and queue two calls;
// ApplicationActivate checks the flag again and does its work once. The delay lets the event
// finish first, so a dialog opened there does not run inside it.
bool Tmainform::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate || event->type() == QEvent::Show) {
        if (firstActivation_) QTimer::singleShot(0, this, [this] { ApplicationActivate(); });
    }
    return QMainWindow::event(event);
}

// Sees the events of the whole application. Returning true swallows an event; the help click, the
// double click and ENTER in the list are taken this way, and the rest go on to their targets.
bool Tmainform::eventFilter(QObject* watched, QEvent* event) {
    if (contextHelpMode_ && event->type() == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton || mouse->button() == Qt::RightButton) {
            SetContextHelpMode(false);
            QWidget* target = qobject_cast<QWidget*>(watched);
            QPoint point = mouse->globalPosition().toPoint();
            // The click may have hit another window of the program, so the search starts at the
            // window of the widget that was hit. Spots without a help context give 0; the click
            // still ends the mode and is swallowed.
            int context = HelpContextAtPoint(target ? target->window() : this, point);
            if (context != 0) {
                bool callHelp = false;
                DispatchHelp(0, context, callHelp);
            }
            return true;
        }
    }
    // Mouse events of an item view arrive at its viewport and key events at the view itself, hence
    // the two different objects compared here and below.
    if (blocksListView_ && watched == blocksListView_->viewport()) {
        if (event->type() == QEvent::MouseButtonDblClick) {
            BlocksListViewDblClick();
            return true;
        }
        // A release is handled but passed on. The second release of a double click comes through
        // here as well, after the double click itself was dealt with.
        if (event->type() == QEvent::MouseButtonRelease) BlocksListViewClick();
    }
    if (blocksListView_ && watched == blocksListView_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (BlocksListViewKeyDown(key->key())) return true;
    }
    // Key preview: F10 released without shift keys brings the main menu bar back, wherever the
    // focus is in this window.
    if (event->type() == QEvent::KeyRelease) {
        auto* key = static_cast<QKeyEvent*>(event);
        auto* widget = qobject_cast<QWidget*>(watched);
        // The comparison with this window keeps an F10 pressed in a dialog from changing the main
        // window's bars.
        if (key->key() == Qt::Key_F10 && key->modifiers() == Qt::NoModifier && widget &&
            widget->window() == this)
            ShowToolbar(Toolbar(QStringLiteral("Main menu bar")));
    }
    return QMainWindow::eventFilter(watched, event);
}

void Tmainform::keyReleaseEvent(QKeyEvent* event) { QMainWindow::keyReleaseEvent(event); }

}  // namespace vc
