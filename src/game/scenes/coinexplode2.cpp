/*
 * Counts a win up on screen under falling sparkles and sweeping spotlights, then fades the overlay
 * out. countPlan fixes the pace first, create builds the picture, and show starts the sparkle and
 * count timers once the scene is up. The last count step or a tap leads to finish, which shows the
 * exact total and starts the closing delay. hide stops what still runs and then tells the round
 * that the celebration has gone.
 */
#include "game/scenes/coinexplode2.h"

#include <algorithm>
#include <cmath>

namespace game::scenes::coinexplode2 {

// Turns the win into 50 ms steps. A win of 12345 would take 6172.5 ms, is held to 5000 ms, and
// gives 100 steps of 123, reaching 12300; finish then shows the missing 45. The clamp keeps the
// steps between 40 and 100, so the division is never by zero. Negative and non-finite wins count
// as 0.
CountPlan countPlan(double creditsWon) {
    CountPlan plan;
    plan.total = std::isfinite(creditsWon) ? std::max(std::floor(creditsWon), 0.0) : 0;
    plan.runningMs = std::clamp(plan.total * 0.5, 2000.0, 5000.0);
    plan.steps = static_cast<int>(std::floor(plan.runningMs / 50));
    plan.step = std::floor(plan.total / plan.steps);
    return plan;
}

}  // namespace game::scenes::coinexplode2

// ---------------------------------------------------------------------------------------------
// The overlay.

#include "engine/app/app.h"
#include "engine/display/display.h"
#include "engine/scenes/scene_manager.h"
#include "engine/time/tweens.h"
#include "game/utilities/number_format.h"

namespace game::scenes::coinexplode2 {

namespace {
constexpr float kW = engine::kContentWidth;
constexpr float kH = engine::kContentHeight;
}  // namespace

void CoinExplodeScene::create(const engine::SceneParams& params) {
    engine::App& a = app();
    engine::Display& d = a.display();
    plan_ = countPlan(params.value<double>("creditsWon", 0));

    auto dark = d.newRect(&view(), kW / 2, kH / 2, kW, kH);
    dark->fill = engine::Color::rgb(0, 0, 0);
    dark->alpha = 0.5f;
    dark->onTap([this](const engine::TapEvent&) {
        if (!finishing_) finish();  // later taps do nothing
        return true;
    });

    // Spotlights stand on the bottom corners and sweep in towards the middle and back.
    const float tilt[2] = {-5, 5};
    // Rotation targets, not offsets: the left light goes from -5 to 20 degrees, the right one from
    // 5 to -20.
    const float swing[2] = {20, -20};
    const float foot[2] = {10, kW - 10};
    for (int i = 0; i < 2; ++i) {
        auto light = d.newImage(&view(), "images/coinexplode/spotlight.png", foot[i], kH + 5);
        // Anchored at the bottom centre, so the light turns about its foot.
        light->setAnchor(0.5f, 1.0f);
        // Scaled to one and a half screen heights; an image without height keeps its scale, which
        // avoids a division by zero.
        if (light->height > 0) light->setScale(kH * 1.5f / light->height);
        light->rotation = tilt[i];
        light->blendMode = engine::BlendMode::add;
        engine::TweenProps to;
        to.rotation = swing[i];
        engine::TweenOptions options;
        options.timeMs = 4000;
        options.easing = engine::Easing::continuousLoop;
        options.iterations = 0;
        a.tweens().to(light, to, options);
    }

    // The count is the hero of the screen: it sits on a glowing plate under the title.
    auto plate = d.newImage(&view(), "images/coinexplode/countplate.png", kW / 2, kH / 2 + 95);
    plate->name = "countPlate";
    engine::TweenProps glow;
    glow.xScale = glow.yScale = 1.04f;
    engine::TweenOptions breathe;
    breathe.timeMs = 900;
    breathe.easing = engine::Easing::continuousLoop;
    breathe.iterations = 0;
    a.tweens().to(plate, glow, breathe);

    d.newImage(&view(), "images/coinexplode/megawin1.png", kW / 2, kH / 2 - 100);

    engine::TextOptions text;
    text.text = "0";
    text.font = "Unispace-Regular";
    text.fontSize = 130;
    text.align = engine::TextAlign::center;
    text.x = kW / 2;
    text.y = kH / 2 + 95;
    // A dark copy just below-right keeps the gold digits readable over the spotlights.
    shadow_ = d.newText(&view(), text);
    shadow_->setPosition(text.x + 5, text.y + 6);
    shadow_->setFillColor(engine::Color::hex(0x2A0E00, 0.85f));
    count_ = d.newText(&view(), text);
    count_->setFillColor(engine::Color::hex(0xFFE27A));
}

void CoinExplodeScene::show(engine::ScenePhase phase) {
    if (phase != engine::ScenePhase::did) return;
    sparkles_ = every(25, 0, [this](int) { addSparkle(); });
    // Each firing adds one rounded-down step, and the last one hands over to finish for the exact
    // total. A win smaller than its number of steps has a step of 0 and shows 0 until then.
    counter_ = every(50, plan_.steps, [this](int firing) {
        shown_ += plan_.step;
        showCount(utility::number_format(shown_, 0));
        if (firing >= plan_.steps) finish();
    });
}

void CoinExplodeScene::addSparkle() {
    engine::App& a = app();
    // Cycles through the pictures 1 to 5; after 5 comes 1 again.
    sparkle_ = sparkle_ % 5 + 1;
    const float x = static_cast<float>(a.random().random(0, static_cast<int>(kW)));
    auto sparkle = a.display().newImage(
        &view(), "images/coinexplode/sparkles/" + std::to_string(sparkle_) + ".png", x, -10);
    sparkle->setAnchor(0.5f, 0);
    sparkle->setScale(a.random().random(7, 10) / 10.0f);
    engine::TweenProps fall;
    fall.y = kH + 50;
    fall.alpha = 0.3f;
    engine::TweenOptions options;
    options.timeMs = a.random().random(1000, 2500);
    // The callback holds the sparkle weakly, so it doesn't keep the image alive and does nothing
    // if the image has already gone.
    std::weak_ptr<engine::Image> weak = sparkle;
    options.onComplete = [weak] {
        if (auto p = weak.lock()) p->removeSelf();
    };
    a.tweens().to(sparkle, fall, options);
}

void CoinExplodeScene::finish() {
    // Makes later taps do nothing, so the closing delay isn't started again.
    finishing_ = true;
    sparkles_.cancel();
    counter_.cancel();
    shown_ = plan_.total;
    showCount(utility::number_format(plan_.total, 0));
    hideTimer_ = after(2500, [this] { app().scenes().hideOverlay(engine::SceneEffect::fade); });
}

void CoinExplodeScene::showCount(const std::string& text) {
    count_->setText(text);
    shadow_->setText(text);
}

// Empty until create has made the count text.
std::string CoinExplodeScene::shownText() const {
    return count_ ? count_->text() : std::string();
}

void CoinExplodeScene::hide(engine::ScenePhase phase) {
    // The spotlight and plate tweens repeat without end, so they have to be stopped here along
    // with the timers.
    if (phase == engine::ScenePhase::will) {
        sparkles_.cancel();
        counter_.cancel();
        hideTimer_.cancel();
        app().tweens().cancelAll();
        return;
    }
    // The callback captures the round and not this, and runs on the app's timers, so it doesn't
    // depend on the scene still existing when it fires.
    core::CelebrationsGone* round = &round_;
    app().timers().after(0, [round] { round->celebrationGone(); });
}

}  // namespace game::scenes::coinexplode2
