/*
 * Plays one round of the rope-cutting game: build() creates the physics bodies with their
 * pictures, and onFrame() then advances the world, fades the swipe strokes and looks for a ball
 * that has left the screen or come to rest. A touch only adds a short-lived blade body through
 * swipe(); the rope parts when the physics world reports that blade against a segment. Barrel,
 * floor and resting outcomes go through land(), while the off-screen one reaches end() after a
 * delay. The prize must be set before end(), since the base class pays the stored amount once the
 * scene has hidden.
 */
#include "game/minigames/cut_rope/cut_rope.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/app/app.h"
#include "engine/core/random.h"
#include "engine/display/display.h"
#include "engine/events/event_bus.h"
#include "engine/input/events.h"
#include "game/app/globals.h"
#include "game/minigames/launch.h"
#include "game/utilities/developer_log.h"
#include "game/utilities/number_format.h"

namespace game::minigames::cut_rope {

namespace {

using engine::physics::Collision;
using engine::physics::ContactPhase;

constexpr float kGravity = 20;
// Replaces the normal gravity once the ball hits the ground: 60 at 40 units per metre is 2400
// units/s2, three times the pull during the swing.
constexpr float kLandedGravity = 60;
constexpr double kPushEveryMs = 5000;
constexpr float kPushSideways = 600;
constexpr float kPushUp = 400;
constexpr double kBladeLifeMs = 300;
constexpr float kBladeWidth = 14;
constexpr double kOffScreenEndMs = 500;
// This delay and kHideAfterMs both count from end(), so the win screen stands for 3000 - 750 =
// 2250 ms before the scene starts to hide.
constexpr double kWinScreenAfterMs = 750;
constexpr double kHideAfterMs = 3000;
constexpr float kInstructionY = 92;
constexpr float kSignY = 85;
// A cut ball that rests this long without landing (wedged between two barrel rims) has
// missed: without this only the back key, paying nothing, would leave.
constexpr double kRestingMissMs = 1500;
constexpr float kRestingSpeed = 4;  // units per second

// Takes a 1-based index into the shared font list. Zero is refused before the subtraction, which
// would otherwise wrap around, and an index past the end gives an empty name instead of reading
// out of bounds.
std::string font(size_t oneBased) {
    const auto& fonts = globals().fonts;
    return oneBased >= 1 && oneBased <= fonts.size() ? fonts[oneBased - 1] : std::string();
}

void dispatchBanner(engine::App& app, const char* intent) {
    app.events().dispatch("adListener", intent, {{"adType", "banner"}});
}

}  // namespace

CutRopeScene::CutRopeScene(const MinigameMachine& machine)
    : MinigameScene(machine, {.name = kName,
                              .sounds = {"woosh", "ballhitcan", "cheering", "aww"},
                              .traceTag = "cutRope",
                              .backKeyLogLine = ""}) {}

CutRopeScene::~CutRopeScene() = default;

// The order matters here: the ball's kind must be final before the rig is built, the rig must
// exist before pictures are attached to its bodies, and the first push comes last because it acts
// on the rig's ball.
void CutRopeScene::build() {
    dispatchBanner(app(), "hide");
    bannerHidden_ = true;
    levelFactor_ = levelFactor(level());
    world_ = std::make_unique<engine::physics::World>(engine::Vec2{0, kGravity}, kWorldSettings);
    // The barrels draw independently, so two may show the same value. At level 7 the factor is 6,
    // and a draw of 4 gives 250 x 4 x 6 = 6000.
    for (double& value : values_) value = 250.0 * random().random(1, 5) * levelFactor_;
    kind_ = &kBallKinds[static_cast<size_t>(random().random(1, kBallKinds.size()) - 1)];

    engine::Display& d = app().display();
    auto bg = d.newImage(&view(), assetPath("images/bg.png"), engine::kContentWidth / 2,
                         engine::kContentHeight / 2);
    bg->onTouch([this](const engine::TouchEvent& e) { return onBackgroundTouch(e); });

    auto ropeLayer = d.newGroup(&view());  // behind the ball
    ropeLayer->name = "rope";
    // The ball's picture decides its kind: one that cannot be shown falls back to the first.
    ball_ = d.newImage(&view(), assetPath(std::string("images/") + kind_->name + ".png"));
    if (ball_->missing() && kind_ != &kBallKinds[0]) {
        ball_->removeSelf();
        kind_ = &kBallKinds[0];
        ball_ = d.newImage(&view(), assetPath(std::string("images/") + kind_->name + ".png"));
    }
    // Sized after the fallback above, so picture and body share the radius of the kind really in
    // play.
    ball_->width = ball_->height = kind_->radius * 2;

    rig_ = buildRig(*world_, *kind_, values_);
    buildRope(*ropeLayer);
    world_->attach(rig_.ball, ball_);
    buildBarrels();

    // The sign hangs in front of the rope, which comes out from behind it, and carries the
    // instruction while the ball swings.
    d.newImage(&view(), assetPath("images/sign.png"), engine::kContentWidth / 2, kSignY)->name =
        "sign";
    instruction_ = signLine("SWIPE FINGER TO CUT THE ROPE");

    collisions_ = world_->addCollisionListener([this](const Collision& c) { onCollision(c); });
    // The frame time is stored before onFrame() runs, because blade ages are measured against
    // nowMs_.
    frames_ = app().addFrameListener([this](const engine::FrameEvent& e) {
        nowMs_ = e.timeMs;
        onFrame(e.deltaMs);
    });
    push();
}

// Both sign texts are made here at the same spot, so the caller has to remove the old line before
// adding another, as cut() does with the instruction.
std::shared_ptr<engine::Text> CutRopeScene::signLine(const std::string& text) {
    auto line = app().display().newText(&view(), {.text = text,
                                                  .font = font(2),
                                                  .fontSize = 50,
                                                  .align = engine::TextAlign::center,
                                                  .x = engine::kContentWidth / 2,
                                                  .y = kInstructionY});
    line->setFillColor(engine::Color::hex(0x000000));
    return line;
}

// One picture per rope segment, drawn in the layer behind the ball. The handles are kept because
// cutRope() only knows the bodies, and cut() has to delete the pictures itself.
void CutRopeScene::buildRope(engine::Group& layer) {
    engine::Display& d = app().display();
    for (const auto& segment : rig_.segments) {
        auto picture = d.newImage(&layer, assetPath("images/rope.png"));
        picture->width = picture->height = kSegmentSize;
        world_->attach(segment, picture);
        ropePictures_.push_back(picture);
    }
}

void CutRopeScene::buildBarrels() {
    engine::Display& d = app().display();
    const float floorTop = engine::kContentHeight - kFloorTopFromBottom;
    // A rectangle is placed by its centre, so adding half of its height of 5 puts its upper edge
    // exactly at floorTop.
    auto floor =
        d.newRect(&view(), engine::kContentWidth / 2, floorTop + 2.5f, engine::kContentWidth, 5);
    floor->setFillColor(engine::Color::hex(0x2A1640, 0.08f));
    for (size_t b = 0; b < kBarrelX.size(); ++b) {
        d.newImage(&view(), assetPath("images/barrel.png"), kBarrelX[b], kBarrelY);
        const std::string text = utility::number_format(values_[b], 0);
        engine::TextOptions label{.text = text,
                                  .font = font(2),
                                  .fontSize = 50,
                                  .align = engine::TextAlign::center,
                                  .x = kBarrelX[b] + 1,
                                  .y = kBarrelY + 16};
        // The same label is drawn twice: a dark copy first, then the bright one a unit up and to
        // the left, which leaves the dark copy showing as a shadow.
        auto shadow = d.newText(&view(), label);
        shadow->setFillColor(engine::Color::hex(0x1A0A00, 0.85f));
        label.x -= 1;
        label.y -= 1;
        auto value = d.newText(&view(), label);
        value->setFillColor(engine::Color::hex(0xFFF3B0));
    }
}

// Kicks the ball up and to a random side, then books the next kick. The chain ends by itself: the
// first call after the cut or the end of the game returns without scheduling another. Y grows
// downwards, hence the negative upward impulse.
void CutRopeScene::push() {
    if (!onRope_ || isGameOver()) return;
    const float side = random().random(0, 1) == 0 ? -kPushSideways : kPushSideways;
    rig_.ball->applyImpulse({side, -kPushUp}, rig_.ball->position());
    schedule(kPushEveryMs, [this] { push(); });
}

// Turns finger moves into strokes, each from the previous point to the current one. It returns
// true even when the swipe no longer counts, so the touch is still consumed.
bool CutRopeScene::onBackgroundTouch(const engine::TouchEvent& event) {
    if (ropeCut_ || isGameOver()) return true;
    const engine::Vec2 point{event.x, event.y};
    switch (event.phase) {
        case engine::TouchPhase::began:
            lastPoint_ = point;
            swiping_ = true;
            break;
        case engine::TouchPhase::moved:
            // A move can arrive without a began, for instance when the finger was already down. It
            // only sets the starting point, otherwise the stroke would run from a stale position.
            if (!swiping_) {
                lastPoint_ = point;
                swiping_ = true;
                break;
            }
            swipe(lastPoint_, point);
            lastPoint_ = point;
            break;
        default:
            swiping_ = false;
            break;
    }
    return true;
}

// Adds a blade body and its visible line for one stroke. The guard repeats the one in
// onBackgroundTouch() because this method is public and can be called directly.
void CutRopeScene::swipe(engine::Vec2 a, engine::Vec2 b) {
    if (ropeCut_ || isGameOver()) return;
    Blade blade;
    blade.body = addBlade(*world_, a, b);
    blade.line = app().display().newLine(&view(), {a, b});
    blade.line->strokeWidth = kBladeWidth;
    blade.line->strokeColor = engine::Color::hex(0xE8FDFF);
    blade.bornMs = nowMs_;
    blades_.push_back(blade);
    // The timer holds weak pointers, so blades_ remains the scene's owner of body and line. The
    // body is removed first, since the erase below picks out blades by their removed bodies.
    std::weak_ptr<engine::physics::Body> body = blade.body;
    std::weak_ptr<engine::Polyline> line = blade.line;
    schedule(kBladeLifeMs, [this, body, line] {
        if (auto b = body.lock()) world_->removeBody(b);
        if (auto l = line.lock()) l->removeSelf();
        std::erase_if(blades_, [](const Blade& x) { return x.body->isRemoved(); });
    });
}

// Only the start of a contact counts, and land() marks the game over, so the first scoring contact
// decides the prize and later ones are ignored.
void CutRopeScene::onCollision(const Collision& c) {
    if (isGameOver() || c.phase != ContactPhase::began) return;
    if (c.between(kBall, kWall)) {
        playSound("ballhitcan");
    } else if (c.between(kBlade, kSegment)) {
        // One stroke can touch several segments, each with its own contact; the flag lets only the
        // first one cut.
        if (!ropeCut_) cut();
    } else if (c.between(kBall, kSensor) || c.between(kBall, kBarrelFloor)) {
        // Sensor and barrel floor both carry the barrel's value, so whichever is touched first
        // pays. The value is read before the ball leaves the world.
        const double value = c.other(*rig_.ball)->value();
        world_->removeBody(rig_.ball);
        ball_->removeSelf();
        land(value, true);
    } else if (c.between(kBall, kFloor)) {
        // On the ground the ball stays in the world and visible, now under the stronger gravity.
        // The miss pays by level: 700 at level 7.
        world_->setGravity({0, kLandedGravity});
        land(level() * 100, false);
    }
}

// The flags change first: ropeCut_ shuts out further strokes and cuts and turns on the miss checks
// in onFrame(), while onRope_ ends the chain of pushes.
void CutRopeScene::cut() {
    ropeCut_ = true;
    onRope_ = false;
    swiping_ = false;
    utility::print("ROPE CUT");
    instruction_->removeSelf();
    // The sign is never left blank: it cheers the falling ball on.
    signLine_ = signLine("GOOD LUCK!");
    cutRope(*world_, rig_);
    for (auto& picture : ropePictures_) picture->removeSelf();
    ropePictures_.clear();
    playSound("woosh");
}

// Advancing the world can run onCollision(), which may end the game or remove the ball. The miss
// checks therefore come afterwards and test both again before reading the ball.
void CutRopeScene::onFrame(double deltaMs) {
    if (isHiding() || !world_) return;
    world_->advance(deltaMs);
    for (Blade& blade : blades_) {
        // The stroke fades and thins to a hairline over its life.
        const double t = std::clamp((nowMs_ - blade.bornMs) / kBladeLifeMs, 0.0, 1.0);
        blade.line->alpha = static_cast<float>(1 - t);
        blade.line->strokeWidth = static_cast<float>(kBladeWidth - (kBladeWidth - 1) * t);
    }
    if (!ropeCut_ || isGameOver() || rig_.ball->isRemoved()) return;
    const engine::Vec2 p = rig_.ball->position();
    const float r = kind_->radius;
    // On the left the ball is out once its centre passes 0; on the right the centre must be two
    // radii beyond the edge. With a radius of 30 that means more than 60 units past it. Marking
    // the game over keeps later frames from scheduling the end again.
    if (p.x < 0 || p.x - r > engine::kContentWidth + r) {
        markGameOver();
        setAmountWon(level() * 100);
        schedule(kOffScreenEndMs, [this] { end(); });
        return;
    }
    const engine::Vec2 v = rig_.ball->velocity();
    // The count needs unbroken rest: a single frame at 4 units per second or faster resets it. A
    // brief slow moment at the top of a bounce thus doesn't count as a miss. With 16 ms frames, 94
    // slow frames in a row are needed.
    restingMs_ = std::hypot(v.x, v.y) < kRestingSpeed ? restingMs_ + deltaMs : 0;
    if (restingMs_ >= kRestingMissMs) land(level() * 100, false);
}

// Settles the round. inBarrel_ and the amount are stored before end(), which picks its sound from
// the flag. The sign line is null until cut() has created it, hence the check.
void CutRopeScene::land(double prize, bool inBarrel) {
    markGameOver();
    inBarrel_ = inBarrel;
    if (signLine_) signLine_->setText(inBarrel ? "GREAT SHOT!" : "NICE TRY!");
    setAmountWon(prize);
    end();
}

// Runs its body once, however often it is called, so the sound, the win screen and the hide timer
// are never doubled.
void CutRopeScene::end() {
    if (ending_ || isHiding()) return;
    ending_ = true;
    markGameOver();
    playSound(inBarrel_ ? "cheering" : "aww");
    schedule(kWinScreenAfterMs, [this] { showWinScreen(); });
    finish(kHideAfterMs);
}

// Shows the amount on a panel added after the other pictures, so it lies over them. The text is
// drawn twice, with the dark copy 2 units lower and to the right as a shadow.
void CutRopeScene::showWinScreen() {
    engine::Display& d = app().display();
    auto group = d.newGroup(&view());
    const float cx = engine::kContentWidth / 2;
    const float cy = engine::kContentHeight / 2;
    d.newImage(group.get(), assetPath("images/payoutscreen.png"), cx, cy);
    std::string text = utility::number_format(amountWon(), 0);
    text.insert(text.begin(), '$');
    engine::TextOptions options{.text = text,
                                .font = font(2),
                                .fontSize = 200,
                                .align = engine::TextAlign::center,
                                .x = cx + 2,
                                .y = cy - 20 + 2};
    d.newText(group.get(), options)->setFillColor(engine::Color::hex(0x000000));
    options.x -= 2;
    options.y -= 2;
    winLabel_ = d.newText(group.get(), options);
    winLabel_->setFillColor(engine::Color::hex(0xFFE27A));
    winScreen_ = group;
}

// Empty until showWinScreen() has created the label.
std::string CutRopeScene::winText() const {
    return winLabel_ ? winLabel_->text() : std::string();
}

// Called from the base's hide() in its first phase. The world is only stopped here and freed in
// destroy(), so its bodies still exist while the scene is going away.
void CutRopeScene::stopPlay() {
    // Collision handling and the frame check end with hiding, whatever state the ball is in.
    frames_.disconnect();
    collisions_.disconnect();
    if (world_) world_->stop();
}

void CutRopeScene::destroy() {
    world_.reset();
    // The flag pairs one show with the hide sent in build(), so a second call, or a scene that was
    // never built, sends nothing.
    if (bannerHidden_) {
        bannerHidden_ = false;
        dispatchBanner(app(), "show");
    }
    // The base call is needed to remove the curtains, which sit beside this view in the parent
    // layer and not inside it.
    MinigameScene::destroy();
}

}  // namespace game::minigames::cut_rope
