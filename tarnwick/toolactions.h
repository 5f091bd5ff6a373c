// The Tools commands of Tarnwick's main window that open dialogs of their own: options, run file,
// comparing and importing files.
#pragma once

#include <string>

namespace vc {

class Tmainform;

void InstallToolActions(Tmainform& form);

void OptionsActionExecute(Tmainform& form);
void RunFileActionExecute(Tmainform& form);
// fileName empty: the open dialog asks.
void CompareActionExecute(Tmainform& form, std::string fileName = std::string());
void ImportFileActionExecute(Tmainform& form, std::string fileName = std::string());

}  // namespace vc
