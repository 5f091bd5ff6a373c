// The byte editor: a table of rows of 8 bytes (address, eight values, text) over a TByteTable. The
// widget only paints, turns mouse and keys into selection and edits, and asks for values, files and
// typed sequences; the status text and the selection event come on idle.
#pragma once

#include <functional>

#include <QAbstractTableModel>
#include <QColor>
#include <QPointer>
#include <QStatusBar>
#include <QString>
#include <QTableView>

#include "controls/bytetable.h"
#include "model/iconscaling.h"

class QTimer;

namespace vc {

class TByteEditor;

class TByteTableModel : public QAbstractTableModel {
public:
    explicit TByteTableModel(TByteEditor* editor);
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    // Rows follow the buffer; everything repaints.
    void Reset();

private:
    TByteEditor* editor_;
    int rows_ = 0;
};

class TByteEditor : public QTableView {
public:
    explicit TByteEditor(QWidget* parent = nullptr);
    ~TByteEditor() override;

    TByteTable& Table() { return table_; }
    const TByteTable& Table() const { return table_; }

    // Fired on idle after the selection changed: valid, min, max.
    std::function<void(TByteEditor&, bool, int, int)> OnSelectionChanged;

    void SetStatusBar(QStatusBar* bar);
    QStatusBar* StatusBar() const { return statusBar_; }
    void SetTextPreviewFontName(const QString& name);
    QString TextPreviewFontName() const { return textFont_; }
    void SetSelectionColor(const QColor& c);
    void SetSelectionTextColor(const QColor& c);
    QColor SelectionColor() const { return selectionColor_; }
    QColor SelectionTextColor() const { return selectionTextColor_; }
    // A new area coloured like the editor's text and background.
    TByteArea* AddArea();

    QString SaveFilter, SaveDefaultExt, OpenFilter, OpenDefaultExt;
    int SaveFilterIndex = 1;
    int OpenFilterIndex = 1;

    void ScrollToByte(int index);
    void selectAll() override;

    // The commands of the owner's menus; each asks what it needs.
    bool DeleteSelection();
    bool OpenFile(bool stripLineFeeds);
    bool InsertFile(bool stripLineFeeds);
    bool AddFile();
    bool InsertBuffer(Ticonscaling scaling);
    bool AddBuffer(Ticonscaling scaling);
    bool SaveSelection();
    // Changes the byte under the last mouse press through the change box.
    void ChangeValue();

    // The file commands once a name is chosen (the dialogs call them).
    bool OpenFileNamed(const QString& fileName, bool stripLineFeeds);
    bool InsertFileNamed(const QString& fileName, bool stripLineFeeds);
    bool AddFileNamed(const QString& fileName);
    bool SaveSelectionNamed(const QString& fileName);
    QString LastOpenedFile() const { return lastOpened_; }
    QString LastSavedFile() const { return lastSaved_; }

    // Hooks for the questions a test answers: the change box (true for OK) and the file dialogs
    // (empty for Cancel). Unset, the toolkit's dialogs are shown.
    std::function<bool(const QString& caption, const QString& prompt, QString& text)> InputQuery;
    std::function<QString(bool save)> FileQuery;
    // The sequence dialog, for tests: mode, caption, out repetitions, out bytes; false for Cancel.
    std::function<bool(int, const QString&, int&, RawBytes&)> SequenceQuery;

    // The idle work, run at once (tests).
    void RunIdle();
    // The row and column of the last mouse press (-1 when none).
    int PressedRow() const { return pressRow_; }
    int PressedColumn() const { return pressColumn_; }
    int HoverRow() const { return hoverRow_; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void keyboardSearch(const QString& search) override;

private:
    QString ChooseFile(bool save);
    bool TypedBuffer(bool insert, Ticonscaling scaling);
    void UpdateStatus();

    TByteTable table_;
    TByteTableModel* model_;
    QPointer<QStatusBar> statusBar_;
    QTimer* idle_;
    QString textFont_;
    QColor selectionColor_;
    QColor selectionTextColor_;
    QString lastOpened_;
    QString lastSaved_;
    int pressRow_ = -1;
    int pressColumn_ = -1;
    int hoverRow_ = -1;
    Qt::KeyboardModifiers shift_;
};

}  // namespace vc
