/*
 * Runs a pick-three game on a grid of nine chests. build() lays out the chests, their tap handlers
 * and the running total; a tap goes to choose(), which counts the pick, shakes the chest and
 * schedules open(). open() rolls the value, adds it to the amount the base scene keeps and, once
 * three are picked, schedules end(). Picks count at the tap but chests open later, so chosen_ can
 * run ahead of opened(): the end waits on the first, the closing display on the second.
 */
#include "game/minigames/pharaoh_chest/pharaoh_chest.h"

#include <array>
#include <cstdint>
#include <string>

#include "engine/app/app.h"
#include "engine/core/random.h"
#include "engine/display/display.h"
#include "engine/scenes/scene_manager.h"
#include "engine/time/tweens.h"
#include "game/app/globals.h"
#include "game/minigames/launch.h"
#include "game/utilities/sounds.h"

namespace game::minigames::pharaoh_chest {

namespace {

constexpr std::array<float, 3> kColumns{150, 350, 550};
constexpr std::array<float, 3> kRows{550, 750, 950};
constexpr float kChestScale = 1.5f;
constexpr float kAmountY = 235;
constexpr float kInstructionY = 415;
constexpr double kShakeMs = 75;
// The four shakes take 4 x 75 = 300 ms, so the chest has been still for 75 ms when open() swaps
// its picture. Below 300 the picture would be removed with tweens still due on it.
constexpr double kOpenAfterMs = 375;
constexpr double kEndDelayMs = 1500;
constexpr double kResultMs = 600;

struct Offset {
    float x, y;
};
constexpr std::array<Offset, 4> kShake{{{15, -5}, {-15, -5}, {15, 5}, {-15, -5}}};

const engine::Color kInk = engine::Color::hex(0x000000);

// Fonts are numbered from 1 here: font(2) reads fonts[1]. A number outside the list gives an empty
// name instead of reading past its end.
std::string font(size_t oneBased) {
    const auto& fonts = globals().fonts;
    return oneBased >= 1 && oneBased <= fonts.size() ? fonts[oneBased - 1] : std::string();
}

}  // namespace

PharaohChestScene::PharaohChestScene(const MinigameMachine& machine)
    : MinigameScene(machine, {.name = kName,
                              .sounds = {"shake"},
                              .traceTag = "pickThreeChests",
                              .backKeyLogLine = "pharaohChestBackKey"}) {}

void PharaohChestScene::build() {
    levelFactor_ = chestLevelFactor(level());
    engine::Display& d = app().display();

    // The music streams, so it is loaded here rather than with the short effects.
    if (auto& sounds = globals().sounds) {
        sounds->loadStream("bg", assetPath("sounds/bg." + soundExtension()));
        musicLoaded_ = true;
        sounds->playSound("bg", {.loops = -1, .volume = 1});
    }

    d.newImage(&view(), assetPath("images/bg.png"), engine::kContentWidth / 2,
               engine::kContentHeight / 2);

    // The columns at 150, 350 and 550 leave the grid left of the middle: the grid as a whole
    // stands 10 further right, so it is centred on the screen.
    grid_ = d.newGroup(&view());
    grid_->x = engine::kContentWidth / 2 - (kColumns.front() + kColumns.back()) / 2;
    // Sized once, before any handler exists, so the indices that taps and timers keep stay valid.
    chests_.resize(kChests);
    for (size_t i = 0; i < chests_.size(); ++i) {
        Chest& chest = chests_[i];
        // The grid fills row by row: index 5 gives column 5 % 3 = 2 and row 5 / 3 = 1, which is
        // (550, 750).
        chest.x = kColumns[i % 3];
        chest.y = kRows[i / 3];
        chest.picture = d.newImage(grid_.get(), assetPath("images/chest.png"), chest.x, chest.y);
        chest.picture->setScale(kChestScale);
        chest.picture->onTap([this, i](const engine::TapEvent&) { return choose(i); });
    }

    amount_ = d.newEmbossedText(&view(), {.text = "0",
                                          .font = font(2),
                                          .fontSize = 110,
                                          .align = engine::TextAlign::center,
                                          .x = engine::kContentWidth / 2,
                                          .y = kAmountY});
    amount_->setFillColor(kInk);
    amount_->setEmbossColor(engine::Color::hex(0xFFF3B0, 0.7f), engine::Color::hex(0x4A2500));
    instruction_ = d.newText(&view(), {.text = "TAP 3 CHESTS TO REVEAL YOUR PRIZES",
                                       .font = font(1),
                                       .fontSize = 26,
                                       .align = engine::TextAlign::center,
                                       .x = engine::kContentWidth / 2,
                                       .y = kInstructionY});
    instruction_->setFillColor(engine::Color::hex(0xFFF3B0));
}

bool PharaohChestScene::choose(size_t i) {
    Chest& chest = chests_[i];
    // A chosen chest takes no more taps; past the third pick no chest does.
    if (chest.chosen || chosen_ >= kPicks || isHiding()) return true;
    // Marked at the tap, not at the opening, so a second tap on this chest or a fourth pick is
    // refused during the 375 ms wait.
    chest.chosen = true;
    ++chosen_;
    if (auto& sounds = globals().sounds; sounds && !isHiding())
        sounds->playSound("shake", {.playMultiple = true});
    shake(chest);
    schedule(kOpenAfterMs, [this, i] { open(i); });
    return true;
}

// Targets are measured from the chest's resting place, not from where the picture is now, so the
// shakes cannot add up to a drift. Delays of 0, 75, 150 and 225 ms start the tweens one after
// another.
void PharaohChestScene::shake(const Chest& chest) {
    for (size_t n = 0; n < kShake.size(); ++n) {
        engine::TweenProps out;
        out.x = chest.x + kShake[n].x;
        out.y = chest.y + kShake[n].y;
        app().tweens().to(chest.picture, out,
                          {.timeMs = kShakeMs,
                           .delayMs = kShakeMs * static_cast<double>(n),
                           .easing = engine::Easing::continuousLoop});
    }
}

void PharaohChestScene::open(size_t i) {
    if (isGameOver()) return;
    Chest& chest = chests_[i];
    engine::Display& d = app().display();
    chest.picture->removeSelf();
    chest.picture = d.newImage(grid_.get(), assetPath("images/chest-open.png"), chest.x, chest.y);
    chest.picture->setScale(kChestScale);
    chest.open = true;
    // Drawn only now, so which chest was tapped has no bearing on the range, and a chest whose
    // opening is cancelled adds nothing to the total.
    chest.value = chestValue(levelFactor_, random());
    chest.label =
        d.newEmbossedText(grid_.get(), {.text = std::to_string(static_cast<int64_t>(chest.value)),
                                    .font = font(1),
                                    .fontSize = 35,
                                    .align = engine::TextAlign::center,
                                    .x = chest.x - 10,
                                    .y = chest.y - 50});
    chest.label->setFillColor(kInk);
    chest.label->setEmbossColor(engine::Color::hex(0xFFF3B0, 0.9f), engine::Color::hex(0x4A2500));
    setAmountWon(amountWon() + chest.value);
    amount_->setText(std::to_string(static_cast<int64_t>(amountWon())));
    particles(grid_.get(), assetPath("images/sparkle.json"), assetPath("images/sparkle.png"), chest.x,
              chest.y - 20, 1.0f);
    // Quick picks may schedule the end more than once: the first hides, hiding cancels the rest.
    if (chosen_ >= kPicks) schedule(kEndDelayMs, [this] { end(); });
    // Counts open chests, not picks: after three quick taps chosen_ is already 3 when the first
    // chest opens, with two still closed. Those follow within 375 ms, well inside the 1500 ms
    // before the first end().
    if (opened() == kPicks) showResult();
}

int PharaohChestScene::opened() const {
    int n = 0;
    for (const Chest& chest : chests_) n += chest.open ? 1 : 0;
    return n;
}

// The last pick has opened: the instruction leaves, the chests left closed step back and the
// total takes a bow.
void PharaohChestScene::showResult() {
    auto& tweens = app().tweens();
    engine::TweenProps gone, in;
    gone.alpha = 0.0f;
    in.alpha = 1.0f;
    if (instruction_) {
        // A weak pointer, so the callback does nothing if the text has gone before the fade
        // completes.
        std::weak_ptr<engine::Text> line = instruction_;
        tweens.to(instruction_, gone, {.timeMs = kResultMs / 2, .onComplete = [line] {
                                           if (auto l = line.lock()) l->removeSelf();
                                       }});
        instruction_.reset();
    }
    // In the instruction's place, what the three chests add up to.
    auto result = app().display().newEmbossedText(&view(), {.text = "YOU WIN!",
                                                            .font = font(2),
                                                            .fontSize = 46,
                                                            .align = engine::TextAlign::center,
                                                            .x = engine::kContentWidth / 2,
                                                            .y = kInstructionY});
    result->setFillColor(engine::Color::hex(0xFFE27A));
    result->setEmbossColor(engine::Color::hex(0xFFF3B0, 0.6f), engine::Color::hex(0x4A2500));
    // Clear from the start, as its fade-in waits 300 ms for the instruction to fade out; the two
    // fades together last as long as the total's 600 ms pulse.
    result->alpha = 0;
    tweens.to(result, in, {.timeMs = kResultMs / 2, .delayMs = kResultMs / 2});
    for (const Chest& chest : chests_) {
        if (!chest.open) chest.picture->setFillColor(engine::Color::rgb(0.5f, 0.45f, 0.6f));
    }
    tweens.to(amount_, engine::TweenProps{}.scale(1.3f),
              {.timeMs = kResultMs, .easing = engine::Easing::continuousLoop});
    particles(&view(), assetPath("images/sparkle.json"), assetPath("images/sparkle.png"),
              engine::kContentWidth / 2, kAmountY, 1.5f);
}

void PharaohChestScene::end() {
    if (ended_ || isHiding()) return;
    ended_ = true;
    if (auto& sounds = globals().sounds) sounds->stopSound("bg");
    markGameOver();
    // Hides only while this scene is still the current overlay, so a different one is not closed
    // in its place.
    if (scenes().overlay() == this) scenes().hideOverlay(engine::SceneEffect::scene, kTransitionMs);
}

void PharaohChestScene::destroy() {
    // The flag is set only where the stream was loaded and cleared here, so a repeated call does
    // not release it twice.
    if (musicLoaded_) {
        if (auto& sounds = globals().sounds) sounds->destroySound("bg");
        musicLoaded_ = false;
    }
    MinigameScene::destroy();
}

std::string PharaohChestScene::amountText() const {
    return amount_ ? amount_->text() : std::string();
}

}  // namespace game::minigames::pharaoh_chest
