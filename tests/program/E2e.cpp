// Where the end-to-end tests of every window system find the Linux programs and the bundled pictures.
#include "E2e.h"

std::string ProgramPath(const std::string& name)
{
    return std::string(TORVANI_BIN_DIR) + "/" + name;
}

std::string AssetPath(const std::string& name)
{
    return std::string(TORVANI_ASSETS_DIR) + "/" + name;
}
