/*
 * Links one window with the other programs of the suite, sending blocks or a disk image out and
 * taking files and blocks in. A single TExchange object, owned by the window and found again by
 * its object name, holds the socket and the list of received blocks. Outgoing blocks are turned
 * into a record and bytes, checked against the receiver's size rule and then sent. Incoming
 * packets all pass through HandleSuiteMessage, where blocks gather in the transfer list until a
 * control code puts them into the document as one undoable edit. InstallExchangeActions has to run
 * first, because the other functions find nothing to work with until the object exists.
 */
#include "tarnwick/exchange.h"

#include <memory>
#include <vector>

#include <QAction>
#include <QEvent>
#include <QObject>
#include <QString>

#include "controls/blocklistview.h"
#include "formats/disk/diskimage.h"
#include "model/blocktypes.h"
#include "model/selection.h"
#include "model/spectrumfile.h"
#include "model/undohistory.h"
#include "model/userinterface.h"
#include "platform/commandline.h"
#include "tarnwick/mainform.h"

namespace vc {

namespace {

// The value is compared in upper case, so "yes" and "Yes" count as well; an absent parameter gives
// false.
bool RunsInLauncher() {
    std::string value;
    return GetCommandLineParameter("INORLINSPIRE", value) && QString::fromStdString(value).toUpper() == u"YES";
}

// What the window keeps for the exchange: its socket and the blocks another module sent.
class TExchange : public QObject {
public:
    // The form is the QObject parent, so the exchange is destroyed with the window and needs no
    // deletion elsewhere. The object name set here is the key ExchangeOf searches for.
    explicit TExchange(Tmainform& form) : QObject(&form), form_(form) {
        setObjectName(QStringLiteral("TarnwickExchange"));
        endpoint = new TSuiteEndpoint(this);
        endpoint->OnMessage = [this](const SuiteMessage& message, const TSuiteAddress& reply) {
            HandleSuiteMessage(form_, message, reply);
        };
        // Without a private folder the window runs on its own; sending still works. The start
        // variant is read from the command line here, as the window reads it only at its first
        // activation, after the record is written.
        endpoint->Listen(smTarnwick, RunsInLauncher() ? 2 : form.StartVariant());
        // The filter sits on the form alone; it is what lets eventFilter see the form's first Show
        // event.
        form.installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        // The window id goes into the record once the window exists on the screen.
        if (watched == &form_ && event->type() == QEvent::Show && !windowRecorded_) {
            // Set before the id is stored, so hiding and showing the window again does not record
            // it a second time.
            windowRecorded_ = true;
            endpoint->SetWindowId(static_cast<uint64_t>(form_.winId()));
        }
        // The event is only observed; returning true here would keep the Show event from the
        // window itself.
        return false;
    }

    TSuiteEndpoint* endpoint = nullptr;
    TSpectrumFile transferList;

private:
    Tmainform& form_;
    bool windowRecorded_ = false;
};

// TExchange declares no Q_OBJECT, so the search cannot tell its type from a plain QObject and the
// name alone decides. No other direct child of the form may carry this name, since the result is
// cast to TExchange. Gives null before InstallExchangeActions has run.
TExchange* ExchangeOf(Tmainform& form) {
    return form.findChild<TExchange*>(QStringLiteral("TarnwickExchange"), Qt::FindDirectChildrenOnly);
}

void ShowNotFound(SuiteModule module) {
    UserInterface().ShowMessage(GetModuleDisplayName(module) + " not found. Please open it and try again!");
}

// The record's first field is the number of a block type.
bool RecordTypeReads(const std::string& record) {
    // Without a NUL in the record, find gives npos and the whole record is taken as the field.
    const std::string field = record.substr(0, record.find('\0'));
    // Four digits at most keep the sum below 10000, so a long run of digits cannot overflow the
    // int. "0012" passes and reads as 12; a sign or a blank is refused.
    if (field.empty() || field.size() > 4) return false;
    int type = 0;
    for (char c : field) {
        if (c < '0' || c > '9') return false;
        type = type * 10 + (c - '0');
    }
    return type < BlockTypeCount;
}

// Takes one received item into the transfer list: a block of its own group, its record only when
// its type reads, its length and CRC those of the bytes it brought.
void ReceiveItem(TSpectrumFile& transfer, std::string record, RawBytes data) {
    // An item without bytes keeps the length its record came with and goes in with an empty
    // buffer.
    TBlockData buffer;
    if (!data.empty()) {
        SetRecordLength(record, static_cast<int>(data.size()));
        buffer = std::move(data);
    }
    if (!RecordTypeReads(record)) return;
    const int before = transfer.BlockCount();
    transfer.InsertBlockRecord(-1, record, std::move(buffer), false);
    // An unchanged count is the sign that the record was not taken; without this test the CRC
    // update below would touch the row of an earlier block.
    if (transfer.BlockCount() == before) return;
    const int row = transfer.BlockCount() - 1;
    if (transfer.GetBlockData(row)) transfer.UpdateBlockCrc(row);
}

}  // namespace

void InstallExchangeActions(Tmainform& form) {
    auto* exchange = new TExchange(form);
    (void)exchange;
    // Gives an action its command and marks it "live". CreateActions made these actions disabled
    // and not live, and UpdateExchangeActions passes over whatever is not live, so an action left
    // unwired stays grey.
    auto wire = [&](const char* name, std::function<void()> run) {
        QAction* action = form.Action(QString::fromLatin1(name));
        if (!action) return;
        action->setProperty("live", true);
        QObject::connect(action, &QAction::triggered, &form, std::move(run));
    };
    Tmainform* f = &form;
    // The code 0 is a filler: SendBlocksToModule sends a control code only when the module is
    // smTarnwick.
    wire("SendBlockToDapplewispAction", [f] { SendBlocksToModule(*f, smDapplewisp, false, 0, true); });
    wire("SendBlockToQuillmereAction", [f] { SendBlocksToModule(*f, smQuillmere, false, 0, true); });
    wire("SendBlockToLanternfenAction", [f] { SendBlocksToModule(*f, smLanternfen, false, 0, true); });
    wire("SendBlockToForgewrightAction", [f] { SendBlocksToModule(*f, smForgewright, false, 0, true); });
    wire("InsertBlockInAnotherTarnwickAction", [f] { SendBlocksToModule(*f, smTarnwick, true, ccInsertReceived, true); });
    wire("AppendBlockToAnotherTarnwickAction", [f] { SendBlocksToModule(*f, smTarnwick, true, ccAppendReceived, true); });
    wire("SendDiskImageToLanternfen", [f] { SendDiskImageToLanternfen(*f); });
    UpdateExchangeActions(form);
}

// Reads the states the window worked out last. setbuttonstates stores fresh ones before it calls
// here, so this function computes nothing about the selection itself.
void UpdateExchangeActions(Tmainform& form) {
    const TActionStates& st = form.ActionStates();
    auto set = [&form](const char* name, bool enabled) {
        if (QAction* a = form.Action(QString::fromLatin1(name)); a && a->property("live").toBool())
            a->setEnabled(enabled);
    };
    set("SendBlockToLanternfenAction", st.canSendToPreview);
    set("SendBlockToDapplewispAction", st.screenSized);
    set("SendBlockToQuillmereAction", st.programBlock || st.variablesBlock || st.screenSized);
    set("SendBlockToForgewrightAction", true);
    set("InsertBlockInAnotherTarnwickAction", st.canSendToAnother);
    set("AppendBlockToAnotherTarnwickAction", st.canSendToAnother);
    set("SendDiskImageToLanternfen", true);
}

TSuiteAddress ExchangeAddress(Tmainform& form) {
    TExchange* exchange = ExchangeOf(form);
    return exchange ? exchange->endpoint->Address() : TSuiteAddress();
}

TSuiteEndpoint* ExchangeEndpoint(Tmainform& form) {
    TExchange* exchange = ExchangeOf(form);
    return exchange ? exchange->endpoint : nullptr;
}

const TSpectrumFile* ExchangeTransferList(Tmainform& form) {
    TExchange* exchange = ExchangeOf(form);
    return exchange ? &exchange->transferList : nullptr;
}

// Both results are emptied first, so a refused row leaves no remains of an earlier call. The
// palette is looked for in the row after the screen and joined only when it is exactly 64 bytes: a
// screen of 6912 bytes then travels as 6976, and the record's length is raised to match.
bool BuildBlockPayload(const TSpectrumFile& doc, int row, std::string& record, RawBytes& data) {
    record.clear();
    data.clear();
    if (row < 0 || row >= doc.BlockCount()) return false;
    record = doc.GetBlockRecord(row);
    data = doc.GetBlockDataString(row);
    blocktypes type{};
    RawBytes palette;
    if (doc.TryGetBlockType(row, type) && (type == screensblock || type == timexhicolorscreensblock) &&
        doc.GetUlaPlusPalette(row + 1, palette) && palette.size() == 64) {
        data += palette;
        SetRecordLength(record, doc.GetLength(row) + 64);
    }
    return true;
}

// The two modules that take everything are answered before the length is looked at, so a block of
// length 0 can still go to them.
bool ModuleTakesBlockOfLength(SuiteModule module, int length) {
    if (module == smTarnwick || module == smLanternfen) return true;
    if (module == smDapplewisp) return length == 6912 || length == 12288;
    return length > 0;
}

void PreviewSelectedBlock(Tmainform& form, bool autoStart) {
    const TSuiteAddress own = ExchangeAddress(form);
    const int row = form.BlocksListView()->FirstSelectedRow();
    if (row < 0) {
        SendNoSelectionToModule(own, smLanternfen, autoStart);
        return;
    }
    const TSpectrumFile& doc = form.SpectrumFile();
    std::string record;
    RawBytes data;
    BuildBlockPayload(doc, row, record, data);
    blocktypes type{};
    std::string values;
    // A block the preview cannot show goes as its record alone.
    form.UpdateExportActions(row);
    // The tests run left to right, so type and values are asked for only when the row has bytes
    // and a positive length.
    if (!doc.GetBlockData(row) || doc.GetLength(row) <= 0 || !doc.GetBlockTypeAndValues(row, type, values))
        data.clear();
    // The result is dropped on purpose: a preview follows clicks and cursor keys, and a message at
    // each of them would block the list.
    SendNamedDataToModule(own, smLanternfen, record, false, autoStart, &data);
}

// True means the caller may go on, not that something was sent: a block the module does not take
// is passed over and also gives true. A row that does not exist gives false without a message.
bool SendBlockToModuleAt(Tmainform& form, SuiteModule module, int row, bool autoStart, bool append) {
    std::string record;
    RawBytes data;
    if (!BuildBlockPayload(form.SpectrumFile(), row, record, data)) return false;
    // The rule looks at the block itself, not at the palette it may bring along.
    if (!ModuleTakesBlockOfLength(module, form.SpectrumFile().GetLength(row))) return true;
    if (SendNamedDataToModule(ExchangeAddress(form), module, record, append, autoStart, &data)) return true;
    ShowNotFound(module);
    return false;
}

void SendBlocksToModule(Tmainform& form, SuiteModule module, bool allSelected, int code, bool autoStart) {
    TBlocksListView* list = form.BlocksListView();
    // The caption tells the user; the search skips this window by its own address.
    const QString caption = form.windowTitle();
    if (module == smTarnwick) form.setWindowTitle(QStringLiteral("Tarnwick (busy)"));
    bool sent = true;
    if (allSelected) {
        bool append = false;
        // The first row goes out with append false and the later ones with true. On the receiving
        // side a first item clears the transfer list and a further item adds to it, so the rows
        // arrive as one set in list order.
        for (int row : list->SelectedRowList()) {
            if (!SendBlockToModuleAt(form, module, row, autoStart, append)) {
                sent = false;
                // Leaves the loop instead of the function, so that the caption is still put back
                // below.
                break;
            }
            append = true;
        }
    } else {
        const int row = list->FirstSelectedRow();
        sent = row >= 0 && SendBlockToModuleAt(form, module, row, autoStart, false);
    }
    // The code makes the receiver put its whole transfer list into its document, so it follows the
    // blocks and is held back when one of them could not be delivered.
    if (sent && module == smTarnwick) SendControlCodeToModule(ExchangeAddress(form), smTarnwick, code, autoStart);
    if (module == smTarnwick) form.setWindowTitle(caption);
}

void SendDiskImageToLanternfen(Tmainform& form) {
    if (!form.ConfirmSaveChanges(1)) return;
    RawBytes image;
    // Without a disk image, or with an object of another class, the cast gives null and the image
    // stays empty; both cases end in the same message as an image without bytes.
    if (auto* disk = dynamic_cast<const Tcommondiskimage*>(form.SpectrumFile().DiskImage())) disk->GetImageBytes(image);
    if (image.empty()) {
        UserInterface().ShowMessage("File must be a disk format!");
        return;
    }
    if (!SendNamedDataToModule(ExchangeAddress(form), smLanternfen, "  Extended data", false, true, &image))
        ShowNotFound(smLanternfen);
}

void HandleSuiteMessage(Tmainform& form, const SuiteMessage& message, const TSuiteAddress&) {
    TExchange* exchange = ExchangeOf(form);
    if (!exchange) return;
    std::string text;
    RawBytes data;
    int code = -1;
    switch (DecodeSuiteMessage(message, text, data, code)) {
        case scRequest: {
            // The text is split at each '|'. One field is a plain file, two name an archive
            // member, and three or more are ignored. An empty text gives one empty field, for
            // which OpenFile returns at once.
            std::vector<std::string> fields(1);
            for (char c : text) {
                if (c == '|') fields.emplace_back();
                else fields.back() += c;
            }
            if (fields.size() == 1) {
                // OpenFile is called with restartUndo false and records no step for the load, so
                // the state before it is stored here.
                form.RecordUndo(urReceiveFile);
                form.OpenFile(false, fields[0], false);
            } else if (fields.size() == 2) {
                form.RecordUndo(urReceiveFile);
                form.OpenArchiveMember(false, fields[0], fields[1]);
            }
            break;
        }
        case scFirstItem:
            exchange->transferList.Clear();
            [[fallthrough]];
        case scFurtherItem:
            ReceiveItem(exchange->transferList, std::move(text), std::move(data));
            form.MarkActionStatesDirty();
            break;
        case scControlCode: {
            if (code != ccInsertReceived && code != ccAppendReceived) break;
            const TSpectrumFile& received = exchange->transferList;
            // The transfer list is not emptied after use: a second control code puts the same
            // blocks in again, until the next first item clears the list.
            if (received.BlockCount() == 0) break;
            TSpectrumFile& doc = form.SpectrumFile();
            // One undo step before the blocks go in, so one undo takes them out again.
            form.EditDocument(urReceiveFile, [&] {
                if (code == ccInsertReceived) {
                    int index = form.BlocksListView()->FirstSelectedRow();
                    PasteBlocks(doc, received, index, true, true, true);
                } else {
                    int index = -1;
                    PasteBlocks(doc, received, index, false, false, false);
                }
            });
            break;
        }
        default:
            break;  // refused and unknown packets
    }
}

}  // namespace vc
