// The name tables of the TZX control and information blocks. The hardware tables were transcribed
// by a script from the hardware list; their texts are a data format (documents store the words), so
// they must not change. Names are Windows-1252 (0xB4 is the acute accent).
#include "formats/tape/tzxcontrol.h"

namespace vc {

// Each row is a name, a shift and a mask applied to the value before shifting. Video
// synchronisation alone is two bits wide: value 2 gives (2 & 3) << 3 = 0x10, so it fills bits 3
// and 4 and the next row starts at shift 5. The rows must not overlap, because setting a flag only
// ORs bits in. Indexes count from 1, so that row is index 4 although it is element 3; reordering
// rows changes them. The extern declaration in the header gives this const array external linkage,
// which a namespace-scope const otherwise lacks.
const bitmaskdescriptor EmulationFlags[9] = {
    {"R register emulation", 0, 1},
    {"LDIR emulation", 1, 1},
    {"Hi-res color emulation", 2, 1},
    {"Video synchronisation", 3, 3},
    {"Fast loading at ROM loader", 5, 1},
    {"Border emulation", 6, 1},
    {"Screen refresh mode", 7, 1},
    {"Playing tape immediately", 8, 1},
    {"Autoload enabled", 9, 1},
};

// Ids are not row numbers: the second rows for 0x01 and 0x07 push later ones down, and 0xFF
// follows 0x08 directly, so an id has to be searched for. Row order matters within an id.
// "Software house" is found by name and gives id 1, but id 1 is shown as "Publisher", so the alias
// does not survive a trip through the tape. Putting an alias row before its main row would change
// the word shown.
const TArchiveInfoItem ArchiveInfoItems[12] = {
    {0x00, "Title", 0, "Game Name"},
    {0x01, "Publisher", 0, "Publisher"},
    {0x01, "Software house", 255, ""},
    {0x02, "Author", 0, "Author(s)"},
    {0x03, "Year", 0, "Year"},
    {0x04, "Language", 0, "Language"},
    {0x05, "Type", 0, "Genre"},
    {0x06, "Price", 0, ""},
    {0x07, "Protection", 0, "Loader"},
    {0x07, "Loader", 255, "Loader"},
    {0x08, "Origin", 0, ""},
    {0xFF, "Comment", 0, ""},
};

// The usage number is the position between the bars, counted from 0, so "runs & uses" is 1.
// Unknown text also gives 0 and thus reads as "runs & could use", which is why that entry's place
// at the front matters.
const char* const HardwareUsageTexts = "runs & could use|runs & uses|runs & doesn't use|doesn't run on";

// Only "|" separates ids; commas, semicolons and the double space in "ZX-81 with  1k RAM" belong
// to the names. Type 3 with id 6 is "RAM Music Machine". Names repeat across rows ("ZX Interface
// 1" is in types 7 and 12), so an id name means something only with its type. New ids go at the
// end of a row, since an insertion renumbers those after it. The \xB4 escape ends at the T because
// T is no hexadecimal digit; a letter from A to F there would be swallowed.
const hardwarearrayelement HardwareTypes120[17] = {
    /*  0 */ {"Computer",
             "ZX Spectrum 16k|ZX Spectrum 48k, Plus|ZX Spectrum 48k Issue 1|ZX Spectrum 128k (Sinclair)|ZX Spectrum 128k +2 (Grey case)|ZX Spectrum 128k +2A, +3|Timex Sinclair TC-2048|Timex Sinclair TS-2068|Pentagon 128|Sam Coupe|Didaktik M|Didaktik Gama|ZX-81 with  1k RAM|ZX-81 with 16k RAM or more|ZX Spectrum 128k, Spanish version|ZX Spectrum, Arabic version|TK 90-X|TK 95|Byte|Elwro|ZS Scorpion|Amstrad CPC 464|Amstrad CPC 664|Amstrad CPC 6128|Amstrad CPC 464+|Amstrad CPC 6128+|Jupiter ACE|Enterprise|Commodore 64|Commodore 128|Inves Spectrum+|Profi|GrandRomMax|Kay 1024|Ice Felix HC 91|Ice Felix HC 2000|Amaterske RADIO Mistrum|Quorum 128|MicroART ATM|MicroART ATM Turbo 2|Chrome|ZX Badaloc|TS-1500|Lambda|TK-65|ZX-97"},
    /*  1 */ {"External storage",
             "Microdrive|Opus Discovery|Disciple|Plus-D|Rotronics Wafadrive|TR-DOS (BetaDisk)|Byte Drive|Watsford|FIZ|Radofin|Didaktik disk drives|BS-DOS (MB-02)|ZX Spectrum +3 disk drive|JLO (Oliger) disk interface|FDD3000|Zebra disk drive|Ramex Millenia|Larken|Kempston disk interface|Sandy|ZX Spectrum +3e hard disk|ZXATASP|DivIDE|ZXCF"},
    /*  2 */ {"ROM/RAM type add-on",
             "Sam Ram|Multiface|Multiface 128k|Multiface +3|MultiPrint|MB-02 ROM/RAM expansion|SoftROM|1k|16k|48k|Memory in 8-16k used"},
    /*  3 */ {"Sound device",
             "Classic AY hardware (compatible with 128k ZXs)|Fuller Box AY sound hardware|Currah microSpeech|SpecDrum|AY ACB stereo (A+C=left, B+C=right); Melodik|AY ABC stereo (A+B=left, B+C=right)|RAM Music Machine|Covox|General Sound|Intec Electronics Digital Interface B8001|Zon-X AY|QuickSilva AY|Jupiter ACE"},
    /*  4 */ {"Joystick",
             "Kempston|Cursor, Protek, AGF|Sinclair 2 Left (12345)|Sinclair 1 Right (67890)|Fuller"},
    /*  5 */ {"Mouse",
             "AMX mouse|Kempston mouse"},
    /*  6 */ {"Other controller",
             "Trickstick|ZX Light Gun|Zebra Graphics Tablet|Defender Light Gun"},
    /*  7 */ {"Serial port",
             "ZX Interface 1|ZX Spectrum 128k"},
    /*  8 */ {"Parallel port",
             "Kempston S|Kempston E|ZX Spectrum +3|Tasman|DK\xB4Tronics|Hilderbay|INES Printerface|ZX LPrint Interface 3|MultiPrint|Opus Discovery|Standard 8255 chip with ports 31, 63, 95"},
    /*  9 */ {"Printer",
             "ZX Printer, Alphacom 32 & compatibles|Generic Printer|EPSON Compatible"},
    /* 10 */ {"Modem",
             "VTX 5000|T/S 2050 or Westridge 2050"},
    /* 11 */ {"Digitizer",
             "RD Digital Tracer|DK\xB4Tronics Light Pen|British MicroGraph Pad|Romantic Robot Videoface"},
    /* 12 */ {"Network adapter",
             "ZX Interface 1"},
    /* 13 */ {"Keyboard/keypad",
             "Keypad for ZX Spectrum 128k"},
    /* 14 */ {"AD/DA converter",
             "Harley Systems ADC 8.2|Blackboard Electronics"},
    /* 15 */ {"EPROM programmer",
             "Orme Electronics"},
    /* 16 */ {"Graphics",
             "WRX Hi-Res|G007|Memotech|Lambda Colour"},
};

// Each row here is the whole or the beginning of the same row in the longer table, so a number
// known to both has one name. Computer ends at id 29, "Commodore 128": id 30 is shown as "(1e)"
// through this table but as "Inves Spectrum+" through the other. Type 16 has no row, so looking up
// "Graphics" here fails and the name is read as a hexadecimal number. The row count must stay one
// above HighestHardwareType113, the last type the lookups may index.
const hardwarearrayelement HardwareTypes113[16] = {
    /*  0 */ {"Computer",
             "ZX Spectrum 16k|ZX Spectrum 48k, Plus|ZX Spectrum 48k Issue 1|ZX Spectrum 128k (Sinclair)|ZX Spectrum 128k +2 (Grey case)|ZX Spectrum 128k +2A, +3|Timex Sinclair TC-2048|Timex Sinclair TS-2068|Pentagon 128|Sam Coupe|Didaktik M|Didaktik Gama|ZX-81 with  1k RAM|ZX-81 with 16k RAM or more|ZX Spectrum 128k, Spanish version|ZX Spectrum, Arabic version|TK 90-X|TK 95|Byte|Elwro|ZS Scorpion|Amstrad CPC 464|Amstrad CPC 664|Amstrad CPC 6128|Amstrad CPC 464+|Amstrad CPC 6128+|Jupiter ACE|Enterprise|Commodore 64|Commodore 128"},
    /*  1 */ {"External storage",
             "Microdrive|Opus Discovery|Disciple|Plus-D|Rotronics Wafadrive|TR-DOS (BetaDisk)|Byte Drive|Watsford|FIZ|Radofin|Didaktik disk drives|BS-DOS (MB-02)|ZX Spectrum +3 disk drive|JLO (Oliger) disk interface|FDD3000|Zebra disk drive|Ramex Millenia|Larken"},
    /*  2 */ {"ROM/RAM type add-on",
             "Sam Ram|Multiface|Multiface 128k|Multiface +3|MultiPrint|MB-02 ROM/RAM expansion"},
    /*  3 */ {"Sound device",
             "Classic AY hardware (compatible with 128k ZXs)|Fuller Box AY sound hardware|Currah microSpeech|SpecDrum|AY ACB stereo (A+C=left, B+C=right); Melodik|AY ABC stereo (A+B=left, B+C=right)"},
    /*  4 */ {"Joystick",
             "Kempston|Cursor, Protek, AGF|Sinclair 2 Left (12345)|Sinclair 1 Right (67890)|Fuller"},
    /*  5 */ {"Mouse",
             "AMX mouse|Kempston mouse"},
    /*  6 */ {"Other controller",
             "Trickstick|ZX Light Gun|Zebra Graphics Tablet"},
    /*  7 */ {"Serial port",
             "ZX Interface 1|ZX Spectrum 128k"},
    /*  8 */ {"Parallel port",
             "Kempston S|Kempston E|ZX Spectrum +3|Tasman|DK\xB4Tronics|Hilderbay|INES Printerface|ZX LPrint Interface 3|MultiPrint|Opus Discovery|Standard 8255 chip with ports 31, 63, 95"},
    /*  9 */ {"Printer",
             "ZX Printer, Alphacom 32 & compatibles|Generic Printer|EPSON Compatible"},
    /* 10 */ {"Modem",
             "VTX 5000|T/S 2050 or Westridge 2050"},
    /* 11 */ {"Digitizer",
             "RD Digital Tracer|DK\xB4Tronics Light Pen|British MicroGraph Pad"},
    /* 12 */ {"Network adapter",
             "ZX Interface 1"},
    /* 13 */ {"Keyboard/keypad",
             "Keypad for ZX Spectrum 128k"},
    /* 14 */ {"AD/DA converter",
             "Harley Systems ADC 8.2|Blackboard Electronics"},
    /* 15 */ {"EPROM programmer",
             "Orme Electronics"},
};

}  // namespace vc
