// The builders: the value list and the memory editor's bytes made into blocks of the working
// document. Value n of a block is row n's text; a number read with a default takes the default
// when the text is empty or no number.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

#include "dialogs/composer/composercore.h"
#include "dialogs/composer/composerdialogs.h"
#include "formats/basicloaders.h"
#include "formats/formats.h"
#include "formats/screen/basickeywords.h"
#include "formats/screen/basictokeniser.h"
#include "formats/tape/cswformat.h"
#include "formats/tape/newkcsblock.h"
#include "formats/tape/tzxcontrol.h"
#include "formats/tape/tzxwords.h"
#include "model/blockformats.h"
#include "model/blocksearch.h"
#include "model/crc32.h"
#include "model/diskinfo.h"
#include "model/newblocks.h"
#include "model/snapshotmemory.h"
#include "model/textfields.h"

namespace vc {

// All rows of the value list in one string, separated by the byte 1, so that commas and line ends
// inside a row do not split it. Rows count from 1.
struct TComposerCore::Values {
    std::string joined;
    std::string Text(int n) const { return GetField(joined, n, '\x01'); }
    int Int(int n, int defaultValue) const { return StrToIntDefault(Text(n), defaultValue); }
};

namespace {

// Strips spaces and control characters, that is bytes up to 32, from both ends. The cast to
// unsigned char matters: with a signed char, bytes from 128 up would be negative and be stripped
// as well.
std::string Trimmed(std::string_view text) {
    size_t a = 0, b = text.size();
    while (a < b && static_cast<unsigned char>(text[a]) <= ' ') ++a;
    while (b > a && static_cast<unsigned char>(text[b - 1]) <= ' ') --b;
    return std::string(text.substr(a, b - a));
}

// Takes the text by value because RemoveLineFeeds edits in place; the caller's string stays as it
// was.
std::string WithoutLineFeeds(std::string text) {
    RemoveLineFeeds(text);
    return text;
}

// Limits the text to max bytes. The builders pass 255, the most a one-byte length can express.
std::string Cut(std::string text, size_t max) {
    if (text.size() > max) text.resize(max);
    return text;
}

// Accepts both separators, so a Windows path is split the same way on every platform. A path that
// ends in a separator gives an empty name.
std::string FileNamePart(std::string_view path) {
    size_t p = path.find_last_of("/\\");
    return std::string(p == std::string_view::npos ? path : path.substr(p + 1));
}

// Returns the last extension with its dot: "a.b.z80" gives ".z80". The directory is removed first,
// so the dot in "games.old/demo" is not taken for the start of an extension.
std::string FileExtension(std::string_view path) {
    std::string name = FileNamePart(path);
    size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot);
}

// The cast to unsigned char is needed because toupper is undefined for negative values, which
// bytes from 128 up can be where char is signed.
std::string Upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// Looks up a 0-based index and gives an empty text when it is out of range. Callers can therefore
// pass a number straight from a row without reading past the table.
const char* NameOf(const char* const* names, int count, int index) {
    return index >= 0 && index < count ? names[index] : "";
}

// A number argument of a block description.
int64_t Num(int v) { return v; }

}  // namespace

// Tests the text against a number of lines (separated by carriage returns) and of characters per
// line; a negative limit turns its test off. Returns whether the text fits or, with ask set,
// whether the user accepts one that does not. The text is changed only by the cut to maxLength.
bool CheckTextLimits(std::string& text, int maxLines, int maxChars, int maxLength, bool ask) {
    int lines = FieldCount(text, '\r');
    // An empty text counts as no lines, whatever FieldCount makes of it.
    if (text.empty()) lines = 0;
    bool within = maxLines < 0 || lines <= maxLines;
    if (within && maxChars >= 0)
        for (int i = 1; i <= lines && within; ++i) {
            // The line feeds go before the line is measured, so in a CR LF text the feed that
            // starts each following line does not count as a character.
            std::string line = GetField(text, i, '\r');
            RemoveLineFeeds(line);
            within = static_cast<int>(line.size()) <= maxChars;
        }
    // The cut is silent and leaves the result alone: with limits of 1 line, no character limit and
    // a length of 255, a single line of 300 bytes is shortened to 255 and still counts as fitting.
    // The tests above have already seen the uncut text.
    if (maxLength >= 0 && static_cast<int>(text.size()) > maxLength)
        text.resize(static_cast<size_t>(maxLength));
    if (!ask || within) return within;
    // Only the limits in force are named. With 30 characters and 8 lines the question reads "You
    // should not use more than 30 characters per line and more than 8 lines. Create block
    // anyway?".
    std::string q = "You should not use";
    if (maxChars >= 0) q += " more than " + std::to_string(maxChars) + " characters";
    if (maxChars >= 0 && maxLines >= 0) q += " per line and";
    if (maxLines >= 0) q += " more than " + std::to_string(maxLines) + " lines";
    q += ". Create block anyway?";
    return UserInterface().Ask(q, false) == TAnswer::Yes;
}

// Appends the source blocks of the given types in their order and keeps their grouping. Each
// copied block is compared with the previously copied one, so a group stays together even when a
// block in its middle is left out.
void CopyBlocksOfTypes(const TSpectrumFile& source, TSpectrumFile& target, const Tblockarray& types) {
    bool any = false;
    int lastGroup = 0;
    for (int i = 0; i < source.BlockCount(); ++i) {
        if (!BlockTypeInArray(source.GetBlockType(i), types)) continue;
        int group = source.GetGroup(i);
        // The last argument joins the block to the group before it. Copied blocks of groups 3, 3,
        // 5 get false, true, false. The test of any keeps the first one from joining just because
        // its group number equals the starting value 0 of lastGroup.
        source.AppendBlockTo(target, i, false, any && group == lastGroup);
        any = true;
        lastGroup = group;
    }
}

// Shows the message and returns false, so that a builder can leave with "return Refuse(...)".
// Setting told_ keeps BuildBlock from adding its general message to this one.
bool TComposerCore::Refuse(std::string_view message) {
    told_ = true;
    UserInterface().ShowMessage(std::string(message));
    return false;
}

// Refuses because of one row; valueNumber is the row's number, from which the descriptor supplies
// the label for the message. Without a descriptor the label is empty.
bool TComposerCore::RefuseValue(int valueNumber, std::string_view reason) {
    const TBlockDescriptor* d = Descriptor();
    std::string label = d ? GetValueEntry(*d, valueNumber).Label : std::string();
    return Refuse(RefusedValueMessage(label, reason));
}

// Fails without a message of its own, for cases such as a question the user has answered with no.
// As told_ is set, BuildBlock stays quiet too.
bool TComposerCore::Decline() {
    told_ = true;
    return false;
}

// Checks silently first and asks only when the text does not fit. A true result means the block
// may be built, either because the text fits or because the user agreed; in both cases the text
// has been cut to maxLength.
bool TComposerCore::CheckTextLimitsAsk(std::string& text, int maxLines, int maxChars, int maxLength) {
    std::string before = text;
    bool ok = CheckTextLimits(text, maxLines, maxChars, maxLength, false);
    if (ok) return true;
    // The first check may have cut the text. The question has to judge the full text again: if
    // only the part behind the cut broke a limit, the shortened text would pass and nobody would
    // be asked.
    text = before;
    told_ = true;
    return CheckTextLimits(text, maxLines, maxChars, maxLength, true);
}

// The entry point for a build: it resets told_, empties the working document, lets BuildFor pick
// the builder and makes sure that a failure is explained. Builders signal failure by returning
// false and set told_ when the user has already heard of it.
bool TComposerCore::BuildBlock() {
    told_ = false;
    const TBlockDescriptor* d = Descriptor();
    if (!d) return Refuse("This block type cannot be composed!");
    // The snapshot headers are exempt because BuildMgtSnapshot can take its data from the blocks
    // already loaded in the working document. It clears the document itself when it reads from a
    // file instead.
    if (CurrentBlockType != mgt48ksnapshotheader && CurrentBlockType != mgt128ksnapshotheader)
        WorkingFile.Clear();
    bool ok = false;
    {
        // The document operations the builders call may tell the user themselves.
        TTellingUserInterface telling;
        ok = BuildFor(CurrentBlockType);
        // This has to be read inside the braces, while telling still exists. A message shown by a
        // called operation then counts like one from Refuse.
        if (telling.told) told_ = true;
    }
    // The fallback for a builder that returned false and said nothing, so no failure passes
    // silently.
    if (!ok && !told_)
        Refuse(std::string("The block \"") + d->Caption + "\" cannot be built from these values!");
    return ok;
}

// Chooses the builder in stages: the snapshot headers, then BuildInfo, which reports through
// handled whether it knows the type, then the listed types whose content is the memory editor's
// bytes. What remains goes to BuildHeader. A new type with data must be listed here as well as in
// BuildData, or BuildHeader will refuse it.
bool TComposerCore::BuildFor(blocktypes type) {
    Values v{JoinValues(1)};
    if (type == mgt48ksnapshotheader || type == mgt128ksnapshotheader) return BuildMgtSnapshot(type, v);
    bool handled = false;
    bool ok = BuildInfo(type, v, handled);
    if (handled) return ok;
    switch (type) {
        case romblock: case screensblock: case sysvarblock: case channelblock: case programblock:
        case varsblock: case stacksblock: case mcodeblock: case udgblock: case standardblock:
        case extendeddatablock: case extendedfragmentblock: case timexhicolorscreensblock:
        case mltscreensblock: case pixelsscreenblock: case customblock: case brokenblock:
        case brokencustomblock: case fragmentblock: case filecontent: case tzxexceptionruleblock:
        case tzxcustominfoblock: case tzxpictureblock: case ulapluspalette: case ctileblock:
        case btileblock: case wtileblock: case tzxasciiblock: case tzxdirectrecording:
        case tzxc64block: case tzxc64turboblock: case tzxsnapshotblock: case tzxquilpadblock:
        case tzxseparatescreensblock: case colouredcharmap: case transparentcharmap: case metablock:
        case cswrecordingblock: case pzxdatablock: case tzxmsxheader: case tzxmsxdata: case tzxkcsdata:
            return BuildData(type, v);
        case remlinecode: case datalinecode: return BuildLineCode(type, v);
        case tzxgeneralizeddatablock: return BuildGeneralizedData(v);
        default: return BuildHeader(type, v);
    }
}

// Builds the tape and disk file headers. For these the memory editor holds the file name rather
// than block data, and the rows used start at 2. The row numbers differ between related types,
// because an extra row moves those after it down by one.
bool TComposerCore::BuildHeader(blocktypes type, const Values& v) {
    TSpectrumFile& f = WorkingFile;
    const std::string& name = Memory;
    switch (type) {
        case tapeprogramheader: return NewTapeProgramHeader(f, v.Int(2, 0), v.Int(3, 0), name, v.Int(4, -1));
        case tapeprogramlineheader:
            return NewTapeProgramLineHeader(f, v.Int(2, 0), v.Int(3, 0), v.Int(4, 0), name, v.Int(5, -1));
        case tapenumheader: return NewTapeNumArrayHeader(f, v.Text(2), v.Int(3, 0), name, v.Int(4, -1));
        case tapealphaheader: return NewTapeCharArrayHeader(f, v.Text(2), v.Int(3, 0), name, v.Int(4, -1));
        case tapebyteheader: return NewTapeBytesHeader(f, v.Int(2, 0), v.Int(3, 0), name, v.Int(4, -1));
        case tapescreensheader: return NewTapeScreenHeader(f, name, v.Int(2, -1));
        case tapecustomheader:
            return NewTapeCustomHeader(f, v.Int(2, 3), v.Int(3, 0), v.Int(4, 0), v.Int(5, 0), name, v.Int(6, -1));
        case tapebrokenheader:
            return NewTapeBrokenHeader(f, v.Int(2, 3), v.Int(3, 0), v.Int(4, 0), v.Int(5, 0), v.Int(6, 0), name,
                                       v.Int(7, -1));
        case dskprogramheader: return NewDskProgramHeader(f, v.Int(2, 0), v.Int(3, 0), name, v.Text(4));
        case dskprogramlineheader:
            return NewDskProgramLineHeader(f, v.Int(2, 0), v.Int(3, 0), v.Int(4, 0), name, v.Text(5));
        case dsknumheader: return NewDskNumArrayHeader(f, v.Text(2), v.Int(3, 0), name, v.Text(4));
        case dskalphaheader: return NewDskCharArrayHeader(f, v.Text(2), v.Int(3, 0), name, v.Text(4));
        case dskbyteheader: return NewDskBytesHeader(f, v.Int(2, 0), v.Int(3, 0), name, v.Text(4));
        case dskscreensheader: return NewDskScreenHeader(f, name, v.Text(2));
        case dskcustomheader:
            return NewDskCustomHeader(f, v.Int(2, 3), v.Int(3, 0), v.Int(4, 0), v.Int(5, 0), name, v.Text(6));
        case dskbrokenheader:
            return NewDskBrokenHeader(f, v.Int(2, 3), v.Int(3, 0), v.Int(4, 0), v.Int(5, 0), v.Int(6, 0), name,
                                      v.Text(7));
        case dskheaderless: return NewDskHeaderlessEntry(f, name, v.Text(2));
        case trdprogramheader: return NewTrdProgramHeader(f, v.Int(2, 0), v.Int(3, 0), name);
        case trdprogramlineheader: return NewTrdProgramLineHeader(f, v.Int(2, 0), v.Int(3, 0), v.Int(4, 0), name);
        case trdnumheader: return NewTrdNumArrayHeader(f, v.Text(2), v.Int(3, 0), name);
        case trdalphaheader: return NewTrdCharArrayHeader(f, v.Text(2), v.Int(3, 0), name);
        case trdbyteheader: return NewTrdBytesHeader(f, v.Int(2, 0), v.Int(3, 0), name);
        case trdscreensheader: return NewTrdScreenHeader(f, name);
        case trdcustomheader: {
            // The default -1 makes an empty row fail the range test instead of becoming code 0.
            // The test must precede the cast to char, which would otherwise shorten the number: 67
            // becomes 'C', while 323 would end up as 'C' too.
            int code = v.Int(2, -1);
            if (code < 0 || code > 255) return RefuseValue(2, "the TR-DOS file type must be a character code 0..255.");
            return NewTrdCustomHeader(f, static_cast<char>(code), v.Int(3, 0), v.Int(4, 0), v.Int(5, -1), name);
        }
        case trdprintheader: return NewTrdPrintHeader(f, v.Int(2, -1), name, v.Int(3, 0));
        case mgtprogramheader:
            return NewMgtProgramHeader(f, v.Text(6), v.Int(2, 0), v.Int(3, 0), v.Int(5, 0), name, v.Text(4));
        case mgtprogramlineheader:
            // Compared with mgtprogramheader there is one more number in row 4, so the rows 4, 5
            // and 6 used there are 5, 6 and 7 here.
            return NewMgtProgramLineHeader(f, v.Text(7), v.Int(2, 0), v.Int(3, 0), v.Int(4, 0), v.Int(6, 0), name,
                                           v.Text(5));
        case mgtnumheader:
            return NewMgtNumArrayHeader(f, v.Text(6), v.Text(2), v.Int(3, 0), v.Int(5, 0), name, v.Text(4));
        case mgtalphaheader:
            return NewMgtCharArrayHeader(f, v.Text(6), v.Text(2), v.Int(3, 0), v.Int(5, 0), name, v.Text(4));
        // The fixed 0 takes the place of the number that the autostart type below reads from row
        // 5. Without that row, the last text is in row 5 instead of 6.
        case mgtbyteheader: return NewMgtBytesHeader(f, v.Text(5), v.Int(2, 0), v.Int(3, 0), 0, name, v.Text(4));
        case mgtbyteautostartheader:
            return NewMgtBytesHeader(f, v.Text(6), v.Int(2, 0), v.Int(3, 0), v.Int(5, 0), name, v.Text(4));
        // As with the bytes headers, 0 replaces the row that only the autostart type has, and the
        // last text moves from row 4 to row 3.
        case mgtscreensheader: return NewMgtScreenHeader(f, v.Text(3), 0, name, v.Text(2));
        case mgtscreensautostartheader: return NewMgtScreenHeader(f, v.Text(4), v.Int(3, 0), name, v.Text(2));
        case mgtcustomheader: {
            int fileType = v.Int(2, 4), headerType = v.Int(3, 3);
            // Both numbers are tested here so that the message can name the row. 31 is the largest
            // value of five bits and 255 that of a byte; empty rows give 4 and 3, which pass.
            if (fileType < 0 || fileType > 31) return RefuseValue(2, "the MGT file type must be 0..31.");
            if (headerType < 0 || headerType > 255) return RefuseValue(3, "the header type must be 0..255.");
            return NewMgtCustomHeader(f, v.Text(9), fileType, headerType, v.Int(4, 0), v.Int(5, 0), v.Int(6, 0),
                                      v.Int(7, 0), name, v.Text(8));
        }
        case mgtopentypeheader: return NewMgtOpentypeHeader(f, v.Text(4), name, v.Int(2, 0), v.Text(3));
        case mgtexecuteheader: return NewMgtExecuteHeader(f, v.Text(3), name, v.Text(2));
        case mgtcreateheader: return NewMgtCreateHeader(f, v.Text(4), v.Int(2, 0), name, v.Text(3));
        case mgtunidossubdir: return NewMgtSubdirectory(f, v.Text(4), v.Int(2, 0), name, v.Text(3));
        default: break;
    }
    const TBlockDescriptor* d = Descriptor();
    // Reached by types that BuildFor passed on by default and that have no case above.
    return Refuse(std::string("The block \"") + (d ? d->Caption : "") + "\" cannot be built here!");
}

// Builds the blocks whose content is the memory editor's bytes. For many types row 1 states the
// length, which must agree with the number of bytes held; the remaining rows supply the arguments.
// A plain false without a message leaves the explanation to BuildBlock.
bool TComposerCore::BuildData(blocktypes type, const Values& v) {
    TSpectrumFile& f = WorkingFile;
    const int n = static_cast<int>(Memory.size());
    const std::string& data = Memory;
    // Compares the length in row 1 with the bytes really held, since both go into the new block
    // and must describe the same data. With 100 in the row and 96 bytes held, the message says "it
    // is 100 but the memory editor holds 96 bytes.".
    auto lengthMatches = [&](int length) {
        if (length == n) return true;
        RefuseValue(1, "it is " + std::to_string(length) + " but the memory editor holds " +
                           std::to_string(n) + " bytes.");
        return false;
    };
    switch (type) {
        case romblock: case screensblock: case sysvarblock: case channelblock: case programblock:
        case varsblock: case stacksblock: case mcodeblock: case udgblock: case standardblock:
        case timexhicolorscreensblock: case mltscreensblock: case pixelsscreenblock:
            if (!lengthMatches(v.Int(1, 0))) return false;
            return NewDataBlock(f, type, v.Int(1, 0), data, v.Int(2, -1), false);
        case extendeddatablock: case extendedfragmentblock:
            if (!lengthMatches(v.Int(1, 0))) return false;
            // These two types take nothing but the length from the rows, so -1 is passed where the
            // case above reads row 2.
            return NewDataBlock(f, type, v.Int(1, 0), data, -1, false);
        case customblock:
            if (!lengthMatches(v.Int(1, 0))) return false;
            return NewCustomDataBlock(f, v.Int(1, 0), v.Int(2, 0), data, v.Int(3, -1));
        case brokenblock:
            if (!lengthMatches(v.Int(1, 0))) return false;
            return NewBrokenDataBlock(f, v.Int(1, 0), v.Int(2, 0), data, v.Int(3, -1));
        case brokencustomblock:
            if (!lengthMatches(v.Int(1, 0))) return false;
            return NewBrokenCustomDataBlock(f, v.Int(1, 0), v.Int(2, 0), v.Int(3, 0), data, v.Int(4, -1));
        case fragmentblock:
            if (!lengthMatches(v.Int(1, 0))) return false;
            return NewFragmentBlock(f, v.Int(1, 0), data, v.Int(2, -1));
        case filecontent:
            if (!lengthMatches(v.Int(1, 0))) return false;
            // Only the file name is stored; the directories of the path in row 2 are dropped.
            return NewFileContentBlock(f, v.Int(1, 0), data, FileNamePart(v.Text(2)));
        case tzxexceptionruleblock: {
            if (!lengthMatches(v.Int(1, 0))) return false;
            // The number is hexadecimal. A negative result counts as 0, and only the low byte is
            // kept, so "1A5" becomes A5.
            int64_t id = HexToInt64(v.Text(2));
            if (id < 0) id = 0;
            return NewExceptionRuleBlock(f, v.Int(1, 0), data, static_cast<int>(id & 0xFF));
        }
        case tzxcustominfoblock:
            if (!lengthMatches(v.Int(1, 0))) return false;
            return NewCustomInfoBlock(f, v.Int(1, 0), v.Text(2), data);
        case tzxpictureblock: {
            if (!lengthMatches(v.Int(1, 0))) return false;
            bool ok = NewPictureBlock(f, v.Int(1, 0), v.Text(2), v.Text(3), data);
            if (!ok) told_ = true;  // the constructor says why
            return ok;
        }
        case ulapluspalette:
            // Here the row and the memory must both say 64. The three tile types below test only
            // the memory and do not read row 1.
            if (v.Int(1, 0) != 64 || n != 64) return Refuse("Palette data must have 64 bytes!");
            f.AddDataBlock(type, data, 64, -1, false);
            return true;
        case ctileblock:
            if (n != 64) return Refuse("Bifrost*ColorTiles must have 64 bytes!");
            f.AddDataBlock(type, data, 64, -1, false);
            return true;
        case btileblock:
            if (n != 48) return Refuse("NIRVANA tiles must have 48 bytes!");
            f.AddDataBlock(type, data, 48, -1, false);
            return true;
        case wtileblock:
            if (n != 72) return Refuse("NIRVANA+ tiles must have 72 bytes!");
            f.AddDataBlock(type, data, 72, -1, false);
            return true;
        case tzxasciiblock: {
            if (!lengthMatches(v.Int(1, 0))) return false;
            // Works on a copy, because the check and RemoveLineFeeds both change the text and the
            // memory editor should keep its bytes. The block gets the length of the edited copy,
            // which can be smaller than row 1.
            std::string text = data;
            // At most 80 characters per line are accepted without a question; the number of lines
            // and the total length are not limited.
            if (!CheckTextLimitsAsk(text, -1, 80, -1)) return Decline();
            RemoveLineFeeds(text);
            f.AddDataBlock(type, text, static_cast<int>(text.size()), -1, false);
            return true;
        }
        case tzxdirectrecording:
            if (!lengthMatches(v.Int(1, 0))) return false;
            f.AddBlock(type, {Num(v.Int(2, 0)), Num(v.Int(3, 0))}, data, v.Int(1, 0), v.Int(4, 0), false);
            return true;
        case tzxc64block: {
            if (!lengthMatches(v.Int(1, 0))) return false;
            // d1 holds the defaults of rows 2 to 9 and d2 those of rows 11 to 17. Row 10 between
            // them is a text, replaced by "none" when empty, and row 18 selects the bit order
            // name. The arguments must be added in this row order.
            static const int d1[8] = {616, 0, 1176, 896, 616, 896, 896, 616};
            static const int d2[7] = {1176, 896, 1176, 616, 616, 0, 8};
            TBlockArgs args;
            for (int i = 0; i < 8; ++i) args.push_back(Num(v.Int(2 + i, d1[i])));
            args.push_back(v.Text(10).empty() ? std::string("none") : v.Text(10));
            for (int i = 0; i < 7; ++i) args.push_back(Num(v.Int(11 + i, d2[i])));
            args.push_back(std::string(NameOf(BitOrderTexts, 2, v.Int(18, 1))));
            f.AddBlock(type, args, data, v.Int(1, 0), v.Int(19, 0), false);
            return true;
        }
        case tzxc64turboblock: {
            if (!lengthMatches(v.Int(1, 0))) return false;
            // Rows 2 to 12 become the eleven arguments in the same order. Rows 5 and 10 are
            // indices into name tables and are stored as texts; an index out of range gives an
            // empty text.
            TBlockArgs args = {Num(v.Int(2, 0)), Num(v.Int(3, 0)), Num(v.Int(4, 0)),
                               std::string(NameOf(ExtraBitsTexts, 2, v.Int(5, 0))),
                               Num(v.Int(6, 0)), Num(v.Int(7, 0)), Num(v.Int(8, 0)), Num(v.Int(9, 8)),
                               std::string(NameOf(BitOrderTexts, 2, v.Int(10, 1))),
                               Num(v.Int(11, 0)), Num(v.Int(12, 0))};
            f.AddBlock(type, args, data, v.Int(1, 0), v.Int(13, 0), false);
            return true;
        }
        case tzxsnapshotblock: {
            std::string ext = Upper(FileExtension(v.Text(2)));
            // The extension is compared in capitals, so "Game.z80" is accepted. Row 1 must match
            // the bytes held, and the block then stores the extension without its dot, here "Z80".
            if (v.Int(1, 0) != n || v.Text(2).empty() || (ext != ".Z80" && ext != ".SNA"))
                return Refuse("Missing *.Z80 or *.SNA snapshot file!");
            f.AddBlock(type, {ext.substr(1)}, data, v.Int(1, 0), -1, false);
            return true;
        }
        case tzxquilpadblock:
            if (v.Int(1, 0) != n || v.Text(2).empty()) return Refuse("Missing *.QPD file content!");
            // The line feeds are removed before the cut, so they do not use up any of the 255
            // bytes.
            f.AddBlock(type, {Cut(WithoutLineFeeds(v.Text(3)), 255)}, data, v.Int(1, 0), -1, false);
            return true;
        case tzxseparatescreensblock:
            // 6912 bytes are one Spectrum screen: 6144 of pixels and 768 of attributes.
            if (v.Int(1, 0) != 6912 || n != 6912) return Refuse("Block length must be 6912 bytes!");
            f.AddBlock(type, {Cut(WithoutLineFeeds(v.Text(2)), 255), Num(v.Int(3, 0))}, data, 6912, -1, false);
            return true;
        case colouredcharmap: case transparentcharmap: {
            // A coloured character takes one byte more than a transparent one: a map of 32 x 24
            // characters needs 6912 bytes when coloured and 6144 when transparent.
            int size = type == colouredcharmap ? 9 : 8;
            int x = v.Int(3, 1), y = v.Int(4, 1);
            // Calculated in 64 bits because the product of two rows can exceed an int: 70000 x
            // 70000 is already 4900000000. The cast to int below comes only after the length has
            // been found equal to n.
            int64_t length = int64_t{x} * y * size;
            if (length != n)
                return RefuseValue(3, std::to_string(x) + " x " + std::to_string(y) + " characters of " +
                                          std::to_string(size) + " bytes need " + std::to_string(length) +
                                          " bytes but the memory editor holds " + std::to_string(n) + ".");
            f.AddBlock(type, {v.Text(2), Num(x), Num(y)}, data, static_cast<int>(length), -1, false);
            return true;
        }
        case metablock:
            if (v.Int(1, 0) != n || n <= 0) return Refuse("Empty VMF datablock is not allowed!");
            f.AddBlock(type, {v.Text(3)}, data, v.Int(1, 0), -1, false);
            return true;
        case cswrecordingblock: {
            if (v.Int(1, 0) != n || n <= 0) return Refuse("Empty CSW datablock is not allowed!");
            int compression = 0;
            int64_t count = 0;
            RawBytes stored;
            // Called for its checks and its pulse count only. The compressed bytes in stored are
            // dropped, and the block receives the memory editor's bytes as they are.
            int error = CompressCSWPulses(data, compression, count, stored);
            if (error != 0) return Refuse(CswMessage(error));
            f.AddBlock(type, {Num(v.Int(3, 0)), count}, data, v.Int(1, 0), v.Int(4, -1), false);
            return true;
        }
        case pzxdatablock:
            // An empty pulse row is reported before the length is compared.
            if (v.Text(4).empty() || v.Text(5).empty())
                return Refuse("At least one pulse needed for bit 0 and bit 1!");
            if (!lengthMatches(v.Int(1, 0))) return false;
            f.AddBlock(type, {Num(v.Int(2, 8)), Num(v.Int(3, 0)), v.Text(4), v.Text(5),
                              std::string(NameOf(LevelTexts, 2, v.Int(6, 1)))},
                       data, v.Int(1, 0), -1, false);
            return true;
        case tzxmsxheader:
            // The constants 2, 4, 1, 2, 0, 1, 0 stand where tzxkcsdata passes its rows 6 to 12.
            // The length is the number of bytes held; row 1 is not read here. When NewKcsBlock
            // fails, the || runs Refuse, which shows the message and supplies the false result.
            return NewKcsBlock(f, v.Int(4, 1458), v.Int(5, 729), v.Int(6, 729), v.Int(7, 30720), 2, 4, 1, 2, 0, 1,
                               0, n, v.Int(8, 1200), data) ||
                   Refuse("The MSX header cannot be built from these timing values!");
        case tzxmsxdata:
            if (!lengthMatches(v.Int(1, 0))) return false;
            return NewKcsBlock(f, v.Int(3, 1458), v.Int(4, 729), v.Int(5, 729), v.Int(6, 7680), 2, 4, 1, 2, 0, 1,
                               0, v.Int(1, 0), v.Int(7, 1200), data) ||
                   Refuse("The MSX data cannot be built from these timing values!");
        case tzxkcsdata:
            if (!lengthMatches(v.Int(1, 0))) return false;
            // Row 10 is passed before row 9 because the parameters are ordered differently from
            // the list. The defaults 2 and 0 match the constants of the MSX cases at the same
            // places.
            return NewKcsBlock(f, v.Int(2, 1458), v.Int(3, 729), v.Int(4, 729), v.Int(5, 24000), v.Int(6, 8),
                               v.Int(7, 16), v.Int(8, 1), v.Int(10, 2), v.Int(9, 0), v.Int(11, 1), v.Int(12, 0),
                               v.Int(1, 0), v.Int(13, 1000), data) ||
                   Refuse("The KCS data cannot be built from these timing values!");
        default: break;
    }
    return false;
}

// Builds the blocks described by their rows alone, then the loader programs and disk formats.
// handled starts as true, so every return from a case, a refusal included, tells BuildFor that the
// type was dealt with. It becomes false only when neither switch knows the type.
bool TComposerCore::BuildInfo(blocktypes type, const Values& v, bool& handled) {
    TSpectrumFile& f = WorkingFile;
    handled = true;
    // Repeated rows follow row groupStart, and each case steps through them with its own number of
    // rows per entry. A negative GroupCount is treated as 0.
    const int groupStart = GroupStartRow;
    int count = std::max(GroupCount, 0);
    switch (type) {
        case tzxpuredata:
            f.AddInfoBlockWithPause(type, {Num(v.Int(1, 855)), Num(v.Int(2, 1710)), Num(v.Int(3, 8))},
                                    v.Int(4, 1000), false);
            return true;
        case tzxturbodata: {
            // Defaults for rows 1 to 7, in row order. Row 8 is the pause and is passed separately
            // from the arguments.
            static const int d[7] = {2168, 667, 735, 855, 1710, 8063, 8};
            TBlockArgs args;
            for (int i = 0; i < 7; ++i) args.push_back(Num(v.Int(1 + i, d[i])));
            f.AddInfoBlockWithPause(type, args, v.Int(8, 1000), false);
            return true;
        }
        case tzxpauseblock: f.AddInfoBlock(type, {Num(v.Int(1, 0))}, false); return true;
        case tzxstopblock: case tzxgroupendblock: case tzxloopendblock: case tzxreturnblock:
        case tzxstoptape48kblock:
            f.AddPlainBlock(type, false);
            return true;
        case tzxpuretone: f.AddInfoBlock(type, {Num(v.Int(1, 0)), Num(v.Int(2, 0))}, false); return true;
        case tzxpulsesequence: case tzxcallblock:
            // The last argument is false for the first block and true for the rest, so all entries
            // form one group. With groupStart 1 and count 3, rows 2, 3 and 4 become three joined
            // blocks. The other repeated types below work the same way.
            for (int i = 0; i < count; ++i) f.AddInfoBlock(type, {Num(v.Int(groupStart + 1 + i, 0))}, i > 0);
            return true;
        case tzxgroupstartblock: case tzxtextblock: {
            std::string text = v.Text(1);
            // The user is asked about more than one line or 30 characters per line. The cut to 255
            // bytes happens without a question.
            if (!CheckTextLimitsAsk(text, 1, 30, 255)) return Decline();
            f.AddInfoBlock(type, {WithoutLineFeeds(text)}, false);
            return true;
        }
        case tzxmessageblock: {
            std::string text = v.Text(1);
            if (!CheckTextLimitsAsk(text, 8, 30, 255)) return Decline();
            f.AddInfoBlock(type, {WithoutLineFeeds(text), Num(v.Int(2, 0))}, false);
            return true;
        }
        case tzxjumpblock: f.AddInfoBlock(type, {Num(v.Int(1, 1))}, false); return true;
        case tzxloopstartblock: f.AddInfoBlock(type, {Num(v.Int(1, 0))}, false); return true;
        case tzxselectionblock: {
            bool within = true;
            // The titles are all checked silently first, so the user gets one question however
            // many are too long. The check cuts only the local copy, which is why the titles are
            // cut again when the blocks are added.
            for (int i = 0; i < count; ++i) {
                std::string title = v.Text(groupStart + 2 * i + 2);
                within = CheckTextLimits(title, 1, 30, 255, false) && within;
            }
            if (!within) {
                // Set before the question, so that a no is not followed by BuildBlock's general
                // message.
                told_ = true;
                if (UserInterface().Ask("You should not use more than 1 line and 30 characters for each title. "
                                        "Create block anyway?",
                                        false) != TAnswer::Yes)
                    return false;
            }
            for (int i = 0; i < count; ++i)
                f.AddInfoBlock(type, {Num(v.Int(groupStart + 2 * i + 1, 0)),
                                      WithoutLineFeeds(Cut(v.Text(groupStart + 2 * i + 2), 255))},
                               i > 0);
            return true;
        }
        case tzxarchiveblock:
            for (int i = 0; i < count; ++i) {
                // The row is used as an index, and only 0 to 11 may reach the table. Other numbers
                // give an entry with an empty name.
                int cls = v.Int(groupStart + 2 * i + 1, 0);
                std::string name = cls >= 0 && cls < 12 ? ArchiveInfoItems[cls].name : "";
                f.AddInfoBlock(type, {name, Cut(WithoutLineFeeds(v.Text(groupStart + 2 * i + 2)), 255)}, i > 0);
            }
            return true;
        case tzxhardwareblock:
            for (int i = 0; i < count; ++i) {
                // Three rows per entry: with groupStart 1 the first entry uses rows 2 to 4 and the
                // second rows 5 to 7.
                int base = groupStart + 3 * i;
                std::string typeName, idName;
                GetHardwareNames(HardwareTypes120, HighestHardwareType120, v.Int(base + 1, 0), v.Int(base + 2, 0),
                                 typeName, idName);
                // This row counts from 1 but the table from 0, hence run - 1 below. An empty row
                // gives the first text; a 0 gives index -1 and so an empty text.
                int run = v.Int(base + 3, 1);
                f.AddInfoBlock(type, {typeName, idName, std::string(NameOf(RunAbilityTexts, 4, run - 1))}, i > 0);
            }
            return true;
        case tzxemulationblock: return BuildEmulationInfo(v);
        case tzxpoketrainerlist: return BuildPokeTrainerList(v);
        case tzxpokeblock:
            for (int i = 0; i < count; ++i) {
                int base = groupStart + 4 * i;
                // An empty field is stored as "?", so that each of the three texts in the block
                // has some content.
                auto orQ = [](std::string s) { return s.empty() ? std::string("?") : s; };
                f.AddInfoBlock(type, {Num(v.Int(base + 1, 0)), orQ(v.Text(base + 2)), orQ(v.Text(base + 3)),
                                      orQ(v.Text(base + 4))},
                               i > 0);
            }
            return true;
        case tzxpilotsyncsymbols: case tzxdatasymbols:
            for (int i = 0; i < count; ++i) {
                int base = groupStart + 2 * i;
                int polarity = v.Int(base + 1, 0);
                // The table below is indexed directly, without the range test of NameOf, so a bad
                // number has to be stopped here.
                if (polarity < 0 || polarity > 3) return RefuseValue(base + 1, "the polarity must be 0..3.");
                // The symbols are numbered from 0 in the order of their rows.
                f.AddInfoBlock(type, {Num(i), std::string(PulsePolarityTexts[polarity]), v.Text(base + 2)}, i > 0);
            }
            return true;
        case cswsetsignallevel:
            f.AddInfoBlock(type, {std::string(NameOf(LevelTexts, 2, v.Int(1, 0)))}, false);
            return true;
        case commondescription: f.AddInfoBlock(type, {v.Text(1)}, false); return true;
        case tzxgenericpulses: return BuildPulseSequence(v);
        case pzxpauseblock:
            f.AddInfoBlock(type, {Num(v.Int(1, 0)), std::string(NameOf(LevelTexts, 2, v.Int(2, 0)))}, false);
            return true;
        case browsepoint: f.AddInfoBlock(type, {WithoutLineFeeds(v.Text(1))}, false); return true;
        case out7ffdinfo: f.AddInfoBlock(type, {Num(v.Int(1, 0))}, false); return true;
        case imageformatdescription:
            // Empty rows stand for 256 x 192, the size of the Spectrum screen, and pass the test.
            if (v.Int(1, 256) <= 0 || v.Int(2, 192) <= 0) return Refuse("X and Y pixel size must be >0!");
            f.AddInfoBlock(type, {Num(v.Int(1, 256)), Num(v.Int(2, 192))}, false);
            return true;
        case reg1info: {
            TSnapshotRegisters r;
            // The order of these pointers is the order of the rows: row 1 goes to A and row 19 to
            // IFF2. A change to the rows needs the same change here and in both counts of 19.
            int* fields[19] = {&r.A, &r.F, &r.BC, &r.DE, &r.HL, &r.A_, &r.F_, &r.BC_, &r.DE_, &r.HL_,
                               &r.I, &r.R, &r.IX, &r.IY, &r.SP, &r.PC, &r.IM, &r.IFF1, &r.IFF2};
            for (int i = 0; i < 19; ++i) *fields[i] = v.Int(i + 1, 0);
            AddRegisterBlocks(f, r, false);
            return true;
        }
        default: break;
    }
    // Loader programs come from the services the program installs; disk formats are the model's.
    TComposerServices& s = ComposerServices();
    // For a loader service that has not been installed. The slot is tested before the call, and as
    // handled is still true the type does not go on to BuildHeader.
    auto missing = [&]() { return Refuse("This block type cannot be built in this program!"); };
    switch (type) {
        case standardloader:
            if (!s.AddStandardLoader) return missing();
            return s.AddStandardLoader(f, v.Int(1, 0), Trimmed(v.Text(2)), Trimmed(v.Text(3)));
        case standardscreenloader:
            if (!s.AddScreenLoader) return missing();
            return s.AddScreenLoader(f, v.Int(1, 0), Trimmed(v.Text(2)), Trimmed(v.Text(3)), Trimmed(v.Text(4)));
        case turboloader:
            if (!s.AddTurboLoader) return missing();
            return s.AddTurboLoader(f, v.Int(1, 0), Trimmed(v.Text(2)), Trimmed(v.Text(3)));
        case turboscreenloader:
            if (!s.AddTurboScreenLoader) return missing();
            return s.AddTurboScreenLoader(f, v.Int(1, 0), Trimmed(v.Text(2)), Trimmed(v.Text(3)),
                                          Trimmed(v.Text(4)));
        case betabasicloader: {
            int version = v.Int(1, 0);
            if (version < 0 || version > 4) return RefuseValue(1, "the interpreter version must be 0..4.");
            if (!s.AddBetaBasicLoader) return missing();
            // The rows count the versions from 0 to 4 and the service expects them 5 higher: 0 is
            // passed as 5 and 4 as 9.
            return s.AddBetaBasicLoader(f, version + 5, Trimmed(v.Text(2)));
        }
        case dskformat_180k_plus3: case dskformat_720k_plus3: case dskformat_180k_CPCdata:
        case dskformat_180k_CPCsystem: {
            int preset = type == dskformat_180k_plus3 ? 1 : type == dskformat_720k_plus3 ? 2
                         : type == dskformat_180k_CPCdata ? 3 : 4;
            int format = v.Int(1, 1);
            if (format != 1 && format != 2) return Refuse("Please select an image format!");
            // The row offers format 1 or 2, with 1 for an empty row, and the model takes 0 or 1.
            return AddDskFormatPreset(f, preset, format - 1);
        }
        case trdformat_ds80tracks: case trdformat_ds40tracks: case trdformat_ss80tracks:
        case trdformat_ss40tracks:
            // The distance from trdformat_ds80tracks gives the preset, starting with 1 for that
            // type. The four enum values must therefore stay consecutive and in the order of the
            // presets.
            return AddTrdFormatPreset(f, 1 + (type - trdformat_ds80tracks));
        case mgtformat: case imgformat:
            return AddMgtFormatPreset(f, type == mgtformat ? 1 : 2);
        default: break;
    }
    handled = false;
    return false;
}

// Makes one group of the emulation settings. Rows 1 to 9 are flags that may be left out; the
// refresh delay and the interrupt frequency are always written, with 1 and 50 for empty rows.
bool TComposerCore::BuildEmulationInfo(const Values& v) {
    TSpectrumFile& f = WorkingFile;
    bool first = true;
    for (int i = 1; i <= 9; ++i) {
        int64_t n;
        std::string t = v.Text(i);
        // A row that is empty or holds anything but digits adds no block. The usual default of 0
        // would turn a flag that was left open into a "No".
        if (t.empty() || t.find_first_not_of("0123456789") != std::string::npos) continue;
        n = StrToIntDefault(t, 0);
        // Row 4 selects one of four sync names. For the other flags only 1 means "Yes"; any other
        // number gives "No".
        std::string state = i == 4 ? NameOf(VideoSyncTexts, 4, static_cast<int>(n)) : (n == 1 ? "Yes" : "No");
        f.AddInfoBlock(tzxemulationblock, {std::string(EmulationFlags[i - 1].text), state}, !first);
        first = false;
    }
    // When all nine flags were left out, first is still true and this block opens the group;
    // otherwise it joins the flags.
    f.AddInfoBlock(tzxemulationblock, {std::string("Screen refresh delay"), std::to_string(v.Int(10, 1))}, !first);
    f.AddInfoBlock(tzxemulationblock, {std::string("Interrupt frequency"), std::to_string(v.Int(11, 50))}, true);
    return true;
}

// Row 1 is the general description and row 2 the number of trainers. Each trainer then has two
// rows, its description and its pokes: with two trainers these are rows 3 and 4, then 5 and 6.
bool TComposerCore::BuildPokeTrainerList(const Values& v) {
    TSpectrumFile& f = WorkingFile;
    int n = v.Int(2, 0);
    std::string general = v.Text(1);
    // This also cuts general to 255 bytes in place, and the cut text is the one stored below. The
    // trainer descriptions are checked without a cut and are shortened when they are added.
    bool within = CheckTextLimits(general, -1, 30, 255, false);
    for (int i = 0; i < n; ++i) {
        std::string d = v.Text(3 + 2 * i);
        within = CheckTextLimits(d, -1, 30, -1, false) && within;
    }
    if (!within) {
        told_ = true;
        if (UserInterface().Ask("You should not use more than 30 characters for each description. "
                                "Create block anyway?",
                                false) != TAnswer::Yes)
            return false;
    }
    if (n <= 0) return RefuseValue(2, "at least one trainer is needed.");
    f.AddInfoBlock(tzxpoketrainerlist, {WithoutLineFeeds(general)}, false);
    for (int i = 0; i < n; ++i) {
        // The trainers join the group opened by the general description, and the pokes of each one
        // are added before the next trainer block.
        f.AddInfoBlock(tzxtrainerblock, {Num(i), Cut(WithoutLineFeeds(v.Text(3 + 2 * i)), 255)}, true);
        AddPokesFromText(f, v.Text(4 + 2 * i));
    }
    return true;
}

// Checks the comma-separated pulse list and stores the text as it was typed. The pulses are
// counted only to find an empty list: "100*3, 200" has 3 + 1 = 4.
bool TComposerCore::BuildPulseSequence(const Values& v) {
    std::string text = v.Text(1);
    int64_t pulses = 0;
    bool valid = true;
    int items = text.empty() ? 0 : FieldCount(text, ',');
    for (int i = 1; i <= items && valid; ++i) {
        std::string item = GetField(text, i, ',');
        // Removes the one space that usually follows a comma. Further spaces are left for
        // ReadPulseItem to judge.
        if (i > 1 && !item.empty() && item[0] == ' ') item.erase(0, 1);
        // Every form the readers and the pulse editor write: "100", "100*3", "100 *3", "100 * 3".
        int64_t duration = 0, repeat = 1;
        // A duration of 0 is accepted, but the repeat count must be 1 to 65535, the range of a
        // 16-bit number without its zero.
        valid = ReadPulseItem(item, duration, repeat) && duration >= 0 && repeat >= 1 && repeat <= 65535;
        if (valid) pulses += repeat;
    }
    if (!valid) return Refuse("Invalid durations and/or repeat value found!");
    // An empty text arrives here: it has no items, so valid stays true and the count stays 0.
    if (pulses == 0) return Refuse("At least one pulse entry needed!");
    WorkingFile.AddInfoBlock(tzxgenericpulses, {text}, false);
    return true;
}

// Builds up to two parts: the pilot/sync part from the symbols in row 1 and the stream in row 2,
// and the data part from the symbols in row 3 and the memory editor's bytes. Either may be absent.
// A part that cannot be built is reported on its own, and the result is true as long as the other
// one was built.
bool TComposerCore::BuildGeneralizedData(const Values& v) {
    TSpectrumFile& f = WorkingFile;
    bool pilotBuilt = false, dataBuilt = false;
    std::string stream = v.Text(2);
    int pause = v.Int(5, 0);
    if (!Trimmed(stream).empty()) {
        // The definitions are collected in a separate document, because the block that precedes
        // them needs their largest size, which is known only after all have been read.
        TSpectrumFile symbols;
        int count = 0, largest = 0;
        AddSymbolDefinitions(tzxpilotsyncsymbols, symbols, v.Text(1), count, largest);
        if (count == 0) {
            Refuse("At least 1 pilot/sync symbol needed!");
        } else {
            // The sync block, its symbols and the stream form one group.
            f.AddInfoBlockWithPause(tzxgeneralizedsync, {Num(FieldCount(stream, ',')), Num(largest)}, pause,
                                    false);
            for (int i = 0; i < symbols.BlockCount(); ++i) symbols.AppendBlockTo(f, i, false, true);
            f.AddInfoBlock(tzxpilotsyncdatastream, {stream}, true);
            pilotBuilt = true;
        }
    }
    if (!Memory.empty()) {
        TSpectrumFile symbols;
        int k = 0, largest = 0;
        AddSymbolDefinitions(tzxdatasymbols, symbols, v.Text(3), k, largest);
        // The bits needed to number k symbols: 2 symbols take 1 bit, 3 or 4 take 2, and 5 take 3.
        // With fewer than two symbols it stays 0.
        int bits = 0;
        while ((1 << bits) < k) ++bits;
        // The number of whole symbols that fit in the bytes: 10 bytes hold 40 symbols of 2 bits,
        // or 26 of 3 bits with 2 bits left over. The test of bits avoids a division by zero.
        int64_t s = bits > 0 ? static_cast<int64_t>(Memory.size()) * 8 / bits : 0;
        std::string summary = v.Text(4);
        std::string values;
        // The summary in row 4 can lower the number, since the last byte may be only partly used:
        // "{37 total symbols}" reduces 40 to 37. A number above what the bytes hold is ignored.
        if (ScanValues("{%d total symbols}", summary, values)) {
            int64_t n = StrToIntDefault(values, 0);
            if (n > 0 && s >= n) s = n;
        }
        if (s <= 0 && k >= 2) {
            Refuse("Missing data symbols!");
        } else if (k < 2) {
            Refuse("At least 2 data symbols needed!");
        } else {
            // With a pilot part the data joins its group, so both halves form one block group;
            // without it the data starts a group of its own.
            bool join = pilotBuilt;
            // The third argument is the number of bits used: 37 symbols of 2 bits make 74.
            f.AddInfoBlockWithPause(tzxgeneralizeddata, {s, Num(largest), s * bits, Num(bits)}, pause, join);
            for (int i = 0; i < symbols.BlockCount(); ++i) symbols.AppendBlockTo(f, i, false, true);
            f.AddDataBlock(tzxdatastream, Memory, static_cast<int>(Memory.size()), -1, true);
            dataBuilt = true;
        }
    }
    if (!pilotBuilt && !dataBuilt) {
        return Refuse("At least a pilot/sync or data definition needed!");
    }
    return true;
}

// Wraps the memory editor's bytes in a BASIC program, either as the content of one REM line or as
// the numbers or texts of DATA lines. The program is then stored as a program block, after a tape
// header if one is wanted.
bool TComposerCore::BuildLineCode(blocktypes type, const Values& v) {
    TSpectrumFile& f = WorkingFile;
    int length = v.Int(1, 0);
    // 49152 bytes are 48K, the whole RAM of a 48K Spectrum.
    if (length < 1 || length > 49152) return Refuse("Datablock length must be in range 1..49152!");
    if (length != static_cast<int>(Memory.size()))
        return RefuseValue(1, "it is " + std::to_string(length) + " but the memory editor holds " +
                                  std::to_string(Memory.size()) + " bytes.");
    RawBytes program;
    bool header;
    std::string name;
    if (type == remlinecode) {
        int line = v.Int(2, 0);
        int lineLength = static_cast<int>(Memory.size()) + 2;
        program += static_cast<char>((line >> 8) & 0xFF);
        program += static_cast<char>(line & 0xFF);
        program += static_cast<char>(lineLength & 0xFF);
        program += static_cast<char>((lineLength >> 8) & 0xFF);
        program += static_cast<char>(0xEA);
        program += Memory;
        program += '\r';
        header = v.Int(3, 0) == 1;
        name = Trimmed(v.Text(4));
    } else {
        int outputType = v.Int(2, 0), start = v.Int(3, 10), step = v.Int(4, 1), perLine = v.Int(5, 100);
        // An empty row means a header here, while for the REM line it means none.
        header = v.Int(6, 1) == 1;
        name = Trimmed(v.Text(7));
        if (step <= 0) return Refuse("Step value must be greater than 0!");
        if (perLine <= 0) return RefuseValue(5, "at least one byte per line is needed.");
        // Rounded up so that a partly filled last line counts: 250 bytes at 100 per line need 3
        // lines.
        int lines = (length + perLine - 1) / perLine;
        // As step is positive, the last line has the highest number, and testing it covers them
        // all. With start 10, step 1 and 3 lines it is 12. The sum is made in 64 bits because a
        // large step could overflow an int.
        if (int64_t{start} + int64_t{step} * (lines - 1) > 9999) return Refuse("End line number exceeds 9999!");
        TStringList text;
        for (int j = 0; j < lines; ++j) {
            std::string l = std::to_string(start + step * j) + " DATA ";
            size_t from = static_cast<size_t>(j) * perLine;
            size_t to = std::min(Memory.size(), from + static_cast<size_t>(perLine));
            // Type 3 writes each line as one quoted text of two hex digits per byte, so the bytes
            // 0 and 255 give "00FF".
            if (outputType == 3) {
                static const char* hex = "0123456789ABCDEF";
                l += '"';
                for (size_t k = from; k < to; ++k) {
                    unsigned char b = static_cast<unsigned char>(Memory[k]);
                    l += hex[b >> 4];
                    l += hex[b & 15];
                }
                l += '"';
            } else {
                for (size_t k = from; k < to; ++k) {
                    if (k > from) l += ',';
                    unsigned char b = static_cast<unsigned char>(Memory[k]);
                    std::string number = std::to_string(b);
                    // The bytes 0 and 7 are written as PI-PI,VAL "7" by type 2, as VAL "0",VAL "7"
                    // by type 1 and as 0,7 otherwise. These forms have the same values but save
                    // memory, because Spectrum BASIC stores a hidden binary copy behind every
                    // plain number in a line.
                    if (outputType == 2 && b == 0) l += "PI-PI";
                    else if (outputType == 2 && b == 1) l += "SGN PI";
                    else if (outputType == 2 && b == 3) l += "INT PI";
                    else if (outputType == 1 || outputType == 2) l += "VAL \"" + number + "\"";
                    else l += number;
                }
            }
            text.push_back(l);
        }
        if (!BasicTextToProgram(text, program, kDialect48K)) return Decline();
        // The limit is tested again on the finished program, since DATA lines take more room than
        // the bytes they describe.
        if (program.size() > 49152) return Refuse("Basic program must be smaller than 48k!");
    }
    int size = static_cast<int>(program.size());
    // The header goes in first, as on a tape it comes before its data, and it states the size of
    // the finished program.
    if (header && !NewTapeProgramHeader(f, size, 0, name, -1)) return Decline();
    return NewDataBlock(f, programblock, size, program, -1, false);
}

// Makes an MGT snapshot from the blocks already loaded or from a snapshot file. In both cases the
// RAM and the registers are checked first, then the header is inserted in front of the snapshot's
// blocks. The memory editor's content goes to the header together with rows 2 and 4.
bool TComposerCore::BuildMgtSnapshot(blocktypes type, const Values& v) {
    std::string source = v.Text(3);
    if (source.empty()) return Refuse("You must select a snapshot file as data source!");
    bool is128k = type == mgt128ksnapshotheader;
    TSpectrumFile& f = WorkingFile;
    if (source == "{loaded snapshot}") {
        // The first block must be a snapshot header of the type being built, as it is the one
        // replaced below.
        if (f.BlockCount() == 0 || f.GetBlockType(0) != type) return Refuse("Invalid snapshot type!");
        RawBytes ram;
        int a, b;
        TSnapshotRegisters regs;
        // Only the result matters: ram, a and b are not used afterwards. The call proves that the
        // blocks cover the 48K area.
        if (!Extract48kRam(f, 0, f.BlockCount() - 1, ram, a, b))
            return Refuse("Source blocks do not contain a valid 48k RAM area!");
        if (!ReadRegisterBlocks(f, 0, f.BlockCount() - 1, regs))
            return Refuse("Source blocks do not contain complete register blocks!");
        // The old header is removed only after the checks, so a refusal leaves the loaded snapshot
        // unchanged. The new one takes its place at position 0.
        f.DeleteBlock(0);
        // The values must follow the field order of TMgtSnapshotRegisters. A_ and F_ are combined
        // into one 16-bit number with A_ as the high byte: 12 and 34 hex give 1234 hex.
        TMgtSnapshotRegisters r{regs.BC, regs.DE, regs.HL, regs.A_ * 256 + regs.F_, regs.BC_, regs.DE_,
                                regs.HL_, regs.IX, regs.IY, regs.I, regs.SP};
        return InsertMgtSnapshotHeader(f, is128k, v.Text(4), Memory, r, v.Text(2), 0);
    }
    // The snapshot named in the row is read, whatever file a dialog opened last.
    std::ifstream in(source, std::ios::binary);
    if (!in) return Refuse("Selected snapshot file not longer exists!");
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The working document is emptied only once the file has been opened, so a wrong path does not
    // cost the user its present blocks.
    f.Clear();
    RegisterFormats();
    TSpectrumFile snapshot;
    snapshot.LoadFromStream(bytes, source, static_cast<int64_t>(bytes.size()), CRC32OfBuffer(bytes), nullptr,
                            true, false, false);
    RawBytes ram;
    int a, b;
    TSnapshotRegisters regs;
    if (!Extract48kRam(snapshot, 0, snapshot.BlockCount() - 1, ram, a, b))
        return Refuse("Snapshot file does not contain a valid 48k RAM block!");
    if (!ReadRegisterBlocks(snapshot, 0, snapshot.BlockCount() - 1, regs))
        return Refuse("Snapshot file does not contain valid register values!");
    uint8_t machine = 0;
    // A known port 7FFD value suggests a 128k machine to GetSnapshotMachine. In the result 0
    // stands for 48k and 1 for 128k; other machines are refused.
    if (!GetSnapshotMachine(snapshot, regs.Port7FFD >= 0 ? 1 : 0, machine) || machine > 1)
        return Refuse("Hardware information of snapshot file must be 48k or 128k!");
    if ((machine == 1) != is128k) {
        const char* fileKind = machine == 1 ? "128k" : "48k";
        const char* typeKind = is128k ? "128k" : "48k";
        return Refuse(std::string("Type of snapshot (") + fileKind + ") does not match to block type (" +
                      typeKind + ")!");
    }
    TMgtSnapshotRegisters r{regs.BC, regs.DE, regs.HL, regs.A_ * 256 + regs.F_, regs.BC_, regs.DE_,
                            regs.HL_, regs.IX, regs.IY, regs.I, regs.SP};
    // The document is empty at this point, so BlockCount() is 0 and the header becomes the first
    // block; the copied blocks follow it.
    if (!InsertMgtSnapshotHeader(f, is128k, v.Text(4), Memory, r, v.Text(2), f.BlockCount())) return false;
    Tblockarray types;
    // Takes the whole enum range from reg1info to iff2info, and below from screensblock to
    // udgblock. A value inserted within either range would be copied too.
    for (int t = reg1info; t <= iff2info; ++t) types.push_back(static_cast<blocktypes>(t));
    types.push_back(standardblock);
    for (int t = screensblock; t <= udgblock; ++t) types.push_back(static_cast<blocktypes>(t));
    if (is128k) {
        types.push_back(out7ffdinfo);
        // The low three bits of the port give the bank at address 49152. That bank, like banks 5
        // and 2, which are fixed in the lower RAM, is already part of the 48K area. A port value
        // of 11 hex means bank 1, so banks 0, 3, 4, 6 and 7 are added as pages.
        int paged = regs.Port7FFD >= 0 ? (regs.Port7FFD & 7) : 0;
        for (int bank : {0, 1, 3, 4, 6, 7})
            if (bank != paged) types.push_back(RamPageBlockType(bank));
    }
    CopyBlocksOfTypes(snapshot, f, types);
    return true;
}

// Fills the service slots that BuildInfo calls. Until this has run, empty slots make it refuse the
// loader types; running it again just sets the same functions.
void InstallComposerLoaders() {
    TComposerServices& s = ComposerServices();
    s.AddStandardLoader = AddStandardLoader;
    s.AddScreenLoader = AddScreenLoader;
    s.AddTurboLoader = AddTurboLoader;
    s.AddTurboScreenLoader = AddTurboScreenLoader;
    s.AddBetaBasicLoader = AddBetaBasicLoader;
}

}  // namespace vc
