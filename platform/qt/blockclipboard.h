// The block clipboard on the desktop clipboard: a private MIME type carries the payload bytes of
// the format "Tarnwick file" (a 4-byte length and a meta file), so blocks copied in one Tarnwick or
// Quillmere paste in another.
#pragma once

class QMimeData;

namespace vc {

class TSpectrumFile;

inline constexpr const char* BlockClipboardMimeType = "application/x-vellumcrag-tarnwick-file";

// Puts all blocks of the document on the clipboard, replacing what was there; on a writer error
// its message is shown and the clipboard is left alone.
bool CopyBlocksToClipboard(const TSpectrumFile& doc);
// Appends the clipboard's blocks to the document; false when none were appended (no block data
// on the clipboard, or block data holding no blocks).
bool PasteBlocksFromClipboard(TSpectrumFile& doc);
bool ClipboardHasBlocks();
bool MimeDataHasBlocks(const QMimeData* data);

}  // namespace vc
