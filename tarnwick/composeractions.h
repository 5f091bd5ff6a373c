// The block editor's composer commands: compose, add turbo data, modify and the header changer,
// each an undoable edit of the document through the composer's entry operations.
#pragma once

namespace vc {

class Tmainform;

// Connects the composer's actions (and the address settings one) of the main window and makes them follow the selection.
void InstallComposerActions(Tmainform& form);
// The states of those actions for the document's present selection.
void UpdateComposerActions(Tmainform& form);

// The commands themselves (the actions call these).
bool ComposeCommand(Tmainform& form);
bool ModifyCommand(Tmainform& form);
bool AddTurboCommand(Tmainform& form);
bool HeaderChangerCommand(Tmainform& form);
// Address, skip and expand of the selected block through the address settings form.
bool SkipExpandCommand(Tmainform& form);

}  // namespace vc
