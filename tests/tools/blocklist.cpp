// vcblocks: lists the blocks a file loads as; the peer tests of the format units compare its output.
//
//   vcblocks [--pzx-compatible] [--implode-groups] FILE
//   vcblocks --basic [-d DIALECT] [-s STYLE] FILE     the BASIC programs of FILE as text
//   vcblocks --tokenise [-d DIALECT] FILE             a text file as raw tokenised program bytes
//   vcblocks --save OUT FILE                          FILE saved as OUT's file type
//   vcblocks --rows FILE                              programs and variables through Quillmere's rows
//   vcblocks --syntax [-d DIALECT] FILE               the syntax check of every BASIC program of FILE
//   vcblocks [--member NAME] ... ARCHIVE              any of the above on a member of an archive
//
// A compressed archive (zip, 7z, tar.gz, a single .gz and the other kinds the block editor opens as
// archives) is opened as the editor opens it: the members of the openable kinds are listed sorted
// without regard to case, and the first of them - or with --member the one of exactly that name -
// is extracted and read under its own name. An archive without such a member, or a member that
// cannot be extracted, gives the editor's message on standard error and exit status 2.
// --save loads FILE as the block editor opens it with its default options (PZX compatibility and
// TZX group imploding on, blocks exploded, screen-sized blocks marked for 6912 bytes) and saves the
// document to OUT with the writer the editor's Save as picks for OUT's extension
// (SaveDocumentToStream). Every question is answered Yes and shown on standard error as
// "question: TEXT", every message as "message: TEXT". Exit status 1 when the load or the save
// failed (OUT is then not written).
// --basic loads FILE the same way and lists every BASIC program in it: each program data block (the
// data block right after a program header, cut to the header's program length) and each block of
// the program kind, one listing after the other with an empty line between them. DIALECT is 1 to 4
// (48K, 128K, and the two extended dialects), STYLE the escape style of the listing (default 2).
// --rows loads FILE as --basic does and reads every BASIC program and every variables area in it (a
// program or variables block, or the two parts of the data block after a program header) into
// Quillmere's rows and writes it back, printing one line each:
//
//   <block index>|program|<length before>|<CRC before>|<length after>|<CRC after>
//   <block index>|variables|...
//
// (CRC-32 as 8 upper-case hex digits). A conversion that fails prints "-|-" after and its message on
// standard error; exit status 1 when any failed or FILE holds neither.
// --syntax loads FILE as --basic does and checks every BASIC program in it (the same programs) as
// Quillmere's syntax check does in DIALECT, through its rows: one line per program, "okay" or
//
//   <row>|<column>|<message>
//
// for the first error (row and column 1-based, in the program's rows). Exit status 1 when any
// program failed or FILE holds none.
// --tokenise reads one program line per text line (blank lines skipped) and writes the program bytes
// to standard output; a line the tokeniser refuses gives exit status 1 and its message.
//
// Loads FILE as the block editor opens it: every reader registered (RegisterFormats), then
// LoadFromStream with the file's name, size and CRC-32. Prints one line per block on standard
// output, and nothing else:
//
//   type|group|name|info|length|address|skip|target length|CRC|pause|<data length>|<data CRC>
//
// The first ten fields are the block record as it stands, its #0 separators shown as "|" (the
// texts are the record's bytes, Windows-1252, unconverted). <data length> is the number of bytes in
// the block's buffer and <data CRC> their CRC-32 as 8 upper-case hex digits; both are "-" for a
// block without buffer. The kind the load reported goes to standard error as "kind N", and every
// message a reader shows as "message: TEXT".
//
// Exit status: 0 when the file was read (kind not 0); 1 when the load failed (the blocks appended
// before the failure are still listed); 2 for a bad command line or a file that cannot be read.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "formats/formats.h"
#include "formats/savedispatch.h"
#include "formats/screen/basiclisting.h"
#include "formats/screen/basictokeniser.h"
#include "model/blockformats.h"
#include "model/blocksearch.h"
#include "model/headerediting.h"
#include "model/textfields.h"
#include "model/crc32.h"
#include "model/filetypetable.h"
#include "model/spectrumfile.h"
#include "model/userinterface.h"
#include "quillmere/editor/programrows.h"
#include "quillmere/editor/syntaxcheck.h"
#include "quillmere/editor/variablesrows.h"
#include "suite/archive/archivefile.h"

namespace {

class StderrUserInterface : public vc::TUserInterface {
public:
    vc::TAnswer answer = vc::TAnswer::Cancel;
    void ShowMessage(const std::string& text) override { std::cerr << "message: " << text << "\n"; }
    vc::TAnswer Ask(const std::string& text, bool) override {
        std::cerr << "question: " << text << "\n";
        return answer;
    }
};

int Usage() {
    std::cerr << "usage: vcblocks [--pzx-compatible] [--implode-groups] FILE\n"
                 "       vcblocks --basic [-d DIALECT] [-s STYLE] FILE\n"
                 "       vcblocks --tokenise [-d DIALECT] FILE\n"
                 "       vcblocks --save OUT FILE\n"
                 "       vcblocks --rows FILE\n"
                 "       vcblocks --syntax [-d DIALECT] FILE\n"
                 "       vcblocks [--member NAME] ... ARCHIVE\n";
    return 2;
}

void ListProgram(std::string_view program, int dialect, int style, bool& first) {
    if (!first) std::cout << "\n";
    first = false;
    vc::TStringList lines;
    vc::ProgramToText(static_cast<vc::BasicDialect>(dialect), program, lines, nullptr, vc::lcmNone, true,
                      false, false, true, 0, style);
    for (const auto& line : lines) std::cout << line << "\n";
}

// The program length a program header announces (its "Prog:" value), or -1.
int HeaderProgramLength(const vc::TSpectrumFile& doc, int index) {
    std::string values;
    if (!doc.GetBlockValues(index, values)) return -1;
    int count = vc::FieldCount(values, '\1');
    return vc::StrToIntDefault(vc::GetField(values, count - 1, '\1'), -1);
}

int ListBasic(const vc::TSpectrumFile& doc, int dialect, int style) {
    bool first = true;
    int programs = 0;
    for (int i = 0; i < doc.BlockCount(); ++i) {
        vc::blocktypes type = doc.GetBlockType(i);
        if (type == vc::programblock) {
            ListProgram(doc.GetBlockDataString(i), dialect, style, first);
            ++programs;
        } else if ((type == vc::tapeprogramheader || type == vc::tapeprogramlineheader) &&
                   i + 1 < doc.BlockCount() && doc.GetBlockData(i + 1)) {
            vc::RawBytes body = doc.GetBlockDataString(i + 1);
            int length = HeaderProgramLength(doc, i);
            if (length >= 0 && static_cast<size_t>(length) < body.size()) body.resize(length);
            ListProgram(body, dialect, style, first);
            ++programs;
            ++i;
        }
    }
    return programs ? 0 : 1;
}

bool CheckProgramSyntax(std::string_view program, int dialect) {
    vc::TStringList rows;
    uint8_t detected = 0;
    std::string message;
    int line = 0, column = 0;
    bool ok = vc::quill::ProgramBytesToRows(program, rows, detected);
    if (ok) {
        const std::string source = vc::quill::FlattenRowsForCheck(rows, vc::quill::emBasic, dialect);
        ok = vc::quill::CheckBasicSyntax(dialect, source, line, nullptr, false, nullptr, message, column);
    }
    if (ok)
        std::cout << "okay\n";
    else
        std::cout << line << "|" << column << "|" << message << "\n";
    return ok;
}

int CheckSyntax(const vc::TSpectrumFile& doc, int dialect) {
    int programs = 0;
    bool ok = true;
    for (int i = 0; i < doc.BlockCount(); ++i) {
        vc::blocktypes type = doc.GetBlockType(i);
        if (type == vc::programblock) {
            ok = CheckProgramSyntax(doc.GetBlockDataString(i), dialect) && ok;
            ++programs;
        } else if ((type == vc::tapeprogramheader || type == vc::tapeprogramlineheader) &&
                   i + 1 < doc.BlockCount() && doc.GetBlockData(i + 1)) {
            vc::RawBytes body = doc.GetBlockDataString(i + 1);
            int length = HeaderProgramLength(doc, i);
            if (length >= 0 && static_cast<size_t>(length) < body.size()) body.resize(length);
            ok = CheckProgramSyntax(body, dialect) && ok;
            ++programs;
            ++i;
        }
    }
    return ok && programs > 0 ? 0 : 1;
}

// The values a program header holds, from the end: the program length and the variables length.
bool HeaderLengths(const vc::TSpectrumFile& doc, int index, int& program, int& variables) {
    std::string values;
    if (!doc.GetBlockValues(index, values)) return false;
    const int count = vc::FieldCount(values, '\1');
    program = vc::StrToIntDefault(vc::GetField(values, count - 1, '\1'), -1);
    variables = vc::StrToIntDefault(vc::GetField(values, count, '\1'), -1);
    return program >= 0;
}

// One program or variables area read into rows and written back.
bool RowsRoundTrip(int index, bool variables, std::string_view before) {
    vc::quill::TEditorDocument editor;
    vc::RawBytes after;
    bool ok;
    if (variables) {
        ok = vc::quill::VariablesToRows(editor, before, true, true) && vc::quill::RowsToVariables(editor, after);
    } else {
        vc::ByteWriter out;
        ok = vc::quill::BasicProgramToRows(editor, before, true, true) && vc::quill::RowsToBasicProgram(editor, out);
        after = out.take();
    }
    std::cout << index << (variables ? "|variables|" : "|program|") << before.size() << "|"
              << vc::CRC32Text(vc::CRC32OfBuffer(before)) << "|";
    if (ok)
        std::cout << after.size() << "|" << vc::CRC32Text(vc::CRC32OfBuffer(after)) << "\n";
    else
        std::cout << "-|-\n";
    return ok;
}

int ListRows(const vc::TSpectrumFile& doc) {
    int areas = 0;
    bool ok = true;
    for (int i = 0; i < doc.BlockCount(); ++i) {
        const vc::blocktypes type = doc.GetBlockType(i);
        if (type == vc::programblock || type == vc::varsblock) {
            ok = RowsRoundTrip(i, type == vc::varsblock, doc.GetBlockDataString(i)) && ok;
            ++areas;
        } else if ((type == vc::tapeprogramheader || type == vc::tapeprogramlineheader) && i + 1 < doc.BlockCount() &&
                   doc.GetBlockData(i + 1)) {
            const vc::RawBytes body = doc.GetBlockDataString(i + 1);
            int program = 0, variables = 0;
            if (!HeaderLengths(doc, i, program, variables) || static_cast<size_t>(program) > body.size())
                program = static_cast<int>(body.size());
            ok = RowsRoundTrip(i + 1, false, std::string_view(body).substr(0, static_cast<size_t>(program))) && ok;
            ++areas;
            if (static_cast<size_t>(program) < body.size()) {
                std::string_view rest = std::string_view(body).substr(static_cast<size_t>(program));
                if (variables >= 0 && static_cast<size_t>(variables) < rest.size()) rest = rest.substr(0, static_cast<size_t>(variables));
                ok = RowsRoundTrip(i + 1, true, rest) && ok;
                ++areas;
            }
            ++i;
        }
    }
    return ok && areas > 0 ? 0 : 1;
}

int Tokenise(const std::string& text, int dialect) {
    vc::TStringList lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.find_first_not_of(" \t") != std::string::npos) lines.push_back(line);
        start = end + 1;
    }
    vc::RawBytes program;
    if (!vc::BasicTextToProgram(lines, program, static_cast<vc::BasicDialect>(dialect))) return 1;
    std::fwrite(program.data(), 1, program.size(), stdout);
    return 0;
}

// The member of an archive the editor would open: the named one, else the first openable one.
// False with the message on standard error.
bool ReadArchiveMember(std::string& fileName, const std::string& member, std::string& data) {
    vc::Tcompressedfile archive;
    std::string name = member;
    if (name.empty()) {
        const std::string mask = vc::BuildExtensionMask({}, vc::fg_spectrum | vc::fg_allsupported);
        int listed = archive.ReadDirectory(fileName, true, mask, true);
        if (listed == vc::rd_password && archive.Count() == 0) {
            std::cerr << "message: Compressed file is password-protected!\n";
            return false;
        }
        if (archive.Count() == 0) {
            std::cerr << "message: No compressed file found!\n";
            return false;
        }
        for (const std::string& line : archive.Members()) {
            name = vc::MemberNameOfLine(line);
            if (!vc::IsFolderMemberName(name)) break;  // folders are listed before what they hold
        }
    }
    uint32_t crc = 0;
    uint64_t size = 0;
    vc::RawBytes bytes;
    switch (archive.ExtractMember(fileName, name, true, crc, size, bytes)) {
        case vc::em_extracted:
            fileName = name;
            data = std::move(bytes);
            return true;
        case vc::em_password: std::cerr << "message: Compressed file is password-protected!\n"; return false;
        case vc::em_toolarge: std::cerr << "message: " << vc::MemberTooLargeMessage << "\n"; return false;
        default: std::cerr << "message: Compressed file could not be opened!\n"; return false;
    }
}

// The block editor's options after a load, as it has them by default.
void ApplyDefaultOpenOptions(vc::TSpectrumFile& doc, bool implodeGroups) {
    vc::ExplodeAllBlocks(doc, !implodeGroups);
    vc::MarkScreenLengths(doc, "49152; 6911; 6913");
}

int Save(vc::TSpectrumFile& doc, const std::string& outName) {
    vc::RawBytes stream;
    if (vc::SaveDocumentToStream(doc, outName, stream, nullptr, true) == vc::invalidfile) return 1;
    std::ofstream out(outName, std::ios::binary | std::ios::trunc);
    out.write(stream.data(), static_cast<std::streamsize>(stream.size()));
    out.close();
    if (!out) {
        std::cerr << "message: Disk writing error! File not saved.\n";
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    bool pzxCompatible = false;
    bool implodeGroups = false;
    enum { blocks, basic, tokenise, save, rows, syntax } mode = blocks;
    std::string outName;
    int dialect = 1;
    int style = 2;
    std::string fileName;
    std::string member;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--pzx-compatible")
            pzxCompatible = true;
        else if (arg == "--implode-groups")
            implodeGroups = true;
        else if (arg == "--basic")
            mode = basic;
        else if (arg == "--rows")
            mode = rows;
        else if (arg == "--syntax")
            mode = syntax;
        else if (arg == "--tokenise" || arg == "--tokenize")
            mode = tokenise;
        else if (arg == "--save" && i + 1 < argc && outName.empty()) {
            mode = save;
            outName = argv[++i];
        } else if (arg == "--member" && i + 1 < argc && member.empty())
            member = argv[++i];
        else if (arg == "-d" && i + 1 < argc)
            dialect = vc::StrToIntDefault(argv[++i], 0);
        else if (arg == "-s" && i + 1 < argc)
            style = vc::StrToIntDefault(argv[++i], -1);
        else if (fileName.empty() && !arg.empty() && arg[0] != '-')
            fileName = arg;
        else
            return Usage();
    }
    if (fileName.empty() || dialect < 1 || dialect > 4 || style < 0) return Usage();

    std::ifstream in(fileName, std::ios::binary);
    if (!in) {
        std::cerr << "cannot open " << fileName << "\n";
        return 2;
    }
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        std::cerr << "cannot read " << fileName << "\n";
        return 2;
    }

    if (vc::IsReadableArchiveName(fileName)) {
        if (!ReadArchiveMember(fileName, member, data)) return 2;
    } else if (!member.empty()) {
        return Usage();
    }

    StderrUserInterface ui;
    vc::TUserInterfaceScope scope(ui);
    if (mode == tokenise) return Tokenise(data, dialect);
    vc::RegisterFormats();
    vc::TSpectrumFile doc;
    if (mode == save) {
        pzxCompatible = implodeGroups = true;
        ui.answer = vc::TAnswer::Yes;
    }
    vc::filetypes kind =
        doc.LoadFromStream(data, fileName, static_cast<int64_t>(data.size()), vc::CRC32OfBuffer(data),
                           nullptr, true, pzxCompatible, implodeGroups);
    std::cerr << "kind " << static_cast<int>(kind) << "\n";
    if (mode == basic) return ListBasic(doc, dialect, style);
    if (mode == rows) return ListRows(doc);
    if (mode == syntax) return CheckSyntax(doc, dialect);
    if (mode == save) {
        if (kind == vc::invalidfile) return 1;
        ApplyDefaultOpenOptions(doc, implodeGroups);
        return Save(doc, outName);
    }

    std::string out;
    for (int i = 0; i < doc.BlockCount(); ++i) {
        std::string line = doc.GetBlockRecord(i);
        for (char& c : line)
            if (c == '\0') c = '|';
        const vc::RawBytes* buffer = doc.GetBlockData(i);
        if (buffer)
            line += "|" + std::to_string(buffer->size()) + "|" + vc::CRC32Text(vc::CRC32OfBuffer(*buffer));
        else
            line += "|-|-";
        out += line;
        out += '\n';
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    return kind == vc::invalidfile ? 1 : 0;
}
