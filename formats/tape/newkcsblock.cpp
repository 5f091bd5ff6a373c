/*
 * Checks the numbers of a Kansas City Standard block, packs its bit settings into the two bytes
 * that RecognizeMSXHeader takes, and appends one block in the form that call decides. All checks
 * run before the document is touched, so a false result leaves it unchanged. The block gets its
 * own copy of the data, while the recognition and the name text read the caller's view.
 */
#include "formats/tape/newkcsblock.h"

#include <string>

#include "formats/tape/tzxdatablocks.h"
#include "formats/tape/tzxwords.h"
#include "model/blockformats.h"

namespace vc {

bool NewKcsBlock(TSpectrumFile& doc, int zeroPulseLength, int onePulseLength, int pilotPulseLength,
                 int pilotPulses, int zeroBitPulses, int oneBitPulses, int leadingBits,
                 int trailingBits, int leadingBitValue, int trailingBitValue, int endianness,
                 int length, int pause, std::string_view data) {
    auto word = [](int v) { return v >= 0 && v <= 0xFFFF; };
    auto bit = [](int v) { return v == 0 || v == 1; };
    // Testing the sign first keeps a negative length from becoming a huge size_t in the
    // comparison.
    if (length < 0 || static_cast<size_t>(length) != data.size()) return false;
    if (!word(zeroPulseLength) || !word(onePulseLength) || !word(pilotPulseLength) ||
        !word(pilotPulses) || zeroBitPulses < 1 || zeroBitPulses > 16 || oneBitPulses < 1 ||
        oneBitPulses > 16 || leadingBits < 0 || leadingBits > 3 || trailingBits < 0 ||
        trailingBits > 3 || !bit(leadingBitValue) || !bit(trailingBitValue) || !bit(endianness))
        return false;
    TBlockData copy;
    if (length > 0) copy = RawBytes(data);
    // The two bytes the block stores its framing in (16 pulses are written as 0).
    const uint8_t bitPulses = static_cast<uint8_t>(((zeroBitPulses & 15) << 4) | (oneBitPulses & 15));
    // One leading 0 bit, two trailing 1 bits and LS bit first give 0x40 | 0x10 | 0x04 = 0x54.
    const uint8_t framing = static_cast<uint8_t>((leadingBits << 6) | (leadingBitValue << 5) |
                                                 (trailingBits << 3) | (trailingBitValue << 2) |
                                                 endianness);
    TKcsTimings t;
    t.zeroPulse = zeroPulseLength;
    t.onePulse = onePulseLength;
    t.pilotPulse = pilotPulseLength;
    t.pilotPulses = pilotPulses;
    int kind = 0;
    int speed = 0;
    const int64_t zero = zeroPulseLength, one = onePulseLength, pilot = pilotPulseLength,
                  pilots = pilotPulses;
    if (!RecognizeMSXHeader(t, bitPulses, framing, data, kind, speed)) {
        doc.AddBlock(tzxkcsdata,
                     {zero, one, pilot, pilots, int64_t{zeroBitPulses}, int64_t{oneBitPulses},
                      int64_t{leadingBits}, int64_t{leadingBitValue}, int64_t{trailingBits},
                      int64_t{trailingBitValue}, std::string(BitOrderTexts[endianness])},
                     std::move(copy), length, pause, false);
    } else if (kind > 0) {
        // substr throws when data is shorter than 10 bytes, so this branch relies on a positive
        // kind coming with a header at least that long. Moving copy does not disturb data, which
        // still views the caller's bytes.
        doc.AddBlock(tzxmsxheader,
                     {std::string(MsxFileTypeTexts[kind]), SanitizedBlockText(data.substr(10, 6)),
                      std::string(MsxBaudTexts[speed]), zero, one, pilot, pilots},
                     std::move(copy), length, pause, false);
    } else {
        // Recognised with kind 0: there is no file type or name to show, just the speed and the
        // timings.
        doc.AddBlock(tzxmsxdata, {std::string(MsxBaudTexts[speed]), zero, one, pilot, pilots},
                     std::move(copy), length, pause, false);
    }
    return true;
}

}  // namespace vc
