// Reads bytes as a connection brings them: packet after packet, each decoded as a message. A packet
// that decodes must encode to the same bytes, and a message's name and data must lie in its payload.
#include <cstddef>
#include <cstdint>
#include <string>

#include "suite/suitemessaging.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    vc::SuiteMessage message;
    std::string reply;
    size_t used = 0;
    while (vc::DecodeSuitePacket(rest, message, reply, used) == vc::TSuitePacketResult::complete) {
        if (used == 0 || used > rest.size()) __builtin_trap();
        if (vc::EncodeSuitePacket(message, reply) != rest.substr(0, used)) __builtin_trap();
        std::string text;
        vc::RawBytes bytes;
        int code = 0;
        const int command = vc::DecodeSuiteMessage(message, text, bytes, code);
        if (command != vc::SuiteMessageRefused && text.size() + bytes.size() > message.payload.size())
            __builtin_trap();
        rest.remove_prefix(used);
    }
    return 0;
}
