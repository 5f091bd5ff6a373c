// Block description patterns and the scanner and formatter that move between a description and its
// values. The pattern table is a data format (meta files store scanned values), so its texts must
// never change.
#include "model/blockformats.h"

#include "model/programvariant.h"
#include "model/textfields.h"

#include <algorithm>
#include <charconv>
#include <cstdint>

namespace vc {

using namespace std::string_view_literals;

// Byte 180 (\264) in the second register row is the acute accent of Windows-1252.
const std::string_view BlockFormats[BlockTypeCount] = {
    /*   0 noblock */ ""sv,
    /*   1 tapeprogramheader */ "PROGR \"%s\"\000Prog:%d;  Vars:%d"sv,
    /*   2 tapeprogramlineheader */ "PROGR \"%s\" LINE %d\000Prog:%d;  Vars:%d"sv,
    /*   3 tapenumheader */ "DATA# \"%s\"\000%s;  Len:%d"sv,
    /*   4 tapealphaheader */ "DATA$ \"%s\"\000%s;  Len:%d"sv,
    /*   5 tapebyteheader */ "BYTES \"%s\" CODE %d,%d"sv,
    /*   6 tapescreensheader */ "BYTES \"%s\" SCREEN$"sv,
    /*   7 mdrprintheader */ "PRINT \"%s\""sv,
    /*   8 tapebrokenheader */ "BROKEN HEADER \"%s\"\000Type:%d;  Len:%d;  Param1:%d;  Param2:%d;  Parity:%d"sv,
    /*   9 romblock */ "  ROM data"sv,
    /*  10 screensblock */ "  Screen data"sv,
    /*  11 sysvarblock */ "  System variables"sv,
    /*  12 channelblock */ "  Channel information"sv,
    /*  13 programblock */ "  Program data"sv,
    /*  14 varsblock */ "  Variables data"sv,
    /*  15 stacksblock */ "  Basic stacks"sv,
    /*  16 mcodeblock */ "  MCode data"sv,
    /*  17 udgblock */ "  UDG data"sv,
    /*  18 standardblock */ "  Standard data"sv,
    /*  19 customblock */ "  Custom data\000Flag:%d"sv,
    /*  20 brokenblock */ "  Broken standard data\000Parity:%d"sv,
    /*  21 brokencustomblock */ "  Broken custom data\000Flag:%d;  Parity:%d"sv,
    /*  22 fragmentblock */ "  Fragment data"sv,
    /*  23 tzxpuredata */ "  - Pure data addition\0000-Bit pulse length:%d;  1-Bit pulse length:%d;  Last bits:%d"sv,
    /*  24 rampage0block */ "  RAM page 0"sv,
    /*  25 rampage1block */ "  RAM page 1"sv,
    /*  26 rampage2block */ "  RAM page 2"sv,
    /*  27 rampage3block */ "  RAM page 3"sv,
    /*  28 rampage4block */ "  RAM page 4"sv,
    /*  29 rampage5block */ "  RAM page 5"sv,
    /*  30 rampage6block */ "  RAM page 6"sv,
    /*  31 rampage7block */ "  RAM page 7"sv,
    /*  32 warajevotonesampleblock */ "  Tone sample data\000Freq:%d;  Lastbits:%d"sv,
    /*  33 sltlevelblock */ "  Level data\000Level:%d"sv,
    /*  34 sltborderblock */ "  Border colour\000Colour:%d"sv,
    /*  35 tzxpauseblock */ "  Pause\000Delay in ms:%d"sv,
    /*  36 tzxstopblock */ "  Stop the tape"sv,
    /*  37 tzxpuretone */ "  Pure tone\000Pulses count:%d;  T-State length:%d"sv,
    /*  38 tzxpulsesequence */ "  Sequence of pulses\000T-State length:%d"sv,
    /*  39 tzxdirectrecording */ "  Direct recording\000T-States per sample:%d;  Lastbits:%d"sv,
    /*  40 tzxc64block */ "  C64 ROM data\000Pilot tone pulses:%d;  Pilot tone waves:%d;  1st sync pulses:%d;  2nd sync pulses:%d;  1st 0-bit pulses:%d;  2nd 0-bit pulses:%d;  1st 1-bit pulses:%d;  2nd 1-bit pulses:%d;  XOR checksum bit:%s;  1st finish byte pulses:%d;  2nd finish byte pulses:%d;  1st finish data pulses:%d;  2nd finish data pulses:%d;  Trailing tone pulses:%d;  Trailing tone waves:%d;  Last bits:%d;  Data endianess:%s"sv,
    /*  41 tzxc64turboblock */ "  C64 turbo data\0000-Bit pulses:%d;  1-Bit pulses:%d;  Additional bits:%d;  Playing bits type:%s;  Value of bits:%d;  Lead-in bytes:%d;  Lead-in byte:%d;  Last bits:%d;  Data endianess:%s;  Trailing bytes:%d;  Trailing byte:%d"sv,
    /*  42 tzxgroupstartblock */ "Group Start\000\"%s\""sv,
    /*  43 tzxgroupendblock */ "Group End"sv,
    /*  44 tzxjumpblock */ "  Jump to block %4.4d"sv,
    /*  45 tzxloopstartblock */ "Loop %d times"sv,
    /*  46 tzxloopendblock */ "Loop End"sv,
    /*  47 tzxcallblock */ "  Call block %4.4d"sv,
    /*  48 tzxreturnblock */ "  Return"sv,
    /*  49 tzxselectionblock */ "  Select block %4.4d\000Title:\"%s\""sv,
    /*  50 tzxstoptape48kblock */ "  Stop tape at 48k"sv,
    /*  51 tzxtextblock */ "  Text\000\"%s\""sv,
    /*  52 tzxmessageblock */ "  Message\000\"%s\";  Display time in s:%d"sv,
    /*  53 tzxarchiveblock */ "  Archive info \"%s\"\000\"%s\""sv,
    /*  54 tzxhardwareblock */ "  Hardware info \"%s\"\000\"%s\";  \"%s\""sv,
    /*  55 tzxemulationblock */ "  Emulation info \"%s\"\000%s"sv,
    /*  56 tzxcustominfoblock */ "  Custom info \"%s\""sv,
    /*  57 tzxsnapshotblock */ "  Snapshot data\000Type:%s"sv,
    /*  58 tzxskipblock */ "  Skip"sv,
    /*  59 tzxpoketrainerlist */ "  POKE Trainer list\000\"%s\""sv,
    /*  60 tzxtrainerblock */ "  - Trainer %d\000\"%s\""sv,
    /*  61 tzxpokeblock */ "    - POKE %d,%s\000RAM page:%s;  Old value:%s"sv,
    /*  62 tzxasciiblock */ "  Instructions"sv,
    /*  63 tzxquilpadblock */ "  Quilpad text\000\"%s\""sv,
    /*  64 tzxpictureblock */ "  Picture data\000\"%s\";  Type:%s"sv,
    /*  65 tzxseparatescreensblock */ "  Screen data\000\"%s\";  Border:%d"sv,
    /*  66 tzxturbodata */ "  - Turbo data addition\000Pilot pulse length:%d;  1st sync pulses:%d;  2nd sync pulses:%d;  0-Bit pulse length:%d;  1-Bit pulse length:%d;  Pilot tone pulses:%d;  Last bits:%d"sv,
    /*  67 szxcreatorblock */ "  Creator data\000Name:\"%s\";  Version:%s"sv,
    /*  68 szxmultifaceblock */ "  Multiface data\000Type:%s;  Paged:%s;  Software lockout:%s;  Red button disabled:%s;  Disabled:%s;  write over ROM:%s"sv,
    /*  69 szxembeddedtapeblock */ "  Embedded tape data\000Ext:\"%s\";  Current block:%d"sv,
    /*  70 szxlinkedtapeblock */ "  Linked tape data\000File:\"%s\";  Current block:%d"sv,
    /*  71 szxinterface2block */ "  Interface 2 ROM data"sv,
    /*  72 szxinterface1block */ "  Interface 1 ROM data\000Microdrives:%d;  Paged:%s;  Enabled:%s"sv,
    /*  73 szxlinkedcartridgeblock */ "  Linked cartidge data\000File:\"%s\";  Cartridge no:%d;  Drive running:%s;  Drive position:%d;  Preamble:%d"sv,
    /*  74 szxlinkeddskblock */ "  Linked disk data\000File:\"%s\";  Drive no:%d"sv,
    /*  75 tapecustomheader */ "CUSTOM HEADER \"%s\"\000Type:%d;  Len:%d;  Param1:%d;  Param2:%d"sv,
    /*  76 standardloader */ ""sv,
    /*  77 standardscreenloader */ ""sv,
    /*  78 turboloader */ ""sv,
    /*  79 turboscreenloader */ ""sv,
    /*  80 betabasicloader */ ""sv,
    /*  81 szxbeta128block */ "  Beta 128 data\000Connected:%s;  Custom ROM:%s;  Paged:%s;  Auto boot:%s;  Seek direction:%s;  Drives:%d;  SysReg:%d;  TrackReg:%d;  SectorReg:%d;  DataReg:%d;  StatusReg:%d"sv,
    /*  82 szxembeddedbeta128diskblock */ "  Embedded Beta 128 disk\000Drive:%d;  Cylinder:%d;  Type:%s;  Writeprotected:%s"sv,
    /*  83 szxlinkedbeta128diskblock */ "  Linked Beta 128 disk\000File:\"%s\";  Drive:%d;  Cylinder:%d;  Type:%s;  Writeprotected:%s"sv,
    /*  84 szxgeneralsoundblock */ "  General Sound ROM"sv,
    /*  85 szxgeneralsoundrampage */ "  General Sound RAM page\000RAM page:%d"sv,
    /*  86 reg1info */ "  Registers\000A :%2.2x  F :%2.2x  BC :%4.4x  DE :%4.4x  HL :%4.4x"sv,
    /*  87 reg2info */ "  Registers\000A\264:%2.2x  F\264:%2.2x  BC\264:%4.4x  DE\264:%4.4x  HL\264:%4.4x"sv,
    /*  88 reg3info */ "  Registers\000I :%2.2x  R :%2.2x  IX :%4.4x  IY :%4.4x  SP :%4.4x"sv,
    /*  89 pcinfo */ "  Program counter\000PC:%4.4x"sv,
    /*  90 iminfo */ "  Interrupt mode\000IM:%1x"sv,
    /*  91 iff1info */ "  Interrupt flipflop 1\000IFF1:%1x"sv,
    /*  92 iff2info */ "  Interrupt flipflop 2\000IFF2:%1x"sv,
    /*  93 borderinfo */ "  Border colour\000%d"sv,
    /*  94 rreginfo */ "  R register emulation\000%s"sv,
    /*  95 ldirinfo */ "  LDIR emulation\000%s"sv,
    /*  96 videosyncinfo */ "  Video synchronisation\000%s"sv,
    /*  97 z80switch */ "  %s\000%s"sv,
    /*  98 joystickmap */ "  %s\000%4.4x %4.4x %4.4x %4.4x %4.4x"sv,
    /*  99 joystickinfo */ "  Joystick type\000%s"sv,
    /* 100 out7ffdinfo */ "  OUT 7FFDh value\000%2.2x"sv,
    /* 101 outfffdinfo */ "  OUT FFFDh value\000%2.2x"sv,
    /* 102 ayregsinfo */ "  AY Sound chip regs\000%2.2x %2.2x %2.2x %2.2x %2.2x %2.2x %2.2x %2.2x %2.2x %2.2x %2.2x %2.2x %2.2x %2.2x %2.2x %2.2x"sv,
    /* 103 hardwaretype */ "  Hardware type\000%s"sv,
    /* 104 writeprotection */ "  Write-protection\000%s"sv,
    /* 105 volumelabel */ "  Volume label:\"%s\""sv,
    /* 106 sempokeinfo */ "  POKE %d , %d"sv,
    /* 107 semswitch */ "  %s\000%d"sv,
    /* 108 snaswitch */ "  %s\000%s"sv,
    /* 109 spswitch */ "  %s\000%s"sv,
    /* 110 zxswitch */ "  %s\000%s"sv,
    /* 111 rawswitch */ "  %s\000%s"sv,
    /* 112 commonversioninfo */ "  Version\000%s"sv,
    /* 113 szxswitch */ "  %s\000%s"sv,
    /* 114 szxoutfeinfo */ "  OUT FEh value\000%2.2x"sv,
    /* 115 szxmicrospeechinfo */ "  Microspeech\000Paged?:%s"sv,
    /* 116 szxspecdruminfo */ "  SpecDrum\000Volume:%d"sv,
    /* 117 szxkeyboardspecialinfo */ "  Keyboard\000Issue 2?:%s;  Joystick Emulation:%s"sv,
    /* 118 szxjoystickspecialinfo */ "  Joystick\000Type:%s;  Function:%s"sv,
    /* 119 szxmouseinfo */ "  Mouse\000Type:%s;  CTRLA Regs:%d, %d, %d; CTRLB Regs:%d, %d, %d"sv,
    /* 120 szxplus3info */ "  Plus 3\000Drives:%d;  Motor on:%s"sv,
    /* 121 szxtimexCLDregsinfo */ "  Timex registers\000Port f4:%d;  Port ff:%d"sv,
    /* 122 szxgschannelvolumes */ "  GS channel volumes\000%d, %d, %d, %d"sv,
    /* 123 szxgschanneloutputs */ "  GS channel output levels\000%d, %d, %d, %d"sv,
    /* 124 szxcovoxinfo */ "  Covox\000Amplitude:%d"sv,
    /* 125 commonfiletypeinfo */ "FILE TYPE\000%s"sv,
    /* 126 commonfileinfo */ "FILE INFO\000Format:%s,  CRC:%s,  Size:%d"sv,
    /* 127 mdrprogramheader */ "PROGR \"%s\"\000Prog:%d;  Vars:%d"sv,
    /* 128 mdrprogramlineheader */ "PROGR \"%s\" LINE %d\000Prog:%d;  Vars:%d"sv,
    /* 129 mdrnumheader */ "DATA# \"%s\"\000%s;  Len:%d"sv,
    /* 130 mdralphaheader */ "DATA$ \"%s\"\000%s;  Len:%d"sv,
    /* 131 mdrbyteheader */ "BYTES \"%s\" CODE %d,%d"sv,
    /* 132 mdrscreensheader */ "BYTES \"%s\" SCREEN$"sv,
    /* 133 dskprogramheader */ "PROGR \"%s\"\000Prog:%d;  Vars:%d;  Attr:\"%s\""sv,
    /* 134 dskprogramlineheader */ "PROGR \"%s\" LINE %d\000Prog:%d;  Vars:%d;  Attr:\"%s\""sv,
    /* 135 dsknumheader */ "DATA# \"%s\"\000%s;  Len:%d;  Attr:\"%s\""sv,
    /* 136 dskalphaheader */ "DATA$ \"%s\"\000%s;  Len:%d;  Attr:\"%s\""sv,
    /* 137 dskbyteheader */ "BYTES \"%s\" CODE %d,%d\000Attr:\"%s\""sv,
    /* 138 dskscreensheader */ "BYTES \"%s\" SCREEN$\000Attr:\"%s\""sv,
    /* 139 dskcustomheader */ "CUSTOM HEADER \"%s\"\000Type:%d;  Len:%d;  Param1:%d;  Param2:%d;  Attr:\"%s\""sv,
    /* 140 dskbrokenheader */ "BROKEN HEADER \"%s\"\000Type:%d;  Len:%d;  Param1:%d;  Param2:%d;  Parity:%d;  Attr:\"%s\""sv,
    /* 141 dskheaderless */ "HEADERLESS \"%s\"\000Attr:\"%s\""sv,
    /* 142 extendeddatablock */ "  Extended data"sv,
    /* 143 extendedfragmentblock */ "  Extended fragment data"sv,
    /* 144 commondiskcreatorinfo */ "  Creator data\000Name:\"%s\""sv,
    /* 145 commondisktypeinfo */ "  Disk format (type)\000Type:\"%s\""sv,
    /* 146 commondisksidesinfo */ "  Disk format (sides)\000Sides:%d"sv,
    /* 147 commondisktracksinfo */ "  Disk format (tracks)\000Tracks per side:%d"sv,
    /* 148 commondisksectorinfo */ "  Disk format (sectors)\000Sectors per track:%d;  Sector size:%d"sv,
    /* 149 commondiskblocksinfo */ "  Disk specification (blocks)\000Block size:%d; Max blocks:%d"sv,
    /* 150 commondiskreservedinfo */ "  Disk specification (reserved)\000Reserved size:%d;  Reserved tracks:%d"sv,
    /* 151 commondiskfatinfo */ "  Disk specification (FAT)\000FAT size:%d;  Max FAT entries:%d"sv,
    /* 152 dskformat_180k_plus3 */ ""sv,
    /* 153 dskformat_720k_plus3 */ ""sv,
    /* 154 imageformatdescription */ "IMAGE FORMAT\000X-Pixels:%d;  Y-Pixels:%d"sv,
    /* 155 colouredcharmap */ "  Color char map\000ID:\"%s\";  X-Chars:%d;  Y-Chars:%d"sv,
    /* 156 transparentcharmap */ "  Transparent char map\000ID:\"%s\";  X-Chars:%d;  Y-Chars:%d"sv,
    /* 157 dskformat_180k_CPCdata */ ""sv,
    /* 158 dskformat_180k_CPCsystem */ ""sv,
    /* 159 metablock */ "META BLOCK\000Title:\"%s\""sv,
    /* 160 trdprogramheader */ "PROGR \"%s\"\000Prog:%d;  Vars:%d"sv,
    /* 161 trdprogramlineheader */ "PROGR \"%s\" LINE %d\000Prog:%d;  Vars:%d"sv,
    /* 162 trdnumheader */ "DATA# \"%s\"\000%s;  Len:%d"sv,
    /* 163 trdalphaheader */ "DATA$ \"%s\"\000%s;  Len:%d"sv,
    /* 164 trdbyteheader */ "BYTES \"%s\" CODE %d,%d"sv,
    /* 165 trdscreensheader */ "BYTES \"%s\" SCREEN$"sv,
    /* 166 trdcustomheader */ "CUSTOM HEADER \"%s\"\000Type:%s;  Len:%d;  Param1:%d;  Param2:%s"sv,
    /* 167 trdprintheader */ "PRINT \"%s\"\000Extent:%s;  Len:%d"sv,
    /* 168 trdformat_ds80tracks */ ""sv,
    /* 169 trdformat_ds40tracks */ ""sv,
    /* 170 trdformat_ss80tracks */ ""sv,
    /* 171 trdformat_ss40tracks */ ""sv,
    /* 172 out1ffdinfo */ "  OUT 1FFDh value\000%2.2x"sv,
    /* 173 outeff7info */ "  OUT EFF7h value\000%2.2x"sv,
    /* 174 rampage8block */ "  RAM page 8"sv,
    /* 175 rampage9block */ "  RAM page 9"sv,
    /* 176 rampage10block */ "  RAM page 10"sv,
    /* 177 rampage11block */ "  RAM page 11"sv,
    /* 178 rampage12block */ "  RAM page 12"sv,
    /* 179 rampage13block */ "  RAM page 13"sv,
    /* 180 rampage14block */ "  RAM page 14"sv,
    /* 181 rampage15block */ "  RAM page 15"sv,
    /* 182 rampage16block */ "  RAM page 16"sv,
    /* 183 rampage17block */ "  RAM page 17"sv,
    /* 184 rampage18block */ "  RAM page 18"sv,
    /* 185 rampage19block */ "  RAM page 19"sv,
    /* 186 rampage20block */ "  RAM page 20"sv,
    /* 187 rampage21block */ "  RAM page 21"sv,
    /* 188 rampage22block */ "  RAM page 22"sv,
    /* 189 rampage23block */ "  RAM page 23"sv,
    /* 190 rampage24block */ "  RAM page 24"sv,
    /* 191 rampage25block */ "  RAM page 25"sv,
    /* 192 rampage26block */ "  RAM page 26"sv,
    /* 193 rampage27block */ "  RAM page 27"sv,
    /* 194 rampage28block */ "  RAM page 28"sv,
    /* 195 rampage29block */ "  RAM page 29"sv,
    /* 196 rampage30block */ "  RAM page 30"sv,
    /* 197 rampage31block */ "  RAM page 31"sv,
    /* 198 rampage32block */ "  RAM page 32"sv,
    /* 199 rampage33block */ "  RAM page 33"sv,
    /* 200 rampage34block */ "  RAM page 34"sv,
    /* 201 rampage35block */ "  RAM page 35"sv,
    /* 202 rampage36block */ "  RAM page 36"sv,
    /* 203 rampage37block */ "  RAM page 37"sv,
    /* 204 rampage38block */ "  RAM page 38"sv,
    /* 205 rampage39block */ "  RAM page 39"sv,
    /* 206 rampage40block */ "  RAM page 40"sv,
    /* 207 rampage41block */ "  RAM page 41"sv,
    /* 208 rampage42block */ "  RAM page 42"sv,
    /* 209 rampage43block */ "  RAM page 43"sv,
    /* 210 rampage44block */ "  RAM page 44"sv,
    /* 211 rampage45block */ "  RAM page 45"sv,
    /* 212 rampage46block */ "  RAM page 46"sv,
    /* 213 rampage47block */ "  RAM page 47"sv,
    /* 214 rampage48block */ "  RAM page 48"sv,
    /* 215 rampage49block */ "  RAM page 49"sv,
    /* 216 rampage50block */ "  RAM page 50"sv,
    /* 217 rampage51block */ "  RAM page 51"sv,
    /* 218 rampage52block */ "  RAM page 52"sv,
    /* 219 rampage53block */ "  RAM page 53"sv,
    /* 220 rampage54block */ "  RAM page 54"sv,
    /* 221 rampage55block */ "  RAM page 55"sv,
    /* 222 rampage56block */ "  RAM page 56"sv,
    /* 223 rampage57block */ "  RAM page 57"sv,
    /* 224 rampage58block */ "  RAM page 58"sv,
    /* 225 rampage59block */ "  RAM page 59"sv,
    /* 226 rampage60block */ "  RAM page 60"sv,
    /* 227 rampage61block */ "  RAM page 61"sv,
    /* 228 rampage62block */ "  RAM page 62"sv,
    /* 229 rampage63block */ "  RAM page 63"sv,
    /* 230 commonrambankinfo */ "  Paged RAM banks\0000000h:%s;  4000h:%s;  8000h:%s;  C000h:%s"sv,
    /* 231 state74ls259info */ "  State of 74LS259 chip\000%2.2x"sv,
    /* 232 szxplusdinfo */ "  Plus D data\000ROM/RAM paged?:%s;  ROM type:%s;  Seek direction:%s;  Drives:%d;  CtrlReg:%d;  TrackReg:%d;  SectorReg:%d;  DataReg:%d;  StatusReg:%d"sv,
    /* 233 szxplusdromblock */ "  Plus D ROM"sv,
    /* 234 szxsimpleideinfo */ "  Simple IDE interface"sv,
    /* 235 szxembeddedplusdiskblock */ "  Embedded Plus D disk data\000Drive:%d;  Cylinder:%d;  Type:%s;  Writeprotected?:%s"sv,
    /* 236 szxlinkedplusdiskblock */ "  Linked Plus D disk data\000File:\"%s\";  Drive:%d;  Cylinder:%d;  Type:%s;  Writeprotected:%s"sv,
    /* 237 szxZXATASPrampage */ "  ZXATASP RAM page\000RAM page:%d"sv,
    /* 238 szxZXATASPblock */ "  ZXATASP\000Upload jumper enabled?:%s;  Writeprotected?:%s;  Port A:%2.2x;  Port B:%2.2x;  Port C:%2.2x;  Ctrl port:%2.2x;  RAM pages:%d;  Active page:%d"sv,
    /* 239 szxcompactflash */ "  Compact Flash\000Upload jumper enabled?:%s;  Memory Ctrl reg:%2.2x;  RAM pages:%d"sv,
    /* 240 szxcompactflashrampage */ "  Compact Flash RAM page\000RAM page:%d"sv,
    /* 241 szxtimexrampage */ "  Timex RAM page\000Read and write?:%s;  Bank:%s;  RAM page:%d"sv,
    /* 242 cswrecordingblock */ "  CSW recording\000Sampling rate:%d;  Pulses:%d"sv,
    /* 243 tzxgeneralizedsync */ "  Generalized pilot/sync\000Total symbols:%d;  Max pulses per symbol:%d"sv,
    /* 244 tzxpilotsyncsymbols */ "  - Pilot/Sync symbol #%d\000Polarity:%s;  Pulse lengths:%s"sv,
    /* 245 tzxpilotsyncdatastream */ "  - Pilot/Sync data stream\000%s"sv,
    /* 246 tzxgeneralizeddata */ "  Generalized data\000Total symbols:%d;  Max pulses per symbol:%d;  Total bits:%d;  Bits per symbol:%d"sv,
    /* 247 tzxdatasymbols */ "  - Data symbol #%d\000Polarity:%s;  Pulse lengths:%s"sv,
    /* 248 tzxdatastream */ "  - Data stream"sv,
    /* 249 cswsetsignallevel */ "  Set signal level\000Signal level:%s"sv,
    /* 250 commondescription */ "  Description\000\"%s\""sv,
    /* 251 quillmeredocument */ "  Quillmere text\000\"%s\""sv,
    /* 252 tzxgenericpulses */ "  Sequence of pulses\000%s"sv,
    /* 253 pzxpauseblock */ "  Pause\000Delay in ms:%d;  Initial signal level:%s"sv,
    /* 254 pzxdatablock */ "  Data stream (Last bits:%d;  Extra pulse:%d)\0000-Bit pulses:%s;  1-Bit pulses:%s;  Initial signal level:%s"sv,
    /* 255 browsepoint */ "  Browse point\000%s"sv,
    /* 256 tzxgeneralizeddatablock */ ""sv,
    /* 257 mgtprogramheader */ "PROGR \"%s\"\000Prog:%d;  Vars:%d;  Attr:\"%s\";  Memory addr:%d"sv,
    /* 258 mgtprogramlineheader */ "PROGR \"%s\" LINE %d\000Prog:%d;  Vars:%d;  Attr:\"%s\";  Memory addr:%d"sv,
    /* 259 mgtnumheader */ "DATA# \"%s\"\000%s;  Len:%d;  Attr:\"%s\";  Memory addr:%d"sv,
    /* 260 mgtalphaheader */ "DATA$ \"%s\"\000%s;  Len:%d;  Attr:\"%s\";  Memory addr:%d"sv,
    /* 261 mgtbyteheader */ "BYTES \"%s\" CODE %d,%d\000Attr:\"%s\""sv,
    /* 262 mgtbyteautostartheader */ "BYTES \"%s\" CODE %d,%d\000Attr:\"%s\";  Autostart addr:%d"sv,
    /* 263 mgtscreensheader */ "BYTES \"%s\" SCREEN$\000Attr:\"%s\""sv,
    /* 264 mgtcustomheader */ "CUSTOM HEADER \"%s\"\000File type:%s;  Data type:%d;  Len:%d;  Param1:%d;  Param2:%d;  Param3:%d;  Attr:\"%s\""sv,
    /* 265 mgt48ksnapshotheader */ "SNP48 \"%s\"\000Attr:\"%s\""sv,
    /* 266 mgt128ksnapshotheader */ "SP128 \"%s\"\000Attr:\"%s\""sv,
    /* 267 mgtopentypeheader */ "OPENT \"%s\"\000Len:%d;  Attr:\"%s\""sv,
    /* 268 mgtformat */ ""sv,
    /* 269 imgformat */ ""sv,
    /* 270 mgtscreensautostartheader */ "BYTES \"%s\" SCREEN$\000Attr:\"%s\";  Autostart addr:%d"sv,
    /* 271 mgtexecuteheader */ "XECUT \"%s\"\000Attr:\"%s\""sv,
    /* 272 mgtunidossubdir */ "DIR \"%s\"\000Capacity:%d;  Attr:\"%s\""sv,
    /* 273 mgtcreateheader */ "CREAT \"%s\"\000Len:%d;  Attr:\"%s\""sv,
    /* 274 mgtsamfile */ "SAM File \"%s\"\000File type:%s;  Len:%d;  Attr:\"%s\""sv,
    /* 275 remlinecode */ ""sv,
    /* 276 datalinecode */ ""sv,
    /* 277 ulapluspalette */ "  ULA Plus palette"sv,
    /* 278 ulaplusreginfo */ "  ULA Plus registers\000Enabled?:%s;  Current register:%d"sv,
    /* 279 timexhicolorscreensblock */ "  Timex hi-color screen data"sv,
    /* 280 timexhiresscreensblock */ "  Timex hi-res screen data"sv,
    /* 281 outffinfo */ "  OUT FFh value\000%2.2x"sv,
    /* 282 ctileblock */ "BIFROST*ZXodus ctile"sv,
    /* 283 mltscreensblock */ "  Timex hi-color screen data (MLT)"sv,
    /* 284 btileblock */ "NIRVANA btile"sv,
    /* 285 pixelsscreenblock */ "  Pixels data"sv,
    /* 286 filecontent */ "  File content\000file name:\"%s\""sv,
    /* 287 mappositiondata */ "map position list\000%s"sv,
    /* 288 ifliscreensblock */ "  Improved FLI screen data (IFLI)"sv,
    /* 289 tzxmsxheader */ "  MSX header\000Type:%s;  Name:\"%s\";  Baud rate:%s;  0-Bit-pulse length:%d;  1-Bit-pulse length:%d;  Pilot pulse length:%d;  Pilot pulses:%d"sv,
    /* 290 tzxmsxdata */ "  MSX data\000Baud rate:%s;  0-Bit-pulse length:%d;  1-Bit-pulse length:%d;  Pilot pulse length:%d;  Pilot pulses:%d"sv,
    /* 291 tzxkcsdata */ "  KCS custom\0000-Bit-pulse length:%d;  1-Bit-pulse length:%d;  Pilot pulse length:%d;  Pilot pulses:%d;  0-Bit-pulses:%d;  1-Bit-pulses:%d;  Leading bits:%d;  Leading bit value:%d;  Trailing bits:%d;  Trailing bit value:%d;  Data endianess:%s"sv,
    /* 292 tzxexceptionruleblock */ "  Exception rule block\000ID:%2x"sv,
    /* 293 wtileblock */ "NIRVANA+ wtile"sv,
};

const char* const NoYesTexts[2] = {"No", "Yes"};
const char* const LowHighTexts[2] = {"Low", "High"};
const char* const SyncTexts[4] = {"Normal", "High", "Normal", "Low"};
const char* const LevelTexts[2] = {"low", "high"};

namespace {

constexpr char kColumnSeparator = '\0';
constexpr char kValueSeparator = '\1';

bool IsSpecifierChar(char c) {
    return c == '.' || (c >= '0' && c <= '9') || c == 'd' || c == 's' || c == 'x';
}

bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 32; }

bool IsDecimalValueChar(char c) { return c == '-' || (c >= '0' && c <= '9'); }

bool IsHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

struct Token {
    std::string_view text;
    bool specifier = false;
    char kind = 0;  // last character of a specifier
};

// Literal runs and specifiers ("%" with the longest run of ".0-9dsx"); a lone "%" is a literal.
std::vector<Token> SplitPattern(std::string_view pattern) {
    std::vector<Token> tokens;
    size_t pos = 0;
    while (pos < pattern.size()) {
        size_t end;
        if (pattern[pos] == '%') {
            end = pos + 1;
            while (end < pattern.size() && IsSpecifierChar(pattern[end])) ++end;  // a lone "%" stays
        } else {
            end = pattern.find('%', pos);
            if (end == std::string_view::npos) end = pattern.size();
        }
        Token token;
        token.text = pattern.substr(pos, end - pos);
        token.specifier =
            token.text.size() >= 2 && token.text[0] == '%' && IsSpecifierChar(token.text[1]);
        if (token.specifier) token.kind = token.text.back();
        tokens.push_back(token);
        pos = end;
    }
    return tokens;
}

int CountSpecifiers(const std::vector<Token>& tokens) {
    return static_cast<int>(
        std::count_if(tokens.begin(), tokens.end(), [](const Token& t) { return t.specifier; }));
}

// Width and precision of a specifier such as "%4.4d" or "%2x"; false for malformed ones.
struct Specifier {
    char kind = 0;
    int width = 0;
    int precision = -1;  // -1: none
    bool zeroFill = false;
};

bool ParseSpecifier(std::string_view token, Specifier& spec) {
    if (token.size() < 2 || token[0] != '%') return false;
    spec.kind = token.back();
    if (spec.kind != 'd' && spec.kind != 's' && spec.kind != 'x') return false;
    std::string_view body = token.substr(1, token.size() - 2);
    auto readNumber = [](std::string_view& text, int& value) {
        size_t n = 0;
        value = 0;
        while (n < text.size() && text[n] >= '0' && text[n] <= '9') {
            if (value > 1000) return false;
            value = value * 10 + (text[n] - '0');
            ++n;
        }
        text.remove_prefix(n);
        return true;
    };
    spec.zeroFill = !body.empty() && body[0] == '0';
    if (!readNumber(body, spec.width)) return false;
    if (!body.empty() && body[0] == '.') {
        body.remove_prefix(1);
        if (!readNumber(body, spec.precision)) return false;
    }
    return body.empty();
}

// Appends digits as printf pads them: spaces to the width, the sign, zeros to the precision (or to
// the width with a "0" flag and no precision).
void AppendPadded(std::string& out, std::string_view digits, const Specifier& spec, bool negative) {
    const int n = static_cast<int>(digits.size());
    const int precisionZeros = spec.precision > n ? spec.precision - n : 0;
    int length = n + precisionZeros + (negative ? 1 : 0);
    int widthZeros = 0;
    if (spec.zeroFill && spec.precision < 0 && length < spec.width) widthZeros = spec.width - length;
    length += widthZeros;
    if (length < spec.width) out.append(static_cast<size_t>(spec.width - length), ' ');
    if (negative) out += '-';
    out.append(static_cast<size_t>(precisionZeros + widthZeros), '0');
    out += digits;
}

void AppendDecimal(std::string& out, int64_t value, const Specifier& spec) {
    uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, magnitude);
    std::string_view digits(buffer, static_cast<size_t>(result.ptr - buffer));
    // Precision 0 with value 0 prints no digits, as printf does.
    if (spec.precision == 0 && magnitude == 0) digits = {};
    AppendPadded(out, digits, spec, value < 0);
}

void AppendHex(std::string& out, int64_t value, const Specifier& spec) {
    // A negative number prints as its 32-bit pattern, as an int handed to "%x" does.
    uint64_t bits = value < 0 ? static_cast<uint32_t>(value) : static_cast<uint64_t>(value);
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, bits, 16);
    for (char* c = buffer; c != result.ptr; ++c)
        if (*c >= 'a' && *c <= 'f') *c = static_cast<char>(*c - 'a' + 'A');
    std::string_view digits(buffer, static_cast<size_t>(result.ptr - buffer));
    if (spec.precision == 0 && bits == 0) digits = {};
    AppendPadded(out, digits, spec, false);
}

// A text, made safe for display, cut to the precision and padded to the width.
void AppendText(std::string& out, std::string_view text, const Specifier& spec) {
    if (spec.precision >= 0 && static_cast<int>(text.size()) > spec.precision)
        text = text.substr(0, static_cast<size_t>(spec.precision));
    if (static_cast<int>(text.size()) < spec.width)
        out.append(static_cast<size_t>(spec.width) - text.size(), ' ');
    const size_t at = out.size();
    out += text;
    for (size_t i = at; i < out.size(); ++i)
        if (static_cast<unsigned char>(out[i]) < 32 && out[i] != '\r') out[i] = '?';
}

std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

// Field number index (from 1) of a separated text; empty when absent.
std::string_view FieldView(std::string_view text, int index, char separator) {
    if (index < 1) return {};
    size_t start = 0;
    for (int i = 1; i < index; ++i) {
        size_t next = text.find(separator, start);
        if (next == std::string_view::npos) return {};
        start = next + 1;
    }
    size_t end = text.find(separator, start);
    if (end == std::string_view::npos) end = text.size();
    return text.substr(start, end - start);
}

}  // namespace

void SanitizeBlockText(std::string& text) {
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 32 && c != '\r') c = '?';
}

std::string SanitizedBlockText(std::string_view text) {
    std::string result(text);
    SanitizeBlockText(result);
    return result;
}

namespace {

// A pattern split once into literals and parsed specifiers: readers describe thousands of blocks
// of the same few types.
struct CompiledToken {
    std::string_view text;  // the literal, or the specifier as written
    bool specifier = false;
    bool valid = false;  // a specifier that parsed
    Specifier spec;
};

const std::vector<CompiledToken>& CompiledPattern(blocktypes type) {
    static const std::vector<std::vector<CompiledToken>> table = [] {
        std::vector<std::vector<CompiledToken>> patterns(BlockTypeCount);
        for (int t = 0; t < BlockTypeCount; ++t) {
            for (const Token& token : SplitPattern(BlockFormats[t])) {
                CompiledToken compiled;
                compiled.text = token.text;
                compiled.specifier = token.specifier;
                if (token.specifier) compiled.valid = ParseSpecifier(token.text, compiled.spec);
                patterns[static_cast<size_t>(t)].push_back(compiled);
            }
        }
        return patterns;
    }();
    return table[static_cast<size_t>(type)];
}

// The pattern formatted with the arguments, as far as they fit it, straight into the two columns:
// the name up to the first column separator, the info up to the next. Only literals hold
// separators (texts are made safe first, numbers are digits).
bool FormatColumns(blocktypes type, const TBlockArgs& args, std::string& name, std::string& info) {
    std::string* out = &name;
    int column = 0;
    size_t next = 0;
    for (const CompiledToken& token : CompiledPattern(type)) {
        if (!token.specifier) {
            std::string_view text = token.text;
            for (size_t split; column < 2 && (split = text.find(kColumnSeparator)) != text.npos;) {
                out->append(text.substr(0, split));
                text.remove_prefix(split + 1);
                out = &info;
                ++column;
            }
            if (column < 2) out->append(text);
            continue;
        }
        if (!token.valid || next >= args.size()) return false;
        const TBlockArg& arg = args[next++];
        if (token.spec.kind == 's') {
            const std::string* value = std::get_if<std::string>(&arg);
            if (!value) return false;
            if (column < 2) AppendText(*out, *value, token.spec);
        } else {
            const int64_t* value = std::get_if<int64_t>(&arg);
            if (!value) return false;
            if (column >= 2) continue;
            if (token.spec.kind == 'd')
                AppendDecimal(*out, *value, token.spec);
            else
                AppendHex(*out, *value, token.spec);
        }
    }
    // A surplus argument means the caller and the pattern disagree about the block's parameters.
    return next == args.size();
}

}  // namespace

bool FormatBlockDescription(blocktypes type, const TBlockArgs& args, std::string& name,
                            std::string& info) {
    name.clear();
    info.clear();
    return static_cast<int>(type) < BlockTypeCount && FormatColumns(type, args, name, info);
}

bool ScanValues(std::string_view pattern, std::string_view text, std::string& values) {
    values.clear();
    const std::vector<Token> tokens = SplitPattern(pattern);
    int handled = 0;
    auto append = [&](std::string_view value) {
        if (handled > 0) values += kValueSeparator;
        values += value;
        ++handled;
    };
    // The scan goes on when the text is used up: a trailing "%s" then reads as an empty value, so a
    // block whose last text is empty keeps its description readable.
    for (size_t i = 0; i < tokens.size(); ++i) {
        const Token& token = tokens[i];
        if (!token.specifier) {
            if (text.substr(0, token.text.size()) != token.text) return false;
            text.remove_prefix(token.text.size());
            continue;
        }
        switch (token.kind) {
        case 'd': {
            while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
            size_t n = 0;
            while (n < text.size() && IsDecimalValueChar(text[n])) ++n;
            // Ten digits and a sign, so that every 32-bit number, -2147483648 too, reads back.
            size_t limit = (n > 0 && text[0] == '-') ? 11 : 10;
            if (n < 1 || n > limit) return false;
            append(text.substr(0, n));
            text.remove_prefix(n);
            break;
        }
        case 'x': {
            while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
            size_t n = 0;
            while (n < text.size() && IsHexDigit(text[n])) ++n;
            if (n < 1 || n > 4) return false;
            std::string value(text.substr(0, n));
            for (char& c : value)
                if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
            append(value);
            text.remove_prefix(n);
            break;
        }
        case 's': {
            size_t length = text.size();
            if (i + 1 < tokens.size()) {
                // The last occurrence, so that a name may itself hold the literal after it.
                length = text.rfind(tokens[i + 1].text);
                if (length == std::string_view::npos) return false;
            }
            append(text.substr(0, length));
            text.remove_prefix(length);
            break;
        }
        default:
            return false;
        }
    }
    return true;
}

bool FormatFromValues(std::string_view values, std::string_view pattern, std::string& text) {
    text.clear();
    const std::vector<Token> tokens = SplitPattern(pattern);
    const int specifiers = CountSpecifiers(tokens);
    // An empty values text is one empty value when the pattern wants one (an empty TZX text, say);
    // only a pattern without specifiers takes no value at all.
    int count = 0;
    if (!values.empty() || specifiers > 0)
        count = static_cast<int>(std::count(values.begin(), values.end(), kValueSeparator)) + 1;
    int k = 0;
    for (const Token& token : tokens) {
        if (!token.specifier) {
            text += token.text;
            continue;
        }
        ++k;
        if (k > count) return false;
        std::string_view value = FieldView(values, k, kValueSeparator);
        Specifier spec;
        if (!ParseSpecifier(token.text, spec)) return false;
        if (spec.kind == 's') {
            text += value;
            continue;
        }
        // Decimal values may carry a sign (the scanner reads "-" and digits); hex values hold hex
        // digits. Both already have their displayed digits; only a blank fill without precision
        // ("%2x") is put back, since the scanner drops those blanks.
        std::string_view trimmed = TrimBlanks(value);
        bool valid = spec.kind == 'd' ? std::all_of(trimmed.begin(), trimmed.end(), IsDecimalValueChar)
                                      : std::all_of(trimmed.begin(), trimmed.end(), IsHexDigit);
        if (!valid) return false;
        if (spec.precision < 0 && !spec.zeroFill && static_cast<int>(trimmed.size()) < spec.width)
            text.append(spec.width - trimmed.size(), ' ');
        text += trimmed;
    }
    return k == count;
}

bool ParseBlockRecord(std::string_view record, blocktypes& type, std::string& values) {
    int ordinal = StrToIntOrDefault(FieldView(record, 1, kColumnSeparator), 0);
    if (ordinal < 0 || ordinal >= VariantBlockTypeCount()) return false;
    type = static_cast<blocktypes>(ordinal);
    const std::string_view pattern = BlockFormats[ordinal];
    std::string text(FieldView(record, 3, kColumnSeparator));
    std::string_view info = FieldView(record, 4, kColumnSeparator);
    // A pattern with an info column always gets its #0, so an empty info value scans as empty.
    if (!info.empty() || pattern.find(kColumnSeparator) != std::string_view::npos) {
        text += kColumnSeparator;
        text += info;
    }
    return ScanValues(pattern, text, values);
}

int ParsePauseText(std::string_view text) {
    std::string values;
    ScanValues("%d ms", text, values);
    if (values.empty()) return -1;
    return StrToIntOrDefault(values, -1);
}

void CopyBlockTypeArray(const Tblockarray& list, Tblockarray& array) { array = list; }

void ConcatBlockTypeArrays(const Tblockarray& a, const Tblockarray& b, Tblockarray& array) {
    Tblockarray result;
    result.reserve(a.size() + b.size());
    result.insert(result.end(), a.begin(), a.end());
    result.insert(result.end(), b.begin(), b.end());
    array = std::move(result);
}

void MakeBlockTypeArray(blocktypes type, Tblockarray& array) { array = {type}; }

bool FindBlockTypeIndex(blocktypes type, const Tblockarray& list, int& index) {
    auto it = std::find(list.begin(), list.end(), type);
    if (it == list.end()) return false;
    index = static_cast<int>(it - list.begin());
    return true;
}

bool BlockTypeInArray(blocktypes type, const Tblockarray& list) {
    return std::find(list.begin(), list.end(), type) != list.end();
}

bool BlockTypeInArrays(blocktypes type, const Tblockarray& a, const Tblockarray& b) {
    return BlockTypeInArray(type, a) || BlockTypeInArray(type, b);
}

void IncludeBlockType(blocktypes type, Tblockarray& array) {
    if (!BlockTypeInArray(type, array)) array.push_back(type);
}

void ExcludeBlockType(blocktypes type, Tblockarray& array) {
    auto it = std::find(array.begin(), array.end(), type);
    if (it != array.end()) array.erase(it);
}

std::string BlockTypeArrayToText(const Tblockarray& array) {
    std::string text;
    for (size_t i = 0; i < array.size(); ++i) {
        if (i > 0) text += ", ";
        text += std::to_string(static_cast<int>(array[i]));
    }
    return text;
}

}  // namespace vc
