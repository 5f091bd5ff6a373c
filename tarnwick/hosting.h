// Editing the selected block in another module of the suite, hosted in a dialog of Tarnwick's
// (Quillmere for programs and variables, Dapplewisp for pictures, Forgewright for code).
#pragma once

#include "suite/suitemessaging.h"

namespace vc {

class Tmainform;

// Wires the three edit-with-module actions. Called once, from the window's constructor.
void InstallHostingActions(Tmainform& form);
// Shows and enables each action by the selected block.
void UpdateHostingActions(Tmainform& form);
// Edits the selected block in the module, after an undo step; a module whose program is not known
// is reported.
void EditBlockWithModule(Tmainform& form, SuiteModule module);

}  // namespace vc
