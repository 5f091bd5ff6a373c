#include "formats/tape/pzxpulselist.h"

#include <algorithm>

#include "formats/tape/pzxformat.h"

namespace vc {

void TPzxPulseList::AddLevelTime(int64_t duration, int level) {
    if (duration <= 0 || overflow_) return;
    // Beyond this no body could hold the pieces of the pulse.
    if (duration > LongestTime) {
        overflow_ = true;
        return;
    }
    while (duration > LongestPulse) {
        AddLevelTime(LongestPulse, level);
        duration -= LongestPulse;
    }
    if (level != level_) {
        AddDuration(levelTime_);
        levelTime_ = 0;
        level_ = level;
    }
    levelTime_ += duration;
    if (levelTime_ > LongestPulse) {
        // Longer than a pulse can say: the longest pulse, an edge without time, and the rest.
        AddDuration(LongestPulse);
        AddDuration(0);
        levelTime_ -= LongestPulse;
    }
}

void TPzxPulseList::AddDuration(int64_t duration) {
    if (duration < 0) return;
    AddDurations(duration, 1);
}

void TPzxPulseList::AddDurations(int64_t duration, int64_t count) {
    // Every run takes at least one word: a count that no body could hold is refused at once.
    if (overflow_ || count / LongestRun > static_cast<int64_t>(LargestBody / 2 - words_.size() / 2)) {
        overflow_ = true;
        return;
    }
    while (count > 0) {
        if (runCount_ > 0 && (runDuration_ != duration || runCount_ >= LongestRun)) {
            EmitPulse(runCount_, runDuration_);
            runCount_ = 0;
        }
        runDuration_ = duration;
        const int64_t take = std::min<int64_t>(count, LongestRun - runCount_);
        runCount_ += take;
        count -= take;
    }
}

void TPzxPulseList::EmitPulse(int64_t count, int64_t duration) {
    if (words_.size() > LargestBody) overflow_ = true;
    if (overflow_ || count < 1 || count > LongestRun || duration < 0 || duration > LongestPulse) return;
    if (count > 1 || duration > 65535) words_.u16le(static_cast<uint32_t>(32768 + count));
    if (duration < 32768) {
        words_.u16le(static_cast<uint32_t>(duration));
    } else {
        words_.u16le(static_cast<uint32_t>(32768 + duration / 65536));
        words_.u16le(static_cast<uint32_t>(duration % 65536));
    }
}

void TPzxPulseList::Flush() {
    if (levelTime_ > 0) AddDuration(levelTime_);
    levelTime_ = 0;
    level_ = 0;
    if (runCount_ > 0) EmitPulse(runCount_, runDuration_);
    runCount_ = 0;
}

void TPzxPulseList::AddPulse(int64_t duration, int& level) {
    AddLevelTime(duration, level);
    level ^= 1;
}

void TPzxPulseList::AddPulses(int64_t count, int64_t duration, int& level) {
    if (count <= 0) return;
    if (duration <= 0) {
        // Edges without time: only whether their number is odd counts.
        level ^= static_cast<int>(count & 1);
        return;
    }
    // The first pulse may run on from time already at its level, the second closes it; every
    // further one closes one pulse of exactly its duration, which is counted at once.
    const int64_t single = std::min<int64_t>(count, 2);
    for (int64_t i = 0; i < single; ++i) AddPulse(duration, level);
    int64_t rest = count - single;
    if (rest == 0) return;
    if (duration > LongestPulse) {
        for (; rest > 0; --rest) AddPulse(duration, level);
        return;
    }
    AddDurations(duration, rest);
    const int flip = static_cast<int>(rest & 1);
    level_ ^= flip;
    level ^= flip;
}

void TPzxPulseList::AddPilot(int64_t count, int64_t length, int64_t sync1, int64_t sync2, int& level) {
    AddPulses(count, length, level);
    AddPulse(sync1, level);
    AddPulse(sync2, level);
}

void TPzxPulseList::ApplyPolarity(int polarity, int& level) {
    if (polarity == 1 || (polarity == 2 && level == 1) || (polarity == 3 && level == 0))
        AddPulse(0, level);
}

int TPzxPulseList::FlushToList(TPzxChunkList& chunks) {
    Flush();
    if (overflow_ || words_.size() > LargestBody) {
        words_ = ByteWriter();
        overflow_ = false;
        return pzxTooManyPulseSymbols;
    }
    if (words_.size() == 0) return pzxOk;
    AddPzxChunk(chunks, "PULS", words_.bytes());
    words_ = ByteWriter();
    return pzxOk;
}

void AddPzxChunk(TPzxChunkList& chunks, std::string_view tag, std::string_view body) {
    ByteWriter chunk;
    chunk.bytes(tag).u32le(static_cast<uint32_t>(body.size())).bytes(body);
    chunks.push_back(chunk.take());
}

}  // namespace vc
