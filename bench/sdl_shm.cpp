// torvani-sdl: the program's work done with SDL2's software path, for its frame rate and its
// memory beside the program's. The window's surface is SDL's framebuffer, which on X goes to the
// server by MIT-SHM; each frame the two backgrounds are blitted at the scroll position and ten
// riders colour-keyed over them, and the surface is put. Last line, as torvani-frames prints it:
// "frames N seconds S fps F".
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <SDL.h>

namespace {

SDL_Surface* Load(const char* file, SDL_PixelFormatEnum format)
{
    SDL_Surface* loaded = SDL_LoadBMP(file);
    if (loaded == nullptr) {
        std::fprintf(stderr, "torvani-sdl: %s: %s\n", file, SDL_GetError());
        std::exit(1);
    }
    SDL_Surface* converted = SDL_ConvertSurfaceFormat(loaded, format, 0);
    SDL_FreeSurface(loaded);
    return converted;
}

} // namespace

int main(int argc, char** argv)
{
    long frames = 3200;
    if (argc == 3 && std::strcmp(argv[1], "--frames") == 0)
        frames = std::atol(argv[2]);
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "torvani-sdl: %s\n", SDL_GetError());
        return 1;
    }
    SDL_Window* window = SDL_CreateWindow("torvani-sdl", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 800, 475, 0);
    SDL_Surface* page = window != nullptr ? SDL_GetWindowSurface(window) : nullptr;
    if (page == nullptr) {
        std::fprintf(stderr, "torvani-sdl: %s\n", SDL_GetError());
        return 1;
    }
    const auto format = static_cast<SDL_PixelFormatEnum>(page->format->format);
    SDL_Surface* bg1 = Load("BG1.bmp", format);
    SDL_Surface* bg2 = Load("BG2.bmp", format);
    SDL_Surface* riders[] = {Load("UnitR.bmp", format), Load("UnitL.bmp", format)};
    for (SDL_Surface* rider : riders)
        SDL_SetColorKey(rider, SDL_TRUE, SDL_MapRGB(rider->format, 255, 0, 255));

    const auto start = std::chrono::steady_clock::now();
    for (long frame = 0; frame < frames; ++frame) {
        SDL_Event event;
        while (SDL_PollEvent(&event))
            if (event.type == SDL_QUIT)
                frames = frame;
        const long t = frame / 2;
        SDL_Rect first{static_cast<int>(800 - (800 + t) % 1600), 0, 0, 0};
        SDL_Rect second{static_cast<int>(800 - t % 1600), 0, 0, 0};
        SDL_BlitSurface(bg1, nullptr, page, &first);
        SDL_BlitSurface(bg2, nullptr, page, &second);
        for (int i = 0; i < 10; ++i) {
            SDL_Surface* rider = riders[i % 2];
            const int speed = 3 + i;
            const int x = i % 2 == 0 ? static_cast<int>((frame * speed) % 860) - 60
                                     : 800 - static_cast<int>((frame * speed) % 860);
            SDL_Rect at{x, 40 * i, 0, 0};
            SDL_BlitSurface(rider, nullptr, page, &at);
        }
        SDL_UpdateWindowSurface(window);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("frames %ld seconds %.3f fps %.1f\n", frames, seconds, frames / seconds);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
