/*
 * Brings files out of archives into the block editor by two roads. OpenArchiveViaDialog lets the
 * user choose a member and OpenArchiveMember loads it into the window's own document, while
 * LoadOtherFile reads a plain file or a chosen member into a separate document given by the
 * caller. Both roads extract the member into memory, report a failure through
 * ArchiveExtractMessage and go on with the member's name without its folder.
 */
#include "tarnwick/archiveopen.h"

#include <QFile>
#include <QProgressBar>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "model/blocksearch.h"
#include "model/crc32.h"
#include "model/filetypetable.h"
#include "model/headerediting.h"
#include "model/spectrumfile.h"
#include "model/userinterface.h"
#include "suite/archive/archivefile.h"
#include "suite/archiveform.h"
#include "tarnwick/mainform.h"

namespace vc {

namespace {

// The member mask of the archive dialog: the kinds the block editor opens.
std::string OpenableMemberMask() { return BuildExtensionMask({}, fg_spectrum | fg_allsupported); }

// Accepts both kinds of slash, as member names may carry either: "games\side1/a.tap" gives
// "a.tap". A name that ends in a slash gives an empty string.
std::string NamePart(const std::string& name) {
    size_t slash = name.find_last_of("/\\");
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

}  // namespace

// Call it only after a failure: the default branch also catches em_extracted and would report an
// error for it.
std::string ArchiveExtractMessage(int result) {
    switch (result) {
        case em_password: return "Compressed file is password-protected!";
        case em_toolarge: return MemberTooLargeMessage;
        default: return "Compressed file could not be opened!";
    }
}

// The result tells whether the name was taken as an archive, not whether something was loaded: it
// is true as well when the user chooses no member or the extraction fails.
bool Tmainform::OpenArchiveViaDialog(bool restartUndo, const std::string& fileName) {
    if (!IsReadableArchiveName(fileName)) return false;
    const std::string member = TOpenZipFileForm::Execute(fileName, OpenableMemberMask(), this);
    if (!member.empty()) OpenArchiveMember(restartUndo, fileName, member);
    return true;
}

void Tmainform::OpenArchiveMember(bool restartUndo, const std::string& archiveName, const std::string& memberName) {
    if (archiveName.empty() || memberName.empty() || !IsReadableArchiveName(archiveName)) return;
    Tcompressedfile archive;
    uint32_t crc = 0;
    uint64_t size = 0;
    RawBytes data;
    const int result = archive.ExtractMember(archiveName, memberName, true, crc, size, data);
    if (result != em_extracted) {
        UserInterface().ShowMessage(ArchiveExtractMessage(result));
        return;
    }
    // Asked only after the extraction has worked, so a member that cannot be read never makes the
    // user decide about unsaved changes. A refusal leaves the current document as it was.
    if (!ConfirmSaveChanges(1)) return;
    // The member has a name without folder: saving it asks for a place first.
    const std::string name = NamePart(memberName);
    if (loadspectrumfiledata(false, true, true, crc, static_cast<uint32_t>(size), name, data)) {
        documentName_->Assign(name, true, FileTypeFromExtension(name));
        if (restartUndo) RecordUndo(0);
        // The list gets the archive's path, not the member's name, which could not be found on
        // disk by itself.
        lastUsedFiles_.Add(QFile::decodeName(QByteArray::fromStdString(archiveName)));
    }
}

int LoadOtherFile(Tmainform& window, const std::string& fileName, TSpectrumFile& doc, bool showErrors,
                   std::string& caption) {
    // The bar shows from the choice of the file to the end of its reading.
    struct TShownBar {
        QProgressBar* bar;
        explicit TShownBar(QProgressBar* b) : bar(b) { if (bar) bar->setVisible(true); }
        // Runs on each return below, so the bar is also hidden after a cancelled choice or a
        // failed load.
        ~TShownBar() { if (bar) bar->setVisible(false); }
    } shown(window.ProgressBar());
    RawBytes data;
    std::string name = fileName;
    uint32_t crc = 0;
    bool inArchive = false;
    if (IsReadableArchiveName(fileName)) {
        const std::string member = TOpenZipFileForm::Execute(fileName, OpenableMemberMask(), &window);
        if (member.empty()) return lo_nothing;
        Tcompressedfile archive;
        uint64_t size = 0;
        const int result = archive.ExtractMember(fileName, member, true, crc, size, data);
        if (result != em_extracted) {
            UserInterface().ShowMessage(ArchiveExtractMessage(result));
            return lo_nothing;
        }
        name = NamePart(member);
        inArchive = true;
    } else {
        std::ifstream in(fileName, std::ios::binary);
        if (!in) {
            if (showErrors) UserInterface().ShowMessage("Cannot open file \"" + fileName + "\".");
            return lo_failed;
        }
        data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (in.bad()) {
            if (showErrors) UserInterface().ShowMessage("File read error!");
            return lo_failed;
        }
        // For a member the checksum comes from ExtractMember; a plain file needs it worked out
        // here, because the loader takes one in both cases.
        crc = CRC32OfBuffer(data);
    }
    const TTarnwickSettings& s = window.Settings();
    const filetypes read = doc.LoadFromStream(data, name, static_cast<int64_t>(data.size()), crc, window.Progress(), showErrors,
                                              s.PZXCompatibilityMode, s.ImplodeTZXGroups);
    if (read == invalidfile) return lo_failed;
    if (s.AutoExplodeFiles) ExplodeAllBlocks(doc, !s.ImplodeTZXGroups);
    if (s.AutoExpand) MarkScreenLengths(doc, s.AutoExpandValues);
    // Must follow the exploding and marking above, so that their changes do not leave a freshly
    // read document marked as modified.
    doc.SetModified(false);
    caption = FileNameCaption(name, inArchive);
    return lo_loaded;
}

}  // namespace vc
