// What the command line asks of the program: to run, paced or not, to answer --help or
// --version, or nothing it understands.
#pragma once

#include <string>

struct TCommandLine {
    enum TAction { Run, Help, Version, Wrong };
    TAction Action = Run;
    bool VSync = false;
    std::string WrongArgument;
};

TCommandLine ParseCommandLine(int argc, char** argv);

// Writes the help, the version or the error for anything but Run, and returns the exit status.
int Answer(const TCommandLine& line);
