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

// The data of the file's tape blocks of at least minimum bytes, in file order, up to the end or
// the first block whose size its fields do not give (the reader meets that one on its own).
std::vector<std::string_view> FindBodies(std::string_view file, size_t minimum, size_t& total) {
    std::vector<std::string_view> found;
    total = 0;
    ByteReader in(file);
    try {
        in.skip(10);
        while (!in.atEnd()) {
            const uint8_t id = in.u8();
            const ByteReader body = in;
            size_t lengthAt = 0;
            int width = 0;
            if (TapeBodyLayout(id, lengthAt, width)) {
                ByteReader probe = body;
                probe.skip(lengthAt);
                const size_t l = width == 2 ? probe.u16le() : probe.u24le();
                if (!probe.has(l)) break;
                if (l > 2 && l - 2 >= minimum) {
                    found.push_back(probe.rest().substr(1, l - 2));
                    total += l - 2;
                }
                in.skip(lengthAt + static_cast<size_t>(width) + l);
                continue;
            }
            uint64_t size = 0;
            if (!TzxBlockBodySize(id, body, size) || size > in.remaining()) break;
            in.skip(static_cast<size_t>(size));
        }
    } catch (const ReadPastEnd&) {
        // The bodies found so far stand.
    }
    return found;
}

}  // namespace

// Bodies not asked for by now are never taken: the threads need not copy them.
TTzxPreparedBodies::~TTzxPreparedBodies() {
    if (jobs_) jobs_->Cancel();
}

void TTzxPreparedBodies::Prepare(std::string_view file, unsigned threads) {
    jobs_.reset();
    bodies_.clear();
    runStarts_.clear();
    next_ = 0;
    if (file.size() < MinimumTotal) return;
    size_t total = 0;
    const std::vector<std::string_view> found = FindBodies(file, MinimumBody, total);
    if (total < MinimumTotal) return;

    // Runs of bodies of about equal bytes, a quarter megabyte or more each and a few per thread,
    // taken in file order, so that the reader finds the first ones ready soon.
    const unsigned cores = threads ? threads : ParallelThreadCount();
    const size_t runs = std::clamp<size_t>(total / (size_t{256} << 10), 1, size_t{4} * cores);
    bodies_.resize(found.size());
    runStarts_.assign(runs + 1, found.size());
    runStarts_[0] = 0;
    size_t done = 0, run = 0;
    for (size_t i = 0; i < found.size(); ++i) {
        while (run + 1 < runs && done >= total * (run + 1) / runs) runStarts_[++run] = i;
        bodies_[i].bytes = found[i];
        bodies_[i].run = run;
        done += found[i].size();
    }
    jobs_ = std::make_unique<TParallelJobs>(
        runs,
        [this](size_t k) {
            for (size_t i = runStarts_[k]; i < runStarts_[k + 1]; ++i) {
                TBody& body = bodies_[i];
                body.data.reserve(body.bytes.size());
                AppendWithSums(body.data, body.bytes, body.sums);
            }
        },
        cores);
}

bool TTzxPreparedBodies::Take(std::string_view bytes, TBlockData& data, TByteSums& sums) {
    const std::less<const char*> before;
    while (next_ < bodies_.size() && before(bodies_[next_].bytes.data(), bytes.data())) {
        jobs_->Wait(bodies_[next_].run);
        RawBytes().swap(bodies_[next_].data);
        ++next_;
    }
    if (next_ >= bodies_.size()) return false;
    TBody& body = bodies_[next_];
    if (body.bytes.data() != bytes.data() || body.bytes.size() != bytes.size()) return false;
    jobs_->Wait(body.run);
    data = std::move(body.data);
    sums = body.sums;
    ++next_;
    return true;
}

}  // namespace vc
