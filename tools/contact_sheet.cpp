// orvanti_contact_sheet: draws every PNG of a resource directory on a labelled tile of one
// picture, so the whole art set can be reviewed at a glance.
//
//   orvanti_contact_sheet RESOURCE_DIR OUT_PNG FONT_FILE
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kColumns = 8;
constexpr int kTile = 240;
constexpr int kPicture = 200;
constexpr int kLabel = 40;

struct Deleter {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
    void operator()(TTF_Font* f) const { TTF_CloseFont(f); }
};
using Surface = std::unique_ptr<SDL_Surface, Deleter>;
using Font = std::unique_ptr<TTF_Font, Deleter>;

// Checks show where a picture is transparent.
void drawChecks(SDL_Surface* sheet, const SDL_Rect& area) {
    const Uint32 dark = SDL_MapRGBA(sheet->format, 52, 48, 70, 255);
    const Uint32 light = SDL_MapRGBA(sheet->format, 74, 70, 94, 255);
    for (int y = 0; y < area.h; y += 10) {
        for (int x = 0; x < area.w; x += 10) {
            SDL_Rect cell{area.x + x, area.y + y, std::min(10, area.w - x),
                          std::min(10, area.h - y)};
            SDL_FillRect(sheet, &cell, ((x + y) / 10) % 2 ? dark : light);
        }
    }
}

void drawTile(SDL_Surface* sheet, TTF_Font* font, const fs::path& file, const std::string& label,
              int index) {
    const int left = (index % kColumns) * kTile;
    const int top = (index / kColumns) * (kTile + kLabel);
    SDL_Rect area{left + (kTile - kPicture) / 2, top + 10, kPicture, kPicture + 20};
    drawChecks(sheet, area);

    Surface picture(IMG_Load(file.c_str()));
    std::string caption = label;
    if (picture) {
        const double scale =
            std::min({1.0, double(area.w) / picture->w, double(area.h) / picture->h});
        SDL_Rect dest{0, 0, std::max(1, int(picture->w * scale)),
                      std::max(1, int(picture->h * scale))};
        dest.x = area.x + (area.w - dest.w) / 2;
        dest.y = area.y + (area.h - dest.h) / 2;
        SDL_SetSurfaceBlendMode(picture.get(), SDL_BLENDMODE_BLEND);
        SDL_BlitScaled(picture.get(), nullptr, sheet, &dest);
        caption += "  " + std::to_string(picture->w) + "x" + std::to_string(picture->h);
    } else {
        caption += "  (unreadable)";
    }
    const SDL_Color ink{235, 228, 255, 255};
    Surface text(TTF_RenderUTF8_Blended_Wrapped(font, caption.c_str(), ink, kTile - 8));
    if (text) {
        SDL_Rect at{left + 4, top + kPicture + 32, text->w, text->h};
        SDL_BlitSurface(text.get(), nullptr, sheet, &at);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s RESOURCE_DIR OUT_PNG FONT_FILE\n", argv[0]);
        return 2;
    }
    const fs::path root = argv[1];
    std::vector<fs::path> files;
    std::error_code error;
    for (fs::recursive_directory_iterator it(root, error), end; !error && it != end;
         it.increment(error)) {
        if (it->is_regular_file() && it->path().extension() == ".png") files.push_back(it->path());
    }
    if (error) {
        std::fprintf(stderr, "orvanti_contact_sheet: cannot read %s\n", argv[1]);
        return 1;
    }
    std::sort(files.begin(), files.end());
    if (TTF_Init() != 0) return 1;
    Font font(TTF_OpenFont(argv[3], 13));
    if (!font) {
        std::fprintf(stderr, "orvanti_contact_sheet: cannot open font %s\n", argv[3]);
        return 1;
    }
    const int rows = std::max<int>(1, (files.size() + kColumns - 1) / kColumns);
    Surface sheet(SDL_CreateRGBSurfaceWithFormat(0, kColumns * kTile, rows * (kTile + kLabel), 32,
                                                 SDL_PIXELFORMAT_RGBA32));
    SDL_FillRect(sheet.get(), nullptr, SDL_MapRGBA(sheet->format, 20, 14, 44, 255));
    for (size_t i = 0; i < files.size(); ++i) {
        drawTile(sheet.get(), font.get(), files[i], fs::relative(files[i], root).string(),
                 static_cast<int>(i));
    }
    if (IMG_SavePNG(sheet.get(), argv[2]) != 0) {
        std::fprintf(stderr, "orvanti_contact_sheet: cannot write %s\n", argv[2]);
        return 1;
    }
    std::printf("%s: %zu pictures\n", argv[2], files.size());
    font.reset();
    TTF_Quit();
    return 0;
}
