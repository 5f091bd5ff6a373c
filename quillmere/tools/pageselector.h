// A page number between "first", "previous", "next" and "last" buttons; reports page changes.
#pragma once

#include <functional>

#include <QFrame>

class QLabel;
class QToolButton;

namespace vc::quill {

class TPageSelector : public QFrame {
public:
    explicit TPageSelector(QWidget* parent = nullptr);

    int MinPage() const { return min_; }
    int MaxPage() const { return max_; }
    int Page() const { return page_; }
    void SetMinPage(int value);
    void SetMaxPage(int value);
    // Ignores the current page and values outside the range.
    void SetPage(int value);
    void SetSelectorEnabled(bool value);
    int ButtonWidth() const { return buttonWidth_; }
    void SetButtonWidth(int value);
    bool FirstLastButtons() const { return firstLast_; }
    void SetFirstLastButtons(bool value);
    // first 0, previous 1, next 2, last 3
    QToolButton* Button(int i) const { return buttons_[i]; }
    QString Caption() const;

    // Runs after the number and caption have changed but before the buttons are refreshed; a range
    // change that moves the page calls it too.
    std::function<void(TPageSelector&)> OnPageChanged;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void UpdateButtons();
    void LayoutButtons();
    void Clicked(int i);

    QToolButton* buttons_[4];
    QLabel* caption_;
    // Each setter keeps min_ <= page_ <= max_.
    int min_ = 0, max_ = 0, page_ = 0;
    // Zero or less lets LayoutButtons derive the width from the height.
    int buttonWidth_ = 0;
    bool firstLast_ = true;
};

}  // namespace vc::quill
