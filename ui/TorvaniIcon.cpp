#include "ui/TorvaniIcon.h"

#include <array>
#include <cstdint>

namespace {

// Kept as a palette and one hex digit a pixel, so the picture can be read and touched up here
// like any 16-colour icon.
constexpr std::array<TColor, 16> Palette = {
    IconColour::Outline, // 0
    IconColour::SkyAbove, // 1
    IconColour::SkyBelow, // 2
    IconColour::Sun, // 3
    IconColour::Snow, // 4
    IconColour::LitRock, // 5
    IconColour::ShadedRock, // 6
    IconColour::Grass, // 7
    IconColour::Meadow, // 8
    IconColour::SunlitGrass, // 9
    IconColour::Road, // A
    IconColour::Ruts, // B
    IconColour::Horse, // C
    IconColour::Tunic, // D
    IconColour::Face, // E
    IconColour::Cloak, // F
};

constexpr int Size = 32;

constexpr const char* Pixels[Size] = {
    "11111111111111111111111111111111",
    "11111111111111111111111111111111",
    "11111111111111111111111111111111",
    "11111111111111111111111333311111",
    "11111111111111111111113333331111",
    "11111111114511111111113333331111",
    "12111211144452111211123333331211",
    "21212121444455212121213333332121",
    "22222225545556622222222333322222",
    "22222255555566662222222222222222",
    "22222555555556666222222222452222",
    "22225555555556666622222224455222",
    "22255555533300666662222244445522",
    "2255555535500E066666202545546652",
    "2555555555FFDD0666660C0555556666",
    "555555555FFFDDD06660CC0055556666",
    "55555555FFFFDDE0990CCCCC05555666",
    "5555555005500D0080CCC00CC9955666",
    "5555500500CCFFCCCCCCC08008899966",
    "99990900CCCCCCCCCCCCC08888888899",
    "8888080CCCCCCCCCCCCC088888888888",
    "8880880080CCCCCCCCCC088888888888",
    "8980898980CC00000CCC098989898989",
    "BABBABBA0CC0BABBA000CC0BBABBABBA",
    "AAAAAAA0CC0AAAAAAAA00CC0AAAAAAAA",
    "ABBABB0CC0BBABBABBABB00BABBABBAB",
    "AAAAAA00AAAAAAAAAAAAAAAAAAAAAAAA",
    "88888888888888888888888888888888",
    "77777777777777777777777777777777",
    "77977797777779777779777777977977",
    "7779D77977377797E777977D77793797",
    "77777777777777777777777777777777",
};

int Digit(char c)
{
    return c <= '9' ? c - '0' : c - 'A' + 10;
}

} // namespace

TBitmap TorvaniIcon()
{
    TBitmap icon(Size, Size);
    for (int y = 0; y < Size; ++y) {
        std::uint32_t* row = icon.Row(y);
        for (int x = 0; x < Size; ++x)
            row[x] = Palette[static_cast<std::size_t>(Digit(Pixels[y][x]))];
    }
    return icon;
}
