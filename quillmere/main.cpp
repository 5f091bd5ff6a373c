#include <cstdio>

#include "model/programvariant.h"

// The BASIC editor's window arrives with its own units; until then the program says so.
int main() {
    // The shared library behaves as the BASIC editor's copy from here on.
    vc::SetProgramVariant(vc::TProgramVariant::BasicEditor);
    std::puts("Quillmere: the BASIC editor's main window is not built yet.");
    return 0;
}
