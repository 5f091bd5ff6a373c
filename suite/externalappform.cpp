#include "suite/externalappform.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include "model/blockformats.h"
#include "model/headerediting.h"
#include "model/spectrumfile.h"
#include "model/textfields.h"
#include "model/userinterface.h"
#include "suite/apppanel.h"
#include "suite/x11desktop.h"

namespace vc {

namespace {

int hostingTimeLimit = 30;

struct TDefaultApp {
    SuiteModule module;
    const char* name;
    uint32_t version;  // major shl 16 + minor
    const char* programFile;
};

// Linux program files carry no extension.
constexpr TDefaultApp DefaultApps[] = {
    {smQuillmere, "Quillmere", (2u << 16) + 1, "quillmere"},
    {smDapplewisp, "Dapplewisp", (2u << 16) + 2, "dapplewisp"},
    {smForgewright, "Forgewright", (0u << 16) + 8, "forgewright"},
};

}  // namespace

int DefaultAppIndexOfModule(SuiteModule module) {
    for (size_t i = 0; i < std::size(DefaultApps); ++i)
        if (DefaultApps[i].module == module) return static_cast<int>(i);
    return -1;
}

void AddDefaultApplications() {
    for (const TDefaultApp& d : DefaultApps) {
        Tknownapp app;
        app.name = d.name;
        app.versionOperator = ">=";
        app.version = {d.version, 0};
        app.kind = kaDockable;
        app.captionInPanel = true;
        app.files = d.programFile;
        AddKnownApplication(app);
    }
    Tappwindow toolbars;
    toolbars.className = "TTBFloatingWindowParent";
    AddForbiddenWindow(toolbars);
}

void SetHostingTimeLimit(int seconds) { hostingTimeLimit = std::max(1, seconds); }
int HostingTimeLimit() { return hostingTimeLimit; }

TExternalApplicationForm::TExternalApplicationForm(QWidget* owner, Ticonscaling scaling, TDesktop* desktop)
    : QDialog(owner), desktop_(desktop ? desktop : &LinuxDesktop()) {
    setObjectName(QStringLiteral("ExternalApplicationForm"));
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(13);
    setFont(f);
    resize(592, 366);

    AddDefaultApplications();
    monitor_ = std::make_unique<TApplicationMonitor>(*desktop_, 0);
    monitor_->OnDocked = [this](TApplicationItem& item) { ApplicationDocked(item); };
    monitor_->OnItemRemoved = [this](TApplicationItem&) { ItemRemoved(); };

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* mainpanel = new QWidget(this);
    mainpanel->setObjectName(QStringLiteral("mainpanel"));
    auto* mainLayout = new QVBoxLayout(mainpanel);
    mainLayout->setContentsMargins(0, 0, 0, 0);
    panel_ = new TAppPanel(mainpanel);
    mainLayout->addWidget(panel_);
    layout->addWidget(mainpanel, 1);
    panel_->OnPanelResize = [this] {
        if (TApplicationItem* item = monitor_->FindByPanel(panel_)) monitor_->Place(*item, true, false);
    };
    panel_->OnPanelClick = [this] {
        if (TApplicationItem* item = monitor_->FindByPanel(panel_)) desktop_->BringToFront(item->window);
    };

    auto* buttons = new QHBoxLayout();
    buttons->setContentsMargins(6, 4, 6, 6);
    buttons->addStretch();
    okButton_ = new QPushButton(QStringLiteral("OK"), this);
    okButton_->setObjectName(QStringLiteral("okbutton"));
    okButton_->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cancelbutton"));
    buttons->addWidget(okButton_);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(okButton_, &QPushButton::clicked, this, [this] { okbuttonClick(); });
    connect(cancel, &QPushButton::clicked, this, [this] { reject(); });

    // The panel keeps the room the dialog is designed with, grown with the scaling (within the
    // screen): fitted to its layout at another size, the dialog shrank to its buttons.
    const QSize designedPanel(592, 366 - buttons->sizeHint().height());
    resizer_ = new TDialogResizing(this);
    resizer_->OnAfterScaling = [this, designedPanel](Ticonscaling value) {
        const double factor = static_cast<double>(ScaleFactorOf(value));
        QSize size(static_cast<int>(designedPanel.width() * factor), static_cast<int>(designedPanel.height() * factor));
        if (QScreen* screen = this->screen()) size = size.boundedTo(screen->availableGeometry().size() * 0.9);
        panel_->SetDesignedSize(size);
    };
    resizer_->SetIconScaling(scaling);

    timer_ = new QTimer(this);
    timer_->setInterval(1000);
    connect(timer_, &QTimer::timeout, this, [this] { MonitorTick(); });

    endpoint_.OnMessage = [this](const SuiteMessage& message, const TSuiteAddress& reply) {
        HandleMessage(message, reply);
    };
    endpoint_.Listen(-1, 0);
}

TExternalApplicationForm::~TExternalApplicationForm() {
    timer_->stop();
    // The monitor first: it gives a still-docked window back before the panel goes.
    monitor_->OnItemRemoved = nullptr;
    monitor_.reset();
}

void TExternalApplicationForm::Execute(const std::string& programFile, SuiteModule module, int blockIndex,
                                       TSpectrumFile* doc) {
    Prepare(programFile, module, blockIndex, doc);
    exec();
    doc_ = nullptr;
}

void TExternalApplicationForm::Prepare(const std::string& programFile, SuiteModule module, int blockIndex,
                                       TSpectrumFile* doc) {
    programFile_ = programFile;
    module_ = module;
    blockIndex_ = blockIndex;
    doc_ = doc;
    setWindowTitle(QStringLiteral("Edit datablock with %1...")
                       .arg(QString::fromLocal8Bit(GetModuleDisplayName(module).c_str())));
}

void TExternalApplicationForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!firstActivation_) return;
    firstActivation_ = false;
    // Windows docked into the dialog sit below its own window; the module's answers bring it up.
    monitor_->SetOwnerWindow(static_cast<TWindowHandle>(winId()));
    endpoint_.SetWindowId(static_cast<uint64_t>(winId()));
    if (!programFile_.empty() &&
        monitor_->StartApplication(GetModuleDisplayName(module_), programFile_, {"/ASDIALOG=YES"}, panel_, true,
                                   false))
        timer_->start();
}

void TExternalApplicationForm::mouseReleaseEvent(QMouseEvent* event) {
    QDialog::mouseReleaseEvent(event);
    if (TApplicationItem* item = monitor_->FindByPanel(panel_)) desktop_->BringToFront(item->window);
}

void TExternalApplicationForm::ApplicationDocked(TApplicationItem& item) {
    hostedProcess_ = item.processId;
    unansweredSeconds_ = 0;
    // Sent once the tick is over: a send waits in an event loop of its own, where the next tick
    // must not find the monitor in the middle of this one.
    blockPending_ = doc_ != nullptr;
}

bool TExternalApplicationForm::FindHostedAddress() {
    if (!hostedAddress_.empty()) return true;
    if (hostedProcess_ <= 0) return false;
    // The module announces itself on its own socket; its record names the process.
    for (const TModuleRecord& r : SuiteTransport().RunningModules())
        if (r.processId == hostedProcess_ && r.address != endpoint_.Address()) {
            hostedAddress_ = r.address;
            return true;
        }
    return false;
}

void TExternalApplicationForm::SendBlock() {
    blockPending_ = false;
    if (!doc_ || blockIndex_ < 0 || blockIndex_ >= doc_->BlockCount()) return;
    const std::string record = doc_->GetBlockRecord(blockIndex_);
    const RawBytes data = doc_->GetBlockDataString(blockIndex_);
    SendNamedDataToWindow(endpoint_.Address(), record, data, false, hostedAddress_);
}

bool TExternalApplicationForm::HandleMessage(const SuiteMessage& message, const TSuiteAddress& replyAddress) {
    std::string record;
    RawBytes data;
    int code = -1;
    if (DecodeSuiteMessage(message, record, data, code) != scFirstItem) return false;
    if (!doc_ || blockIndex_ < 0 || blockIndex_ >= doc_->BlockCount()) return false;
    // Only the hosted module's own answer counts, and only a record that reads as a block.
    if (hostedAddress_.empty() || replyAddress != hostedAddress_) return false;
    // The reply address is only what the packet says: the connection must come from the hosted
    // process itself.
    const int64_t sender = endpoint_.SenderProcess();
    if (sender > 0 && hostedProcess_ > 0 && sender != hostedProcess_) return false;
    // The type field must be a block type's number: the reader takes anything else as type 0.
    const std::string typeField = GetField(record, 1, '\0');
    if (typeField.empty() || typeField.size() > 3 || typeField.find_first_not_of("0123456789") != std::string::npos)
        return false;
    blocktypes type{};
    std::string values;
    if (!ParseBlockRecord(record, type, values) || type == noblock) return false;
    // Length and CRC are what the data say, whatever the record claims.
    const int length = static_cast<int>(data.size());
    SetRecordLength(record, length);
    SetRecordCrc(record, &data, length);
    doc_->BeginUpdate();
    const int oldLength = doc_->GetLength(blockIndex_);
    doc_->ReplaceBlock(blockIndex_, record, TBlockData(std::move(data)));
    UpdateHeaderLengths(*doc_, blockIndex_, oldLength);
    doc_->EndUpdate();
    doc_->SetModified(true);
    if (OnBlockReplaced) OnBlockReplaced();
    return true;
}

void TExternalApplicationForm::okbuttonClick() {
    // The module answers with the edited block; one that closes after it ends the dialog.
    if (FindHostedAddress()) SendControlCodeToWindow(endpoint_.Address(), hostedAddress_, ccAccept);
}

void TExternalApplicationForm::MonitorTick() {
    // Sends and message boxes below run event loops of their own, where this timer fires again.
    if (inTick_) return;
    inTick_ = true;
    monitor_->Tick();
    inTick_ = false;
    if (moduleGone_) return;
    if (!monitor_->TimerEnabled()) timer_->stop();
    if (monitor_->Count() == 0) return;
    const TApplicationItem& item = monitor_->Item(0);
    const bool shown = item.docked || item.ownWindow;
    const int waited = item.secondsWaited;
    if (shown && !FindHostedAddress()) ++unansweredSeconds_;
    if (closeRequestedSeconds_ >= 0) ++closeRequestedSeconds_;
    // A module that never shows its window or never announces itself ends the wait.
    if ((!shown && waited > hostingTimeLimit) || unansweredSeconds_ > hostingTimeLimit) {
        timer_->stop();
        inTick_ = true;
        UserInterface().ShowMessage(GetModuleDisplayName(module_) + " did not answer in time!");
        inTick_ = false;
        GiveUp();
        return;
    }
    if (blockPending_ && FindHostedAddress()) SendBlock();
}

void TExternalApplicationForm::GiveUp() {
    if (monitor_->Count() == 0) return;
    TApplicationItem& item = monitor_->Item(0);
    // Started for this dialog alone, hosted: nothing else would ever close it.
    desktop_->TerminateProcess(item.processId);
    monitor_->DeleteItem(&item);
}

void TExternalApplicationForm::ItemRemoved() {
    moduleGone_ = true;
    timer_->stop();
    QDialog::done(QDialog::Rejected);
}

bool TExternalApplicationForm::CloseQuery() {
    if (moduleGone_ || monitor_->Count() == 0) return true;
    TApplicationItem& item = monitor_->Item(0);
    if (FindHostedAddress()) {
        // A module that was asked and did not close within the time limit is let go of.
        if (closeRequestedSeconds_ > hostingTimeLimit) {
            monitor_->DeleteItem(&item);
            return true;
        }
        if (item.window) desktop_->BringToFront(item.window);
        SendControlCodeToWindow(endpoint_.Address(), hostedAddress_, ccCloseRequest);
        if (closeRequestedSeconds_ < 0) closeRequestedSeconds_ = 0;
        return false;
    }
    // Still starting: no window to ask, so the start is called off.
    GiveUp();
    return true;
}

void TExternalApplicationForm::reject() {
    if (!CloseQuery()) return;
    QDialog::reject();
}

void SetToolbarsFloatingMode(QWidget* form, int mode) {
    if (!form) return;
    for (QToolBar* bar : form->findChildren<QToolBar*>()) {
        QObject::disconnect(bar, &QToolBar::topLevelChanged, form, nullptr);
        if (mode != 1) continue;
        QObject::connect(bar, &QToolBar::topLevelChanged, form, [bar](bool floating) {
            if (!floating) return;
            bar->setWindowFlag(Qt::WindowStaysOnTopHint, true);
            bar->show();
        });
    }
}

}  // namespace vc
