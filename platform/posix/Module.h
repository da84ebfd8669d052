// A part of the program in a shared object of its own, loaded only when it is used, so that a
// process that does not use it maps nothing of it or of the libraries it needs.
#pragma once

#include <string>

// Loads `file` from the folders the program's own file names (beside it in a build folder, and in
// its private library folder when installed), and never from the current folder or a folder an
// environment variable names, so that no one but whoever installed the program chooses the code
// it runs. Null with the reason in `why` where it cannot.
void* LoadModule(const char* file, std::string& why);
void* ModuleSymbol(void* module, const char* name);
// A symbol of the program itself, or of what it was linked with.
void* ProgramSymbol(const char* name);
void UnloadModule(void* module);
