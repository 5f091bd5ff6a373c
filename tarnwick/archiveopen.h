// Archive members in the block editor: the member dialog and extraction in front of the load road,
// and the other file that comparing and importing read into a document of their own.
#pragma once

#include <string>

namespace vc {

class TSpectrumFile;
class Tmainform;

// The message for an ExtractMember result other than 0.
std::string ArchiveExtractMessage(int result);

// Results of LoadOtherFile.
inline constexpr int lo_loaded = 0;
inline constexpr int lo_nothing = 1;  // no member chosen, or the archive's message was shown
inline constexpr int lo_failed = 2;   // the load failed (the readers' messages only with showErrors)

// Reads a file, or the member of an archive the user chooses, into doc with the window's loading
// options ("AutoExplodeFiles", "AutoExpand"); caption gets the file's caption.
int LoadOtherFile(Tmainform& window, const std::string& fileName, TSpectrumFile& doc, bool showErrors,
                   std::string& caption);

}  // namespace vc
