// What the Wine test binary adds to the end-to-end tests: where the Windows programs are, the
// desktop's pixels per inch in the run's Wine prefix, and the X server Wine shows the windows on.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "XServer.h"

std::string WindowsProgramPath(const std::string& name);

// A whole file's bytes; empty when it cannot be read.
inline std::string Slurp(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
// The desktop's pixels per inch, for the programs started from then on; the exit code of reg.
int SetLogPixels(int dpi);
