#include "formats/tape/tzxprepare.h"

#include <algorithm>
#include <functional>

#include "formats/tape/tzxformat.h"

namespace vc {

namespace {

// Where the length field of a tape block lies in its body (after the id), and its width: 0x10
// standard, 0x11 turbo, 0x14 pure data. The flag byte, the data and the parity follow it.
bool TapeBodyLayout(uint8_t id, size_t& lengthAt, int& width) {
    switch (id) {
    case 0x10: lengthAt = 2, width = 2; return true;
    case 0x11: lengthAt = 15, width = 3; return true;
    case 0x14: lengthAt = 7, width = 3; return true;
    default: return false;
    }
}

struct TScan {
    struct TFound {
        size_t offset, length;
    };
    std::vector<TFound> bodies;  // of at least the minimum, in file order
    std::vector<size_t> blockStarts;
    size_t total = 0;
};

// The file's bytes as the scan reads them: from memory, or from a deferred file a megabyte at a
// time (not into its room, which stays empty).
class TScanSource {
public:
    TScanSource(std::string_view file, TFileBytes* deferred) : file_(file), deferred_(deferred) {}
    // Up to want bytes at pos (fewer only at the end; none when a read fails).
    std::string_view At(size_t pos, size_t want) {
        want = std::min(want, file_.size() - pos);
        if (!deferred_) return file_.substr(pos, want);
        if (pos < base_ || pos + want > base_ + window_.size()) {
            base_ = pos;
            window_.resize(std::min(Window, file_.size() - pos));
            if (!deferred_->ReadAt(pos, window_.size(), window_.data())) window_.clear();
        }
        if (pos - base_ + want > window_.size()) return {};
        return std::string_view(window_).substr(pos - base_, want);
    }

private:
    static constexpr size_t Window = size_t{1} << 20;
    std::string_view file_;
    TFileBytes* deferred_;
    std::string window_;
    size_t base_ = 0;
};

// The blocks of the file up to the end or the first block whose size its fields do not give (the
// reader meets that one on its own).
TScan ScanBlocks(std::string_view file, size_t minimum, TFileBytes* deferred) {
    TScan scan;
    TScanSource source(file, deferred);
    const size_t size = file.size();
    size_t pos = 10;
    try {
        while (pos < size) {
            // Every field that gives a block's size lies in its first 21 bytes.
            ByteReader in(source.At(pos, 32));
            if (in.atEnd()) break;
            scan.blockStarts.push_back(pos);
            const uint8_t id = in.u8();
            size_t lengthAt = 0;
            int width = 0;
            if (TapeBodyLayout(id, lengthAt, width)) {
                in.skip(lengthAt);
                const size_t l = width == 2 ? in.u16le() : in.u24le();
                const size_t flagAt = pos + 1 + lengthAt + static_cast<size_t>(width);
                if (l > size - flagAt) break;
                if (l > 2 && l - 2 >= minimum) {
                    scan.bodies.push_back({flagAt + 1, l - 2});
                    scan.total += l - 2;
                }
                pos = flagAt + l;
                continue;
            }
            uint64_t bodySize = 0;
            if (!TzxBlockBodySize(id, in, bodySize) || bodySize > size - pos - 1) break;
            pos += 1 + static_cast<size_t>(bodySize);
        }
    } catch (const ReadPastEnd&) {
        // The blocks found so far stand.
    }
    return scan;
}

}  // namespace

// Bodies not asked for by now are never taken: the threads need not copy them.
TTzxPreparedBodies::~TTzxPreparedBodies() {
    stop_.store(true, std::memory_order_relaxed);
    if (jobs_) jobs_->Cancel();
}

bool TTzxPreparedBodies::Prepare(std::string_view file, TFileBytes* deferred) {
    stop_.store(true, std::memory_order_relaxed);
    if (jobs_) jobs_->Cancel();
    jobs_.reset();
    stop_.store(false, std::memory_order_relaxed);
    bodies_.clear();
    runStarts_.clear();
    blockStarts_.clear();
    next_ = nextBlock_ = swept_ = 0;
    broken_ = false;
    file_ = file;
    deferred_ = deferred && deferred->Deferred() && deferred->View().data() == file.data() &&
                        deferred->View().size() == file.size()
                    ? deferred
                    : nullptr;
    TScan scan;
    if (file.size() >= MinimumTotal) scan = ScanBlocks(file, MinimumBody, deferred_);
    if (scan.total < MinimumTotal) {
        // Nothing to share out: the reader reads the whole file itself.
        const bool read = CompleteFile();
        deferred_ = nullptr;
        return read;
    }

    // Runs of bodies of about equal bytes, 64 KB or more each and several per thread, taken in
    // file order, so that the reader finds the first ones ready soon and a thread held up by other
    // programs holds up little.
    const unsigned cores = ParallelThreadCount();
    const size_t runs = std::clamp<size_t>(scan.total / (size_t{64} << 10), 1, size_t{16} * cores);
    bodies_.resize(scan.bodies.size());
    runStarts_.assign(runs + 1, scan.bodies.size());
    runStarts_[0] = 0;
    size_t done = 0, run = 0;
    for (size_t i = 0; i < scan.bodies.size(); ++i) {
        while (run + 1 < runs && done >= scan.total * (run + 1) / runs) runStarts_[++run] = i;
        bodies_[i].offset = scan.bodies[i].offset;
        bodies_[i].length = scan.bodies[i].length;
        bodies_[i].run = run;
        done += scan.bodies[i].length;
    }
    if (deferred_) {
        blockStarts_ = std::move(scan.blockStarts);
        // The reader starts at the file's head and reads on up to the first body.
        if (!deferred_->Fill(0, bodies_.front().offset)) broken_ = true;
    }
    jobs_ = std::make_unique<TParallelJobs>(
        runs,
        [this](size_t k) {
            for (size_t i = runStarts_[k]; i < runStarts_[k + 1]; ++i) {
                // Bodies left when the reader is done are never taken.
                if (stop_.load(std::memory_order_relaxed)) break;
                TBody& body = bodies_[i];
                if (deferred_) {
                    // Straight from the file into the block's buffer.
                    body.data.resize(body.length);
                    if (deferred_->ReadAt(body.offset, body.length, body.data.data())) {
                        body.sums.crc = CRC32OfBuffer(body.data);
                        body.sums.xorSum = XorChecksum(body.data);
                    } else {
                        body.data.clear();
                        body.failed = true;
                    }
                    continue;
                }
                body.data.reserve(body.length);
                AppendWithSums(body.data, file_.substr(body.offset, body.length), body.sums);
            }
        },
        cores);
    return true;
}

bool TTzxPreparedBodies::FillAfter(size_t index) {
    const size_t from = bodies_[index].offset + bodies_[index].length;
    const size_t to = index + 1 < bodies_.size() ? bodies_[index + 1].offset : file_.size();
    return deferred_->Fill(from, to - from);
}

bool TTzxPreparedBodies::AtBlock(size_t position) {
    if (!deferred_) return true;
    if (broken_) return false;
    // Past the scan's last block everything is filled (after the last body).
    if (nextBlock_ >= blockStarts_.size()) return true;
    if (blockStarts_[nextBlock_] != position) {
        broken_ = true;
        return false;
    }
    ++nextBlock_;
    return true;
}

bool TTzxPreparedBodies::Take(std::string_view bytes, TBlockData& data, TByteSums& sums) {
    if (bodies_.empty()) return false;
    const std::less<const char*> before;
    if (before(bytes.data(), file_.data()) || before(file_.data() + file_.size(), bytes.data()))
        return false;
    const size_t offset = static_cast<size_t>(bytes.data() - file_.data());
    while (next_ < bodies_.size() && bodies_[next_].offset < offset) {
        // In a deferred file the scan and the reader see the blocks otherwise.
        if (deferred_) broken_ = true;
        jobs_->Wait(bodies_[next_].run);
        RawBytes().swap(bodies_[next_].data);
        ++next_;
    }
    if (next_ >= bodies_.size()) return false;
    TBody& body = bodies_[next_];
    if (body.offset != offset) return false;
    if (body.length != bytes.size()) {
        if (deferred_) broken_ = true;
        return false;
    }
    if (deferred_) {
        // The reader is past everything before the body and reads on after it.
        deferred_->Release(offset);
        if (!FillAfter(next_)) broken_ = true;
    }
    if (jobs_->TryWait(body.run)) {
        if (body.failed) {
            // The file could not be read there; the reader starts again from the whole file.
            broken_ = true;
            return false;
        }
        data = std::move(body.data);
        sums = body.sums;
    } else if (!deferred_) {
        // A thread is on it (and may be held up by others): copying it here costs less than
        // waiting. The thread's copy goes when it is done.
        data = CopyWithSums(bytes, sums);
    } else {
        RawBytes copy(body.length, '\0');
        if (deferred_->ReadAt(offset, body.length, copy.data())) {
            sums.crc = CRC32OfBuffer(copy);
            sums.xorSum = XorChecksum(copy);
            data = std::move(copy);
        } else {
            broken_ = true;
            return false;
        }
    }
    ++next_;
    // Copies the threads finished after the reader had made its own.
    while (swept_ < next_ && jobs_->Done(bodies_[swept_].run)) RawBytes().swap(bodies_[swept_++].data);
    return true;
}

}  // namespace vc
