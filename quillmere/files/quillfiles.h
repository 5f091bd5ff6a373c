// Quillmere's file window and its side of the suite's messages, joined to the main window: the file
// window edits program and variables blocks through the editor's rows, the new-file command asks
// for the kind of file first, and programs, variables, pictures and control codes that other
// programs of the suite send arrive here. Hosted (started with /ASDIALOG=YES) the editor edits the
// one block the host sent and hands it back on OK.
#pragma once

#include <memory>
#include <string>

#include <QObject>

#include "model/bytes.h"
#include "suite/suitetransport.h"

class QAction;
class QMenu;

namespace vc::quill {

class Tfilelistform;
class Tmainform;
class Tnewfileform;
class TFileCommands;

inline constexpr const char* ExitWithoutSavingQuestion = "Are you sure to exit without saving?";
inline constexpr const char* SendToHostFailedMessage =
    "The datablock could not be sent back to the main program! Your changes are kept.";
inline constexpr const char* SaveBlockFailedMessage = "Error saving current datablock!";
inline constexpr const char* NewTapeQuestion = "Quillmere received a program block. Do you want to create\ra new TZX for it?";
inline constexpr const char* VariablesOnlyInBasicMessage =
    "You can receive variable listings only in Basic mode. Create a\r\nnew TAP, TZX, PZX, BAS, VMF, DSK, TRD, SCL, $B, "
    "MGT or IMG file and try again!";
inline constexpr const char* BlockTooBigMessage = "Sent datablock too big!";

// The page of the BASIC keyword help file for a keyword in a dialect (1 48K, 2 128K, 3 and 4 Beta
// BASIC): blanks become "_", a final "#" goes, then the dialect's suffix and ".htm"; empty for
// dialect 0 or no keyword.
std::string KeywordHelpTopic(const std::string& keyword, int dialect);
inline constexpr const char* KeywordHelpFile = "spectrumbasic.chm";

class TQuillFiles : public QObject {
public:
    // listen: open the program's own socket so that the suite finds it (the program does; tests of
    // the window alone need not). Goes before the form does: its windows are the form's children.
    TQuillFiles(Tmainform& form, bool listen);
    ~TQuillFiles() override;

    Tfilelistform& FileWindow();
    Tnewfileform& NewFileForm();
    TSuiteEndpoint& Endpoint() { return *endpoint_; }
    const TSuiteAddress& HostAddress() const { return host_; }
    QAction* NewFileAction() const { return newFileAction_; }
    QMenu* SendMenu() const { return sendMenu_; }

    // The new-file command: the dialog, then the new document of the chosen kind.
    void NewFileCommand();
    // Fills the cleared file window for a new file of the type, with the options of the last
    // new-file dialog when it chose that type.
    void FillNewFile(int type);

    // A packet from another program of the suite (the endpoint's handler).
    void HandleMessage(const SuiteMessage& message, const TSuiteAddress& replyAddress);
    // Hands the editor content back to the hosting program; false (after a message) when it could
    // not be made into a block or not be sent.
    bool SendContentToHost();
    // The editor content to a module (Tarnwick 1, Lanternfen 2), started when it is not running.
    bool SendContentToModule(int module);
    // F1: in BASIC mode on a keyword its page of the keyword help, else the program's help. The
    // keyword the caret stands after, as the syntax help shows it (empty when none).
    void Help();
    std::string KeywordAtCaret() const;
    // The help file and page last asked for (tests).
    const std::string& LastHelpTopic() const { return lastHelpTopic_; }

private:
    void Configure();
    void ConfigureFileWindow();
    void ReceiveBlock(const std::string& record, const RawBytes& data);
    void ReceiveProgram(const RawBytes& data);
    void ReceiveVariables(const RawBytes& data);
    void ReceivePicture(const std::string& extension, const RawBytes& data);
    // The editor's rows as program or variables bytes; type 13 or 14 (0 when in text mode).
    bool ContentAsBlock(int& type, RawBytes& bytes);

    Tmainform& form_;
    std::unique_ptr<Tfilelistform> fileWindow_;
    std::unique_ptr<Tnewfileform> newFileForm_;
    std::unique_ptr<TSuiteEndpoint> endpoint_;
    TSuiteAddress host_;
    QAction* newFileAction_ = nullptr;
    QMenu* sendMenu_ = nullptr;
    bool closeRequestOpen_ = false;
    std::string lastHelpTopic_;
};

}  // namespace vc::quill
