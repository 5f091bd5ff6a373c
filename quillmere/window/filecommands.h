// Quillmere's file, clipboard and insert commands: new, open (with archives and dropped files), save
// and save as for the own document files and, through the file window, for container files; the
// recent-files submenu; asking to save changes; cut, copy and paste with the private clipboard
// format and plain text; control codes, file objects and screens as 8x8 blocks; and embedded
// objects, which are written under a safe name and handed to the desktop's viewer, never run.
#pragma once

#include <functional>
#include <string>

#include <QObject>
#include <QString>

#include "model/filetypes.h"
#include "quillmere/editor/documentfiles.h"

class QAction;
class QMenu;
class QUrl;
class QWidget;

namespace vc::quill {

class Tmainform;
class TPrintPreviewDialog;
struct TPrintCallbacks;

// The private clipboard format "Quillmere file" on the desktop clipboard.
inline constexpr const char* QuillmereClipboardMimeType = "application/x-vellumcrag-quillmere-file";

// The clipboard's plain-text form of bytes (Windows-1252, its five undefined bytes as the control
// characters of the same number) and back: every byte survives the way there and back.
QString ClipboardText(std::string_view bytes);
std::string ClipboardBytes(const QString& text);

// The JPEG preview of an embedded Spectrum file: the first block of it that has a picture, empty
// when none has.
std::string RenderObjectPreview(const std::string& extension, const std::string& bytes);

class TFileCommands : public QObject {
public:
    explicit TFileCommands(Tmainform& form);

    // Menu entries, put into the window's menus once.
    void AddFileActions(QMenu* file, QAction* before);
    void AddEditActions(QMenu* edit);
    void AddInsertActions(QMenu* insert);

    // The file window's side of container files (tapes, disks, meta files); set by the file
    // window. An unset hook answers false.
    struct TContainerHooks {
        std::function<bool(const std::string& fileName, bool askToAdd, bool implodeTzxGroups)> LoadFile;
        std::function<bool(const std::string& fileName)> SaveToFile;
        std::function<void()> Clear;
        // Fills the cleared window for a new file of the type (program header and block, loader).
        std::function<void(filetypes type)> NewFile;
        std::function<void(bool visible)> SetVisible;
        std::function<bool()> IsVisible;
        // The file window once it is made (its place is kept with the settings), else nullptr.
        std::function<QWidget*()> Window;
    } Container;
    // Hands the content back to the hosting program (started as an editing dialog); false when the
    // sending failed.
    std::function<bool()> SendToHost;

    bool FileWindowMode() const { return fileWindowMode_; }
    void SetFileWindowMode(bool on);
    void SetModified(bool modified);

    // False when the user cancels.
    bool AskSaveChanges();
    void NewDocument(filetypes type, int editorMode);
    void OpenDocument(const std::string& fileName);
    void OpenCommandLineFile();
    // Only the first file of a drop counts.
    void OpenDroppedFiles(const QStringList& files);
    bool SaveDocument();
    // Save as with a chosen name; false when nothing was saved.
    bool SaveDocumentAs(const std::string& fileName);
    void LoadFontFiles();
    TFontDataList& Fonts();

    // 0 copy, 1 cut, 2 delete; false when nothing was selected.
    bool CopyCutDeleteSelection(int mode);
    void PasteFromClipboard();
    bool ClipboardHasContent() const;

    // Inserts: control codes from a decimal byte list, a file as embedded object, a screen file
    // as 8x8 blocks turned by rotation quarter turns.
    void InsertControlCodes(const QString& answer);
    void InsertFileObject(const std::string& fileName);
    void InsertScreenFile(const std::string& fileName, bool coloured, int rotation);
    // The embedded object the selection covers exactly (in one row), as the whole item.
    bool FindSelectedObject(std::string& item) const;
    // Writes the selected object into the program's private temporary folder under a name of
    // letters and digits and, after asking, opens it with the desktop's viewer.
    void ExecuteObject();
    void SaveObjectAs(const std::string& fileName);
    // The print preview over the listing without its caret; running the file in the program the
    // run-file settings give for it.
    void PrintPreview();
    void RunFile();
    // The pictures of embedded objects of Spectrum file kinds (a screen shows as itself).
    void BuildPreviews();

    // Tests stand in for the dialogs: a file name ("" for cancel), an input text, the viewer.
    static std::function<QString(const QString& caption, const QString& filter, bool save)> FileNameHook;
    static std::function<bool(const QString& title, const QString& label, QString& answer)> InputHook;
    static std::function<bool(const QUrl& url)> OpenUrlHook;
    static std::function<void(TPrintPreviewDialog& dialog, const TPrintCallbacks& callbacks)> PrintHook;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString AskFileName(const QString& caption, const std::string& windowsFilter, bool save,
                        const std::string& proposed = std::string());
    bool WriteOwn(const std::string& fileName, bool ask);
    void AfterLoad();

    Tmainform& form_;
    bool fileWindowMode_ = false;
    QAction* saveAction_ = nullptr;
    QAction* copyAction_ = nullptr;
    QAction* cutAction_ = nullptr;
    QAction* pasteAction_ = nullptr;
    QMenu* recentMenu_ = nullptr;
    std::string lastFolder_;
};

}  // namespace vc::quill
