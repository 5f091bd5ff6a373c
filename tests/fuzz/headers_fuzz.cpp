// seeds: none
// Any bytes parsed as each header record; a record that parses is written and parsed again and must
// give the same bytes. The name conversions and the header type conversion get the same bytes.
#include <cstddef>
#include <cstdint>

#include "model/headerrecords.h"

namespace {

// Checks that any record type survives being written and parsed, then has the fuzzer body run five
// header types and the name and type conversions on the same input. Bytes that a record refuses
// end only that record's check. The comparison is between the first and second writing, not with
// the input, so the first writing may normalise what it read.
template <typename Record>
void RoundTrip(std::string_view bytes) {
    Record record;
    if (!Record::FromBytes(bytes, record)) return;
    const vc::RawBytes once = record.ToBytes();
    if (once.size() != Record::Size) __builtin_trap();
    Record again;
    if (!Record::FromBytes(once, again) || again.ToBytes() != once) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vc;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    RoundTrip<TTapeHeaderRecord>(bytes);
    RoundTrip<TMicrodriveHeaderRecord>(bytes);
    RoundTrip<TPlus3DosHeaderRecord>(bytes);
    RoundTrip<TTrDosHeaderRecord>(bytes);
    RoundTrip<TMgtHeaderRecord>(bytes);

    TPlus3DosHeaderRecord plus3;
    // Indexing the last header byte relies on FromBytes refusing input shorter than Size.
    if (TPlus3DosHeaderRecord::FromBytes(bytes, plus3)) {
        // A broken header keeps its stored checksum.
        if (plus3.ToBytes(true).back() != bytes[TPlus3DosHeaderRecord::Size - 1]) __builtin_trap();
    }
    // The results here are dropped: these calls only have to cope with input of any length, even
    // empty.
    TPlus3DosHeaderRecord::HasSignature(bytes);
    Plus3DosRecordChecksum(bytes);
    TMgtHeaderRecord mgt;
    mgt.SetAttributes(bytes);

    // Input shorter than 16 bytes gives a shorter name, so the attribute calls also meet names
    // with missing characters.
    RawBytes name(bytes.substr(0, 16));
    bool readOnly = false, system = false, archive = false;
    GetNameAttributes(name, readOnly, system, archive);
    SetNameAttributes(name, !readOnly, system, !archive);
    // Taken afresh, since the calls above may have changed the name; stripping must give 11
    // characters from any length of 0 to 16.
    name = RawBytes(bytes.substr(0, 16));
    StripNameBits(name);
    if (name.size() != 11) __builtin_trap();
    // A dotted name is 8 + 1 + 3 = 12 characters and a CP/M name 8 + 3 = 11, whatever the input's
    // length.
    if (CpmNameToDottedName(bytes).size() != 12 || DottedNameToCpmName(bytes).size() != 11)
        __builtin_trap();
    CpmNameToText(bytes);
    Dotted83NameToText(bytes);
    if (FileNameToCpmName(bytes).size() != 11 || FileNameToDotted83Name(bytes).size() != 12)
        __builtin_trap();
    TrimName(bytes);
    // The width runs from 0 to 19 and can be less than the text: 45 bytes are padded to width 5.
    PadName(bytes, size % 20);

    uint8_t code = 0;
    std::string shown;
    if (ArrayNameCode(bytes, size % 2 == 1, code, &shown)) {
        if (ArrayLetterOfCode(code) != shown[0]) __builtin_trap();
    }
    if (size >= 3) {
        // The modulo keeps the number inside the block type range.
        const auto type = static_cast<blocktypes>((data[0] | data[1] << 8) % BlockTypeCount);
        const blocktypes converted = ConvertHeaderType(type, data[2] % 8, data[2]);
        // Converting a result again to the same kind must change nothing. A third byte of 13 asks
        // for kind 5 both times, first with 13 as the last argument, then with all kinds allowed.
        if (converted != noblock && ConvertHeaderType(converted, data[2] % 8, AllHeaderKinds) != converted)
            __builtin_trap();
        IsHeaderBlockType(type);
    }
    return 0;
}
