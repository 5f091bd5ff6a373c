// Compressed archives: the member list of an archive and one member extracted into memory, over
// libarchive (every format and filter it reads; a single compressed file - .gz, .bz2, .xz, .Z - is
// one member named after the archive). Plain C++, so the test suite's tools open archives as the
// block editor does.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "model/bytes.h"
#include "model/textfields.h"

namespace vc {

// The archive kinds offered by the file-type table, and the few more that libarchive reads.
bool IsReadableArchiveName(std::string_view fileName);

// A file mask with "*" and "?", matched without regard to case against the name part.
bool MatchesFileMask(std::string_view name, std::string_view mask);
// One of the ";"-separated masks matches (an empty list matches every name).
bool MatchesFileMasks(std::string_view name, std::string_view masks);

// Results of ReadDirectory.
inline constexpr int rd_listed = 0;
inline constexpr int rd_password = 2;
inline constexpr int rd_nothing = 3;
// Results of ExtractMember.
inline constexpr int em_extracted = 0;
inline constexpr int em_password = 1;
inline constexpr int em_failed = 2;
inline constexpr int em_toolarge = 3;

// The message for a member above the extraction limit.
inline constexpr const char* MemberTooLargeMessage = "Compressed file is too large to be opened!";

class Tcompressedfile {
public:
    // A member above this size is refused: a compression bomb must not take all memory.
    static constexpr uint64_t DefaultSizeLimit = 64ull << 20;

    // Fills the member list: one line per member, fields separated by TAB: name as stored, size,
    // type name, date and time (empty when not representable), attributes "RHSA", CRC-32 (8 hex
    // digits; computed from the data, empty for a member above the limit or encrypted). Folders
    // stored in the archive are listed too (their names end in "/"), whatever the masks, as long
    // as any file is listed.
    // Result: 0 listed, 2 the archive asked for a password, 3 nothing listed (only with
    // reportEmpty; also for a missing or unreadable archive).
    int ReadDirectory(const std::string& archiveName, bool reportEmpty, std::string_view masks, bool sort);
    const TStringList& Members() const { return members_; }
    int Count() const { return static_cast<int>(members_.size()); }
    bool PasswordRequested() const { return password_; }

    // Extracts the member whose stored name equals memberName exactly (no mask matching).
    // Result: 0 extracted (destination = the bytes, size their count, crc their CRC-32 when asked,
    // else 0), 1 password-protected, 2 failed (missing or unreadable archive, member not found,
    // empty member), 3 the member is larger than the limit.
    int ExtractMember(const std::string& archiveName, const std::string& memberName, bool computeCRC,
                      uint32_t& crc, uint64_t& size, RawBytes& destination);

    uint64_t SizeLimit = DefaultSizeLimit;

private:
    TStringList members_;
    bool password_ = false;
};

// The member name a field line starts with.
std::string MemberNameOfLine(std::string_view line);

// The members' CRC-32 and the type name column, as the listing gives them.
std::string MemberTypeName(std::string_view memberName);
// A folder's name ends in a separator.
bool IsFolderMemberName(std::string_view memberName);

// A folder of this process for members extracted to disk: created private (0700) below the
// system's temporary folder on first use, emptied and removed by ClearUnzipFolder and at exit.
// Nothing in it is reached through a link.
const std::string& UnzipFolder();
void ClearUnzipFolder();
// True once the unzip folder has been made (and not yet removed).
bool HasUnzipFolder();
// True when a member name may become a file below the unzip folder: relative, no "..".
bool IsSafeMemberPath(std::string_view memberName);
// Extracts a member to a file below the unzip folder; the file's path, or empty with result
// non-zero (ExtractMember's results; 2 also for a refused name or a failed write).
int ExtractMemberToFolder(Tcompressedfile& archive, const std::string& archiveName,
                          const std::string& memberName, std::string& path);

}  // namespace vc
