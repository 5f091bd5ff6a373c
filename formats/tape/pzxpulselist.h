// The pulses the PZX writer collects for one PULS body. Time is added at a signal level; time at one
// level runs on until the level changes, so consecutive time at one level is one pulse and a
// zero-length pulse stands for an edge without time. Closed pulses are merged into runs of equal
// durations and encoded as PZX pulse words:
//
//   count > 1 or duration > 65535:  32768 + count, then the duration
//   duration < 32768:               one word
//   otherwise:                      32768 + duration / 65536, then duration % 65536
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/bytes.h"

namespace vc {

// The chunks of a PZX file being written: tag, size and body each, in file order.
using TPzxChunkList = std::vector<RawBytes>;

class TPzxPulseList {
public:
    static constexpr int64_t LongestPulse = 2147483647;
    static constexpr int LongestRun = 32767;
    // Bodies are kept below this size, so a chunk's 32-bit size can never wrap.
    static constexpr size_t LargestBody = 2147483630;
    // Time at one level beyond this (more than a day) is refused rather than cut into pulses.
    static constexpr int64_t LongestTime = int64_t{1} << 40;

    // Time at a level; nothing for 0.
    void AddLevelTime(int64_t duration, int level);
    // A closed pulse; ignored when negative.
    void AddDuration(int64_t duration);
    // Closes the accumulated time (the level starts low again, as every PULS does) and emits the
    // pending run.
    void Flush();

    // A pulse at the level; the level toggles after it.
    void AddPulse(int64_t duration, int& level);
    void AddPulses(int64_t count, int64_t duration, int& level);
    void AddPilot(int64_t count, int64_t length, int64_t sync1, int64_t sync2, int& level);
    // Polarity of a generalized symbol: 0 "Opposite as current" adds nothing, 1 "Same as current"
    // an edge, 2 "Force low" an edge while high, 3 "Force high" an edge while low.
    void ApplyPolarity(int polarity, int& level);

    // Flush, then the collected words become one "PULS" chunk. 0, or 12 for a body too large.
    int FlushToList(TPzxChunkList& chunks);

    bool Empty() const { return words_.size() == 0 && runCount_ == 0 && levelTime_ == 0 && !overflow_; }
    // The words collected so far (after Flush: all of them).
    const RawBytes& Words() const { return words_.bytes(); }

private:
    void EmitPulse(int64_t count, int64_t duration);
    // Count closed pulses of one duration at once.
    void AddDurations(int64_t duration, int64_t count);

    int64_t runDuration_ = 0;
    int64_t runCount_ = 0;
    int64_t levelTime_ = 0;
    int level_ = 0;
    bool overflow_ = false;  // more than a body can hold was added: FlushToList fails
    ByteWriter words_;
};

// Appends a chunk: tag, 32-bit size, body.
void AddPzxChunk(TPzxChunkList& chunks, std::string_view tag, std::string_view body);

}  // namespace vc
