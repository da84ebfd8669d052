// What the Wine test binary adds to the end-to-end tests: where the Windows programs are, and the
// desktop's pixels per inch in the run's Wine prefix.
#pragma once

#include <string>

std::string WindowsProgramPath(const std::string& name);
// The desktop's pixels per inch, for the programs started from then on; the exit code of reg.
int SetLogPixels(int dpi);
