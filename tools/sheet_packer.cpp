// orvanti_sheet_packer: packs frame pictures into one sprite-sheet texture of a fixed size and
// writes its frame table (TexturePacker's JSON array form).
//
//   orvanti_sheet_packer LAYOUT OUT_PNG OUT_JSON NAME=PICTURE...
//
// LAYOUT is a JSON object: {"width": W, "height": H, "trim": bool, "padding": P}. Frames are
// trimmed of their transparent border when "trim" is true, packed bottom-left on a skyline
// (tallest first, then by name) and listed in the table in natural name order ("2" before
// "10"), so a frame's place in the table is stable. Fails when the frames do not fit.
#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
};

// One picture on its way to the sheet. The surface pointer is borrowed from the list of owners in
// run, so copying or sorting frames moves only the pointer. place starts with the trimmed size and
// gets its position from the packer.
struct Frame {
    std::string name;
    std::string path;
    SDL_Surface* surface = nullptr;  // RGBA32, owned
    int sourceW = 0, sourceH = 0;
    Rect trim;   // inside the source picture
    Rect place;  // on the sheet
};

struct SurfaceDeleter {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

// Brings every picture to the same four-byte layout, whatever its file held, because the alpha
// test and the pixel copy below address bytes directly. Failures throw, and main turns them into a
// message and exit code 1.
SurfacePtr loadRgba(const std::string& path) {
    SurfacePtr raw(IMG_Load(path.c_str()));
    if (!raw) throw std::runtime_error("cannot load " + path + ": " + IMG_GetError());
    SurfacePtr rgba(SDL_ConvertSurfaceFormat(raw.get(), SDL_PIXELFORMAT_RGBA32, 0));
    if (!rgba) throw std::runtime_error("cannot convert " + path);
    return rgba;
}

uint8_t alphaAt(const SDL_Surface* s, int x, int y) {
    // Rows are reached through the pitch, since SDL may pad a row beyond width * 4 bytes.
    const auto* row = static_cast<const uint8_t*>(s->pixels) + y * s->pitch;
    // RGBA32 stores red, green, blue, alpha in that byte order on any platform, so alpha is the
    // fourth byte.
    return row[x * 4 + 3];
}

// Finds the smallest rectangle around all pixels with any alpha, however faint. The bounds start
// inside out, so the first such pixel sets all four. Both ends are included: columns 3 to 7 give a
// width of 5.
Rect opaqueBounds(const SDL_Surface* s) {
    int minX = s->w, minY = s->h, maxX = -1, maxY = -1;
    for (int y = 0; y < s->h; ++y) {
        for (int x = 0; x < s->w; ++x) {
            if (alphaAt(s, x, y) == 0) continue;
            minX = std::min(minX, x);
            maxX = std::max(maxX, x);
            minY = std::min(minY, y);
            maxY = std::max(maxY, y);
        }
    }
    if (maxX < 0) return {0, 0, 1, 1};  // a fully clear picture keeps one pixel
    return {minX, minY, maxX - minX + 1, maxY - minY + 1};
}

// "a2" < "a10": digit runs compare by value.
bool naturalLess(const std::string& a, const std::string& b) {
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (std::isdigit(static_cast<unsigned char>(a[i])) &&
            std::isdigit(static_cast<unsigned char>(b[j]))) {
            size_t ei = i, ej = j;
            while (ei < a.size() && std::isdigit(static_cast<unsigned char>(a[ei]))) ++ei;
            while (ej < b.size() && std::isdigit(static_cast<unsigned char>(b[ej]))) ++ej;
            const unsigned long long va = std::stoull(a.substr(i, ei - i));
            const unsigned long long vb = std::stoull(b.substr(j, ej - j));
            // Equal values go on to the text after the digits, even when the runs differ in
            // length, so "a2" and "a02" rank as equal.
            if (va != vb) return va < vb;
            i = ei;
            j = ej;
        } else {
            if (a[i] != b[j]) return a[i] < b[j];
            ++i;
            ++j;
        }
    }
    // One name has run out here. The one with less left comes first, so "a" goes before "a1", and
    // two that end together are not less than each other.
    return a.size() - i < b.size() - j;
}

// Bottom-left skyline packing: each frame goes where its top is lowest, then leftmost.
class Skyline {
  public:
    Skyline(int width, int height, int padding) : width_(width), height_(height), pad_(padding) {
        // Each entry is the first free row in one pixel column of the sheet.
        heights_.assign(width, 0);
    }

    // Tries each x at which the frame fits the width and rests it on the tallest column beneath
    // it. With a sheet 100 wide and padding 2, three 40 x 30 frames land at (0, 0), (42, 0) and
    // (0, 32). Returns false and changes nothing when no position fits.
    bool place(Rect& r) {
        int bestX = -1, bestY = height_ + 1;
        for (int x = 0; x + r.w <= width_; ++x) {
            int y = 0;
            for (int k = x; k < x + r.w; ++k) y = std::max(y, heights_[k]);
            // Only the frame itself has to fit the height, not its padding, so a frame may touch
            // the bottom edge. The strict comparison keeps the leftmost of equally good positions.
            if (y + r.h <= height_ && y < bestY) {
                bestY = y;
                bestX = x;
            }
        }
        if (bestX < 0) return false;
        r.x = bestX;
        r.y = bestY;
        // The gutter right of and below a frame keeps neighbours from bleeding into it.
        const int right = std::min(width_, bestX + r.w + pad_);
        for (int k = bestX; k < right; ++k) heights_[k] = bestY + r.h + pad_;
        return true;
    }

  private:
    int width_, height_, pad_;
    std::vector<int> heights_;
};

// Copies raw bytes instead of blitting, so colour and alpha arrive exactly as they were, with no
// blending. Nothing is clipped: both rectangles must lie within their surfaces, which the trimming
// and the packer ensure.
void copyPixels(const SDL_Surface* from, const Rect& src, SDL_Surface* to, int dx, int dy) {
    for (int y = 0; y < src.h; ++y) {
        const auto* in =
            static_cast<const uint8_t*>(from->pixels) + (src.y + y) * from->pitch + src.x * 4;
        auto* out = static_cast<uint8_t*>(to->pixels) + (dy + y) * to->pitch + dx * 4;
        std::copy(in, in + src.w * 4, out);
    }
}

nlohmann::ordered_json frameEntry(const Frame& f) {
    // Comparing sizes is enough: the trimmed rectangle lies inside the source, so an equal size
    // means nothing was cut off and the offset is 0.
    const bool trimmed = f.trim.w != f.sourceW || f.trim.h != f.sourceH;
    nlohmann::ordered_json j;
    j["filename"] = f.name;
    j["frame"] = {{"x", f.place.x}, {"y", f.place.y}, {"w", f.place.w}, {"h", f.place.h}};
    j["rotated"] = false;
    j["trimmed"] = trimmed;
    // The offset inside the source picture lets a reader put a trimmed frame back where it stood
    // in its full size.
    j["spriteSourceSize"] = {{"x", f.trim.x}, {"y", f.trim.y}, {"w", f.trim.w}, {"h", f.trim.h}};
    j["sourceSize"] = {{"w", f.sourceW}, {"h", f.sourceH}};
    return j;
}

std::string baseName(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

int run(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: %s LAYOUT OUT_PNG OUT_JSON NAME=PICTURE...\n", argv[0]);
        return 2;
    }
    std::ifstream specFile(argv[1]);
    if (!specFile) throw std::runtime_error(std::string("cannot read ") + argv[1]);
    const auto spec = nlohmann::json::parse(specFile);
    // Width and height are required and throw when absent. Trim and padding fall back to false and
    // 2.
    const int width = spec.at("width");
    const int height = spec.at("height");
    const bool trim = spec.value("trim", false);
    const int padding = spec.value("padding", 2);

    std::vector<Frame> frames;
    // Owns the surfaces the frames point to, and must live until the pixels have been copied.
    std::vector<SurfacePtr> owned;
    for (int i = 4; i < argc; ++i) {
        const std::string arg = argv[i];
        const auto eq = arg.find('=');
        if (eq == std::string::npos) throw std::runtime_error("expected NAME=PICTURE: " + arg);
        Frame f;
        f.name = arg.substr(0, eq);
        f.path = arg.substr(eq + 1);
        owned.push_back(loadRgba(f.path));
        f.surface = owned.back().get();
        f.sourceW = f.surface->w;
        f.sourceH = f.surface->h;
        f.trim = trim ? opaqueBounds(f.surface) : Rect{0, 0, f.sourceW, f.sourceH};
        f.place = {0, 0, f.trim.w, f.trim.h};
        frames.push_back(f);
    }

    std::vector<Frame*> order;
    // Pointers are taken only once the list is complete, because adding a frame could move the
    // others. Packing through them writes each place back into the frame itself.
    for (auto& f : frames) order.push_back(&f);
    // Tall frames go first, so shorter ones can fill the space beside them. Width and then name
    // settle ties, which makes the layout independent of argument order when names are distinct.
    std::sort(order.begin(), order.end(), [](const Frame* a, const Frame* b) {
        if (a->place.h != b->place.h) return a->place.h > b->place.h;
        if (a->place.w != b->place.w) return a->place.w > b->place.w;
        return naturalLess(a->name, b->name);
    });
    Skyline sky(width, height, padding);
    for (Frame* f : order) {
        if (!sky.place(f->place)) {
            throw std::runtime_error("frame " + f->name + " does not fit on the " +
                                     std::to_string(width) + "x" + std::to_string(height) +
                                     " sheet");
        }
    }

    SurfacePtr sheet(SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32));
    if (!sheet) throw std::runtime_error("cannot make the sheet surface");
    // Clears every byte, so the gutters and unused space are fully transparent.
    SDL_memset(sheet->pixels, 0, static_cast<size_t>(sheet->pitch) * height);
    for (const auto& f : frames) copyPixels(f.surface, f.trim, sheet.get(), f.place.x, f.place.y);
    if (IMG_SavePNG(sheet.get(), argv[2]) != 0) {
        throw std::runtime_error(std::string("cannot write ") + argv[2] + ": " + IMG_GetError());
    }

    // Sorting moves the frames, so the pointers used for packing no longer match them. This has to
    // come after the packing.
    std::sort(frames.begin(), frames.end(),
              [](const Frame& a, const Frame& b) { return naturalLess(a.name, b.name); });
    nlohmann::ordered_json table;
    table["frames"] = nlohmann::ordered_json::array();
    for (const auto& f : frames) table["frames"].push_back(frameEntry(f));
    // The image is named without its folder, so the table refers to it by file name alone.
    table["meta"] = {{"image", baseName(argv[2])},
                     {"format", "RGBA8888"},
                     {"size", {{"w", width}, {"h", height}}},
                     {"scale", "1"}};
    std::ofstream out(argv[3]);
    out << table.dump(1) << '\n';
    // Tested after writing, so a file that could not be opened is caught here as well.
    if (!out) throw std::runtime_error(std::string("cannot write ") + argv[3]);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Errors thrown anywhere in the run end here as exit code 1, while wrong usage returns 2.
    // Unwinding frees the loaded surfaces on the way.
    try {
        return run(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "orvanti_sheet_packer: %s\n", e.what());
        return 1;
    }
}
