// The owner-data block list: a table view over a TSpectrumFile that asks the document only for the
// rows it paints (uniform row heights), shows one icon per block type and keeps the selection in
// Qt's selection model, which the document's selection operations reach through TBlockSelection.
#pragma once

#include <string>
#include <vector>

#include <QAbstractTableModel>
#include <QTableView>

#include "model/selection.h"
#include "model/spectrumfile.h"

namespace vc {

class TBlockIconList;

// Windows-1252 bytes as Unicode text, and back (characters outside the code page become '?').
QString Cp1252ToQString(std::string_view bytes);
std::string QStringToCp1252(const QString& text);

struct TBlockColumn {
    const char* caption;
    int width;
    bool rightAligned;
};
inline constexpr int BlockColumnCount = 9;
extern const TBlockColumn BlockColumns[BlockColumnCount];

class TBlockTableModel : public QAbstractTableModel {
public:
    explicit TBlockTableModel(QObject* parent = nullptr);

    void SetDocument(const TSpectrumFile* doc);
    void SetIcons(const TBlockIconList* icons) { icons_ = icons; }
    const TBlockIconList* Icons() const { return icons_; }
    // The row count follows the document only through these (owner-data behaviour).
    void SetRowCount(int count);
    void RefreshAll();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // How many rows were filled from the document so far (the view asks for visible rows only).
    long long RowsFilled() const { return rowsFilled_; }

private:
    const TListItem* Row(int row) const;

    const TSpectrumFile* doc_ = nullptr;
    const TBlockIconList* icons_ = nullptr;
    int rows_ = 0;
    mutable int cachedRow_ = -1;
    mutable TListItem cached_;
    mutable long long rowsFilled_ = 0;
};

class TBlocksListView : public QTableView, public TBlockListView, public TBlockSelection {
public:
    explicit TBlocksListView(QWidget* parent = nullptr);
    ~TBlocksListView() override;

    // Binds the view to the document (and the document to the view); nullptr unbinds.
    void SetDocument(TSpectrumFile* doc);
    TSpectrumFile* Document() const { return doc_; }
    TBlockTableModel* BlockModel() const { return model_; }
    void SetIcons(const TBlockIconList* icons);
    void SetIconSize(int size);

    int SelectedCount() const;
    std::vector<int> SelectedRowList() const;
    // The first selected row, or -1.
    int FirstSelectedRow() const;

    // TBlockListView
    void BeginItemsUpdate() override;
    void EndItemsUpdate() override;
    void SetItemCount(int count) override;
    void Refresh() override;
    // TBlockSelection
    bool IsSelected(int row) const override;
    void SetSelected(int row, bool selected) override;
    void SetFocused(int row, bool focused) override;
    void MakeVisible(int row) override;
    // From and to the selection model's ranges in one step each: asking or setting a selection of
    // thousands of rows row by row costs a walk over all ranges per row.
    std::vector<bool> SelectedFlags(int count) const override;
    void SetSelectedFlags(const std::vector<bool>& flags, int count) override;

private:
    TSpectrumFile* doc_ = nullptr;
    TBlockTableModel* model_;
    int updateDepth_ = 0;
};

}  // namespace vc
