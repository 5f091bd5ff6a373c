#include <cstdio>

// The block editor's window arrives with its own units; until then the program says so.
int main() {
    std::puts("Tarnwick: the block editor's main window is not built yet.");
    return 0;
}
