// 10,000 running tweens advanced by one frame.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "engine/core/clock.h"
#include "engine/display/group.h"
#include "engine/display/shapes.h"
#include "engine/time/tweens.h"

namespace {

void BM_AdvanceTenThousandTweens(benchmark::State& state) {
    engine::ManualClock clock;
    engine::Tweens tweens(clock);
    auto group = std::make_shared<engine::Group>();
    for (int i = 0; i < 10000; ++i) {
        auto r = std::make_shared<engine::Rectangle>();
        group->insert(r);
        // Durations run from 1000 to 1499 ms, twenty tweens to each, so their ends are spread over
        // many frames.
        tweens.to(
            r, engine::TweenProps{.x = 700.0f, .y = 1200.0f, .rotation = 360.0f, .alpha = 0.2f},
            {.timeMs = 1000.0 + i % 500, .easing = engine::Easing::inOutSine, .iterations = 0});
    }
    int64_t frame = 0;
    for (auto _ : state) {
        ++frame;
        // Time comes from the frame count, not the wall clock, so an update advances 1/60 s
        // however long the last one took: frame 90 is at 1500 ms.
        clock.set(static_cast<double>(frame) * 1000.0 / 60.0);
        tweens.update(clock.nowMs());
    }
    // An ended tween would make later frames cheaper, so such a timing is rejected.
    if (tweens.runningCount() != 10000) state.SkipWithError("tweens ended");
}

BENCHMARK(BM_AdvanceTenThousandTweens)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace
