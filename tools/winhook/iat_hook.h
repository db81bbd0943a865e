// Replacing an imported function in one module's import table, so that the
// module's own calls reach a counting wrapper while everything else still
// reaches the real function.  Windows only.
#ifndef PT_IAT_HOOK_H
#define PT_IAT_HOOK_H

#include <windows.h>

// Writes `replacement` into the import slot of `function` from `dll` (names
// compared without regard to case) in `module`.  Returns the address the slot
// held, or null when the module does not import that function.
void* IatHook(HMODULE module, const char* dll, const char* function, void* replacement);

#endif
