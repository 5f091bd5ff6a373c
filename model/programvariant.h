// Both programs carry this library; a few routines behave as the program that runs them needs. The
// program chooses its variant once, when it starts, before it loads or edits anything; the block
// editor's is the default.
//
//   block editor  89 file-type rows (ids 0..88); 10 screen sizes; block types 0..BlockTypeCount-1
//                 in ParseBlockRecord; LoadFromStream appends to the document; UpdateHeaderLengths
//                 also moves bytes headers.
//   BASIC editor  87 file-type rows: no IFLI and no FZX row, so its ids from 13 on are one lower;
//                 9 screen sizes (no IFLI); block types 0..287; LoadFromStream clears the document
//                 first; UpdateHeaderLengths only for program and variables blocks; 118
//                 modifiable block types (no MSX, KCS, exception-rule or wide-tile blocks).
#pragma once

#include "model/filetypes.h"

namespace vc {

enum class TProgramVariant { BlockEditor, BasicEditor };

void SetProgramVariant(TProgramVariant variant);
TProgramVariant ProgramVariant();
inline bool IsBasicEditorVariant() { return ProgramVariant() == TProgramVariant::BasicEditor; }

// Number of rows of the file-type table the variant knows (row 0 the empty type).
int VariantFileTypeCount();
// The id under which the variant stores a file type in its settings and data; -1 for a type it does
// not know.
int StoredFileTypeId(filetypes type);
// The file type of a stored id; invalidfile for an id outside the variant's table.
filetypes FileTypeFromStoredId(int id);

int VariantScreenKindCount();
int VariantBlockTypeCount();

}  // namespace vc
