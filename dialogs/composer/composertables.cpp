/*
 * Holds the composer's constant tables and the lookups over them: which values a block type asks
 * for, how a kind of value is edited and which choices it offers. A block type leads through
 * FindBlockDescriptor to its row, GetValueEntry cuts one entry out of the row's value list,
 * ValueKindIndex turns the entry's kind name into a row number of ValueKinds, and PickList takes
 * that same number. These links are plain text and array positions, so the compiler doesn't notice
 * a misspelt kind name or a row out of order.
 */
#include "dialogs/composer/composertables.h"

#include <cctype>

#include "formats/disk/mgtimage.h"
#include "formats/tape/tzxcontrol.h"
#include "formats/tape/tzxwords.h"
#include "model/textfields.h"

namespace vc {

namespace {
// Turns a tab number, which is a position in CategoryTabs, into one bit of a row's tab mask:
// Tab(2) | Tab(3) is 4 | 8 = 12 and names TZX and TAP. The sixteen tabs fill the 16 bits exactly;
// Tab(16) would be cut to 0 by the cast and the tab silently lost. An OR of two results is an int
// again, and constexpr keeps it a constant, which braces still accept for a narrower field if the
// value fits.
constexpr uint16_t Tab(int n) { return static_cast<uint16_t>(1u << n); }
}  // namespace

// Rows are addressed by number: ValueKindIndex returns the position and PickList indexes its lists
// by the vk_ constants, so a new kind must stand at the number of its constant. The third text is
// a mask in TEditMask's notation. It bounds the digits, not the value: "999" for BYTE takes 300 as
// readily as 255, so a range needs its own check. The mask of VAR#, ">L<()", makes "a" into "A()".
// Kinds marked ve_picklist get their choices from PickList, except HARDWAREID, whose choices
// depend on the hardware type.
const TValueKindRow ValueKinds[ValueKindCount] = {
    {"", "", "", ve_text},  // 0
    {"NAME", "", "CCCCCCCCCC", ve_text},  // 1
    {"IDENTNAME10", "", "CCCCCCCCCC", ve_text},  // 2
    {"IDENTNAME16", "", "CCCCCCCCCCCCCCCC", ve_text},  // 3
    {"DSKNAME", "", ">CCCCCCCC.CCC", ve_text},  // 4
    {"ADR", "0", "99999", ve_text},  // 5
    {"WORD", "0", "99999", ve_text},  // 6
    {"QUAD", "0", "9999999999", ve_text},  // 7
    {"TRIPLE", "0", "99999999", ve_text},  // 8
    {"VAR#", "A()", ">L<()", ve_text},  // 9
    {"VAR$", "A$()", ">L<$()", ve_text},  // 10
    {"LINE", "0", "9999", ve_text},  // 11
    {"BYTE", "0", "999", ve_text},  // 12
    {"HEXBYTE", "00", "CC", ve_text},  // 13
    {"READ", "", "", ve_button},  // 14
    {"DATAWORD", "0", "99999", ve_text},  // 15
    {"DATATRIPLE", "0", "99999999", ve_text},  // 16
    {"DATAQUAD", "0", "9999999999", ve_text},  // 17
    {"PAUSE", "", "99999", ve_text},  // 18
    {"HEADTYPE", "3", "999", ve_picklist},  // 19
    {"FINALBITS", "8", "0", ve_text},  // 20
    {"BIT", "0", "0", ve_text},  // 21
    {"XORBIT", "1", "0", ve_text},  // 22
    {"DATAENDIANESS", "1", "9", ve_picklist},  // 23
    {"BITPLAYING", "1", "99", ve_picklist},  // 24
    {"ARCHIVECLASS", "0", "99", ve_picklist},  // 25
    {"HARDWARETYPE", "0", "99", ve_picklist},  // 26
    {"HARDWAREID", "0", "99", ve_picklist},  // 27
    {"RUNABILITY", "1", "99", ve_picklist},  // 28
    {"POLARITY", "0", "9", ve_picklist},  // 29
    {"VIDEOSYNC", "0", "0", ve_picklist},  // 30
    {"YESNO", "0", "0", ve_picklist},  // 31
    {"COLOUR", "0", "0", ve_picklist},  // 32
    {"TEXT", "", "", ve_text},  // 33
    {"TEXTBLOCK", "", "", ve_text},  // 34
    {"ASCIIBLOCK", "", "", ve_text},  // 35
    {"BLOCK", "0001", "9999", ve_button},  // 36
    {"SEQUENCE255", "1", "999", ve_text},  // 37
    {"SEQUENCE256", "1", "999", ve_text},  // 38
    {"INTFREQ", "0", "999", ve_text},  // 39
    {"SCREENREFRESH", "1", "999", ve_text},  // 40
    {"POKES", "", "", ve_buttononly},  // 41
    {"POKEBYTE", "", "999", ve_text},  // 42
    {"RAMPAGE", "", "9", ve_text},  // 43
    {"BETABASIC", "0", "0", ve_picklist},  // 44
    {"DSKATTR", "...", "CCC", ve_button},  // 45
    {"FIXEDVALUE", "", "", ve_fixed},  // 46
    {"FIXEDCHARSIZE", "8", "", ve_fixed},  // 47
    {"XCHARS", "1", "999", ve_text},  // 48
    {"YCHARS", "1", "999", ve_text},  // 49
    {"DSKIMAGEFORMAT", "0", "9", ve_picklist},  // 50
    {"TRDNAME", "", "CCCCCCCC", ve_text},  // 51
    {"TRDHEADTYPE", "", "999", ve_picklist},  // 52
    {"TRDEXTENT", "0", "9", ve_picklist},  // 53
    {"OPTWORD", "", "99999", ve_text},  // 54
    {"SIGNALLEVEL", "0", "0", ve_picklist},  // 55
    {"PULSESEQUENCE", "", "", ve_buttononly},  // 56
    {"PULSESEQUENCE255", "", "", ve_buttononly},  // 57
    {"INTDIV3500", "0", "999999", ve_text},  // 58
    {"PULSESYMBOL", "", "", ve_buttononly},  // 59
    {"PILOTSYMBOLSEQ", "", "", ve_buttononly},  // 60
    {"DATASYMBOL", "", "", ve_buttononly},  // 61
    {"DATASYMBOLSEQ", "{0 total symbols}", "", ve_buttononly},  // 62
    {"MGTNAME", "", "CCCCCCCCCC", ve_text},  // 63
    {"MGTATTR", "..", "CC", ve_button},  // 64
    {"MGTFILETYPE", "4", "99", ve_picklist},  // 65
    {"IMODE", "1", "9", ve_text},  // 66
    {"Z80SNA", "", "", ve_buttononly},  // 67
    {"MGTDIR", "", "", ve_text},  // 68
    {"ULAPALETTE", "", "", ve_buttononly},  // 69
    {"ULABYTES", "64", "99", ve_buttononly},  // 70
    {"MCODETYPE", "0", "99", ve_picklist},  // 71
    {"VALUE0_3", "", "9", ve_text},  // 72
    {"VALUE1_16", "", "99", ve_text},  // 73
    {"MSXTYPE", "1", "9", ve_picklist},  // 74
    {"MSXNAME", "", "CCCCCC", ve_text},  // 75
    {"MSXBAUD", "0", "9", ve_picklist},  // 76
    {"MSXWORD", "0", "99999", ve_text},  // 77
};

// The row position is the index that FindBlockDescriptor reports. programblock and varsblock occur
// twice; a search by type stops at the earlier row, so the later ones are reached by index alone.
// The first number after the value list, where it isn't 0, equals the number of entries that
// follow the count. Disk figures depend on each other and change together: for
// dskformat_180k_plus3, 40 tracks * 9 sectors * 512 bytes = 184320 = 180 blocks of 1024, one
// reserved track is 9 * 512 = 4608, and 2048 directory bytes hold 64 entries of 32.
const TBlockDescriptor BlockDescriptors[BlockDescriptorCount] = {
    {tapeprogramheader, "program header",
     "program name:NAME|program length:ADR|variables length:ADR|pause in ms:PAUSE",
     0, 0, 0, Tab(2) | Tab(3), 0, false, 2},
    {tapeprogramlineheader, "program autostart header",
     "program name:NAME|program length:ADR|variables length:ADR|autostart line:LINE|pause in ms:PAUSE",
     0, 0, 0, Tab(2) | Tab(3), 0, false, 2},
    {tapenumheader, "numeric array header",
     "data name:NAME|variable name:VAR#|data length:ADR|pause in ms:PAUSE",
     0, 0, 0, Tab(2) | Tab(3), 0, false, 2},
    {tapealphaheader, "alphanumeric array header",
     "data name:NAME|variable name:VAR$|data length:ADR|pause in ms:PAUSE",
     0, 0, 0, Tab(2) | Tab(3), 0, false, 2},
    {tapebyteheader, "byte header",
     "code name:NAME|start address:ADR|code length:ADR|pause in ms:PAUSE",
     0, 0, 0, Tab(2) | Tab(3), 0, false, 2},
    {tapescreensheader, "screen header",
     "header name:NAME|pause in ms:PAUSE",
     0, 0, 0, Tab(2) | Tab(3), 0, false, 2},
    {tapecustomheader, "custom header",
     "header name:NAME|header type:HEADTYPE|data length:ADR|parameter 1:ADR|parameter 2:ADR|pause in ms:PAUSE",
     0, 0, 0, Tab(2) | Tab(3), 0, false, 2},
    {tapebrokenheader, "broken header",
     "header name:NAME|header type:HEADTYPE|data length:ADR|parameter 1:ADR|parameter 2:ADR|parity byte:BYTE|pause in ms:PAUSE",
     0, 0, 0, Tab(2) | Tab(3), 0, false, 2},
    {dskprogramheader, "program header",
     "program name:DSKNAME|program length:ADR|variables length:ADR|file attributes:DSKATTR",
     0, 0, 0, Tab(7), 0, false, 2},
    {dskprogramlineheader, "program autostart header",
     "program name:DSKNAME|program length:ADR|variables length:ADR|autostart line:LINE|file attributes:DSKATTR",
     0, 0, 0, Tab(7), 0, false, 2},
    {dsknumheader, "numeric array header",
     "data name:DSKNAME|variable name:VAR#|data length:ADR|file attributes:DSKATTR",
     0, 0, 0, Tab(7), 0, false, 2},
    {dskalphaheader, "alphanumeric array header",
     "data name:DSKNAME|variable name:VAR$|data length:ADR|file attributes:DSKATTR",
     0, 0, 0, Tab(7), 0, false, 2},
    {dskbyteheader, "byte header",
     "code name:DSKNAME|start address:ADR|code length:ADR|file attributes:DSKATTR",
     0, 0, 0, Tab(7), 0, false, 2},
    {dskscreensheader, "screen header",
     "header name:DSKNAME|file attributes:DSKATTR",
     0, 0, 0, Tab(7), 0, false, 2},
    {dskcustomheader, "custom header",
     "header name:DSKNAME|header type:HEADTYPE|data length:ADR|parameter 1:ADR|parameter 2:ADR|file attributes:DSKATTR",
     0, 0, 0, Tab(7), 0, false, 2},
    {dskbrokenheader, "broken header",
     "header name:DSKNAME|header type:HEADTYPE|data length:ADR|parameter 1:ADR|parameter 2:ADR|parity byte:BYTE|file attributes:DSKATTR",
     0, 0, 0, Tab(7), 0, false, 2},
    {dskheaderless, "headerless header",
     "header name:DSKNAME|file attributes:DSKATTR",
     0, 0, 0, Tab(7), 0, false, 2},
    {trdprogramheader, "program header",
     "program name:TRDNAME|program length:ADR|variables length:ADR",
     0, 0, 0, Tab(8) | Tab(9), 0, false, 2},
    {trdprogramlineheader, "program autostart header",
     "program name:TRDNAME|program length:ADR|variables length:ADR|autostart line:LINE",
     0, 0, 0, Tab(8) | Tab(9), 0, false, 2},
    {trdnumheader, "numeric array header",
     "data name:TRDNAME|variable name:VAR#|data length:ADR",
     0, 0, 0, Tab(8) | Tab(9), 0, false, 2},
    {trdalphaheader, "alphanumeric array header",
     "data name:TRDNAME|variable name:VAR$|data length:ADR",
     0, 0, 0, Tab(8) | Tab(9), 0, false, 2},
    {trdbyteheader, "byte header",
     "code name:TRDNAME|start address:ADR|code length:ADR",
     0, 0, 0, Tab(8) | Tab(9), 0, false, 2},
    {trdscreensheader, "screen header",
     "header name:TRDNAME",
     0, 0, 0, Tab(8) | Tab(9), 0, false, 2},
    {trdcustomheader, "custom header",
     "header name:TRDNAME|header type:TRDHEADTYPE:\"C\"|data length:ADR|parameter 1:ADR|parameter 2 (optional):OPTWORD",
     0, 0, 0, Tab(8) | Tab(9), 0, false, 2},
    {trdprintheader, "print header",
     "header name:TRDNAME|extent:TRDEXTENT:-1|data length:QUAD",
     0, 0, 0, Tab(8) | Tab(9), 0, false, 2},
    {mgtprogramheader, "program header",
     "program name:MGTNAME|program length:ADR|variables length:ADR|file attributes:MGTATTR|memory address:ADR|directory:MGTDIR",
     0, 0, 0, Tab(10), 0, false, 2},
    {mgtprogramlineheader, "program autostart header",
     "program name:MGTNAME|program length:ADR|variables length:ADR|autostart line:LINE|file attributes:MGTATTR|memory address:ADR|directory:MGTDIR",
     0, 0, 0, Tab(10), 0, false, 2},
    {mgtnumheader, "numeric array header",
     "data name:MGTNAME|variable name:VAR#|data length:ADR|file attributes:MGTATTR|memory address:ADR|directory:MGTDIR",
     0, 0, 0, Tab(10), 0, false, 2},
    {mgtalphaheader, "alphanumeric array header",
     "data name:MGTNAME|variable name:VAR$|data length:ADR|file attributes:MGTATTR|memory address:ADR|directory:MGTDIR",
     0, 0, 0, Tab(10), 0, false, 2},
    {mgtbyteheader, "byte header",
     "code name:MGTNAME|start address:ADR|code length:ADR|file attributes:MGTATTR|directory:MGTDIR",
     0, 0, 0, Tab(10), 0, false, 2},
    {mgtbyteautostartheader, "byte autostart header",
     "code name:MGTNAME|start address:ADR|code length:ADR|file attributes:MGTATTR|autorun address:ADR|directory:MGTDIR",
     0, 0, 0, Tab(10), 0, false, 2},
    {mgtscreensheader, "screen header",
     "header name:MGTNAME|file attributes:MGTATTR|directory:MGTDIR",
     0, 0, 0, Tab(10), 0, false, 2},
    {mgtscreensautostartheader, "screen autostart header",
     "header name:MGTNAME|file attributes:MGTATTR|autorun address:ADR|directory:MGTDIR",
     0, 0, 0, Tab(10), 0, false, 2},
    {mgtcustomheader, "custom header",
     "header name:MGTNAME|file type:MGTFILETYPE|header type:HEADTYPE|data length:ADR|parameter 1:ADR|parameter 2:ADR|parameter 3:ADR|file attributes:MGTATTR|directory:MGTDIR",
     0, 0, 0, Tab(10), 0, false, 2},
    {mgtopentypeheader, "opentype header",
     "header name:MGTNAME|data length:QUAD|file attributes:MGTATTR|directory:MGTDIR",
     0, 0, 0, Tab(10), 0, false, 2},
    {mgtexecuteheader, "execute header",
     "header name:MGTNAME|file attributes:MGTATTR|directory:MGTDIR",
     0, 0, 0, Tab(10), 0, false, 2},
    {mgtcreateheader, "UNIDOS create header",
     "header name:MGTNAME|data length:WORD|file attributes:MGTATTR|directory:MGTDIR",
     0, 0, 0, Tab(10), 0, false, 2},
    {mgtunidossubdir, "UNIDOS sub directory",
     "header name:MGTNAME|capacity:BYTE|file attributes:MGTATTR|directory:MGTDIR",
     0, 0, 0, Tab(10), 0, false, 2},
    {mgt48ksnapshotheader, "48k snapshot",
     "header name:MGTNAME|file attributes:MGTATTR|read from snapshot:Z80SNA|directory:MGTDIR",
     0, 0, 0, Tab(10), 0, false, 2},
    {mgt128ksnapshotheader, "128k snapshot",
     "header name:MGTNAME|file attributes:MGTATTR|read from snapshot:Z80SNA|directory:MGTDIR",
     0, 0, 0, Tab(10), 0, false, 2},
    {reg1info, "register values",
     "a register:BYTE|f register:BYTE|bc register:WORD|de register:WORD|hl register:WORD|a\xB4"" register:BYTE|f\xB4"" register:BYTE|bc\xB4"" register:WORD|de\xB4"" register:WORD|hl\xB4"" register:WORD|i register:BYTE|r register:BYTE|ix register:WORD|iy register:WORD|sp register:WORD|pc register:WORD|interrupt mode:IMODE|iff1:BIT|iff2:BIT",
     0, 0, 0, Tab(15), 0, false, 0},
    {out7ffdinfo, "7FFDh register value",
     "OUT 7FFDh value:BYTE",
     0, 0, 0, Tab(15), 0, false, 0},
    {standardblock, "standard data",
     "data length:DATAWORD|pause in ms:PAUSE",
     0, 1, 0, Tab(2) | Tab(3) | Tab(7) | Tab(8) | Tab(9) | Tab(10) | Tab(11), 0, false, 2},
    {customblock, "custom data",
     "data length:DATAWORD|flag byte:BYTE|pause in ms:PAUSE",
     0, 1, 0, Tab(2) | Tab(3) | Tab(11), 0, false, 2},
    {brokenblock, "broken standard data",
     "data length:DATAWORD|parity byte:BYTE|pause in ms:PAUSE",
     0, 1, 0, Tab(2) | Tab(3) | Tab(11), 0, false, 2},
    {brokencustomblock, "broken custom data",
     "data length:DATAWORD|flag byte:BYTE|parity byte:BYTE|pause in ms:PAUSE",
     0, 1, 0, Tab(2) | Tab(3) | Tab(11), 0, false, 2},
    {fragmentblock, "fragment data",
     "data length:DATAWORD|pause in ms:PAUSE",
     0, 1, 0, Tab(2) | Tab(3) | Tab(7) | Tab(8) | Tab(9) | Tab(10) | Tab(11), 0, false, 2},
    {programblock, "program data",
     "data length:DATAWORD|pause in ms:PAUSE",
     0, 1, 0, Tab(2) | Tab(3) | Tab(7) | Tab(8) | Tab(9) | Tab(10) | Tab(11), 0, false, 2},
    {varsblock, "variables data",
     "data length:DATAWORD|pause in ms:PAUSE",
     0, 1, 0, Tab(2) | Tab(3) | Tab(7) | Tab(8) | Tab(9) | Tab(10) | Tab(11), 0, false, 2},
    {extendeddatablock, "extended data",
     "data length:DATAQUAD",
     0, 1, 0, Tab(7) | Tab(8) | Tab(9) | Tab(10) | Tab(11), 0, false, 2},
    {extendedfragmentblock, "extended fragment data",
     "data length:DATAQUAD",
     0, 1, 0, Tab(7) | Tab(8) | Tab(9) | Tab(10) | Tab(11), 0, false, 2},
    {tzxpuredata, "pure data addition (TZX)",
     "0-bit pulse length:WORD:855|1-bit pulse length:WORD:1710|last bits:FINALBITS:8|pause in ms:WORD:1000",
     0, 0, 0, Tab(2), 16, false, 0},
    {tzxturbodata, "turbo data addition (TZX)",
     "pilot tone pulse length:WORD:2168|1st sync pulse length:WORD:667|2nd sync pulse length:WORD:735|0-bit pulse length:WORD:855|1-bit pulse length:WORD:1710|pilot tone pulses:WORD:8063|last bits:FINALBITS:8|pause in ms:WORD:1000",
     0, 0, 0, Tab(2), 16, false, 0},
    {tzxpuretone, "pure tone (TZX)",
     "pulses count:WORD|T-state length:QUAD",
     0, 0, 0, Tab(2), 0, false, 0},
    {tzxgenericpulses, "sequence of pulses (TZX/PZX)",
     "pulse sequence:PULSESEQUENCE",
     0, 0, 0, Tab(2) | Tab(4), 0, false, 0},
    {tzxdirectrecording, "direct recording (TZX)",
     "data length:DATATRIPLE|T-states per sample:WORD:79|last bits:FINALBITS:8|pause in ms:WORD",
     0, 1, 0, Tab(2), 0, false, 2},
    {tzxgeneralizeddatablock, "generalized data (TZX)",
     "pilot/sync symbols:PULSESYMBOL|pilot/sync stream:PILOTSYMBOLSEQ|data symbols:DATASYMBOL|data stream:DATASYMBOLSEQ|pause in ms:WORD",
     0, 1, 0, Tab(2), 0, false, 2},
    {tzxpilotsyncsymbols, "list of pilot/sync symbols (TZX)",
     "count of symbols:SEQUENCE256|polarity:POLARITY|pulses:PULSESEQUENCE255",
     0, 0, 0, Tab(2), 0, false, 0},
    {tzxdatasymbols, "list of data symbols (TZX)",
     "count of symbols:SEQUENCE256|polarity:POLARITY|pulses:PULSESEQUENCE255",
     0, 0, 0, Tab(2), 0, false, 0},
    {tzxpauseblock, "pause (TZX)",
     "delay in ms:WORD",
     0, 0, 0, Tab(2), 0, false, 0},
    {tzxstopblock, "stop the tape (TZX/PZX)",
     "",
     0, 0, 0, Tab(2) | Tab(4), 0, false, 0},
    {tzxstoptape48kblock, "stop tape at 48k (TZX/PZX)",
     "",
     0, 0, 0, Tab(2) | Tab(4), 0, false, 0},
    {tzxjumpblock, "jump to block (TZX)",
     "block no:BLOCK",
     0, 0, 0, Tab(2), 0, false, 0},
    {tzxloopstartblock, "loop start (TZX)",
     "loop count:WORD:1",
     0, 0, 0, Tab(2), 0, false, 0},
    {tzxloopendblock, "loop end (TZX)",
     "",
     0, 0, 0, Tab(2), 0, false, 0},
    {tzxcallblock, "call block (TZX)",
     "count:SEQUENCE255|block no:BLOCK",
     1, 0, 0, Tab(2), 0, false, 0},
    {tzxreturnblock, "return (TZX)",
     "",
     0, 0, 0, Tab(2), 0, false, 0},
    {tzxselectionblock, "select block (TZX)",
     "count:SEQUENCE255|block no:BLOCK|title:TEXT",
     2, 0, 0, Tab(2), 0, false, 0},
    {tzxgroupstartblock, "group start (TZX)",
     "description:TEXT",
     0, 0, 0, Tab(2) | Tab(12), 0, false, 0},
    {tzxgroupendblock, "group end (TZX)",
     "",
     0, 0, 0, Tab(2) | Tab(12), 0, false, 0},
    {tzxtextblock, "text (TZX)",
     "text:TEXT",
     0, 0, 0, Tab(2) | Tab(12), 0, false, 0},
    {browsepoint, "browse point (PZX)",
     "description:TEXTBLOCK",
     0, 0, 0, Tab(4) | Tab(12), 0, false, 0},
    {tzxmessageblock, "message (TZX)",
     "text:TEXTBLOCK|display time in seconds:WORD",
     0, 0, 0, Tab(2) | Tab(12), 0, false, 0},
    {tzxarchiveblock, "archive info (TZX/PZX)",
     "count:SEQUENCE255|class:ARCHIVECLASS|description:TEXT",
     2, 0, 0, Tab(2) | Tab(4) | Tab(12), 0, false, 0},
    {tzxhardwareblock, "hardware info (TZX)",
     "count:SEQUENCE255|hardware type:HARDWARETYPE|hardware ID:HARDWAREID|run ability:RUNABILITY",
     3, 0, 0, Tab(2) | Tab(12), 0, false, 0},
    {tzxcustominfoblock, "custom info (TZX)",
     "data length:DATAQUAD|identification:IDENTNAME16",
     0, 1, 0, Tab(2) | Tab(12), 0, false, 2},
    {metablock, "meta block",
     "data length:DATAQUAD|read from file:READ|description:TEXT",
     0, 8, 1, Tab(2) | Tab(11), 0, false, 2},
    {cswrecordingblock, "CSW recording (TZX/CSW)",
     "data length:DATAQUAD|read from file:READ|sampling rate:QUAD:44100|pause in ms:PAUSE",
     0, 7, 1, Tab(2) | Tab(5), 0, false, 2},
    {cswsetsignallevel, "set signal level (TZX/CSW)",
     "signal level:SIGNALLEVEL",
     0, 0, 0, Tab(2) | Tab(5), 0, false, 0},
    {pzxpauseblock, "pause (PZX)",
     "delay in ms:INTDIV3500|signal level:SIGNALLEVEL",
     0, 0, 0, Tab(4), 0, false, 0},
    {pzxdatablock, "data stream (PZX)",
     "data length:DATAQUAD|last bits:FINALBITS:8|extra pulses:WORD:0|bit 0 pulses:PULSESEQUENCE255:855, 855|bit 1 pulses:PULSESEQUENCE255:1710, 1710|initial signal level:SIGNALLEVEL:1",
     0, 1, 0, Tab(4) | Tab(11), 0, false, 2},
    {standardloader, "Standard loader",
     "loading colour:COLOUR|loader program name:IDENTNAME10:loader|following program name:IDENTNAME10:myprog",
     0, 0, 0, Tab(1) | Tab(2) | Tab(3), 0, false, 0},
    {standardscreenloader, "Std. SCREEN$ loader",
     "loading colour:COLOUR|loader program name:IDENTNAME10:loader|SCREEN$ name:IDENTNAME10:screen|following program name:IDENTNAME10:myprog",
     0, 0, 0, Tab(1) | Tab(2) | Tab(3), 0, false, 0},
    {turboloader, "Turbo loader",
     "loading colour:COLOUR|loader program name:IDENTNAME10:loader|following program name:IDENTNAME10:myprog",
     0, 0, 0, Tab(1) | Tab(2), 0, false, 0},
    {turboscreenloader, "Turbo SCREEN$ loader",
     "loading colour:COLOUR|loader program name:IDENTNAME10:loader|SCREEN$ name:IDENTNAME10:screen|following program name:IDENTNAME10:myprog",
     0, 0, 0, Tab(1) | Tab(2), 0, false, 0},
    {betabasicloader, "Beta Basic loader",
     "interpreter version:BETABASIC|following program name:IDENTNAME10:myprog",
     0, 0, 0, Tab(1) | Tab(2) | Tab(3) | Tab(6) | Tab(10), 0, false, 0},
    {remlinecode, "Code in REM line",
     "data length:DATAWORD|line number:LINE:0|build header:YESNO:1|program name:IDENTNAME10:myprog",
     0, 1, 0, Tab(1) | Tab(2) | Tab(3) | Tab(11), 0, false, 2},
    {datalinecode, "Code in DATA lines",
     "data length:DATAWORD|output type:MCODETYPE:0|start line number:LINE:10|line step:LINE:1|bytes per line:WORD:100|build header:YESNO:1|program name:IDENTNAME10:myprog",
     0, 1, 0, Tab(1) | Tab(2) | Tab(3) | Tab(11), 0, false, 2},
    {dskformat_180k_plus3, "DSK format +3/180k",
     "image file format:DSKIMAGEFORMAT:0|sides:FIXEDVALUE:1|tracks per side:FIXEDVALUE:40|sectors per track:FIXEDVALUE:9|sector size:FIXEDVALUE:512|block size:FIXEDVALUE:1024|block count:FIXEDVALUE:180|reserved size:FIXEDVALUE:4608|reserved tracks:FIXEDVALUE:1|directory size:FIXEDVALUE:2048|max directory entries:FIXEDVALUE:64",
     0, 0, 0, Tab(6) | Tab(7), 32, false, 0},
    {dskformat_720k_plus3, "DSK format +3/720k",
     "image file format:DSKIMAGEFORMAT:0|sides:FIXEDVALUE:2|tracks per side:FIXEDVALUE:80|sectors per track:FIXEDVALUE:9|sector size:FIXEDVALUE:512|block size:FIXEDVALUE:2048|block count:FIXEDVALUE:360|reserved size:FIXEDVALUE:4608|reserved tracks:FIXEDVALUE:1|directory size:FIXEDVALUE:8192|max directory entries:FIXEDVALUE:256",
     0, 0, 0, Tab(6) | Tab(7), 32, false, 0},
    {dskformat_180k_CPCdata, "DSK format CPC data/180k",
     "image file format:DSKIMAGEFORMAT:0|sides:FIXEDVALUE:1|tracks per side:FIXEDVALUE:40|sectors per track:FIXEDVALUE:9|sector size:FIXEDVALUE:512|block size:FIXEDVALUE:1024|block count:FIXEDVALUE:180|reserved size:FIXEDVALUE:0|reserved tracks:FIXEDVALUE:0|directory size:FIXEDVALUE:2048|max directory entries:FIXEDVALUE:64",
     0, 0, 0, Tab(6) | Tab(7), 32, false, 0},
    {dskformat_180k_CPCsystem, "DSK format CPC system/180k",
     "image file format:DSKIMAGEFORMAT:0|sides:FIXEDVALUE:1|tracks per side:FIXEDVALUE:40|sectors per track:FIXEDVALUE:9|sector size:FIXEDVALUE:512|block size:FIXEDVALUE:1024|block count:FIXEDVALUE:180|reserved size:FIXEDVALUE:9216|reserved tracks:FIXEDVALUE:2|directory size:FIXEDVALUE:2048|max directory entries:FIXEDVALUE:64",
     0, 0, 0, Tab(6) | Tab(7), 32, false, 0},
    {trdformat_ds80tracks, "TRD format (DS, 80 tracks)",
     "sides:FIXEDVALUE:2|tracks per side:FIXEDVALUE:80|sectors per track:FIXEDVALUE:16|sector size:FIXEDVALUE:256|block size:FIXEDVALUE:256|block count:FIXEDVALUE:2560|reserved size:FIXEDVALUE:4096|reserved tracks:FIXEDVALUE:1|directory size:FIXEDVALUE:2048|max directory entries:FIXEDVALUE:128",
     0, 0, 0, Tab(6) | Tab(8), 32, false, 0},
    {trdformat_ds40tracks, "TRD format (DS, 40 tracks)",
     "sides:FIXEDVALUE:2|tracks per side:FIXEDVALUE:40|sectors per track:FIXEDVALUE:16|sector size:FIXEDVALUE:256|block size:FIXEDVALUE:256|block count:FIXEDVALUE:1280|reserved size:FIXEDVALUE:4096|reserved tracks:FIXEDVALUE:1|directory size:FIXEDVALUE:2048|max directory entries:FIXEDVALUE:128",
     0, 0, 0, Tab(6) | Tab(8), 32, false, 0},
    {trdformat_ss80tracks, "TRD format (SS, 80 tracks)",
     "sides:FIXEDVALUE:1|tracks per side:FIXEDVALUE:80|sectors per track:FIXEDVALUE:16|sector size:FIXEDVALUE:256|block size:FIXEDVALUE:256|block count:FIXEDVALUE:1280|reserved size:FIXEDVALUE:4096|reserved tracks:FIXEDVALUE:1|directory size:FIXEDVALUE:2048|max directory entries:FIXEDVALUE:128",
     0, 0, 0, Tab(6) | Tab(8), 32, false, 0},
    {trdformat_ss40tracks, "TRD format (SS, 40 tracks)",
     "sides:FIXEDVALUE:1|tracks per side:FIXEDVALUE:40|sectors per track:FIXEDVALUE:16|sector size:FIXEDVALUE:256|block size:FIXEDVALUE:256|block count:FIXEDVALUE:640|reserved size:FIXEDVALUE:4096|reserved tracks:FIXEDVALUE:1|directory size:FIXEDVALUE:2048|max directory entries:FIXEDVALUE:128",
     0, 0, 0, Tab(6) | Tab(8), 32, false, 0},
    {mgtformat, "MGT format (DS, 80 tracks)",
     "sides:FIXEDVALUE:2|tracks per side:FIXEDVALUE:80|sectors per track:FIXEDVALUE:10|sector size:FIXEDVALUE:512|block size:FIXEDVALUE:512|block count:FIXEDVALUE:1600|reserved size:FIXEDVALUE:20480|reserved tracks:FIXEDVALUE:4|directory size:FIXEDVALUE:20480|max directory entries:FIXEDVALUE:80",
     0, 0, 0, Tab(6) | Tab(10), 32, false, 0},
    {imgformat, "IMG/DSK format (DS, 80 tracks)",
     "sides:FIXEDVALUE:2|tracks per side:FIXEDVALUE:80|sectors per track:FIXEDVALUE:10|sector size:FIXEDVALUE:512|block size:FIXEDVALUE:512|block count:FIXEDVALUE:1600|reserved size:FIXEDVALUE:20480|reserved tracks:FIXEDVALUE:4|directory size:FIXEDVALUE:20480|max directory entries:FIXEDVALUE:80",
     0, 0, 0, Tab(6) | Tab(10), 32, false, 0},
    {imageformatdescription, "image format",
     "X-pixels:WORD:256|Y-pixels:WORD:192",
     0, 0, 0, Tab(13), 0, false, 0},
    {colouredcharmap, "coloured char map",
     "character size:FIXEDCHARSIZE:9|ID:TEXT|X-chars:XCHARS|Y-chars:YCHARS",
     0, 0, 0, Tab(13), 0, false, 2},
    {transparentcharmap, "transparent char map",
     "character size:FIXEDCHARSIZE:8|ID:TEXT|X-chars:XCHARS|Y-chars:YCHARS",
     0, 0, 0, Tab(13), 0, false, 2},
    {commondescription, "description",
     "description:TEXT",
     0, 0, 0, Tab(5) | Tab(12), 0, false, 0},
    {tzxsnapshotblock, "snapshot data (TZX 1.1)",
     "data length:DATATRIPLE|read from file:READ",
     0, 2, 1, Tab(14), 0, false, 2},
    {tzxpoketrainerlist, "POKE trainer list (TZX 1.1)",
     "general description:TEXTBLOCK|count of trainers:SEQUENCE255|trainer description:TEXTBLOCK|pokes list:POKES",
     0, 0, 0, Tab(14), 0, false, 0},
    {tzxpokeblock, "list of POKEs (TZX 1.1)",
     "count of POKEs:SEQUENCE255|POKE address:ADR|POKE value:POKEBYTE|RAM page:RAMPAGE|old value:POKEBYTE",
     0, 0, 0, Tab(14), 0, false, 0},
    {tzxasciiblock, "instructions info (TZX 1.1)",
     "data length:DATAWORD|instructions:ASCIIBLOCK",
     0, 3, 2, Tab(14), 0, true, 2},
    {tzxquilpadblock, "Quilpad document (TZX 1.1)",
     "data length:DATAQUAD|read from file:READ|description:TEXTBLOCK:Instructions",
     0, 5, 2, Tab(14), 0, false, 2},
    {tzxpictureblock, "picture data (TZX 1.1)",
     "data length:DATAQUAD|read from file:READ|description:TEXTBLOCK:Inlay Card",
     0, 6, 1, Tab(14), 0, false, 2},
    {tzxseparatescreensblock, "Spectrum screen (TZX 1.1)",
     "data length:DATAWORD|description:TEXTBLOCK:Loading Screen|border colour:COLOUR",
     0, 4, 0, Tab(14), 0, false, 2},
    {tzxemulationblock, "emulation info (TZX)",
     "r-register emulation:YESNO:1|ldir emulation:YESNO:1|high resolution colour emulation:YESNO:1|video synchronization:VIDEOSYNC:0|fast loading with ROM:YESNO:1|border emulation:YESNO:1|screen refresh mode:YESNO:0|start playing tape immediately:YESNO:0|auto type LOAD\"\" in 128k mode:YESNO:0|screen refresh delay:SCREENREFRESH:1|interrupt frequency:INTFREQ:50",
     0, 0, 0, Tab(14), 0, false, 0},
    {tzxc64block, "C64 ROM data (TZX 1.1)",
     "data length:DATATRIPLE|pilot tone pulses:WORD:616|pilot tone waves:WORD:0|1st sync pulses:WORD:1176|2nd sync pulses:WORD:896|1st 0-bit pulses:WORD:616|2nd 0-bit pulses:WORD:896|1st 1-bit pulses:WORD:896|2nd 1-bit pulses:WORD:616|XOR checksum bit (optional):XORBIT:1|1st finish byte pulses:WORD:1176|2nd finish byte pulses:WORD:896|1st finish data pulses:WORD:1176|2nd finish data pulses:WORD:616|trailing tone pulse:WORD:616|trailing tone waves:WORD:0|last bits:FINALBITS:8|data endianess:DATAENDIANESS|pause in ms:WORD",
     0, 1, 0, Tab(14), 0, false, 2},
    {tzxc64turboblock, "C64 turbo data (TZX 1.1)",
     "data length:DATATRIPLE|0-bit pulse length:WORD|1-bit pulse length:WORD|additional bits:BYTE|playing bits type:BITPLAYING|value of bits:BIT|lead-in bytes:WORD|lead-in byte:BYTE|last bits:FINALBITS:8|data endianess:DATAENDIANESS|trailing bytes:WORD|trailing byte:BYTE|pause in ms:WORD",
     0, 1, 0, Tab(14), 0, false, 2},
    {tzxpulsesequence, "sequence of pulses (TZX)",
     "count:SEQUENCE255|T-state length:QUAD",
     1, 0, 0, Tab(14), 0, false, 0},
    {romblock, "ROM data",
     "data length:DATAWORD|pause in ms:PAUSE",
     0, 1, 0, Tab(11), 0, false, 2},
    {screensblock, "Screen data",
     "data length:DATAWORD|pause in ms:PAUSE",
     0, 1, 0, Tab(11), 0, false, 2},
    {sysvarblock, "System variables",
     "data length:DATAWORD|pause in ms:PAUSE",
     0, 1, 0, Tab(11), 0, false, 2},
    {channelblock, "Channel information",
     "data length:DATAWORD|pause in ms:PAUSE",
     0, 1, 0, Tab(11), 0, false, 2},
    {programblock, "Program data",
     "data length:DATAWORD|pause in ms:PAUSE",
     0, 1, 0, Tab(11), 0, false, 2},
    {varsblock, "Variables data",
     "data length:DATAWORD|pause in ms:PAUSE",
     0, 1, 0, Tab(11), 0, false, 2},
    {stacksblock, "Basic stacks",
     "data length:DATAWORD|pause in ms:PAUSE",
     0, 1, 0, Tab(11), 0, false, 2},
    {mcodeblock, "MCode data",
     "data length:DATAWORD|pause in ms:PAUSE",
     0, 1, 0, Tab(11), 0, false, 2},
    {udgblock, "UDG data",
     "data length:DATAWORD|pause in ms:PAUSE",
     0, 1, 0, Tab(11), 0, false, 2},
    {ulapluspalette, "ULA Plus palette",
     "data length:ULABYTES|read from palette file:ULAPALETTE",
     0, 0, 0, Tab(13), 0, false, 2},
    {timexhicolorscreensblock, "Timex hi-color screen data",
     "data length:DATAWORD|pause in ms:PAUSE",
     0, 1, 0, Tab(11), 0, false, 2},
    {mltscreensblock, "Timex hi-color screen data (non-alternate attribs)",
     "data length:DATAWORD|pause in ms:PAUSE",
     0, 1, 0, Tab(11), 0, false, 2},
    {pixelsscreenblock, "Pixels data",
     "data length:DATAWORD|pause in ms:PAUSE",
     0, 1, 0, Tab(11), 0, false, 2},
    {ctileblock, "BIFROST*ZXodus ctile",
     "data length:DATAWORD:64",
     0, 0, 0, Tab(13), 0, false, 2},
    {btileblock, "NIRVANA btile",
     "data length:DATAWORD:48",
     0, 0, 0, Tab(13), 0, false, 2},
    {wtileblock, "NIRVANA+ wtile",
     "data length:DATAWORD:72",
     0, 0, 0, Tab(13), 0, false, 2},
    {filecontent, "file content",
     "data length:DATAQUAD|file name:READ",
     0, 1, 0, Tab(11), 0, false, 2},
    {tzxexceptionruleblock, "exception rule",
     "data length:DATAQUAD|block ID:HEXBYTE",
     0, 1, 0, Tab(11), 0, false, 2},
    {tzxmsxheader, "MSX header (TZX 1.21)",
     "header type:MSXTYPE:1|header name:MSXNAME|baud rate:MSXBAUD:0|0-bit pulse length:MSXWORD:1458|1-bit pulse length:MSXWORD:729|pilot pulse length:MSXWORD:729|pilot pulses:MSXWORD:30720|pause in ms:PAUSE:1200",
     0, 1, 0, Tab(2), 0, false, 2},
    {tzxmsxdata, "MSX data (TZX 1.21)",
     "data length:DATAQUAD|baud rate:MSXBAUD:0|0-bit pulse length:MSXWORD:1458|1-bit pulse length:MSXWORD:729|pilot pulse length:MSXWORD:729|pilot pulses:MSXWORD:7680|pause in ms:PAUSE:1200",
     0, 1, 0, Tab(2), 0, false, 2},
    {tzxkcsdata, "KCS custom data (TZX 1.21)",
     "data length:DATAQUAD|0-bit pulse length:WORD:1458|1-bit pulse length:WORD:729|pilot pulse length:WORD:729|pilot pulses:WORD:24000|0-bit pulses:VALUE1_16:8|1-bit pulses:VALUE1_16:16|leading bits:VALUE0_3:1|leading bit value:BIT:0|trailing bits:VALUE0_3:2|trailing bit value:BIT:1|data endianess:DATAENDIANESS:0|pause in ms:PAUSE",
     0, 1, 0, Tab(2), 0, false, 2},
};

// The order is fixed by the numbers given to Tab() in BlockDescriptors and returned by
// CategoryTabOfFileType, so moving a text here puts blocks under the wrong heading. No row of
// BlockDescriptors sets bit 0, so "recently used" gets no blocks from that table. If the count
// grew without a new text, the array would end in a null pointer and still compile.
const char* const CategoryTabs[CategoryTabCount] = {
    "recently used", "BASIC", "TZX", "TAP", "PZX", "CSW", "disks", "DSK",
    "TRD", "SCL", "MGT", "datablocks", "info", "graphics", "deprecated", "snapshots",
};

// Gives the position in CategoryTabs that belongs to a file type. It is the number Tab() shifts
// by, so the result can be tested against a row's tab mask: trdfile gives 8, and trdprogramheader
// has bit 8 set.
int CategoryTabOfFileType(filetypes fileType) {
    switch (fileType) {
        case wendletapefile: return 3;
        case tzxfile: return 2;
        case pzxfile: return 4;
        case cswfile: return 5;
        case dskfile: return 7;
        // Hobeta files hold single TR-DOS files, so they share the tab of the TRD images instead
        // of having their own.
        case trdfile: case hobetabasicfile: case hobetacodefile: case hobetadatafile: return 8;
        case sclfile: return 9;
        // Both image types share one tab, where the rows mgtformat and imgformat also stand side
        // by side.
        case mgtfile: case imgfile: return 10;
        // Other file types have no tab. The -1 must be sorted out before the result serves as an
        // array index or a shift count, since neither may be negative.
        default: return -1;
    }
}

// The editor modes in BlockDescriptors line up with these positions: 7 for cswrecordingblock meets
// *.csw, 8 for metablock meets *.vmf and 2 for tzxsnapshotblock meets *.sna and *.z80. Add new
// filters at the end, or the existing modes point to the wrong text. A filter is a description and
// a pattern list divided by "|", with ";" between patterns, so a further extension has to be
// written in both halves.
const char* const MemoryEditorFilters[MemoryEditorFilterCount] = {
    "",
    "All files (*.*)|*.*",
    "Compatible snapshots (*.sna, *.z80)|*.sna;*.z80",
    "ASCII files (*.txt, *.asc)|*.txt;*.asc",
    "SCREEN$ files (*.scr)|*.scr",
    "Quilpad files (*.qpd)|*.qpd",
    "Compatible picture files (*.gif, *.jpg, *.jpeg, *.png, *.dwp, *.dwm)|*.gif;*.jpg;*.jpeg;*.png;*.dwp;*.dwm",
    "CSW recording files (*.csw)|*.csw",
    "VMF files (*.vmf)|*.vmf",
};

// These texts repeat the labels in the value lists of tzxmsxheader and tzxmsxdata word for word,
// and stand in the order of the four numbers of a preset. A label renamed in one place has to be
// renamed in the other.
const char* const MsxTimingLabels[4] = {"0-bit pulse length", "1-bit pulse length",
                                        "pilot pulse length", "pilot pulses"};
// The first index is 0 for the header and 1 for the data block, the second is the MSXBAUD id, 0
// for 1200 and 1 for 2400 baud. Id 2, custom speed, has no preset and would run past the array.
// The 1200 baud presets equal the defaults written in the two MSX rows of BlockDescriptors, so
// change both together. For 2400 baud the pulse lengths halve: 1458 becomes 729, and 729 becomes
// 365 after rounding up.
const TMsxTiming MsxTimingPresets[2][2] = {
    {{{1458, 729, 729, 30720}}, {{729, 365, 365, 63488}}},
    {{{1458, 729, 729, 7680}}, {{729, 365, 365, 15872}}},
};

// PickList numbers these from 1, so the id of a text is its index here plus one: "runs & uses" has
// index 1 but id 2. Code that starts from an id must subtract one before it reads this array.
const char* const RunAbilityTexts[4] = {"runs & could use", "runs & uses", "runs & doesn't use",
                                        "doesn't run on"};
// Index and id are the same here. PickList spells the four texts out again for VIDEOSYNC, so an
// edit has to be made in both places. "Normal" stands at both 0 and 2, which means the text alone
// doesn't tell the two settings apart.
const char* const VideoSyncTexts[4] = {"Normal", "High", "Normal", "Low"};

// Counts the values of a block, which is also the highest entry number GetValueEntry accepts. The
// value list of dskformat_180k_plus3 gives 11.
int EntryCount(const TBlockDescriptor& descriptor) {
    std::string_view list = descriptor.ValueList;
    // The empty list is settled here, so a block without values gives 0 whatever FieldCount makes
    // of an empty string.
    return list.empty() ? 0 : FieldCount(list, '|');
}

// Reads entry n of a row's value list, counting from 1. Entries are divided by "|", and the label,
// kind name, default and maximum length inside an entry by ":". Entry 1 of tzxloopstartblock,
// "loop count:WORD:1", gives the label "loop count", the kind "WORD" and the default "1". Neither
// dividing sign can therefore be used inside a label or a default.
TValueEntry GetValueEntry(const TBlockDescriptor& descriptor, int n) {
    TValueEntry entry;
    // A number out of range gives an entry with nothing but TValueEntry's initial values and no
    // error, so a caller that loops should take its limit from EntryCount.
    if (n < 1 || n > EntryCount(descriptor)) return entry;
    std::string text = GetField(descriptor.ValueList, n, '|');
    entry.Label = GetField(text, 1, ':');
    // The kind stays a name at this point. ValueKindIndex turns it into a number, and a misspelt
    // name in the table first shows there, as -1.
    entry.KindName = GetField(text, 2, ':');
    entry.Default = GetField(text, 3, ':');
    std::string max = GetField(text, 4, ':');
    // A missing maximum and one that can't be read as a number both end as -1, so -1 has to be
    // read as "none given". The value lists in BlockDescriptors stop at the third field at the
    // latest.
    entry.MaxLength = max.empty() ? -1 : StrToIntDefault(max, -1);
    return entry;
}

// Starts from the complete range of block types and takes out a few, so a newly added type is
// offered unless it is named in the exclusion list. The result isn't compared with
// BlockDescriptors; FindBlockDescriptor still has to be checked for null when a type from this
// list is looked up.
void GetComposableBlockTypes(Tblockarray& types) {
    // Whatever the caller's list held before is dropped, so repeated calls don't pile up
    // duplicates.
    types.clear();
    // The cast relies on the block types being numbered without gaps from 0 up to BlockTypeCount -
    // 1.
    for (int t = 0; t < BlockTypeCount; ++t) types.push_back(static_cast<blocktypes>(t));
    // Being left out here doesn't make a type unknown: tzxturbodata and tzxpuredata, for example,
    // keep their rows in BlockDescriptors and can still be found by type.
    for (blocktypes t : {tzxpokeblock, tzxturbodata, tzxpuredata, tzxtrainerblock,
                         tzxpilotsyncsymbols, tzxdatasymbols})
        ExcludeBlockType(t, types);
}

// Searches the table from the top and reports the position of the first row with this type. For
// programblock that is the row "program data" with its many tabs, not the later "Program data".
// The index is written on both outcomes, so the caller doesn't need to set it beforehand.
bool FindBlockDescriptor(blocktypes type, int& index) {
    for (int i = 0; i < BlockDescriptorCount; ++i)
        if (BlockDescriptors[i].BlockType == type) {
            index = i;
            return true;
        }
    // -1 overwrites any older index, so a caller that ignores the return value can't go on with
    // the row of an earlier search.
    index = -1;
    return false;
}

// The same search for callers that want the row itself. The pointer goes into the constant table,
// so it stays valid for the whole run and must not be deleted; null means that the type has no
// row.
const TBlockDescriptor* FindBlockDescriptor(blocktypes type) {
    // Needs no start value, because the other overload writes it whether or not it finds the type.
    int index;
    return FindBlockDescriptor(type, index) ? &BlockDescriptors[index] : nullptr;
}

// Looks up the editor mode by type, which picks the first row where a type occurs twice. A mode
// counts as a position in MemoryEditorFilters.
uint8_t GetMemoryEditorMode(blocktypes type) {
    const TBlockDescriptor* d = FindBlockDescriptor(type);
    // A type without a row is treated like a row whose mode is 0. A caller that must tell the two
    // apart has to use FindBlockDescriptor.
    return d ? d->EditorMode : 0;
}

// Links the kind name of a value entry to its row in ValueKinds, ignoring letter case. Entry 4 of
// tapeprogramheader, "pause in ms:PAUSE", has the kind name "PAUSE" and gives 18, the row with the
// mask "99999". The same number can be handed to PickList.
int ValueKindIndex(std::string_view name) {
    // No name at all is a valid answer, vk_none, and is kept apart from the -1 of a name that
    // isn't in the table.
    if (name.empty()) return vk_none;
    // Starts at 1 because row 0 stands for "no kind", which the test above has already answered.
    for (int i = 1; i < ValueKindCount; ++i)
        if (SameTextIgnoringCase(name, ValueKinds[i].Name)) return i;
    // An unknown name must not be used as an index into ValueKinds. PickList does accept the -1
    // and answers with its empty list.
    return -1;
}

// An Actions value of 0 means the usual pair, add and insert, so ordinary rows needn't spell it
// out. A row that sets any bit replaces the pair instead of adding to it, and must include ca_add
// or ca_insert itself if it wants them. A row can't ask for no actions at all.
uint8_t DescriptorActions(const TBlockDescriptor& descriptor) {
    return descriptor.Actions ? descriptor.Actions : static_cast<uint8_t>(ca_add | ca_insert);
}

namespace {

// Builds a list in which the texts get consecutive ids from first upwards. The order of the texts
// is therefore part of the data: inserting one in the middle renumbers those after it and changes
// what stored ids and table defaults mean. Numbered({"a", "b"}, 1) gives the ids 1 and 2.
TPickList Numbered(std::initializer_list<const char*> texts, int first = 0) {
    TPickList list;
    int id = first;
    for (const char* t : texts) list.emplace_back(id++, t);
    return list;
}

// Offers all 256 values of a header type byte: four with a meaning of their own, the rest marked
// as custom. Since the ids run from 0 without a gap, the id is also the position in the list.
TPickList HeaderTypes() {
    TPickList list = Numbered({"0 (program)", "1 (numeric array)", "2 (alphanumeric array)",
                               "3 (bytes)"});
    // Has to start at 4, right after the ids Numbered gave to the four texts above; a lower start
    // would list a value twice.
    for (int i = 4; i <= 255; ++i) list.emplace_back(i, std::to_string(i) + " (custom)");
    return list;
}

// Offers each of the 256 byte values of a TR-DOS type once. The four standard types come first,
// then the other digits and capitals as characters, then the remaining values as numbers: 4 + 33 +
// 219 = 256. The ids are character codes and don't follow the list order, so look entries up with
// PickListText or PickListId and not by position.
TPickList TrdTypes() {
    TPickList list = {{'B', "\"B\" (BASIC program)"},
                      {'D', "\"D\" (DATA array)"},
                      {'C', "\"C\" (CODE)"},
                      {'#', "\"#\" (PRINT)"}};
    // Marks the values that are shown as a character. The last loop uses its opposite, and that is
    // what keeps a value from appearing in both groups.
    auto named = [](int c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || c == '#'; };
    for (int c = '0'; c <= 'Z'; ++c) {
        // The range from "0" to "Z" also contains signs such as ":" and "@", which are left for
        // the numeric group. The standard types are skipped because they already head the list.
        if (!named(c) || c == 'B' || c == 'C' || c == 'D' || c == '#') continue;
        // The first piece has to be a std::string: a plain literal plus a char would move a
        // pointer instead of joining text. The code 65 becomes "A" in quotes, followed by
        // "(custom)".
        list.emplace_back(c, std::string("\"") + static_cast<char>(c) + "\" (custom)");
    }
    // Takes everything not shown as a character, lower-case letters included: 97 is listed as "#97
    // (custom)". The "#" here only introduces a decimal number and has nothing to do with the
    // PRINT type.
    for (int c = 0; c <= 255; ++c)
        if (!named(c)) list.emplace_back(c, "#" + std::to_string(c) + " (custom)");
    return list;
}

// Offers the extent numbers of a byte after one special choice. Because of that first entry an id
// i stands at position i + 1, so the position can't be used as the id.
TPickList Extents() {
    // -1 lies outside the byte range and so can't be mistaken for an extent number. The row
    // trdprintheader uses it as its default.
    TPickList list = {{-1, "Connected"}};
    for (int i = 0; i <= 255; ++i) list.emplace_back(i, std::to_string(i));
    return list;
}

// Takes the texts from ArchiveInfoItems, so the ids are positions in that array and a change in
// its order changes what an id means here.
TPickList ArchiveClasses() {
    TPickList list;
    // The limit is written out and not taken from the array: ArchiveInfoItems must have at least
    // 12 items, and further ones would not be offered until the number is raised.
    for (int i = 0; i < 12; ++i) list.emplace_back(i, ArchiveInfoItems[i].name);
    return list;
}

// Lists the hardware types by their position in HardwareTypes120. The chosen id is what
// HardwareIdPickList expects as its argument.
TPickList HardwareKinds() {
    TPickList list;
    // HighestHardwareType120 is the last valid index and not a count, hence the <=. With < the
    // last type would be missing from the list.
    for (int i = 0; i <= HighestHardwareType120; ++i)
        list.emplace_back(i, HardwareTypes120[i].typeName);
    return list;
}

// The id of a file type is its index in MgtFileTypeNames, which must have at least 32 names. The
// default "4" of MGTFILETYPE in ValueKinds is such an index.
TPickList MgtFileTypes() {
    TPickList list;
    for (int i = 0; i < 32; ++i) list.emplace_back(i, std::string(MgtFileTypeNames[i]));
    return list;
}

}  // namespace

// Returns the fixed choices of a value kind. The lists live until the program ends and aren't
// changed after they are built, so the caller may keep the reference. An empty list means that the
// kind has no fixed choices. That includes HARDWAREID, although it is marked ve_picklist: its
// choices come from HardwareIdPickList once the hardware type is known.
const TPickList& PickList(int kind) {
    static const TPickList empty;
    // The lambda runs once, on the first call, and the language makes other threads wait until it
    // is done. Later calls cost just the range check and an index. Building on demand also means
    // that the tables used from elsewhere aren't read while this unit is being initialised.
    static const std::vector<TPickList> lists = [] {
        // One slot for each kind, created empty, so a kind that isn't filled below still has a
        // list to refer to.
        std::vector<TPickList> l(ValueKindCount);
        l[vk_HEADTYPE] = HeaderTypes();
        l[vk_DATAENDIANESS] = Numbered({"LS bit first", "MS bit first"});
        l[vk_BITPLAYING] = Numbered({"before the byte", "after the byte"});
        l[vk_ARCHIVECLASS] = ArchiveClasses();
        l[vk_HARDWARETYPE] = HardwareKinds();
        // Counting starts at 1 to agree with the default "1" of RUNABILITY in ValueKinds, which so
        // selects "runs & could use". Counting from 0 would turn that default into "runs & uses".
        l[vk_RUNABILITY] = Numbered({RunAbilityTexts[0], RunAbilityTexts[1], RunAbilityTexts[2],
                                     RunAbilityTexts[3]}, 1);
        l[vk_POLARITY] = Numbered({"Opposite as current", "Same as current", "Force low",
                                   "Force high"});
        // The repeated "Normal" is kept so that "Low" gets the id 3. Searching this list by text
        // gives 0 for "Normal", so a setting of 2 doesn't survive the way to text and back.
        l[vk_VIDEOSYNC] = Numbered({"Normal", "High", "Normal", "Low"});
        l[vk_YESNO] = Numbered({"No", "Yes"});
        l[vk_COLOUR] = Numbered({"black", "blue", "red", "magenta", "green", "cyan", "yellow",
                                 "white"});
        l[vk_BETABASIC] = Numbered({"3.0", "3.1", "4.0 (128k only)", "4.0 +D (128k tape)",
                                    "4.0 +D (128k disk)"});
        // Id 0 is a prompt and not a format, and it is the default in the four dskformat rows.
        // Code that reads the value has to treat 0 as "not chosen yet"; the real formats are 1 and
        // 2.
        l[vk_DSKIMAGEFORMAT] = Numbered({"Select image format...", "Standard DSK", "Extended DSK"});
        l[vk_TRDHEADTYPE] = TrdTypes();
        l[vk_TRDEXTENT] = Extents();
        l[vk_SIGNALLEVEL] = Numbered({"Low", "High"});
        l[vk_MGTFILETYPE] = MgtFileTypes();
        l[vk_MCODETYPE] = Numbered({"Bytes as numbers", "Bytes as VAL-numbers",
                                    "Byte as smallest number", "Byte(s) as hex string"});
        // Also counted from 1, as the default "1" in ValueKinds and in the tzxmsxheader row stands
        // for "binary data".
        l[vk_MSXTYPE] = Numbered({"binary data", "ASCII text", "tokenized BASIC"}, 1);
        // Ids 0 and 1 serve as the second index of MsxTimingPresets as well, so the two speeds
        // must keep this order and "custom speed" must stay behind them.
        l[vk_MSXBAUD] = Numbered({"1200 baud", "2400 baud", "custom speed"});
        return l;
    }();
    // Catches the -1 that ValueKindIndex gives for an unknown name, as well as numbers past the
    // table, before the index is used.
    if (kind < 0 || kind >= ValueKindCount) return empty;
    return lists[kind];
}

// Builds the choices for a hardware ID, which depend on the hardware type chosen beside it. When
// that type changes, the list has to be fetched again, because an id kept from the old list would
// name a different device or none. The list is made anew and returned by value at each call.
TPickList HardwareIdPickList(int hardwareType) {
    TPickList list;
    // The upper limit is itself a valid type, as in HardwareKinds. A type outside the range gives
    // an empty list and not an error.
    if (hardwareType < 0 || hardwareType > HighestHardwareType120) return list;
    std::string_view ids = HardwareTypes120[hardwareType].ids;
    int n = FieldCount(ids, '|');
    // GetField counts from 1 while the ids count from 0, hence the i - 1: the first name of a type
    // has the id 0.
    for (int i = 1; i <= n; ++i) list.emplace_back(i - 1, GetField(ids, i, '|'));
    return list;
}

// Finds the text for an id by comparing ids, so it also works for lists whose ids don't start at 0
// or aren't in order, such as those of TRDEXTENT and TRDHEADTYPE. In the TRDEXTENT list -1 gives
// "Connected".
bool PickListText(const TPickList& list, int id, std::string& text) {
    for (const auto& [i, t] : list)
        if (i == id) {
            text = t;
            return true;
        }
    // The caller's text is left as it was, so a fallback can be put into it before the call.
    return false;
}

// The way back from text to id, ignoring letter case. The text must be the whole entry: in the
// HEADTYPE list "3 (bytes)" gives 3, but "3" alone finds nothing.
bool PickListId(const TPickList& list, std::string_view text, int& id) {
    for (const auto& [i, t] : list)
        if (SameTextIgnoringCase(t, text)) {
            id = i;
            return true;
        }
    // The id isn't touched on failure. A caller has to look at the return value, since 0 and -1
    // are both ids that occur in these lists.
    return false;
}

}  // namespace vc
