#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace engine {
class App;
}

namespace game {

// A moment of a run to end it at, so that --screenshot captures that moment: a time in ms of
// app time after an anchor. The anchor is the start of the run, the n-th spin start, the n-th
// stop of the reels or the n-th end of a round of the machine, the first showing of an overlay
// (named by its scene name or the last part of it: "coinexplode2", "cut_rope"), or the moment
// that overlay begins to hide ("end:cut_rope"). When the run ends there, the time since its
// start is printed, so a moment before an overlay's end can be found in a second, identical
// headless run.
struct CaptureMoment {
    enum class Anchor { start, spin, stop, roundOver, overlay, overlayEnd };
    Anchor anchor = Anchor::start;
    int count = 1;        // the n-th event of a spin anchor, from 1
    std::string overlay;  // the overlay's name for Anchor::overlay and overlayEnd
    double afterMs = 0;

    // "MS", "spin+MS", "spinN+MS", "stop[N]+MS", "over[N]+MS", "OVERLAY+MS" or
    // "end:OVERLAY+MS". Empty, with
    // the reason in error, when text is none of these.
    static std::optional<CaptureMoment> parse(std::string_view text, std::string& error);
};

// Quits app at the moment, which it watches from now on; the returned object holds the
// watchers and must be released while the app still exists. The machine scene must have
// been entered for the spin anchors.
std::shared_ptr<void> quitAtMoment(engine::App& app, const CaptureMoment& moment);

}  // namespace game
