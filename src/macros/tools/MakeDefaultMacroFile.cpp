// Writes the macro set a new installation starts with as a macro file. The
// build runs it so that share/varkona/macros/default.mac always matches the
// program's own defaults.
#include <cstdio>

#include "macros/MacroSet.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: varkona-make-default-macros FILE.mac\n", stderr);
        return 2;
    }
    if (!varkona::SaveMacroFile(argv[1], varkona::MacroSet::Defaults())) {
        std::fprintf(stderr, "varkona-make-default-macros: cannot create %s\n", argv[1]);
        return 1;
    }
    return 0;
}
