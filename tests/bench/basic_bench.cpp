// Tokenising and listing a generated BASIC program of about 40 KB.
#include <benchmark/benchmark.h>

#include <string>

#include "formats/screen/basiclisting.h"
#include "formats/screen/basictokeniser.h"

namespace {

// Program text of eight kinds of lines (keywords, numbers, strings, REM, DATA with BIN, colour
// statements), as many lines as make at least 40 KB of program. Every line is also valid zmakebas
// input, so the same text times the peer tool.
const vc::TStringList& ProgramText() {
    // Built once, on the first call. The benchmarks fetch it before their loops, so building it is
    // not timed.
    static const vc::TStringList text = [] {
        vc::TStringList lines;
        vc::RawBytes program;
        // The size changes only after each eighth line, so the text ends on a complete round of
        // the eight kinds.
        for (int i = 0; program.size() < 40 * 1024; ++i) {
            // Lines are numbered 5, 10, 15 and so on, which keeps within 9999 for up to 1999
            // lines. It also makes n + 10 the second line after this one and n + 20 the fourth.
            const int n = 5 * (i + 1);  // zmakebas takes line numbers up to 9999
            const std::string is = std::to_string(i), k = std::to_string(i % 10);
            switch (i % 8) {
            case 0: lines.push_back(std::to_string(n) + " REM line " + is + " of the benchmark program"); break;
            case 1: lines.push_back(std::to_string(n) + " LET a" + k + "=a" + k + "+" + is + ".5*SIN x-COS " + is + "/2"); break;
            case 2:
                // The remainders keep AT on the screen's 22 rows and 32 columns: i = 42 gives AT
                // 20,10.
                lines.push_back(std::to_string(n) + " PRINT AT " + std::to_string(i % 22) + "," + std::to_string(i % 32) +
                                ";\"text " + is + "\";TAB 10;a" + k);
                break;
            case 3: lines.push_back(std::to_string(n) + " IF a" + k + ">" + is + " THEN GO TO " + std::to_string(n + 10)); break;
            case 4: lines.push_back(std::to_string(n) + " FOR j=1 TO " + is + " STEP 2: NEXT j"); break;
            case 5:
                lines.push_back(std::to_string(n) + " DATA " + is + "," + std::to_string(i + 1) + "," +
                                std::to_string(i + 2) + ",\"x\",BIN 101");
                break;
            case 6:
                // In this case i % 8 is 6, so INK and BORDER are both 6, while the pitch of BEEP
                // varies: 6, 14, 2, 10, 18.
                lines.push_back(std::to_string(n) + " INK " + std::to_string(i % 8) + ": PAPER 7: BORDER " +
                                std::to_string(i % 8) + ": BEEP 0.1," + std::to_string(i % 20));
                break;
            default: lines.push_back(std::to_string(n) + " GO SUB " + std::to_string(n + 20) + ": RETURN"); break;
            }
            // The program's size is known only after tokenising, so all lines so far are converted
            // again; once per round is enough.
            if (i % 8 == 7) vc::BasicTextToProgram(lines, program, vc::kDialect48K);
        }
        return lines;
    }();
    return text;
}

// Made from the same text, so the listing benchmarks read the program that the tokeniser benchmark
// produces.
const vc::RawBytes& Program() {
    static const vc::RawBytes program = [] {
        vc::RawBytes p;
        vc::BasicTextToProgram(ProgramText(), p, vc::kDialect48K);
        return p;
    }();
    return program;
}

void BM_TokeniseProgram(benchmark::State& state) {
    const vc::TStringList& text = ProgramText();
    size_t bytes = 0;
    for (auto _ : state) {
        // A new buffer in each iteration, so its allocation and growth are part of the measured
        // time.
        vc::RawBytes program;
        benchmark::DoNotOptimize(vc::BasicTextToProgram(text, program, vc::kDialect48K));
        bytes = program.size();
    }
    state.counters["lines"] = static_cast<double>(text.size());
    state.counters["program_bytes"] = static_cast<double>(bytes);
    // The rate counts bytes of the tokenised program, not of the source text, as the two listing
    // benchmarks also do; all three rates share one unit.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_TokeniseProgram)->Unit(benchmark::kMillisecond);

void BM_ListProgram(benchmark::State& state) {
    const vc::RawBytes& program = Program();
    for (auto _ : state) {
        vc::TStringList lines;
        // The null pointer asks for no flags list, so this measures the text alone.
        vc::ProgramToText(vc::kDialect48K, program, lines, nullptr, vc::lcmNone, true, false, false, true, 0,
                          vc::lsBackslash);
        benchmark::DoNotOptimize(lines.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * program.size()));
}
BENCHMARK(BM_ListProgram)->Unit(benchmark::kMillisecond);

void BM_ListProgramWithSyntaxFlags(benchmark::State& state) {
    const vc::RawBytes& program = Program();
    for (auto _ : state) {
        // Both lists start empty in each iteration. The second receives the syntax flags, so the
        // difference from BM_ListProgram is the cost of the flags and the other options switched
        // on here.
        vc::TStringList lines, flags;
        vc::ProgramToText(vc::kDialect48K, program, lines, &flags, vc::lcmSyntax, true, true, true, true, 2,
                          vc::lsPlain);
        benchmark::DoNotOptimize(lines.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * program.size()));
}
BENCHMARK(BM_ListProgramWithSyntaxFlags)->Unit(benchmark::kMillisecond);

}  // namespace
