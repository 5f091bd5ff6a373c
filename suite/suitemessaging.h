// The suite's module table, the settings keys of its modules and the packets the programs send each
// other: a kind, a command, a control code and a payload, with the sender's reply address beside
// them in place of a window handle. Plain C++: the codec is tested without a display; the local
// socket transport that carries the packets is suite/suitetransport.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "model/bytes.h"

namespace vc {

// An index into the module table, 0 to SuiteModuleCount - 1.
using SuiteModule = int;
enum : SuiteModule {
    smWayfarrow = 0,
    smTarnwick = 1,
    smLanternfen = 2,
    smDapplewisp = 3,
    smQuillmere = 4,
    smKeepsakery = 5,
    smTallyroost = 6,
    smForgewright = 7,
    smOrlinspire = 8,
    smGlyphmorrow = 9,
    smInkspindle = 10,
};
inline constexpr int SuiteModuleCount = 11;

// Display name with its trailing blanks removed; empty for an index outside the table.
std::string GetModuleDisplayName(SuiteModule module);
// Display name with its 4 trailing blanks: the prefix of the module's main window caption.
std::string GetModuleWindowTitle(SuiteModule module);
std::string GetModuleRegistryName(SuiteModule module);
// "Software\Vellumcrag\" + the registry name as an identifier, then "\AsDialog" for variant 1 or
// "\InOrlinspire" for variant 2.
std::string GetModuleBaseKey(SuiteModule module, int variant);
// kind 0 the base key, 1 + "\Settings", 2 + "\Settings\Bars".
std::string GetModuleSettingsKey(SuiteModule module, int kind, int variant);
// The "Path" value of the module's plain base key. path holds what was read (emptied first); true
// only when it is not empty and names an existing file.
bool GetModuleExePath(SuiteModule module, std::string& path);

// Payload kinds.
inline constexpr uint16_t skText = 0;
inline constexpr uint16_t skRawBytes = 1;
inline constexpr uint16_t skNamedData = 2;
inline constexpr uint16_t skNoPayload = 0xFFFF;
// Commands.
inline constexpr uint16_t scRequest = 0;      // text: "file" or "archive|member"
inline constexpr uint16_t scFirstItem = 1;    // first or only item of a transfer
inline constexpr uint16_t scNoSelection = 2;  // nothing selected (to the preview module)
inline constexpr uint16_t scFurtherItem = 4;  // a further item of the transfer
inline constexpr uint16_t scControlCode = 5;  // control code in the low 16 bits
// Control codes.
inline constexpr int ccInsertReceived = 1001;
inline constexpr int ccAppendReceived = 1002;
inline constexpr int ccAccept = 1003;
inline constexpr int ccCloseRequest = 1004;

// The largest payload a packet may carry: room for any disk image with some to spare.
inline constexpr uint32_t MaxSuitePayload = 64u << 20;
// The largest reply address a packet may carry (a socket path).
inline constexpr uint32_t MaxSuiteAddress = 4096;

struct SuiteMessage {
    // Bits 0-15 the payload kind (the control code for command 5), bits 16-31 the command.
    uint32_t dwData = 0;
    RawBytes payload;

    uint16_t Kind() const { return static_cast<uint16_t>(dwData & 0xFFFF); }
    uint16_t Command() const { return static_cast<uint16_t>(dwData >> 16); }
};

// The 4 bytes of value, least significant first.
std::string IntToLengthPrefix(int32_t value);
// The first 4 bytes as a little-endian integer; 0 when text is shorter than 4.
int32_t LengthPrefixToInt(std::string_view text);

// Named data: the name's length as a length prefix, the name, the data; command 4 with append, else 1.
SuiteMessage MakeNamedDataMessage(std::string_view name, std::string_view data, bool append);
// Command 5 with the code in the low 16 bits and no payload.
SuiteMessage MakeControlCodeMessage(int code);
// Kind 0xFFFF, command 2, no payload.
SuiteMessage MakeNoSelectionMessage();
// Kind 0, command 0: a request in text form.
SuiteMessage MakeTextMessage(std::string_view text);

// The answer of DecodeSuiteMessage for a packet it refuses: a named-data payload whose name length
// is negative or runs past the payload. Receivers ignore it as they ignore unknown commands.
inline constexpr int SuiteMessageRefused = -1;

// Empties text and data, sets controlCode to -1 and returns the command. Commands below 5: kind 0
// fills text, kind 1 fills data, kind 2 puts the name into text and the rest into data; command 5
// gives the control code (low 16 bits as a signed value); others fill nothing.
int DecodeSuiteMessage(const SuiteMessage& message, std::string& text, RawBytes& data, int& controlCode);

// A packet on the wire: "VCSM", dwData, the reply address's length and bytes, the payload's length
// and bytes, every length 4 bytes little-endian.
RawBytes EncodeSuitePacket(const SuiteMessage& message, std::string_view replyAddress);

enum class TSuitePacketResult {
    incomplete,  // more bytes are needed
    complete,    // message and replyAddress filled, consumed set
    refused,     // not a packet, or a length negative or beyond its limit: drop the connection
};
TSuitePacketResult DecodeSuitePacket(std::string_view buffer, SuiteMessage& message,
                                     std::string& replyAddress, size_t& consumed);

}  // namespace vc
