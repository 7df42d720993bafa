// One headless frame at 720 x 1280: 200 sprites with alpha, scale and rotation, 50 cached texts
// and a full-screen gradient, drawn and read back to memory. Once on the GL renderer (offscreen
// driver, llvmpipe), once on SDL's software renderer for comparison.
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/app/app.h"
#include "engine/core/clock.h"
#include "engine/display/display.h"
#include "engine/render/pixels.h"

namespace {

namespace fs = std::filesystem;

// A 96 x 96 jewel-like sprite with soft alpha edges.
fs::path spriteFile() {
    const fs::path dir = fs::temp_directory_path() / "orvanti-bench";
    fs::create_directories(dir);
    const fs::path file = dir / "sprite.png";
    // A sprite from an earlier run is reused, so a change to the drawing below shows only once the
    // old file is deleted.
    if (fs::exists(file)) return file;
    engine::Pixels p;
    p.width = p.height = 96;
    p.rgba.resize(96 * 96 * 4);
    for (int y = 0; y < 96; ++y)
        for (int x = 0; x < 96; ++x) {
            // In units of 48 pixels: about 0.99 at the middle of an edge, 1.4 in a corner.
            const float d = std::hypot(x - 47.5f, y - 47.5f) / 48.0f;
            uint8_t* q = &p.rgba[(y * 96 + x) * 4];
            q[0] = static_cast<uint8_t>(255 * (1 - d * 0.5f));
            q[1] = static_cast<uint8_t>(120 + 100 * (x / 96.0f));
            q[2] = static_cast<uint8_t>(200 * (y / 96.0f));
            // Past d = 1 the term 1 - d * d turns negative, which a uint8_t cannot hold, so the
            // corners are set to 0 outright.
            q[3] = static_cast<uint8_t>(d >= 1 ? 0 : 255 * (1 - d * d));
        }
    p.savePng(file);
    return file;
}

// The scene is built outside the timed loop, so an iteration costs 200 rotation changes, one draw
// and one read-back.
void runFrame(benchmark::State& state, bool software) {
    engine::AppConfig config;
    config.headless = true;
    config.softwareRenderer = software;
    // spriteFile() writes the picture before the app exists, and its folder becomes the resource
    // folder, so "sprite.png" below needs no path.
    config.resourceDir = spriteFile().parent_path();
    config.documentsDir = fs::temp_directory_path() / "orvanti-bench";
    engine::App app(config);
    auto& d = app.display();
    auto background = d.newRect(nullptr, 360, 640, 720, 1280);
    background->fill =
        engine::LinearGradient{engine::Color::hex(0x1b1036), engine::Color::hex(0x5a1846)};
    std::vector<std::shared_ptr<engine::Image>> sprites;
    for (int i = 0; i < 200; ++i) {
        // Steps of 37 and 53, wrapped at 640 and 1200, scatter the sprites the same way on each
        // run: sprite 20 lands at x = 140, y = 1100.
        auto s = d.newImage(nullptr, "sprite.png", 40.0f + (i * 37) % 640, 40.0f + (i * 53) % 1200);
        s->alpha = 0.5f + (i % 5) * 0.1f;
        s->setScale(0.6f + (i % 7) * 0.1f);
        s->rotation = static_cast<float>(i * 13 % 360);
        sprites.push_back(s);
    }
    // Five columns by ten rows: text 7 reads "Win 8750" at x = 360, y = 180.
    for (int i = 0; i < 50; ++i)
        d.newText(nullptr, {.text = "Win " + std::to_string(i * 1250),
                            .fontSize = 28,
                            .x = 80.0f + (i % 5) * 140,
                            .y = 60.0f + (i / 5) * 120});
    app.step();  // first frame: textures and text pictures made once
    engine::Pixels pixels;
    for (auto _ : state) {
        // Turning the sprites makes each measured frame differ from the one before.
        for (auto& s : sprites) s->rotation += 1.5f;
        if (!app.capture(pixels)) state.SkipWithError("read-back failed");
        benchmark::DoNotOptimize(pixels.rgba.data());
    }
    state.SetLabel(app.rendererName());
}

void BM_HeadlessFrameGl(benchmark::State& state) {
    runFrame(state, false);
}
void BM_HeadlessFrameSoftware(benchmark::State& state) {
    runFrame(state, true);
}

BENCHMARK(BM_HeadlessFrameGl)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_HeadlessFrameSoftware)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace
