#include "model/crc32.h"

#include <zlib.h>
#ifdef VC_HAVE_ISAL
#include <isa-l/crc.h>
#endif

#include <cerrno>
#include <cstdio>
#include <memory>
#include <system_error>

namespace vc {

namespace {

// The CRC as zip keeps it (start 0, inverted on entry and exit) carried on over count bytes. Every
// block record holds one, so loading a tape is bound by this: ISA-L's carry-less-multiply routine
// where the build has it, zlib's tables otherwise.
uint32_t ContinueCRC32(uint32_t crc, const unsigned char* p, uint64_t count) {
#ifdef VC_HAVE_ISAL
    return crc32_gzip_refl(crc, p, count);
#else
    // zlib takes lengths as uInt; feed it in pieces well below that.
    constexpr uint64_t kPiece = 1u << 20;
    uLong c = crc;
    while (count > 0) {
        const uint64_t n = count < kPiece ? count : kPiece;
        c = ::crc32(c, p, static_cast<uInt>(n));
        p += n;
        count -= n;
    }
    return static_cast<uint32_t>(c);
#endif
}

}  // namespace

void CRC32Update(const void* buffer, size_t count, uint32_t& crc) {
    if (!buffer || count == 0) return;
    // The running value is the raw register: undo the inversions of the zip form.
    crc = ~ContinueCRC32(~crc, static_cast<const unsigned char*>(buffer), count);
}

uint32_t CRC32OfBuffer(const void* buffer, uint64_t length) {
    if (!buffer || length == 0) return 0;
    return ContinueCRC32(0, static_cast<const unsigned char*>(buffer), length);
}

uint32_t CRC32OfBuffer(std::string_view bytes) { return CRC32OfBuffer(bytes.data(), bytes.size()); }

bool CRC32OfFile(const std::string& fileName, uint32_t& crc, uint64_t& size) {
    crc = 0;
    size = 0;
    std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(fileName.c_str(), "rb"), &std::fclose);
    if (!f) throw std::system_error(errno, std::generic_category(), "Cannot open " + fileName);
    static constexpr size_t kBuffer = 8192;
    unsigned char buf[kBuffer];
    uint32_t c = 0;
    while (true) {
        size_t n = std::fread(buf, 1, kBuffer, f.get());
        if (n < kBuffer && std::ferror(f.get())) return false;
        c = ContinueCRC32(c, buf, n);
        size += n;
        if (n < kBuffer) break;
    }
    crc = c;
    return true;
}

std::string CRC32Text(uint32_t crc) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string s(8, '0');
    for (int i = 7; i >= 0; --i, crc >>= 4) s[static_cast<size_t>(i)] = kDigits[crc & 15];
    return s;
}

std::string CRC32TextOf(std::string_view bytes) { return CRC32Text(CRC32OfBuffer(bytes)); }

uint8_t XorChecksum(const void* buffer, size_t length) {
    uint8_t x = 0;
    auto p = static_cast<const unsigned char*>(buffer);
    for (size_t i = 0; i < length; ++i) x ^= p[i];
    return x;
}

uint8_t XorChecksum(std::string_view bytes) { return XorChecksum(bytes.data(), bytes.size()); }

}  // namespace vc
