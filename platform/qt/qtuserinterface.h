// What the model and format layers ask or tell the user, shown in message boxes.
#pragma once

#include <QString>

#include "model/userinterface.h"

class QWidget;

namespace vc {

class TQtUserInterface : public TUserInterface {
public:
    explicit TQtUserInterface(QWidget* parent = nullptr) : parent_(parent) {}
    void SetParent(QWidget* parent) { parent_ = parent; }
    void ShowMessage(const std::string& text) override;
    TAnswer Ask(const std::string& text, bool withCancel) override;
    TAnswer AskYesCancel(const std::string& text) override;

private:
    QWidget* parent_;
};

// Messages are 8-bit texts (Windows-1252) as the model keeps them.
QString MessageText(const std::string& text);

}  // namespace vc
