#include "tools/ToolCommon.h"

#include <cstdio>
#include <string_view>

TToolQuestion AskedOf(int argc, char** argv, const TToolText& text)
{
    if (argc != 2)
        return TToolQuestion::None;
    const std::string_view arg = argv[1];
    if (arg == "--help")
        return TToolQuestion::Help;
    if (arg == "--version" && text.AnswersVersion)
        return TToolQuestion::Version;
    return TToolQuestion::None;
}

int WriteAnswer(TToolQuestion question, const TToolText& text)
{
    if (question == TToolQuestion::Help) {
        std::fputs(text.Usage, stdout);
        std::fputs(text.Help, stdout);
    } else if (question == TToolQuestion::Version) {
        std::printf("%s %s\n", text.Name, TORVANI_VERSION);
    }
    return 0;
}

std::optional<int> AnswerHelpOrVersion(int argc, char** argv, const TToolText& text)
{
    const TToolQuestion question = AskedOf(argc, argv, text);
    if (question == TToolQuestion::None)
        return std::nullopt;
    return WriteAnswer(question, text);
}
