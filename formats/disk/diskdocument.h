// New empty disk images held by a document, and the tests whether a document is a disk of one
// family: by its format information blocks (model/diskinfo.h) or by the image it holds.
#pragma once

#include <cstdint>
#include <memory>

#include "model/spectrumfile.h"

namespace vc {

class TDSKImage;

// A new DSK image of kind (0 standard, 1 extended) formatted with preset formatIndex 0..3, its
// +3 disk geometry record set and written to the boot sector.
std::unique_ptr<TDSKImage> NewFormattedDskImage(int formatIndex, uint8_t kind);
// Formats a new DSK image from preset formatIndex 0..3 (+3 180K, CPC system, CPC data, +3 720K;
// 4, a +3 disk taken without a specification, as 0); imageKind 0 standard, 1 extended.
void NewDskImage(TSpectrumFile& doc, int formatIndex, int imageKind);
// A zero-filled TR-DOS image of disk type 1..4 with its system sector.
void NewTrdImage(TSpectrumFile& doc, int diskType);
// A zero-filled 819200-byte image; kind 1 MGT order, 2 IMG order.
void NewMgtImage(TSpectrumFile& doc, int kind);

bool IsDskDocument(const TSpectrumFile& doc);
bool IsTrdDocument(const TSpectrumFile& doc);
bool IsMgtDocument(const TSpectrumFile& doc);
bool IsImgDocument(const TSpectrumFile& doc);

}  // namespace vc
