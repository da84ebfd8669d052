#include "ui/TorvaniIcon.h"

#include <array>
#include <cstdint>

namespace {

// Kept as a palette and one hex digit a pixel, so the picture can be read and touched up here
// like any 16-colour icon.
constexpr std::array<TColor, 16> Palette = {
    0x1E1812, // 0 outline, mane and hooves
    0x3E6FB8, // 1 sky above
    0x86B6E2, // 2 sky below
    0xF2D04A, // 3 sun and plume
    0xEEF1F6, // 4 snow
    0xA9B6D2, // 5 lit rock, snow in shade
    0x6E7EA6, // 6 rock in shade
    0x3E6E2A, // 7 grass in front
    0x72A448, // 8 meadow
    0x9CC860, // 9 sunlit grass
    0xC8AC7C, // A road
    0x8E744E, // B ruts
    0x94582E, // C horse
    0xC8302C, // D tunic
    0xE8B48C, // E face
    0x2E58A8, // F cloak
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
