// The syntax check of a 1000-line program through Quillmere's rows, with and without the scan.
#include <benchmark/benchmark.h>

#include <string>

#include "formats/screen/basictokeniser.h"
#include "quillmere/editor/programrows.h"
#include "quillmere/editor/syntaxcheck.h"

namespace {

// 1000 lines of eight kinds (REM, LET with functions, PRINT AT, IF ... GO TO, FOR/NEXT, DATA with BIN,
// colour statements, GO SUB with RETURN), as the editor shows them.
const vc::TStringList& Rows() {
    // Built by the first call and kept for the life of the process, so both benchmarks check the
    // same rows and the building is paid for once.
    static const vc::TStringList rows = [] {
        vc::TStringList lines;
        for (int i = 0; i < 1000; ++i) {
            const int n = 10 * (i + 1);
            // The last digit of i limits the variables to a0 to a9, while the full i makes the
            // numbers and texts differ from line to line.
            const std::string is = std::to_string(i), k = std::to_string(i % 10);
            switch (i % 8) {
            case 0: lines.push_back(std::to_string(n) + " REM line " + is + " of the benchmark program"); break;
            case 1: lines.push_back(std::to_string(n) + " LET a" + k + "=a" + k + "+" + is + ".5*SIN x-COS " + is + "/2"); break;
            case 2:
                lines.push_back(std::to_string(n) + " PRINT AT " + std::to_string(i % 22) + "," + std::to_string(i % 32) +
                                ";\"text " + is + "\";TAB 10;a" + k);
                break;
            case 3: lines.push_back(std::to_string(n) + " IF a" + k + ">" + is + " THEN GO TO " + std::to_string(n + 10)); break;
            case 4: lines.push_back(std::to_string(n) + " FOR j=1 TO " + is + " STEP 2: NEXT j"); break;
            case 5: lines.push_back(std::to_string(n) + " DATA " + is + "," + std::to_string(i + 1) + ",\"x\",BIN 101"); break;
            case 6:
                // This case is reached only when i % 8 is 6, so INK and BORDER are 6 on each such
                // line; only the BEEP pitch varies.
                lines.push_back(std::to_string(n) + " INK " + std::to_string(i % 8) + ": PAPER 7: BORDER " +
                                std::to_string(i % 8) + ": BEEP 0.1," + std::to_string(i % 20));
                break;
            default: lines.push_back(std::to_string(n) + " GO SUB " + std::to_string(n + 20) + ": RETURN"); break;
            }
        }
        vc::RawBytes program;
        // The typed text goes to program bytes and back to rows, so the check gets the rows that
        // ProgramBytesToRows makes, not the strings above.
        vc::BasicTextToProgram(lines, program, vc::kDialect48K);
        vc::TStringList result;
        uint8_t dialect = 0;
        vc::quill::ProgramBytesToRows(program, result, dialect);
        return result;
    }();
    return rows;
}

void Check(benchmark::State& state, bool scan) {
    // Fetched before the loop, which keeps the first call's building out of the measured time.
    const vc::TStringList& rows = Rows();
    for (auto _ : state) {
        // Flattening is inside the loop, so its cost counts in both benchmarks.
        const std::string source = vc::quill::FlattenRowsForCheck(rows, vc::quill::emBasic, 1);
        vc::quill::TScanList list;
        std::string message;
        // The list, message and position are new in each iteration, so nothing carries over from
        // the check before.
        int line = 1, column = 1;
        // The null list is the only difference between the two benchmarks, so the gap between
        // their times is the cost of the scan.
        const bool ok = vc::quill::CheckBasicSyntax(1, source, line, scan ? &list : nullptr, false, nullptr, message, column);
        if (!ok) state.SkipWithError(message.c_str());
        benchmark::DoNotOptimize(list);
    }
    state.counters["rows"] = static_cast<double>(rows.size());
}

void BM_CheckProgram1000Lines(benchmark::State& state) { Check(state, false); }
void BM_ScanProgram1000Lines(benchmark::State& state) { Check(state, true); }

BENCHMARK(BM_CheckProgram1000Lines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanProgram1000Lines)->Unit(benchmark::kMillisecond);

}  // namespace
