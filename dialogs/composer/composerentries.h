// The composer's entry operations over a document: compose new blocks, edit the selected ones,
// rebuild one as another type, append a turbo data addition and change headers to another
// medium. Plain C++: the window is reached through a runner that the program installs (the Qt
// composer form); forced builds never need it, so they run headless.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>

#include "dialogs/composer/composercore.h"
#include "model/blockformats.h"
#include "model/spectrumfile.h"

namespace vc {

enum TComposerClosingAction : uint8_t {
    ca_cancel = 0,
    ca_closeadd = 1,
    ca_closeinsert = 2,
    ca_ok = 3,
    ca_closeconnect = 4,
    ca_closeaddfirst = 5,
};

struct TComposerRequest {
    int IconScaling = 0;
    bool ShowRecentlyUsed = false;
    blocktypes SourceBlockType = noblock;
    TSpectrumFile* DocumentFile = nullptr;  // borrowed; nullptr for none
    std::string Caption;
    Tblockarray ComposableTypes;
    bool EditMode = false;
    uint8_t MemoryEditorMode = 2;
    blocktypes PreselectedBlockType = noblock;
    blocktypes ForcedBlockType = noblock;
    // The category tab to open when it is shown (the tab of the file's own format); -1 for the
    // first shown.
    int OpenTab = -1;
    // The memory editor's display mode, "Dec", "Hex" or "Char"; the window hands it back.
    std::string DisplayMode = "Dec";
};

// Shows the composer over core (whose WorkingFile is the working document) and gives true when it
// ended with a successful build; sets the closing action and may change request.DisplayMode.
using TComposerRunner =
    std::function<bool(TComposerCore& core, TComposerRequest& request, TComposerClosingAction& action)>;
// The runner in force; without one a composer that has to be shown ends as Cancel.
TComposerRunner& ComposerRunner();

// Called once a composer has ended with blocks to put in, right before the document changes (the
// program records its undo step there, so a cancelled composer leaves none).
std::function<void()>& BeforeComposerChange();

// Runs one composer: a forced type builds at once without any window, otherwise the runner.
bool ExecuteComposer(TSpectrumFile& workingFile, TComposerRequest& request,
                     TComposerClosingAction& action);

// The recently used block types of every composer of the process, most recent first, at most 16.
Tblockarray& RecentBlockTypes();
void AddRecentBlockType(blocktypes type);

// The long operation display of the header changer (the progress form). Start with the maximum,
// the caption and whether the user can stop; StopRequested polled after every step.
class TComposerProgress {
public:
    virtual ~TComposerProgress() = default;
    virtual void Start(int max, const std::string& caption, bool stoppable) = 0;
    virtual void SetPosition(int position) = 0;
    virtual bool StopRequested() const = 0;
    virtual void Finish() = 0;
};

// Messages from other programs that arrive while a long operation walks the document by row wait
// here until it ends: Post runs a message at once when nothing holds the queue, else keeps it;
// Release of the last hold runs what was kept, in order.
class TDeferredMessages {
public:
    void Hold() { ++holds_; }
    void Release();
    bool Held() const { return holds_ > 0; }
    void Post(std::function<void()> message);
    int Pending() const { return static_cast<int>(queue_.size()); }

private:
    int holds_ = 0;
    std::deque<std::function<void()>> queue_;
};
TDeferredMessages& DeferredMessages();

// The header changer dialog: in the group to preselect (1..4, else none), out the chosen group;
// false when cancelled.
using THeaderGroupChooser = std::function<bool(int& group)>;

// Puts the working document's blocks into doc by the closing action; index and added as
// ComposeNewDatablock gives them. False when nothing was put in.
bool PlaceComposedBlocks(TSpectrumFile& doc, const TSpectrumFile& working,
                         TComposerClosingAction action, int& index, int& added);

// openTab: the category tab to open on (CategoryTabOfFileType), -1 for the first one shown.
bool ComposeNewDatablock(std::string& displayMode, int iconScaling, TSpectrumFile& doc,
                         uint8_t memoryEditorMode, const Tblockarray& types, int& index, int& added,
                         bool editMode, const std::string& caption, int openTab = -1);
bool EditSelectedDatablock(std::string& displayMode, int iconScaling, TSpectrumFile& doc);
bool RebuildBlockAsType(int iconScaling, TSpectrumFile& doc, int index, blocktypes newType);
bool AppendTurboDatablock(int iconScaling, TSpectrumFile& doc);
// Changes the selected headers to the header kinds of the chosen file group (1 tape, 2 +3 DSK,
// 3 TR-DOS, 4 MGT); the progress runs stoppable and holds DeferredMessages while it runs.
bool ChangeBlockHeaders(int iconScaling, TSpectrumFile& doc, filetypes fileType,
                        const THeaderGroupChooser& chooser, TComposerProgress* progress);

// The types EditSelectedDatablock offers for a block of type t (t alone unless a header family),
// and whether t is preselected.
Tblockarray OfferedEditTypes(blocktypes t, bool& preselect);

}  // namespace vc
