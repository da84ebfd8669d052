// The answers every program of the project gives the same way: --help and --version, asked for
// alone, on standard output with exit status 0.
#pragma once

#include <optional>

struct TToolText {
    const char* Name;       // as --version names it
    const char* Usage;      // the usage line, with its line end, which --help starts with
    const char* Help = "";  // what --help says after the usage line
    bool AnswersVersion = true;
};

enum class TToolQuestion { None, Help, Version };

// Whether the command line is "--help" or "--version" alone; a --version the program does not
// answer is no question.
TToolQuestion AskedOf(int argc, char** argv, const TToolText& text);

// Writes the answer to standard output, and returns the exit status.
int WriteAnswer(TToolQuestion question, const TToolText& text);

// The two together: the exit status when the command line asked a question, nothing otherwise.
std::optional<int> AnswerHelpOrVersion(int argc, char** argv, const TToolText& text);
