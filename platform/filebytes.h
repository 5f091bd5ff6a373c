// A file's bytes for the readers. The blocks a reader makes own copies of their bytes, so a copy
// of the whole file beside them would double what a load needs. So a big file is not read at once:
// its bytes stand in a room of the file's size of which only the parts read are held in memory,
// and a reader that knows which bytes it needs next (the TZX reader) reads those just before and
// gives them back after, and reads the bytes of big blocks straight into the buffers the blocks
// will own. Every other reader gets the whole file (Complete) before it starts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vc {

class TFileBytes {
public:
    // From this size on a plain file is read as its reader asks.
    static constexpr size_t DeferredMinimum = size_t{4} << 20;
    // What is always read at once: the head, where the kinds behind shared extensions are told.
    static constexpr size_t HeadSize = size_t{64} << 10;

    TFileBytes() = default;
    ~TFileBytes();
    TFileBytes(const TFileBytes&) = delete;
    TFileBytes& operator=(const TFileBytes&) = delete;

    // Reads the file, or for a big plain file its head only. False when it cannot be opened or
    // read; ReadFailed tells the second from the first.
    bool Open(const std::string& fileName);
    bool ReadFailed() const { return readFailed_; }
    // The file's bytes; of a deferred file only the parts read hold them, the rest reads as zeros.
    std::string_view View() const { return view_; }
    bool Deferred() const { return deferred_; }

    // Reads the rest: the file is whole in View() and no longer deferred. False on a read error
    // or when the file came out shorter than it was.
    bool Complete();
    // Reads count bytes at offset into View() (deferred files only).
    bool Fill(size_t offset, size_t count);
    // Gives back the pages wholly before offset (deferred files only): they read as zeros until
    // filled again. Offsets grow from one call to the next; Rewind starts them again from 0.
    void Release(size_t offset);
    void Rewind() { released_ = 0; }
    // Reads count bytes from offset into target straight from the file (deferred files only);
    // false on a short read.
    bool ReadAt(size_t offset, size_t count, char* target) const;

    // The deferred file whose whole view this is, or null: lets a reader that was handed only the
    // bytes find out that it must read them itself.
    static TFileBytes* Owning(std::string_view view);

private:
    void Close();

    std::string_view view_;
    std::string whole_;  // the bytes of a file read at once
    void* room_ = nullptr;
    size_t size_ = 0;
    size_t released_ = 0;  // pages before it were given back
    int fd_ = -1;
    bool deferred_ = false;
    bool readFailed_ = false;
};

}  // namespace vc
