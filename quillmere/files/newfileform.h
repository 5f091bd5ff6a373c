// The new-file dialog: the kinds of file Quillmere can create as large icons, each with its page of
// options (auto loader for tapes, image and disk format for DSK, geometry for TR-DOS, auto loader for
// MGT and IMG). The icon list is a control of its own, TSupportedFileEditor.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <QAbstractListModel>
#include <QDialog>
#include <QListView>

#include "model/filetypes.h"
#include "model/iconscaling.h"

class QAction;
class QButtonGroup;
class QRadioButton;
class QStackedWidget;

namespace vc {
class TDialogResizing;
class TStaticImageList;
}  // namespace vc

namespace vc::quill {

// One kind of file in the list. The description is kept only when it differs from the file-type
// table's; an empty one reads as the table's.
class TSupportedFile {
public:
    TSupportedFile() = default;
    TSupportedFile(filetypes type, std::string description, int imageIndex);
    filetypes Filetype = invalidfile;
    int ImageIndex = -1;
    std::string Description() const;
    void SetDescription(const std::string& text);
    // Always the table's description.
    std::string DisplayName() const;
    // Assigning another item copies its file type.
    void Assign(const TSupportedFile& other) { Filetype = other.Filetype; }

private:
    std::string description_;
};

class TSupportedFileEditor;

// The items of an editor; every change sets the editor's item count and repaints it.
class TSupportedFileList {
public:
    explicit TSupportedFileList(TSupportedFileEditor* owner = nullptr) : owner_(owner) {}
    int Count() const { return static_cast<int>(items_.size()); }
    const TSupportedFile& Item(int index) const { return items_[static_cast<size_t>(index)]; }
    TSupportedFile& Add();
    void Add(const TSupportedFile& item);
    void Clear();
    void Assign(const TSupportedFileList& other);
    const std::vector<TSupportedFile>& Items() const { return items_; }

private:
    void Changed();
    TSupportedFileEditor* owner_;
    std::vector<TSupportedFile> items_;
};

using TIsAllowedFileEvent = std::function<bool(filetypes type)>;

// Large icons of file kinds; owner-data: the rows are asked of the list when painted.
class TSupportedFileEditor : public QListView {
public:
    explicit TSupportedFileEditor(QWidget* parent = nullptr);
    ~TSupportedFileEditor() override;

    TSupportedFileList& SupportedFileList() { return list_; }
    void SetSupportedFileList(const TSupportedFileList& list);
    void SetLargeImages(TStaticImageList* images);
    TStaticImageList* LargeImages() const { return images_; }
    TIsAllowedFileEvent OnIsAllowedFile;

    // invalidfile when nothing is selected.
    filetypes SelectedFile() const;
    // invalidfile clears the selection; another type selects its first visible item (none: nothing).
    void SetSelectedFile(filetypes type);
    void RefreshItems();
    // Room for every kind in rows of four at the present icon and grid sizes.
    QSize sizeHint() const override;
    int VisibleCount() const;
    // The n-th visible item, nullptr when none.
    const TSupportedFile* VisibleItem(int n) const;

private:
    class TModel;
    TSupportedFileList list_;
    TStaticImageList* images_ = nullptr;
    TModel* model_;
};

// The dialog's choice, as Execute hands it back.
struct TNewFileChoice {
    filetypes type = invalidfile;
    int dskFormat = 0;     // 1 +3/180k, 2 +3/720k, 3 CPC data/180k, 4 CPC system/180k; 0 for other kinds
    int dskImageKind = 2;  // 0 standard, 1 extended; 2 for other kinds
    int trdGeometry = 0;   // 1 DS 80, 2 DS 40, 3 SS 80, 4 SS 40; 0 for other kinds
    int mgtKind = 0;       // 1 MGT, 2 IMG; 0 otherwise
    int loaderKind = 0;    // the loader kinds of TFileWindow::NewFileWithLoader
};

class Tnewfileform : public QDialog {
public:
    explicit Tnewfileform(QWidget* owner = nullptr);
    ~Tnewfileform() override;

    void SetIconScaling(Ticonscaling scaling);
    // The chosen file type, 0 when cancelled; the options through the references.
    filetypes Execute(int& dskFormat, int& dskImageKind, int& trdGeometry, int& mgtKind, int& loaderKind);
    // Execute without the modal loop (tests answer in between): Prepare, then Finish with the result.
    void Prepare();
    TNewFileChoice Finish(bool accepted) const;
    // The answer of the last Execute.
    const TNewFileChoice& LastChoice() const { return last_; }
    // Once a new file was made from it, the answer no longer applies.
    void ForgetChoice() { last_ = TNewFileChoice(); }

    TSupportedFileEditor* Editor() const { return editor_; }
    QAction* OkAction() const { return ok_; }
    QStackedWidget* Pages() const { return pages_; }
    // The radio button with that caption on the page of that name ("TAP", "TZX", "DSK", "TRD", "MGT").
    QRadioButton* Option(const QString& page, const QString& caption) const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void SelectionChanged();
    void MakeImages(int size);
    QWidget* AddPage(const QString& name, const std::vector<std::pair<QString, std::vector<std::pair<QString, int>>>>& groups);

    TSupportedFileEditor* editor_ = nullptr;
    std::unique_ptr<TStaticImageList> images_;
    QStackedWidget* pages_;
    std::vector<QWidget*> pageList_;
    std::vector<QButtonGroup*> groups_;
    QAction* ok_;
    TDialogResizing* resizer_;
    TNewFileChoice last_;
};

// The 32 x 32 icons of the file kinds, drawn in code: 0 text, 1 Quillmere, 2 old Quillmere, 3 old
// library, 4 tape, 5 +3 disk, 6 TR-DOS disk, 7 SCL, 8 hobeta, 9 MGT, 10 IMG, 11 BASin, 12 meta file.
QPixmap NewFileIcon(int index, int size = 32);
inline constexpr int NewFileIconCount = 13;

}  // namespace vc::quill
