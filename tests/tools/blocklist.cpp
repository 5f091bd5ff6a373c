// vcblocks: lists the blocks a file loads as; the peer tests of the format units compare its output.
//
//   vcblocks [--pzx-compatible] [--implode-groups] FILE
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
#include "model/crc32.h"
#include "model/spectrumfile.h"
#include "model/userinterface.h"

namespace {

class StderrUserInterface : public vc::TUserInterface {
public:
    void ShowMessage(const std::string& text) override { std::cerr << "message: " << text << "\n"; }
    vc::TAnswer Ask(const std::string& text, bool) override {
        std::cerr << "question: " << text << "\n";
        return vc::TAnswer::Cancel;
    }
};

int Usage() {
    std::cerr << "usage: vcblocks [--pzx-compatible] [--implode-groups] FILE\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    bool pzxCompatible = false;
    bool implodeGroups = false;
    std::string fileName;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--pzx-compatible")
            pzxCompatible = true;
        else if (arg == "--implode-groups")
            implodeGroups = true;
        else if (fileName.empty() && !arg.empty() && arg[0] != '-')
            fileName = arg;
        else
            return Usage();
    }
    if (fileName.empty()) return Usage();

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

    StderrUserInterface ui;
    vc::TUserInterfaceScope scope(ui);
    vc::RegisterFormats();
    vc::TSpectrumFile doc;
    vc::filetypes kind =
        doc.LoadFromStream(data, fileName, static_cast<int64_t>(data.size()), vc::CRC32OfBuffer(data),
                           nullptr, true, pzxCompatible, implodeGroups);
    std::cerr << "kind " << static_cast<int>(kind) << "\n";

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
