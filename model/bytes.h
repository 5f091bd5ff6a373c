// Byte strings and the bounds-checked reader and writer through which every format parses and builds
// file contents. Records, names and data are 8-bit (Windows-1252); only views convert them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace vc {

// A counted 8-bit string that may hold zero bytes: block data, records, names, whole files.
using RawBytes = std::string;

// Raised by ByteReader when a read would pass the end. Format readers catch it and turn it into
// their own "Unexpected end of file!"-style message.
class ReadPastEnd : public std::runtime_error {
public:
    ReadPastEnd() : std::runtime_error("read past the end of the data") {}
};

// Reads values from a memory view. Every read checks what is left first; a read past the end throws
// ReadPastEnd and leaves the position unchanged. try* forms return false instead of throwing.
class ByteReader {
public:
    ByteReader() = default;
    explicit ByteReader(std::string_view data) : data_(data) {}
    ByteReader(const void* data, size_t size)
        : data_(static_cast<const char*>(data), size) {}

    size_t size() const { return data_.size(); }
    size_t position() const { return pos_; }
    size_t remaining() const { return data_.size() - pos_; }
    bool atEnd() const { return pos_ >= data_.size(); }
    bool has(size_t count) const { return count <= remaining(); }
    std::string_view data() const { return data_; }
    // The unread rest, without consuming it.
    std::string_view rest() const { return data_.substr(pos_); }

    // Moves to an absolute position; a position past the end throws.
    void seek(size_t position) {
        if (position > data_.size()) throw ReadPastEnd();
        pos_ = position;
    }
    void skip(size_t count) {
        need(count);
        pos_ += count;
    }

    uint8_t u8() {
        need(1);
        return static_cast<uint8_t>(data_[pos_++]);
    }
    int8_t s8() { return static_cast<int8_t>(u8()); }
    uint16_t u16le() { return static_cast<uint16_t>(le(2)); }
    uint32_t u24le() { return static_cast<uint32_t>(le(3)); }
    uint32_t u32le() { return static_cast<uint32_t>(le(4)); }
    int32_t s32le() { return static_cast<int32_t>(u32le()); }
    uint16_t u16be() { return static_cast<uint16_t>(be(2)); }
    uint32_t u24be() { return static_cast<uint32_t>(be(3)); }
    uint32_t u32be() { return static_cast<uint32_t>(be(4)); }

    // count bytes as a byte string / a view into the data.
    RawBytes bytes(size_t count) { return RawBytes(view(count)); }
    std::string_view view(size_t count) {
        need(count);
        std::string_view v = data_.substr(pos_, count);
        pos_ += count;
        return v;
    }
    // A reader over the next count bytes (a chunk or block body); this reader moves past them.
    ByteReader sub(size_t count) { return ByteReader(view(count)); }

    // Peeks without moving.
    uint8_t peekU8(size_t offset = 0) const {
        if (offset >= remaining()) throw ReadPastEnd();
        return static_cast<uint8_t>(data_[pos_ + offset]);
    }

    bool tryU8(uint8_t& v) {
        if (!has(1)) return false;
        v = u8();
        return true;
    }
    bool tryU16le(uint16_t& v) {
        if (!has(2)) return false;
        v = u16le();
        return true;
    }
    bool tryU32le(uint32_t& v) {
        if (!has(4)) return false;
        v = u32le();
        return true;
    }
    bool tryBytes(size_t count, RawBytes& out) {
        if (!has(count)) return false;
        out = bytes(count);
        return true;
    }

private:
    void need(size_t count) const {
        if (count > remaining()) throw ReadPastEnd();
    }
    uint64_t le(int n) {
        need(static_cast<size_t>(n));
        uint64_t v = 0;
        for (int i = 0; i < n; ++i)
            v |= static_cast<uint64_t>(static_cast<uint8_t>(data_[pos_ + i])) << (8 * i);
        pos_ += static_cast<size_t>(n);
        return v;
    }
    uint64_t be(int n) {
        need(static_cast<size_t>(n));
        uint64_t v = 0;
        for (int i = 0; i < n; ++i) v = (v << 8) | static_cast<uint8_t>(data_[pos_ + i]);
        pos_ += static_cast<size_t>(n);
        return v;
    }

    std::string_view data_;
    size_t pos_ = 0;
};

// Appends values to a byte string. patch* overwrite earlier bytes (length fields written last).
class ByteWriter {
public:
    ByteWriter() = default;
    explicit ByteWriter(RawBytes initial) : out_(std::move(initial)) {}

    size_t size() const { return out_.size(); }
    const RawBytes& bytes() const { return out_; }
    RawBytes take() { return std::move(out_); }

    ByteWriter& u8(uint32_t v) {
        out_.push_back(static_cast<char>(v & 0xFF));
        return *this;
    }
    ByteWriter& u16le(uint32_t v) { return le(v, 2); }
    ByteWriter& u24le(uint32_t v) { return le(v, 3); }
    ByteWriter& u32le(uint32_t v) { return le(v, 4); }
    ByteWriter& u16be(uint32_t v) { return be(v, 2); }
    ByteWriter& u24be(uint32_t v) { return be(v, 3); }
    ByteWriter& u32be(uint32_t v) { return be(v, 4); }
    ByteWriter& bytes(std::string_view b) {
        out_.append(b);
        return *this;
    }
    ByteWriter& fill(size_t count, uint8_t value) {
        out_.append(count, static_cast<char>(value));
        return *this;
    }

    // Overwrite at an earlier position; throws std::out_of_range past the end.
    void patchU8(size_t at, uint32_t v) { patch(at, v, 1); }
    void patchU16le(size_t at, uint32_t v) { patch(at, v, 2); }
    void patchU24le(size_t at, uint32_t v) { patch(at, v, 3); }
    void patchU32le(size_t at, uint32_t v) { patch(at, v, 4); }

private:
    ByteWriter& le(uint32_t v, int n) {
        for (int i = 0; i < n; ++i) out_.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
        return *this;
    }
    ByteWriter& be(uint32_t v, int n) {
        for (int i = n - 1; i >= 0; --i) out_.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
        return *this;
    }
    void patch(size_t at, uint32_t v, int n) {
        if (at + static_cast<size_t>(n) > out_.size()) throw std::out_of_range("patch past the end");
        for (int i = 0; i < n; ++i) out_[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    }

    RawBytes out_;
};

}  // namespace vc
