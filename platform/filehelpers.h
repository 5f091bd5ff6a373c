// File, path and system helpers with their Linux counterparts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vc {

// "a.b.tap" -> "a.b"; a name without extension (a leading dot starts no extension) is unchanged.
std::string RemoveFileExtension(std::string_view fileName);
// Every trailing "\" and "/" removed; a path of nothing but "/" stays "/" (the root).
std::string RemoveTrailingBackslashes(std::string_view path);
// Files open for reading whatever their permission bits here, so there is nothing to clear.
void ClearReadOnlyAttribute(const std::string& fileName);
// The size of a file; false (size 0) when it is not a plain file or its size cannot be read.
// Throws std::system_error when the file cannot be opened.
bool GetFileSize64(const std::string& fileName, uint64_t& size, bool clearReadOnly);
// Why fileName cannot be written as a plain file, as a sentence for the user ("The file is
// read-only."); empty when nothing stands in the way. A name that is a folder, FIFO or device, a
// read-only file, and a missing or read-only folder are told apart.
std::string FileWriteProblem(const std::string& fileName);
// The sentence for an errno met while writing a file (error) or while creating a file in its
// folder (inFolder): a full disk, a read-only file, folder or file system, and so on.
std::string WriteErrorCause(int error, bool inFolder);

// The step of WriteFileSafely that failed.
enum class TSafeWriteStep { Done, Write, Backup, OldBackup };
struct TSafeWriteResult {
    TSafeWriteStep step = TSafeWriteStep::Done;
    std::string cause;  // WriteErrorCause or FileWriteProblem of the failure
    bool ok() const { return step == TSafeWriteStep::Done; }
};
// Replaces the content of fileName with data so that a failure changes nothing on disk: the data
// goes in full into a new file in the same folder (given the old file's permissions and, where
// allowed, its owner); only then, when backupName is not empty and the old file exists, the old
// file is kept as backupName (replacing an old backup), and the new file takes the name. A
// symbolic link is followed: the file it points to is replaced. On failure no new file is left
// behind and the old file and any old backup are as they were.
TSafeWriteResult WriteFileSafely(const std::string& fileName, std::string_view data,
                                 const std::string& backupName);

// There are no short 8.3 names: the name unchanged when the file exists, else empty.
std::string GetShortPath(const std::string& fileName);
// The temporary folder ($TMPDIR or /tmp) with a trailing "/"; empty when there is none.
std::string GetTempDirectory();
// The folder of the running program with a trailing "/" (found once).
const std::string& ProgramDirectory();
// The program the desktop opens the document with (xdg-mime); a relative document is taken in
// directory. False and an empty program when there is none.
bool FindExecutableFor(const std::string& documentFile, const std::string& directory,
                       std::string& program);
// The desktop's description of files with this extension ("plain text document"), from the
// shared MIME database; "TZX File" style text when it knows none. UTF-8.
std::string FileTypeName(std::string_view extension);

struct TOSVersionInfo {
    uint32_t Size = 0;        // 0 when the information could not be read
    uint32_t PlatformId = 0;  // 2: the NT-like family of systems, which this is
    std::string SystemName, Release, Version, Machine;
};
bool GetOSVersionInfo(TOSVersionInfo& info);
// The platform id of GetOSVersionInfo, 0 when it fails.
int GetPlatformId();

}  // namespace vc
