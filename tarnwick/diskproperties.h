// The disk properties dialog: two cakes, how the directory entries and how the bytes of a disk
// image are used.
#pragma once

#include <cstdint>

#include <QDialog>

namespace vc {

class TCakeDiagram;
class TDialogResizing;
class Tcommondiskimage;

// The angles and values both cakes show; every angle lies within 0 .. 360.
struct TDiskUsage {
    int64_t TotalEntries = 0, UsedEntries = 0;
    int UsedEntriesAngle = 0, FreeEntriesAngle = 0;
    int64_t ImageSize = 0, ReservedSize = 0, UsedSize = 0, FreeSize = 0;
    int ReservedAngle = 0, UsedAngle = 0, FreeAngle = 0;
};
TDiskUsage DiskUsageOf(const Tcommondiskimage& image);

class TDiskPropertiesForm : public QDialog {
public:
    explicit TDiskPropertiesForm(QWidget* parent = nullptr);

    // Fills both cakes and shows the dialog; nothing without an image.
    void Execute(const Tcommondiskimage* image);
    void Fill(const Tcommondiskimage& image);

    TCakeDiagram* FATCakeDiagram() const { return fat_; }
    TCakeDiagram* ImageCakeDiagram() const { return image_; }
    QWidget* FATPanel() const { return fatPanel_; }
    QWidget* ImagePanel() const { return imagePanel_; }
    TDialogResizing* DialogResizer() const { return resizer_; }

private:
    TCakeDiagram* fat_;
    TCakeDiagram* image_;
    QWidget* fatPanel_;
    QWidget* imagePanel_;
    TDialogResizing* resizer_;
};

}  // namespace vc
