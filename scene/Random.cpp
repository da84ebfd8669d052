#include "scene/Scene.h"

std::uint64_t RandomState = RandomInitialState;

namespace {

constexpr std::uint64_t Multiplier = (std::uint64_t{346} << 32) + 20021;

std::int32_t NextRandom()
{
    RandomState = RandomState * Multiplier + 1;
    return static_cast<std::int32_t>((RandomState >> 32) & 0x7FFFFFFF);
}

} // namespace

std::int32_t RandomInt(std::int32_t n)
{
    if (n == 0)
        return 0;
    return NextRandom() % n;
}
