/*
 * Appends ready-made BASIC loaders to a document and reads a ULAplus palette out of a tape file.
 * The Add functions tokenise BASIC text, then append a header and its data in the order in which
 * the LOAD commands ask for them, ending with a placeholder program for the user to replace. Turbo
 * loaders also put a timing block after the headers and data to be loaded fast. They stop with
 * false at the first failed step and don't remove blocks added before it. Fixed data comes from
 * the build or from numbered files in a settable folder.
 */
#include "formats/basicloaders.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include "formats/screen/basickeywords.h"
#include "formats/screen/basicnumber.h"
#include "formats/screen/basictokeniser.h"
#include "formats/screen/spectrumcolors.h"
#include "model/blocksearch.h"
#include "model/headerediting.h"
#include "model/newblocks.h"
#include "model/userinterface.h"
#include "resources/loaders/loaderdata.h"

namespace vc {

namespace {

// Built on first use, so it is ready even for a call made during static initialisation. Empty
// means that LoaderDataFolder works out the folder itself.
std::string& DataFolderSetting() {
    static std::string folder;
    return folder;
}

// The pattern must hold exactly three %d. Colour 1 in kColourLine10 gives "10 BORDER 1: PAPER 1:
// INK 1: CLS", with ink and paper alike so that loading messages don't show.
std::string Fill(const char* pattern, int a, int b, int c) {
    char buf[256];
    std::snprintf(buf, sizeof buf, pattern, a, b, c);
    return buf;
}

const char* const kColourLine10 = "10 BORDER %d: PAPER %d: INK %d: CLS";
// CLEAR 64035 keeps BASIC below 64036, the address that the turbo loader lines call with USR.
const char* const kColourLine1 = "1 BORDER %d: PAPER %d: INK %d: CLEAR 64035";

// Code 0x13 is BRIGHT, switched on before the text and off after it. The escape is a literal of
// its own because the E of "Enter" would be read as another hex digit, and the closing pair needs
// its length given because it ends in a zero byte.
std::string PlaceholderRem(int line) {
    return std::to_string(line) + " REM \x13\x01" + "Enter your program here or paste it with clipboard function" +
           std::string("\x13\x00", 2);
}
std::string OptionalCodeRem(int line) {
    return std::to_string(line) + " REM \x13\x01" + "Add optional code LOADings here, beginning with LET l=USR 64036" +
           std::string("\x13\x00", 2);
}

bool Convert(const TStringList& lines, RawBytes& program, BasicDialect dialect = kDialect48K) {
    return BasicTextToProgram(lines, program, dialect);
}

int Length(const RawBytes& b) { return static_cast<int>(b.size()); }

// A program header with its program block.
bool AddProgram(TSpectrumFile& doc, const TStringList& lines, int line, const std::string& name) {
    RawBytes program;
    if (!Convert(lines, program)) return false;
    return NewTapeProgramLineHeader(doc, Length(program), 0, line, name, -1) &&
           NewDataBlock(doc, programblock, Length(program), program, -1, false);
}

bool AddPlaceholder(TSpectrumFile& doc, const std::string& programName) {
    return AddProgram(doc, {PlaceholderRem(1), "2 PAPER 7: INK 0"}, 1, programName);
}

// Callers add this directly after the header or data block it belongs to, so a turbo file needs
// two of them.
void AddTurboAddition(TSpectrumFile& doc, int pause) {
    doc.AddInfoBlockWithPause(tzxturbodata,
                              {int64_t{kTurboPilotPulse}, int64_t{kTurboSync1}, int64_t{kTurboSync2},
                               int64_t{kTurboZeroPulse}, int64_t{kTurboOnePulse}, int64_t{kTurboPilotPulses},
                               int64_t{kTurboLastBits}},
                              pause, true);
}

// A Spectrum screen is three pixel thirds of 2048 bytes and 768 attributes. The banner fills the
// middle third: 2048 + 2048 + 2048 + 768 = 6912. Attribute 0x38 is black ink on white paper.
RawBytes LoadingScreen() {
    RawBytes banner;
    LoadRCDataText(10001, banner);
    return std::string(2048, '\0') + banner + std::string(2048, '\0') + std::string(768, '\x38');
}

// Gets no timing blocks, so the routine loads at normal speed, and it must stand on the tape
// before the first turbo block. The name has to match LOAD "turboload"CODE in both turbo loaders.
bool AddTurboRoutine(TSpectrumFile& doc) {
    RawBytes code;
    if (!LoadRCDataText(11000, code)) {
        UserInterface().ShowMessage("The turbo loader routine is not part of this build!");
        return false;
    }
    return NewTapeBytesHeader(doc, kTurboRoutineStart, Length(code), "turboload", -1) &&
           NewDataBlock(doc, standardblock, Length(code), code, -1, false);
}

// The turbo-timed placeholder program.
bool AddTurboPlaceholder(TSpectrumFile& doc, const std::string& programName, int headerPause) {
    // AddProgram can't be used here, because a timing block has to go between the header and its
    // data.
    RawBytes program;
    if (!Convert({PlaceholderRem(1), "2 PAPER 7: INK 0"}, program)) return false;
    if (!NewTapeProgramLineHeader(doc, Length(program), 0, 1, programName, -1)) return false;
    AddTurboAddition(doc, headerPause);
    if (!NewDataBlock(doc, programblock, Length(program), program, -1, false)) return false;
    AddTurboAddition(doc, 1000);
    return true;
}

// Describes one Beta BASIC kind. lineZero and resource are the numbers of data files, start is the
// load address of a code file, and codeCount tells how many entries of codes are filled.
struct TBetaKind {
    int lineZero;
    int rt;
    const char* loaderName;
    int autostart;
    struct Code {
        const char* name;
        int start;
        int resource;
    } codes[2];
    int codeCount;
};

// Indexed by kind - 5. The first code file starts at rt + 1 in each row, as 47271 after 47270,
// because the loader runs CLEAR rt before loading it; change both together.
const TBetaKind kBetaKinds[5] = {
    {30001, 47270, "BB1", 0, {{"BB2", 47271, 30000}, {}}, 1},
    {31001, 46959, "Beta 3.1", 2, {{"cBeta 3.1", 46960, 31000}, {}}, 1},
    {32002, 46279, "Beta Basic", 2, {{"bbc1", 46280, 32000}, {"bbc2", 16384, 32001}}, 2},
    {32002, 46285, "Beta Basic", 2, {{"bbc1", 46286, 32010}, {"bbc2", 16384, 32011}}, 2},
    {32002, 46285, "Autoload", 2, {{"bbc1", 46286, 32010}, {"bbc2", 16384, 32011}}, 2},
};

TStringList BetaLoaderText(int kind, const std::string& programName) {
    switch (kind) {
    case 5:
        return {"1 CLEAR rt: LOAD \"BB2\"CODE", "2 RANDOMIZE USR 58419", "3 LOAD \"" + programName + "\""};
    case 6:
        return {"1 LET rt=PEEK 23730+256*PEEK 23731: SAVE \"Beta 3.1\" LINE 2: POKE PEEK 23631+256*PEEK "
                "23632+2,181: SAVE \"cBeta 3.1\"CODE rt+1,65536-rt: STOP",
                "2 BORDER 0: PAPER 0: INK 7: CLEAR rt: LOAD \"cBeta 3.1\"CODE",
                "3 CLS : RANDOMIZE USR 46962: RANDOMIZE USR 58419", "4 LOAD \"" + programName + "\""};
    case 7:
    case 8:
        return {"1 LET rt=PEEK 23730+256*PEEK 23731: SAVE \"Beta Basic\" LINE 2: LET ch=PEEK 23631+256*PEEK "
                "23632: POKE ch,27: POKE ch+1,17: POKE ch+2,27: POKE ch+3,17: SAVE \"bbc1\"CODE rt+1,65367-rt: "
                "RANDOMIZE USR 63039: RANDOMIZE USR 59910: SAVE \"bbc2\"CODE 16384,6144: CLS : STOP",
                "2 CLEAR rt: LOAD \"bbc1\"CODE : RANDOMIZE USR 63039: INK 7: LOAD \"bbc2\"CODE 16384: RANDOMIZE "
                "USR 16640: INK 0: CLS : RANDOMIZE USR 58419",
                "3 LOAD \"" + programName + "\""};
    // Kind 9, the disk version: the caller has already refused numbers outside 5 to 9.
    default:
        return {"1 LET rt=PEEK 23730+256*PEEK 23731: SAVE d*\"Beta Basic\" LINE 2: LET ch=PEEK 23631+256*PEEK "
                "23632: POKE ch,27: POKE ch+1,17: POKE ch+2,27: POKE ch+3,17: SAVE d*\"bbc1\"CODE rt+1,65367-rt: "
                "RANDOMIZE USR 63039: RANDOMIZE USR 59910: SAVE d*\"bbc2\"CODE 16384,6144: CLS : STOP",
                "2 CLEAR rt: LOAD d*\"bbc1\"CODE : RANDOMIZE USR 63039: INK 7: LOAD d*\"bbc2\"CODE 16384: "
                "RANDOMIZE USR 16640: INK 0: CLS : RANDOMIZE USR 58419",
                "3 LOAD d*\"" + programName + "\""};
    }
}

}  // namespace

// A folder that was set wins, then XDG_DATA_HOME, then HOME, then the current directory. Each
// result ends in a slash, so a file name can be appended directly.
std::string LoaderDataFolder() {
    if (!DataFolderSetting().empty()) return DataFolderSetting();
    // A relative path is ignored, as the XDG rules ask for an absolute one.
    if (const char* h = std::getenv("XDG_DATA_HOME"); h && h[0] == '/') return std::string(h) + "/vellumcrag/";
    if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.local/share/vellumcrag/";
    return "./";
}

void SetLoaderDataFolder(const std::string& folder) {
    // Emptiness is tested first because back() needs at least one character. "/data" is stored as
    // "/data/", while an empty folder brings the default search back.
    DataFolderSetting() = folder.empty() || folder.back() == '/' ? folder : folder + "/";
}

// Two numbers are served from data built into the program; any other is read from a file, so 30000
// means 30000.bin. The buffer is cleared first and stays empty on failure.
bool LoadRCDataText(int resourceId, RawBytes& s) {
    s.clear();
    if (resourceId == 10001) {
        s = RawBytes(BannerPicture());
        return !s.empty();
    }
    if (resourceId == 11000) {
        s = RawBytes(TurboLoaderCode());
        return !s.empty();
    }
    std::ifstream in(LoaderDataFolder() + std::to_string(resourceId) + ".bin", std::ios::binary);
    if (!in) return false;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (!in.good() && !in.eof()) return false;
    s = bytes.str();
    return true;
}

bool AddStandardLoader(TSpectrumFile& doc, int colour, const std::string& loaderName,
                       const std::string& programName) {
    return AddProgram(doc, {Fill(kColourLine10, colour, colour, colour), "20 LOAD \"" + programName + "\""}, 10,
                      loaderName) &&
           AddPlaceholder(doc, programName);
}

bool AddScreenLoader(TSpectrumFile& doc, int colour, const std::string& loaderName, const std::string& screenName,
                     const std::string& programName) {
    if (!AddProgram(doc,
                    {Fill(kColourLine10, colour, colour, colour),
                     "20 LOAD \"" + screenName + "\" SCREEN$: INK 7: PAPER 7: LOAD \"" + programName + "\"",
                     "30 INK 0"},
                    10, loaderName))
        return false;
    if (!NewTapeScreenHeader(doc, screenName, -1)) return false;
    // The fixed length refuses a banner of another size.
    if (!NewDataBlock(doc, screensblock, 6912, LoadingScreen(), -1, false)) return false;
    return AddPlaceholder(doc, programName);
}

bool AddTurboLoader(TSpectrumFile& doc, int colour, const std::string& loaderName,
                    const std::string& programName) {
    if (!AddProgram(doc,
                    {Fill(kColourLine1, colour, colour, colour),
                     "2 LOAD \"turboload\"CODE: LET l=USR 64036: LOAD \"\"CODE : REM Workaround for bug",
                     OptionalCodeRem(3), "4 LET l=USR 64036: LOAD \"" + programName + "\""},
                    0, loaderName))
        return false;
    if (!AddTurboRoutine(doc)) return false;
    // The one-byte file the second line loads: the first turbo load after the routine arrives.
    if (!NewTapeBytesHeader(doc, 0, 1, "", 0)) return false;
    // One timing block for the header and another for the data byte, both without a pause.
    AddTurboAddition(doc, 0);
    if (!NewDataBlock(doc, standardblock, 1, std::string(1, '\0'), -1, false)) return false;
    AddTurboAddition(doc, 0);
    return AddTurboPlaceholder(doc, programName, 0);
}

// Here the screen is the first turbo load after the routine, so no one-byte file comes between
// them.
bool AddTurboScreenLoader(TSpectrumFile& doc, int colour, const std::string& loaderName,
                          const std::string& screenName, const std::string& programName) {
    if (!AddProgram(doc,
                    {Fill(kColourLine1, colour, colour, colour), "2 LOAD \"turboload\"CODE",
                     "3 LET l=USR 64036: LOAD \"" + screenName + "\"SCREEN$: INK 7: PAPER 7", OptionalCodeRem(4),
                     "5 LET l=USR 64036: LOAD \"" + programName + "\""},
                    0, loaderName))
        return false;
    if (!AddTurboRoutine(doc)) return false;
    if (!NewTapeScreenHeader(doc, screenName, -1)) return false;
    AddTurboAddition(doc, 1000);
    const RawBytes screen = LoadingScreen();
    // Takes the length from the built picture, unlike AddScreenLoader, which passes 6912.
    if (!NewDataBlock(doc, screensblock, Length(screen), screen, -1, false)) return false;
    AddTurboAddition(doc, 1000);
    return AddTurboPlaceholder(doc, programName, 1000);
}

// Reads the needed files as a trial and drops their contents. It shows no message and touches no
// document, so it can be asked before a kind is offered.
bool BetaBasicLoaderAvailable(int kind) {
    if (kind < 5 || kind > 9) return false;
    const TBetaKind& k = kBetaKinds[kind - 5];
    RawBytes probe;
    if (!LoadRCDataText(k.lineZero, probe)) return false;
    for (int c = 0; c < k.codeCount; ++c)
        if (!LoadRCDataText(k.codes[c].resource, probe)) return false;
    return true;
}

bool AddBetaBasicLoader(TSpectrumFile& doc, int kind, const std::string& programName) {
    if (kind < 5 || kind > 9) return false;
    const TBetaKind& k = kBetaKinds[kind - 5];
    // The interpreter is another party's code: it comes from the user's files or not at all.
    RawBytes lineZero;
    RawBytes codes[2];
    std::string missing;
    // Collects all missing names instead of stopping at the first, as in "32000.bin, 32001.bin".
    // This runs before anything is appended, so a missing file leaves the document unchanged.
    auto need = [&](int id, RawBytes& into) {
        if (!LoadRCDataText(id, into)) missing += (missing.empty() ? "" : ", ") + std::to_string(id) + ".bin";
    };
    need(k.lineZero, lineZero);
    for (int c = 0; c < k.codeCount; ++c) need(k.codes[c].resource, codes[c]);
    if (!missing.empty()) {
        UserInterface().ShowMessage("The Beta BASIC interpreter files are missing from " + LoaderDataFolder() +
                                    ": " + missing + "!");
        return false;
    }
    const bool disk = kind == 9;
    RawBytes loader;
    if (!Convert(BetaLoaderText(kind, programName), loader)) return false;
    const RawBytes program = lineZero + loader;
    // The loader runs CLEAR rt without having set rt itself, so the value travels as a saved
    // variable behind the program. The header must therefore state both lengths.
    const RawBytes variables = EncodeLongNumericVariable("rt", EncodeZXNumber(k.rt));
    const bool header =
        disk ? NewMgtProgramLineHeader(doc, "", Length(program), Length(variables), 2, 0, "Autoload", "..")
             : NewTapeProgramLineHeader(doc, Length(program), Length(variables), k.autostart, k.loaderName, -1);
    if (!header) return false;
    if (!NewDataBlock(doc, programblock, Length(program), program, -1, false)) return false;
    if (!NewDataBlock(doc, varsblock, Length(variables), variables, -1, true)) return false;
    // Code files are appended in the order in which the loader asks for them, bbc1 before bbc2.
    for (int c = 0; c < k.codeCount; ++c) {
        const auto& code = k.codes[c];
        const bool ok = disk ? NewMgtBytesHeader(doc, "", code.start, Length(codes[c]), 0, code.name, "..")
                             : NewTapeBytesHeader(doc, code.start, Length(codes[c]), code.name, -1);
        if (!ok || !NewDataBlock(doc, standardblock, Length(codes[c]), codes[c], -1, false)) return false;
    }
    TStringList placeholder = disk ? TStringList{"1 CLS: RANDOMIZE USR 58419: DELETE 1 TO 1", PlaceholderRem(2)}
                                   : TStringList{PlaceholderRem(1)};
    RawBytes text;
    // DELETE is a Beta BASIC keyword, so the 48K dialect used for the loader wouldn't do here.
    if (!Convert(placeholder, text, kDialectBetaBasic3)) return false;
    // The user's program gets the same leading bytes as the loader, since loading it replaces the
    // loader.
    const RawBytes user = lineZero + text;
    const bool ok = disk ? NewMgtProgramLineHeader(doc, "", Length(user), 0, 0, 0, programName, "..")
                         : NewTapeProgramLineHeader(doc, Length(user), 0, 0, programName, -1);
    return ok && NewDataBlock(doc, programblock, Length(user), user, -1, false);
}

// The palette is written after the last check has passed, so a failure shows a message and leaves
// the caller's colours as they were.
bool LoadUlaPlusPaletteFromTap(const std::string& fileName, std::array<uint8_t, 64>& palette) {
    auto fail = [](const std::string& text) {
        UserInterface().ShowMessage(text);
        return false;
    };
    std::ifstream in(fileName, std::ios::binary);
    if (!in) return fail("Cannot open file \"" + fileName + "\".");
    const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return fail("File read error!");
    TSpectrumFile scratch;
    if (scratch.LoadFromStream(data, fileName, static_cast<int64_t>(data.size()), 0, nullptr, true, true, false) !=
        wendletapefile)
        return fail("File must be a TAP file containing an ULA Plus palette!");
    ExplodeAllBlocks(scratch, false);
    int index = -1;
    if (!FindBlockOfType(scratch, 0, programblock, index)) return fail("File must contain a Basic program block!");
    blocktypes type;
    std::string values;
    RawBytes program;
    int length = 0, pause = 0;
    if (!scratch.GetBlock(index, type, values, program, length, pause, 0))
        return fail("Error reading Basic program block!");
    // Cuts the data to the stated length without ever padding it: 160 bytes with a length of 151
    // become 151. A negative length counts as 0 instead of turning into a huge unsigned size.
    program.resize(std::min<size_t>(program.size(), static_cast<size_t>(std::max(length, 0))));
    // Checked first, so the comparison and back() below work on a program that isn't empty.
    if (program.size() != 151) return fail("Basic program must have 151 bytes length!");
    if (program.compare(0, PaletteLoaderHead.size(),
                        std::string(PaletteLoaderHead.begin(), PaletteLoaderHead.end())) != 0 ||
        static_cast<uint8_t>(program.back()) != zxcode::Enter)
        return fail("Basic program needs specified palette loader!");
    // What lies between the loader head and the final Enter is the palette. With 151 bytes in all,
    // 64 colours remain when the head has 86 bytes: 151 - 86 - 1 = 64.
    const RawBytes body = program.substr(PaletteLoaderHead.size(), program.size() - PaletteLoaderHead.size() - 1);
    // Fails if PaletteLoaderHead has any other length, which keeps the loop below within the body.
    if (body.size() != palette.size()) return fail("Internal error!");
    for (size_t i = 0; i < palette.size(); ++i) palette[i] = static_cast<uint8_t>(body[i]);
    return true;
}

}  // namespace vc
