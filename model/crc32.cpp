#include "model/crc32.h"

#include <zlib.h>
#ifdef VC_HAVE_ISAL
#include <isa-l/crc.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <system_error>

#include "platform/filebytes.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define VC_CRC32_FOLDING 1
#endif

namespace vc {

namespace {

// The CRC as zip keeps it (start 0, inverted on entry and exit) carried on over count bytes:
// ISA-L's carry-less-multiply routine where the build has it, zlib's tables otherwise.
uint32_t LibraryCRC32(uint32_t crc, const unsigned char* p, uint64_t count) {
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

// XOR of all bytes, 32 bytes a step in four independent lanes.
uint8_t XorOfBytes(const unsigned char* p, size_t n) {
    uint64_t lanes[4] = {0, 0, 0, 0};
    size_t i = 0;
    for (; i + 32 <= n; i += 32) {
        for (int k = 0; k < 4; ++k) {
            uint64_t word;
            std::memcpy(&word, p + i + 8 * k, 8);
            lanes[k] ^= word;
        }
    }
    uint64_t folded = lanes[0] ^ lanes[1] ^ lanes[2] ^ lanes[3];
    for (; i + 8 <= n; i += 8) {
        uint64_t word;
        std::memcpy(&word, p + i, 8);
        folded ^= word;
    }
    folded ^= folded >> 32;
    folded ^= folded >> 16;
    folded ^= folded >> 8;
    uint8_t x = static_cast<uint8_t>(folded);
    for (; i < n; ++i) x ^= p[i];
    return x;
}

#ifdef VC_CRC32_FOLDING

// Folding with carry-less multiplication over 256-bit registers (the method of Intel's paper "Fast
// CRC Computation for Generic Polynomials Using PCLMULQDQ", in the bit-reflected form). Each 128-bit
// lane holds 16 bytes of the message; folding a lane forward by D bits multiplies its halves by
// x^(D+32) and x^(D-32) mod P (reflected, shifted left by one) and adds the bytes D bits on. Eight
// lanes in four registers run in parallel over 128 bytes a step; at the end they fold into one lane,
// which a Barrett reduction brings to 32 bits.
#define VC_FOLD_TARGET __attribute__((target("avx2,pclmul,vpclmulqdq,sse4.1")))

VC_FOLD_TARGET inline __m256i Fold256(__m256i lanes, __m256i k, __m256i next) {
    return _mm256_xor_si256(_mm256_xor_si256(_mm256_clmulepi64_epi128(lanes, k, 0x00),
                                             _mm256_clmulepi64_epi128(lanes, k, 0x11)),
                            next);
}

VC_FOLD_TARGET inline __m128i Fold128(__m128i lane, __m128i k, __m128i next) {
    return _mm_xor_si128(
        _mm_xor_si128(_mm_clmulepi64_si128(lane, k, 0x00), _mm_clmulepi64_si128(lane, k, 0x11)),
        next);
}

VC_FOLD_TARGET inline __m256i Load(const unsigned char* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

VC_FOLD_TARGET inline void Store(unsigned char* p, __m256i v) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
}

// Crc is the raw register; the result too. Count is at least 128. With Copy the bytes also go to
// dst, with Parity their XOR to xorSum, in the same pass, while they are in registers.
template <bool Copy, bool Parity = Copy>
VC_FOLD_TARGET uint32_t FoldCRC32(const unsigned char* src, unsigned char* dst, size_t count,
                                  uint32_t crc, uint8_t* xorSum) {
    const __m256i k1024 = _mm256_setr_epi64x(0x1e88ef372, 0x14a7fe880, 0x1e88ef372, 0x14a7fe880);
    const __m256i k512 = _mm256_setr_epi64x(0x154442bd4, 0x1c6e41596, 0x154442bd4, 0x1c6e41596);
    const __m256i k256 = _mm256_setr_epi64x(0x0f1da05aa, 0x15a546366, 0x0f1da05aa, 0x15a546366);
    const __m128i k128 = _mm_set_epi64x(0x0ccaa009e, 0x1751997d0);

    __m256i a0 = Load(src), a1 = Load(src + 32), a2 = Load(src + 64), a3 = Load(src + 96);
    __m256i parity = _mm256_setzero_si256();
    if constexpr (Copy) {
        Store(dst, a0), Store(dst + 32, a1), Store(dst + 64, a2), Store(dst + 96, a3);
        dst += 128;
    }
    if constexpr (Parity) parity = _mm256_xor_si256(_mm256_xor_si256(a0, a1), _mm256_xor_si256(a2, a3));
    a0 = _mm256_xor_si256(a0, _mm256_zextsi128_si256(_mm_cvtsi32_si128(static_cast<int>(crc))));
    src += 128;
    count -= 128;
    while (count >= 128) {
        const __m256i b0 = Load(src), b1 = Load(src + 32), b2 = Load(src + 64), b3 = Load(src + 96);
        if constexpr (Copy) {
            Store(dst, b0), Store(dst + 32, b1), Store(dst + 64, b2), Store(dst + 96, b3);
            dst += 128;
        }
        if constexpr (Parity)
            parity = _mm256_xor_si256(
                parity, _mm256_xor_si256(_mm256_xor_si256(b0, b1), _mm256_xor_si256(b2, b3)));
        a0 = Fold256(a0, k1024, b0);
        a1 = Fold256(a1, k1024, b1);
        a2 = Fold256(a2, k1024, b2);
        a3 = Fold256(a3, k1024, b3);
        src += 128;
        count -= 128;
    }
    // Eight lanes into two (64 and 32 bytes apart), then into one.
    a2 = Fold256(a0, k512, a2);
    a3 = Fold256(a1, k512, a3);
    a3 = Fold256(a2, k256, a3);
    __m128i x = Fold128(_mm256_castsi256_si128(a3), k128, _mm256_extracti128_si256(a3, 1));
    while (count >= 16) {
        const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
        if constexpr (Copy) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), y);
            dst += 16;
        }
        if constexpr (Parity) parity = _mm256_xor_si256(parity, _mm256_zextsi128_si256(y));
        x = Fold128(x, k128, y);
        src += 16;
        count -= 16;
    }
    // 128 bits to 64, to 32, Barrett reduction.
    const __m128i low32 = _mm_setr_epi32(~0, 0, ~0, 0);
    x = _mm_xor_si128(_mm_srli_si128(x, 8), _mm_clmulepi64_si128(x, k128, 0x10));
    const __m128i k64 = _mm_set_epi64x(0, 0x163cd6124);
    x = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(x, low32), k64, 0x00), _mm_srli_si128(x, 4));
    const __m128i barrett = _mm_set_epi64x(0x1f7011641, 0x1db710641);
    __m128i t = _mm_and_si128(_mm_clmulepi64_si128(_mm_and_si128(x, low32), barrett, 0x10), low32);
    x = _mm_xor_si128(x, _mm_clmulepi64_si128(t, barrett, 0x00));
    crc = static_cast<uint32_t>(_mm_extract_epi32(x, 1));

    // The rest, below 16 bytes.
    if (count > 0) crc = ~LibraryCRC32(~crc, src, count);
    if constexpr (Copy) {
        if (count > 0) std::memcpy(dst, src, count);
    }
    if constexpr (Parity) {
        const __m128i half = _mm_xor_si128(_mm256_castsi256_si128(parity), _mm256_extracti128_si256(parity, 1));
        uint64_t w = static_cast<uint64_t>(_mm_cvtsi128_si64(half)) ^
                     static_cast<uint64_t>(_mm_extract_epi64(half, 1));
        w ^= w >> 32;
        w ^= w >> 16;
        w ^= w >> 8;
        *xorSum = static_cast<uint8_t>(w) ^ XorOfBytes(src, count);
    }
    return crc;
}

bool CanFold() {
    static const bool can = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("pclmul") &&
               __builtin_cpu_supports("vpclmulqdq");
    }();
    return can;
}

// Below this the set-up of the folding costs more than it saves.
constexpr size_t kFoldMinimum = 128;

#endif  // VC_CRC32_FOLDING

uint32_t ContinueCRC32(uint32_t crc, const unsigned char* p, uint64_t count) {
#ifdef VC_CRC32_FOLDING
    if (count >= kFoldMinimum && CanFold()) return ~FoldCRC32<false>(p, nullptr, count, ~crc, nullptr);
#endif
    return LibraryCRC32(crc, p, count);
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

RawBytes CopyWithSums(std::string_view bytes, TByteSums& sums) {
    sums = TByteSums();
    if (bytes.empty()) return {};
#if defined(VC_CRC32_FOLDING) && defined(__cpp_lib_string_resize_and_overwrite)
    if (bytes.size() >= kFoldMinimum && CanFold()) {
        const auto* src = reinterpret_cast<const unsigned char*>(bytes.data());
        RawBytes copy;
        // The string is filled by the folding loop itself, not cleared first: one pass over the bytes.
        copy.resize_and_overwrite(bytes.size(), [&](char* dst, size_t n) {
            sums.crc = ~FoldCRC32<true>(src, reinterpret_cast<unsigned char*>(dst), n, ~0u, &sums.xorSum);
            return n;
        });
        return copy;
    }
#endif
    // Without a way to fill a string unset, it grows a piece at a time and the folding loop writes
    // each piece over its cleared bytes. The clearing goes in small steps, which the library does
    // with ordinary stores that leave the piece in the cache (its large clears go round the cache,
    // and the loop would then fetch every line again).
    constexpr size_t kPiece = 32 << 10;
    constexpr size_t kClearStep = 1 << 10;
    RawBytes copy;
    copy.reserve(bytes.size());
    uint32_t crc = 0;
    uint8_t xorSum = 0;
    for (size_t at = 0; at < bytes.size(); at += kPiece) {
        const std::string_view piece = bytes.substr(at, kPiece);
        const auto* p = reinterpret_cast<const unsigned char*>(piece.data());
#ifdef VC_CRC32_FOLDING
        if (piece.size() >= kFoldMinimum && CanFold()) {
            while (copy.size() < at + piece.size())
                copy.resize(std::min(copy.size() + kClearStep, at + piece.size()));
            uint8_t pieceXor = 0;
            crc = ~FoldCRC32<true>(p, reinterpret_cast<unsigned char*>(copy.data()) + at, piece.size(),
                                   ~crc, &pieceXor);
            xorSum ^= pieceXor;
            continue;
        }
#endif
        crc = LibraryCRC32(crc, p, piece.size());
        xorSum ^= XorOfBytes(p, piece.size());
        copy.append(piece);
    }
    sums.crc = crc;
    sums.xorSum = xorSum;
    return copy;
}

void AppendWithSums(RawBytes& out, std::string_view bytes, TByteSums& sums) {
    sums = TByteSums();
    constexpr size_t kPiece = 16 << 10;
    uint32_t crc = 0;
    uint8_t xorSum = 0;
    for (size_t at = 0; at < bytes.size(); at += kPiece) {
        const std::string_view piece = bytes.substr(at, kPiece);
        const size_t start = out.size();
        out.append(piece);
        const auto* p = reinterpret_cast<const unsigned char*>(out.data()) + start;
#ifdef VC_CRC32_FOLDING
        if (piece.size() >= kFoldMinimum && CanFold()) {
            uint8_t pieceXor = 0;
            crc = ~FoldCRC32<false, true>(p, nullptr, piece.size(), ~crc, &pieceXor);
            xorSum ^= pieceXor;
            continue;
        }
#endif
        crc = LibraryCRC32(crc, p, piece.size());
        xorSum ^= XorOfBytes(p, piece.size());
    }
    sums.crc = crc;
    sums.xorSum = xorSum;
}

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

uint32_t CRC32OfFileBytes(TFileBytes& file) {
    const std::string_view bytes = file.View();
    if (!file.Deferred()) return CRC32OfBuffer(bytes);
    // Read a megabyte at a time, not into the file's room.
    constexpr size_t kPiece = size_t{1} << 20;
    std::string piece(std::min(kPiece, bytes.size()), '\0');
    uint32_t crc = 0;
    for (size_t at = 0; at < bytes.size(); at += kPiece) {
        const size_t n = std::min(kPiece, bytes.size() - at);
        if (!file.ReadAt(at, n, piece.data())) return 0;
        crc = ContinueCRC32(crc, reinterpret_cast<const unsigned char*>(piece.data()), n);
    }
    return crc;
}

std::string CRC32Text(uint32_t crc) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string s(8, '0');
    for (int i = 7; i >= 0; --i, crc >>= 4) s[static_cast<size_t>(i)] = kDigits[crc & 15];
    return s;
}

std::string CRC32TextOf(std::string_view bytes) { return CRC32Text(CRC32OfBuffer(bytes)); }

uint8_t XorChecksum(const void* buffer, size_t length) {
    if (length == 0) return 0;
    return XorOfBytes(static_cast<const unsigned char*>(buffer), length);
}

uint8_t XorChecksum(std::string_view bytes) { return XorChecksum(bytes.data(), bytes.size()); }

}  // namespace vc
