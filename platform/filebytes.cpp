/*
 * Holds a file's bytes behind one view, either read whole into a string or, for a plain file of at
 * least DeferredMinimum bytes, copied part by part into an anonymous mapping by Fill. Open picks
 * the way, and Complete turns a deferred file into a whole one by filling it all and closing the
 * descriptor. Deferred files stand in a list guarded by a mutex, where Owning finds them by their
 * view until Close takes them out.
 */
#include "platform/filebytes.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <vector>

namespace vc {

namespace {

// The deferred files that are open, to find one by its view.
std::mutex& OpenMutex() {
    static std::mutex m;
    return m;
}
std::vector<TFileBytes*>& OpenFiles() {
    static std::vector<TFileBytes*> files;
    return files;
}

size_t PageSize() {
    static const size_t size = [] {
        const long s = sysconf(_SC_PAGESIZE);
        return s > 0 ? static_cast<size_t>(s) : size_t{4096};
    }();
    return size;
}

bool ReadFully(int fd, size_t offset, size_t count, char* target) {
    while (count > 0) {
        const ssize_t n = pread(fd, target, count, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) continue;
        // Zero is the end of the file, which here means that it is shorter than the range asked
        // for.
        if (n <= 0) return false;
        target += n;
        offset += static_cast<size_t>(n);
        count -= static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

TFileBytes::~TFileBytes() { Close(); }

void TFileBytes::Close() {
    if (room_) {
        // The file leaves the list before its mapping goes, under the same lock, so Owning cannot
        // match a view whose memory is already unmapped.
        std::lock_guard<std::mutex> lock(OpenMutex());
        auto& files = OpenFiles();
        files.erase(std::remove(files.begin(), files.end(), this), files.end());
        munmap(room_, size_);
    }
    if (fd_ >= 0) ::close(fd_);
    room_ = nullptr;
    size_ = 0;
    fd_ = -1;
    deferred_ = false;
    released_ = 0;
    view_ = {};
    whole_.clear();
}

bool TFileBytes::Open(const std::string& fileName) {
    Close();
    // Close leaves this flag alone, so ReadFailed still answers after a failed Open has closed
    // everything.
    readFailed_ = false;
    fd_ = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) return false;
    struct stat st {};
    if (fstat(fd_, &st) == 0 && S_ISREG(st.st_mode) &&
        static_cast<uint64_t>(st.st_size) >= DeferredMinimum) {
        const size_t size = static_cast<size_t>(st.st_size);
        // This only reserves addresses: a page takes up memory once Fill writes to it, and
        // untouched pages read as zeros.
        void* room = mmap(nullptr, size, PROT_READ | PROT_WRITE,
                          MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (room != MAP_FAILED) {
            // Small pages only: a few bytes read must not bring in two megabytes.
            madvise(room, size, MADV_NOHUGEPAGE);
            room_ = room;
            size_ = size;
            view_ = std::string_view(static_cast<const char*>(room), size);
            deferred_ = true;
            {
                std::lock_guard<std::mutex> lock(OpenMutex());
                OpenFiles().push_back(this);
            }
            if (Fill(0, std::min(size, HeadSize))) return true;
            Close();
            readFailed_ = true;
            return false;
        }
    }
    // Small, not a plain file, or no room: read at once, from the descriptor already open (a pipe
    // opened twice would wait for a second writer).
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd_, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            Close();
            readFailed_ = true;
            return false;
        }
        if (n == 0) break;
        whole_.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd_);
    fd_ = -1;
    view_ = whole_;
    return true;
}

bool TFileBytes::Complete() {
    if (!deferred_) return true;
    if (!Fill(0, size_)) return false;
    deferred_ = false;
    ::close(fd_);
    fd_ = -1;
    return true;
}

bool TFileBytes::Fill(size_t offset, size_t count) {
    // Comparing count with size_ - offset, after offset is known to be in range, avoids the
    // overflow that offset + count could have.
    if (!deferred_ || offset > size_ || count > size_ - offset) return false;
    return count == 0 || ReadFully(fd_, offset, count, static_cast<char*>(room_) + offset);
}

void TFileBytes::Release(size_t offset) {
    if (!deferred_) return;
    const size_t page = PageSize();
    // Rounded down to a whole page, so that bytes from offset on survive: with pages of 4096,
    // offset 10000 gives 8192.
    const size_t end = std::min(offset, size_) / page * page;
    if (end <= released_) return;
    madvise(static_cast<char*>(room_) + released_, end - released_, MADV_DONTNEED);
    released_ = end;
}

bool TFileBytes::ReadAt(size_t offset, size_t count, char* target) const {
    if (!deferred_ || offset > size_ || count > size_ - offset) return false;
    return ReadFully(fd_, offset, count, target);
}

TFileBytes* TFileBytes::Owning(std::string_view view) {
    if (view.empty()) return nullptr;
    std::lock_guard<std::mutex> lock(OpenMutex());
    for (TFileBytes* file : OpenFiles())
        if (file->deferred_ && file->view_.data() == view.data() && file->view_.size() == view.size())
            return file;
    return nullptr;
}

}  // namespace vc
