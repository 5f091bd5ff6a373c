#include "model/screenkinds.h"

#include "model/programvariant.h"

namespace vc {

const TScreenKindInfo ScreenKindTable[ScreenKindCount + 1] = {
    {0, 0, false, false},
    {6912, 8, false, false},   // 1 standard: 6144 pixel and 768 attribute bytes
    {6976, 8, true, false},    // 2 standard and palette
    {12288, 1, false, false},  // 3 Timex hi-colour: 6144 pixel and 6144 attribute bytes
    {12352, 1, true, false},   // 4 Timex hi-colour and palette
    {12289, 1, false, false},  // 5 Timex hi-res: 12288 bytes and the port FFh byte
    {12353, 1, true, false},   // 6 Timex hi-res, palette and port byte
    {12288, 1, false, true},   // 7 MLT
    {12352, 1, true, true},    // 8 MLT and palette
    {6144, 8, false, false},   // 9 pixels only
    {9216, 2, false, false},   // 10 IFLI: 6144 pixel bytes, 3072 attribute bytes (two rows each)
};

bool ScreenKindFromSize(int32_t size, bool isMlt, uint8_t& kind) {
    for (int k = 1; k <= VariantScreenKindCount(); ++k) {
        if (ScreenKindTable[k].Size == size && ScreenKindTable[k].IsMlt == isMlt) {
            kind = static_cast<uint8_t>(k);
            return true;
        }
    }
    kind = 0;
    return false;
}

}  // namespace vc
