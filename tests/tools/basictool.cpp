// Lists the BASIC of a raw program file or of a TAP file's program blocks, or turns program text into
// raw tokenised program bytes. Used by hand and by tests to compare with peer tools.
//
//   basictool list [-d DIALECT] [-s STYLE] FILE   DIALECT 0..4 (default 1), STYLE 0..2 (default 2)
//   basictool tokenise [-d DIALECT] FILE          the program bytes on standard output
#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "formats/screen/basiclisting.h"
#include "formats/screen/basictokeniser.h"
#include "model/bytes.h"
#include "model/userinterface.h"

namespace {

class TStderrInterface : public vc::TUserInterface {
public:
    void ShowMessage(const std::string& text) override { std::cerr << text << "\n"; }
    vc::TAnswer Ask(const std::string& text, bool) override {
        std::cerr << text << "\n";
        return vc::TAnswer::Cancel;
    }
};

int Usage() {
    std::cerr << "usage: basictool list [-d DIALECT] [-s STYLE] FILE\n"
                 "       basictool tokenise [-d DIALECT] FILE\n";
    return 2;
}

bool EndsWithTap(const std::string& name) {
    if (name.size() < 4) return false;
    std::string ext = name.substr(name.size() - 4);
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext == ".tap";
}

void ListProgram(std::string_view program, int dialect, int style) {
    vc::TStringList lines;
    vc::ProgramToText(static_cast<vc::BasicDialect>(dialect), program, lines, nullptr, vc::lcmNone, true, false,
                      false, true, 0, style);
    for (const auto& line : lines) std::cout << line << "\n";
}

// Every program header of a TAP file with the data block after it: the program part of the data
// (up to the header's program length) is listed.
int ListTap(std::string_view data, int dialect, int style) {
    vc::ByteReader r(data);
    int programs = 0;
    std::string_view pendingHeader;
    while (r.remaining() >= 2) {
        uint16_t length = r.u16le();
        if (!r.has(length)) {
            std::cerr << "basictool: the last TAP block is cut short\n";
            break;
        }
        std::string_view block = r.view(length);
        if (block.size() == 19 && block[0] == 0 && block[1] == 0) {
            pendingHeader = block;
            continue;
        }
        if (!pendingHeader.empty() && block.size() >= 2 && static_cast<uint8_t>(block[0]) == 0xFF) {
            vc::ByteReader h(pendingHeader);
            h.skip(16);
            size_t programLength = h.u16le();
            std::string_view body = block.substr(1, block.size() - 2);
            if (programs++) std::cout << "\n";
            ListProgram(body.substr(0, std::min(programLength, body.size())), dialect, style);
        }
        pendingHeader = {};
    }
    return programs ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return Usage();
    std::string mode = argv[1];
    int dialect = 1, style = 2;
    std::string file;
    for (int i = 2; i < argc; ++i) {
        if (!std::strcmp(argv[i], "-d") && i + 1 < argc) dialect = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "-s") && i + 1 < argc) style = std::atoi(argv[++i]);
        else file = argv[i];
    }
    if (file.empty()) return Usage();
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        std::cerr << "basictool: cannot open " << file << "\n";
        return 1;
    }
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    TStderrInterface ui;
    vc::TUserInterfaceScope scope(ui);

    if (mode == "list") {
        if (EndsWithTap(file)) return ListTap(data, dialect, style);
        ListProgram(data, dialect, style);
        return 0;
    }
    if (mode == "tokenise" || mode == "tokenize") {
        // One program line per text line; blank lines carry nothing.
        vc::TStringList lines;
        size_t start = 0;
        while (start < data.size()) {
            size_t end = data.find('\n', start);
            if (end == std::string::npos) end = data.size();
            std::string line = data.substr(start, end - start);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (line.find_first_not_of(" \t") != std::string::npos) lines.push_back(line);
            start = end + 1;
        }
        vc::RawBytes program;
        if (!vc::BasicTextToProgram(lines, program, static_cast<vc::BasicDialect>(dialect))) return 1;
        std::fwrite(program.data(), 1, program.size(), stdout);
        return 0;
    }
    return Usage();
}
