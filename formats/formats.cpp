#include "formats/formats.h"

#include "model/formatregistry.h"

namespace vc {

// Each format unit declares its Register... function here; one line per unit keeps the table in one
// place.

void RegisterFormats() {
    static bool done = false;
    if (done) return;
    done = true;
}

}  // namespace vc
