/*
 * Holds the one process-wide variant and turns it into table sizes and stored ids; the two id
 * conversions undo each other for the types a variant knows, so a change to one needs the matching
 * change in the other.
 */
#include "model/programvariant.h"

#include "model/blocktypes.h"
#include "model/screenkinds.h"

namespace vc {

namespace {
TProgramVariant g_variant = TProgramVariant::BlockEditor;
constexpr int kBasicEditorFileTypeCount = 87;
constexpr int kBasicEditorBlockTypeCount = 288;
}  // namespace

void SetProgramVariant(TProgramVariant variant) { g_variant = variant; }

TProgramVariant ProgramVariant() { return g_variant; }

int VariantFileTypeCount() { return IsBasicEditorVariant() ? kBasicEditorFileTypeCount : FileTypeCount; }

int StoredFileTypeId(filetypes type) {
    const int id = static_cast<int>(type);
    if (id < 0 || id >= FileTypeCount) return -1;
    if (!IsBasicEditorVariant()) return id;
    if (type == iflifile || type == fzxfile) return -1;
    return id > iflifile ? id - 1 : id;
}

filetypes FileTypeFromStoredId(int id) {
    if (id < 0 || id >= VariantFileTypeCount()) return invalidfile;
    if (!IsBasicEditorVariant()) return static_cast<filetypes>(id);
    // In the BASIC editor a stored 12 stays 12, 13 becomes 14 and the last, 86, becomes 87, so the
    // IFLI row is stepped over.
    return static_cast<filetypes>(id >= iflifile ? id + 1 : id);
}

int VariantScreenKindCount() { return IsBasicEditorVariant() ? ScreenKindCount - 1 : ScreenKindCount; }

int VariantBlockTypeCount() { return IsBasicEditorVariant() ? kBasicEditorBlockTypeCount : BlockTypeCount; }

}  // namespace vc
