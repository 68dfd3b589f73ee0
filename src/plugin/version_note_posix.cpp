// The project's version in libcabguard.so, where the DLL has its version
// resource: an ELF note (owner "cabguard", type 1, the version text) in a
// loaded segment, so that a host or a tool can read which build it loaded
// without calling the plug-in.
#include "cabguard_version.h"

// namesz, descsz, type, then name and text, each padded to 4 bytes.
asm(".pushsection .note.cabguard.version,\"a\",@note\n"
    ".balign 4\n"
    ".long 9\n"
    ".long 2f - 1f\n"
    ".long 1\n"
    ".asciz \"cabguard\"\n"
    ".balign 4\n"
    "1: .asciz \"" CABGUARD_VERSION_TEXT
    "\"\n"
    "2: .balign 4\n"
    ".popsection\n");
