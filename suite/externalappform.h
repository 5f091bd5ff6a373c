// The dialog that edits one block in another module of the suite: it starts the module hosted
// ("/ASDIALOG=YES"), docks its main window into the dialog (where windows can be embedded), sends
// it the block, takes the block back each time the module answers, and asks the module to close
// when the dialog is closed.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include <QDialog>

#include "controls/formresizing.h"
#include "suite/appmonitor.h"
#include "suite/suitemessaging.h"
#include "suite/suitetransport.h"

class QPushButton;
class QTimer;

namespace vc {

class TAppPanel;
class TSpectrumFile;

// The built-in modules that edit blocks, in the order of their icons; -1 for another module.
int DefaultAppIndexOfModule(SuiteModule module);
// Adds the built-in modules to the known applications and their floating toolbars to the
// forbidden windows, each entry once however often it is called.
void AddDefaultApplications();

// How long a started module has to show its window and announce itself (seconds, default 30).
void SetHostingTimeLimit(int seconds);
int HostingTimeLimit();

class TExternalApplicationForm : public QDialog {
public:
    // desktop: the system's when null (tests hand in a fake).
    TExternalApplicationForm(QWidget* owner, Ticonscaling scaling, TDesktop* desktop = nullptr);
    ~TExternalApplicationForm() override;

    // Edits block blockIndex of doc in the module (program file given); returns when the dialog has
    // closed, the edited block having reached the document meanwhile.
    void Execute(const std::string& programFile, SuiteModule module, int blockIndex, TSpectrumFile* doc);
    // Execute without the modal loop (tests show the dialog themselves).
    void Prepare(const std::string& programFile, SuiteModule module, int blockIndex, TSpectrumFile* doc);

    // Fired each time a block from the module has replaced the edited one.
    std::function<void()> OnBlockReplaced;

    // A packet for the dialog; true when it replaced the block.
    bool HandleMessage(const SuiteMessage& message, const TSuiteAddress& replyAddress);
    // One tick of the monitor's timer (the dialog's timer calls it every second).
    void MonitorTick();
    void okbuttonClick();
    // Cancel, Escape and the window's close button: the close query first.
    void reject() override;

    TApplicationMonitor& Monitor() { return *monitor_; }
    TAppPanel* Panel() const { return panel_; }
    const TSuiteAddress& Address() const { return endpoint_.Address(); }
    const TSuiteAddress& HostedAddress() const { return hostedAddress_; }
    QPushButton* OkButton() const { return okButton_; }

protected:
    void showEvent(QShowEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void ApplicationDocked(TApplicationItem& item);
    void ItemRemoved();
    bool FindHostedAddress();
    void SendBlock();
    bool CloseQuery();
    void GiveUp();

    TDesktop* desktop_;
    std::unique_ptr<TApplicationMonitor> monitor_;
    TAppPanel* panel_ = nullptr;
    TDialogResizing* resizer_ = nullptr;
    QPushButton* okButton_ = nullptr;
    QTimer* timer_ = nullptr;
    TSuiteEndpoint endpoint_;

    std::string programFile_;
    SuiteModule module_ = -1;
    TSpectrumFile* doc_ = nullptr;
    int blockIndex_ = -1;
    int64_t hostedProcess_ = 0;
    TSuiteAddress hostedAddress_;
    bool blockPending_ = false;
    bool firstActivation_ = true;
    bool inTick_ = false;
    bool moduleGone_ = false;
    int closeRequestedSeconds_ = -1;  // seconds since 1004 went out, -1 before
    int unansweredSeconds_ = 0;       // seconds docked without an announcement
};

// Floating toolbars of a form that runs hosted or inside the launcher stay above every form.
void SetToolbarsFloatingMode(QWidget* form, int mode);

}  // namespace vc
