// Tarnwick's exchange with the other programs of the suite: sending the selected blocks to a module
// or to another Tarnwick, the preview module's block, the disk image for the preview module, and
// receiving files and blocks (insert and append control codes) on the window's own socket.
#pragma once

#include <string>

#include "model/bytes.h"
#include "suite/suitemessaging.h"
#include "suite/suitetransport.h"

namespace vc {

class TSpectrumFile;
class Tmainform;

// Listens for the window (module Tarnwick, its start variant), wires the send actions and the
// exchange menus. Called once, from the window's constructor.
void InstallExchangeActions(Tmainform& form);
// Enables the send actions by the states of the selection.
void UpdateExchangeActions(Tmainform& form);

// The window's reply address (empty when it could not listen) and its endpoint (null then too).
TSuiteAddress ExchangeAddress(Tmainform& form);
TSuiteEndpoint* ExchangeEndpoint(Tmainform& form);
// The blocks received by commands 1 and 4, not yet inserted or appended.
const TSpectrumFile* ExchangeTransferList(Tmainform& form);

// What a block travels as: its record and its bytes; a screen followed by a 64-byte ULAplus
// palette carries the palette too, its length field raised by 64. False for no such row.
bool BuildBlockPayload(const TSpectrumFile& doc, int row, std::string& record, RawBytes& data);
// The size rule of the receiving module: Tarnwick and the preview module take any block, the
// picture editor only screens of 6912 or 12288 bytes, the others blocks with at least one byte.
bool ModuleTakesBlockOfLength(SuiteModule module, int length);

// The selected block to the preview module (without starting it: silent when it is not there), or
// the no-selection packet.
void PreviewSelectedBlock(Tmainform& form, bool autoStart);
// False only when the module could not be reached, after saying so.
bool SendBlockToModuleAt(Tmainform& form, SuiteModule module, int row, bool autoStart, bool append);
// One or all selected rows, then, for another Tarnwick, the control code.
void SendBlocksToModule(Tmainform& form, SuiteModule module, bool allSelected, int code, bool autoStart);
void SendDiskImageToLanternfen(Tmainform& form);

// A packet received by the window.
void HandleSuiteMessage(Tmainform& form, const SuiteMessage& message, const TSuiteAddress& replyAddress);

}  // namespace vc
