#include <cstdio>

// The BASIC editor's window arrives with its own units; until then the program says so.
int main() {
    std::puts("Quillmere: the BASIC editor's main window is not built yet.");
    return 0;
}
