// "select font...": the editor's font and its size in pixels, chosen among the desktop's fonts, the
// 8x8 character sets ("*NAME") and the CHX fonts ("#NAME") of the program folder, with a preview of
// the characters 32 to 255.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include <QDialog>
#include <QImage>

class QLabel;
class QSpinBox;

namespace vc::quill {

class TOwnFontlist;

class Tselectfontform : public QDialog {
public:
    explicit Tselectfontform(QWidget* owner);

    struct TRecord {
        int index = 0;  // row in the list
        bool exists = false;
        bool chx = false;
    };

    // fontNames and fontData: parallel lists of the "#" and "*" names and their file contents.
    bool Execute(const std::vector<std::string>& fontNames, const std::vector<std::string>& fontData, int charset,
                 int& size, std::string& fontName);
    void Begin(const std::vector<std::string>& fontNames, const std::vector<std::string>& fontData, int charset,
               int size, const std::string& fontName);

    void SetCurrentFont(const std::string& name);
    void SetFontSize(int size);
    const std::string& CurrentFont() const { return current_; }
    int FontKind() const { return kind_; }
    const std::string& FontData() const { return data_; }
    int FontSize() const { return size_; }
    QString SizeLabelText() const;
    bool SizeInvalid() const { return invalid_; }
    const QImage& PreviewImage() const { return preview_; }
    void DrawPreview();
    TOwnFontlist* List() const { return list_; }
    QSpinBox* SizeEdit() const { return sizeEdit_; }
    const std::vector<TRecord>& Records() const { return records_; }
    // The built-in 8x8 set, used for a "#" or "*" name without data.
    std::string BuiltInSet;
    // Where the sets' files are looked for (the program folder).
    QString FontFolder;

private:
    void CheckSize();
    void RebuildRecords();

    std::vector<std::string> names_, data_list_;
    std::vector<TRecord> records_;
    std::string current_;
    int kind_ = 0;
    std::string data_;
    int size_ = 12;
    int charset_ = 1;
    bool invalid_ = false;
    QImage preview_;
    TOwnFontlist* list_;
    QLabel* nameLabel_;
    QLabel* sizeLabel_;
    QSpinBox* sizeEdit_;
    QWidget* previewBox_;
};

}  // namespace vc::quill
