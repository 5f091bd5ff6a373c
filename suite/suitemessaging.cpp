/*
 * Turns the suite's messages into bytes and back, and looks up the names, settings keys and
 * program paths of its modules. The Make functions pack a command and a kind or code into dwData
 * and fill the payload where there is one; EncodeSuitePacket frames that with a magic, lengths and
 * the reply address. On the receiving side DecodeSuitePacket cuts one message out of the bytes
 * gathered so far, and DecodeSuiteMessage splits it into text, data or a control code.
 */
#include "suite/suitemessaging.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "model/bytes.h"
#include "model/saferegistry.h"
#include "model/textfields.h"

namespace vc {

namespace {

struct TModuleRow {
    const char* displayName;  // with the 4 blanks of the caption prefix
    const char* registryName;
};

// Indexed by the sm constants, so the rows must keep their order: ModuleTable[4] is smQuillmere,
// whose registry name differs from its caption. A missing last row would leave null pointers, from
// which no std::string can be built.
const TModuleRow ModuleTable[SuiteModuleCount] = {
    {"Wayfarrow    ", "Wayfarrow"},
    {"Tarnwick    ", "Tarnwick"},
    {"Lanternfen    ", "Lanternfen"},
    {"Dapplewisp    ", "Dapplewisp"},
    {"Quillmere    ", "Quillmere Second Edition"},
    {"Keepsakery    ", "Keepsakery"},
    {"Tallyroost    ", "Tallyroost"},
    {"Forgewright    ", "Forgewright"},
    {"Orlinspire    ", "Orlinspire"},
    {"Glyphmorrow    ", "Glyphmorrow"},
    {"Inkspindle    ", "Inkspindle"},
};

bool ValidModule(SuiteModule module) { return module >= 0 && module < SuiteModuleCount; }


// Shifts instead of copying memory, so the bytes don't depend on the host's byte order: 258 gives
// 02 01 00 00.
void AppendLe32(RawBytes& out, uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

constexpr std::string_view PacketMagic = "VCSM";

}  // namespace

std::string GetModuleDisplayName(SuiteModule module) {
    std::string name = GetModuleWindowTitle(module);
    while (!name.empty() && name.back() == ' ') name.pop_back();
    return name;
}

std::string GetModuleWindowTitle(SuiteModule module) {
    return ValidModule(module) ? ModuleTable[module].displayName : std::string();
}

std::string GetModuleRegistryName(SuiteModule module) {
    return ValidModule(module) ? ModuleTable[module].registryName : std::string();
}

std::string GetModuleBaseKey(SuiteModule module, int variant) {
    std::string key = "Software\\Vellumcrag\\" + MakeIdentifier(GetModuleRegistryName(module));
    if (variant == 1) key += "\\AsDialog";
    else if (variant == 2) key += "\\InOrlinspire";
    return key;
}

std::string GetModuleSettingsKey(SuiteModule module, int kind, int variant) {
    std::string key = GetModuleBaseKey(module, variant);
    if (kind == 1) key += "\\Settings";
    else if (kind == 2) key += "\\Settings\\Bars";
    return key;
}

bool GetModuleExePath(SuiteModule module, std::string& path) {
    path.clear();
    if (!ValidModule(module)) return false;
    // One settings store stands for both registry hives, so there is no second place to look.
    TSafeRegistry reg;
    if (!reg.OpenKeyReadOnly(GetModuleBaseKey(module, 0))) return false;
    path = reg.ReadStringDefault("Path", "");
    if (path.empty()) return false;
    // With an error_code, a failing file system query returns false instead of throwing.
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

std::string IntToLengthPrefix(int32_t value) {
    RawBytes out;
    AppendLe32(out, static_cast<uint32_t>(value));
    return out;
}

int32_t LengthPrefixToInt(std::string_view text) {
    ByteReader reader(text);
    uint32_t value = 0;
    return reader.tryU32le(value) ? static_cast<int32_t>(value) : 0;
}

SuiteMessage MakeNamedDataMessage(std::string_view name, std::string_view data, bool append) {
    SuiteMessage m;
    // With append this is 4 << 16 | 2 = 0x00040002, else 0x00010002.
    m.dwData = (static_cast<uint32_t>(append ? scFurtherItem : scFirstItem) << 16) | skNamedData;
    m.payload.reserve(4 + name.size() + data.size());
    // The prefix tells the receiver where the name ends: "AB" with data "xyz" takes 4 + 2 + 3 = 9
    // bytes.
    m.payload = IntToLengthPrefix(static_cast<int32_t>(name.size()));
    m.payload.append(name);
    m.payload.append(data);
    return m;
}

SuiteMessage MakeControlCodeMessage(int code) {
    SuiteMessage m;
    // The mask keeps the sign bits of a negative code out of the command: -1 gives 0x0005FFFF,
    // which DecodeSuiteMessage turns back into -1.
    m.dwData = (static_cast<uint32_t>(scControlCode) << 16) | (static_cast<uint32_t>(code) & 0xFFFF);
    return m;
}

SuiteMessage MakeNoSelectionMessage() {
    SuiteMessage m;
    m.dwData = (static_cast<uint32_t>(scNoSelection) << 16) | skNoPayload;
    return m;
}

SuiteMessage MakeTextMessage(std::string_view text) {
    SuiteMessage m;
    m.dwData = (static_cast<uint32_t>(scRequest) << 16) | skText;
    m.payload.assign(text);
    return m;
}

int DecodeSuiteMessage(const SuiteMessage& message, std::string& text, RawBytes& data, int& controlCode) {
    // Cleared before anything can return, so a refused message leaves no values of an earlier one.
    text.clear();
    data.clear();
    controlCode = -1;
    // A command is an unsigned 16-bit value, so it can't collide with SuiteMessageRefused, which
    // is -1.
    const int command = message.Command();
    if (command < scControlCode) {
        const std::string_view payload = message.payload;
        switch (message.Kind()) {
            case skText: text.assign(payload); break;
            case skRawBytes: data.assign(payload); break;
            case skNamedData: {
                ByteReader reader(payload);
                uint32_t nameLength = 0;
                if (!reader.tryU32le(nameLength)) break;  // no name length: an empty name, no data
                // A name length that is negative or runs past the payload is no packet of ours.
                if (static_cast<int32_t>(nameLength) < 0 || !reader.has(nameLength))
                    return SuiteMessageRefused;
                text.assign(reader.view(nameLength));
                data.assign(reader.rest());
                break;
            }
            default: break;
        }
    } else if (command == scControlCode) {
        controlCode = static_cast<int16_t>(message.Kind());
    }
    return command;
}

RawBytes EncodeSuitePacket(const SuiteMessage& message, std::string_view replyAddress) {
    RawBytes out;
    // 16 is the magic and three 32-bit fields, 4 * 4 bytes: the size of a packet with no address
    // and no payload.
    out.reserve(16 + replyAddress.size() + message.payload.size());
    out.append(PacketMagic);
    AppendLe32(out, message.dwData);
    AppendLe32(out, static_cast<uint32_t>(replyAddress.size()));
    out.append(replyAddress);
    AppendLe32(out, static_cast<uint32_t>(message.payload.size()));
    out.append(message.payload);
    return out;
}

TSuitePacketResult DecodeSuitePacket(std::string_view buffer, SuiteMessage& message,
                                     std::string& replyAddress, size_t& consumed) {
    consumed = 0;
    // Compares as much of the magic as has arrived, so a wrong start is refused early: "VC" is
    // incomplete, while "VX" is refused at its second byte.
    const size_t magic = std::min(buffer.size(), PacketMagic.size());
    if (buffer.substr(0, magic) != PacketMagic.substr(0, magic)) return TSuitePacketResult::refused;
    ByteReader reader(buffer);
    uint32_t dwData = 0, addressLength = 0, payloadLength = 0;
    if (!reader.has(PacketMagic.size())) return TSuitePacketResult::incomplete;
    reader.skip(PacketMagic.size());
    if (!reader.tryU32le(dwData) || !reader.tryU32le(addressLength)) return TSuitePacketResult::incomplete;
    // The limit is checked before waiting for the bytes, so an oversized length is refused at once
    // rather than making the caller gather data for it.
    if (addressLength > MaxSuiteAddress) return TSuitePacketResult::refused;
    if (!reader.has(addressLength)) return TSuitePacketResult::incomplete;
    const std::string_view address = reader.view(addressLength);
    if (!reader.tryU32le(payloadLength)) return TSuitePacketResult::incomplete;
    // Lengths are 32-bit signed on the wire: a negative one reads as beyond the limit here.
    if (payloadLength > MaxSuitePayload) return TSuitePacketResult::refused;
    if (!reader.has(payloadLength)) return TSuitePacketResult::incomplete;
    // The message and address are written only from here on, when everything has arrived. They are
    // copies, so the caller may erase the consumed bytes, after which the next packet may start.
    message.dwData = dwData;
    message.payload.assign(reader.view(payloadLength));
    replyAddress.assign(address);
    consumed = reader.position();
    return TSuitePacketResult::complete;
}

}  // namespace vc
