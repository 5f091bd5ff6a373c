// TZX block 0x35, custom information: a 16-character identification padded with blanks, a length L
// and L bytes whose meaning the identification gives.
//
//   offset  width  field
//   0       16     identification
//   16      4      length L of the rest
//   20      L      custom body
//
// Files below 1.20 carry five kinds that have blocks of their own in the document (compared without
// blanks at either end and without regard to case):
//
//   "POKEs"            title string, trainer count(1); per trainer: name string, POKE count(1) and
//                      POKEs of 5 bytes: flags (bits 0-2 RAM page; 3, 4, 5: page, value, old value
//                      not given), address(2), value(1), old value(1)
//   "Instructions"     the text bytes
//   "Spectrum Screen"  description string, border colour(1), 6912 bytes of screen
//   "Quilpad document" title string, the document bytes
//   "Picture"          format(1: 0 GIF, 1 JPG), description string, the picture file's bytes
//
// Every other identification, and every custom block of a 1.20 file, stays a generic block with its
// body as data.
#pragma once

#include "formats/tape/tzxformat.h"

namespace vc {

// Registers the reader of 0x35 and the writers of its document blocks with the TZX tables.
void RegisterTzxCustomBlocks();

// Format words of a picture block: "GIF", "JPG", "BMP".
extern const char* const PictureTypeTexts[3];

// The size of the screen a loading-screen block carries.
inline constexpr size_t TzxScreenSize = 6912;

}  // namespace vc
