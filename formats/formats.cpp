#include "formats/formats.h"

#include "model/formatregistry.h"

namespace vc {

// Each format unit declares its Register... function here; one line per unit keeps the table in one
// place.
void RegisterTapFormat();  // formats/tape/tapformat.h
void RegisterCswFormat();  // formats/tape/cswformat.h
void RegisterTzxFormat();  // formats/tape/tzxformat.h
void RegisterZ80Formats();  // formats/tape/z80format.h (Z80 and SLT)
void RegisterSnaFormat();  // formats/tape/snaformat.h
void RegisterSzxFormat();  // formats/tape/szxformat.h
void RegisterOtherSnapshotFormats();  // formats/tape/snapshots_other.h
void RegisterPzxFormat();  // formats/tape/pzxformat.h
void RegisterTzxControlBlocks();  // formats/tape/tzxcontrol.h (TZX blocks 0x20 to 0x5A)
void RegisterTzxCustomBlocks();  // formats/tape/tzxcustom.h (TZX block 0x35)
void RegisterMdrFormat();  // formats/tape/mdrformat.h
void RegisterWarajevoFormat();  // formats/tape/warajevoformat.h
void RegisterDskFormat();  // formats/disk/dskformat.h
void RegisterTrdFormats();  // formats/disk/trdformat.h (TRD, SCL, Hobeta)
void RegisterMgtFormats();  // formats/disk/mgtformat.h (MGT, IMG)
void RegisterScreenFormat();  // formats/screen/scrformat.h (SCR, MLT, IFLI)
void RegisterPictureFormat();  // formats/screen/pictureformat.h (BMP, GIF, JPG, PNG; SEV read)
void RegisterSevFormat();  // formats/screen/sevformat.h (SEV written)
void RegisterChxFormat();  // formats/screen/chxformat.h
void RegisterTileFormats();  // formats/screen/tileformat.h (ctile, btile, wtile)
void RegisterTextFormat();  // formats/screen/textformat.h (TXT, QPD, QPL, QME)
void RegisterPokeFormat();  // formats/screen/pokeformat.h
void RegisterDwpFormat();  // formats/screen/dwpformat.h
void RegisterDwmFormat();  // formats/screen/dwmformat.h
void RegisterBasinFormats();  // formats/basinformat.h (BAS, BSC, BSD)

void RegisterFormats() {
    static bool done = false;
    if (done) return;
    done = true;
    RegisterTapFormat();
    RegisterCswFormat();
    RegisterTzxFormat();
    RegisterZ80Formats();
    RegisterSnaFormat();
    RegisterSzxFormat();
    RegisterOtherSnapshotFormats();
    RegisterMdrFormat();
    RegisterWarajevoFormat();
    RegisterPzxFormat();
    RegisterTzxControlBlocks();
    RegisterTzxCustomBlocks();
    RegisterDskFormat();
    RegisterTrdFormats();
    RegisterMgtFormats();
    RegisterScreenFormat();
    RegisterPictureFormat();
    RegisterSevFormat();
    RegisterChxFormat();
    RegisterTileFormats();
    RegisterTextFormat();
    RegisterPokeFormat();
    RegisterDwpFormat();
    RegisterDwmFormat();
    RegisterBasinFormats();
}

}  // namespace vc
