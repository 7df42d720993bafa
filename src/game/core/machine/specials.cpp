/*
 * Shows a spin's special icons as badges with loops of flips and particles, and plays the wild
 * spread that turns further cells wild. drawBadges() stores the outcome with its landed grid and
 * calls draw(0); an orb thrown there lands through two timers in a row, changes the shown grid and
 * calls draw() again with the count of landed orbs, which throws the orbs listed for that drawing.
 * Reel pictures are borrowed: their placement is noted in touched_ before they are animated, and
 * clear() writes it back. Tweens carry one common tag so that clear() can cancel them together,
 * while the timers are owned by alive_ because their callbacks use this object.
 */
#include "game/core/machine/specials.h"

#include <cmath>

#include "engine/app/app.h"
#include "engine/display/display.h"
#include "engine/particles/particle_emitter.h"
#include "engine/time/tweens.h"
#include "game/core/round/payout.h"
#include "game/core/rules/outcome.h"
#include "game/core/state.h"
#include "game/utilities/developer_log.h"
#include "game/utilities/number_format.h"
#include "game/core/machine/environment.h"
#include "game/utilities/records.h"

namespace game::core::specials {

// The search ends at 2 without asking fits about it, so the caller has to apply the returned size
// itself. A text that fits from 71 downwards is tried at 100, 98 and so on to 72, and gets 70.
float fittedFontSize(const std::function<bool(float)>& fits) {
    float size = 100;
    while (size > 2 && !fits(size)) size -= 2;
    return size;
}

}  // namespace game::core::specials

// ---------------------------------------------------------------------------------------------
// The badges on the machine.

namespace game::core::specials {

namespace {

// Marks the tweens started here; clear() cancels by this tag, so a tween made without tagged()
// would go on after the badges are gone.
constexpr const char* kTag = "bonusTag";

// Times are in milliseconds. The continuousLoop easing alone makes a tween a decoration, so the
// flips and grows count as one and the orb's flight and the icon's shake do not.
engine::TweenOptions tagged(double timeMs, double delayMs = 0,
                            engine::Easing easing = engine::Easing::linear) {
    engine::TweenOptions options;
    options.timeMs = timeMs;
    options.delayMs = delayMs;
    options.easing = easing;
    options.tag = kTag;
    options.decoration = easing == engine::Easing::continuousLoop;  // repeats while at rest
    return options;
}

// Sizes a badge picture to a height, keeping its proportions.
void fitHeight(engine::DisplayObject& badge, float height) {
    // A picture without a height keeps its scale, which avoids dividing by zero. One 200 high
    // asked to be 70 high gets scale 0.35.
    if (badge.height > 0) badge.setScale(height / badge.height);
}

// Any effect other than bonus and scatter gets the wild particles; the minigame mark relies on it
// by passing "wild".
const char* particleFile(const std::string& effect) {
    if (effect == "bonus") return "images/particles/bonus-particle.json";
    if (effect == "scatter") return "images/particles/scatter-icon.json";
    return "images/particles/wild-particle.json";
}

}  // namespace

// Timers end with alive_; the app may already be gone, so nothing else is touched here.
Badges::~Badges() = default;

// The cell's middle in the coordinates of the badge group. Columns and rows count from 1: with
// cells 100 high, row 1 is centred at y 50 and row 2 at 150. A column outside the reel data gives
// x 0 instead of reading past the list.
engine::Vec2 Badges::centre(Cell cell) const {
    const MachineDefinition& def = link_->definition;
    const float s = static_cast<float>(def.derived.cellHeight);
    float x = 0;
    if (cell.column >= 1 && cell.column <= static_cast<int>(def.reelData.reelData.size())) {
        x = static_cast<float>(def.reelData.reelData[cell.column - 1].reelXPosition);
    }
    return {x, (cell.row - 1) * s + s / 2};
}

// The surface counts rows one further than the visible grid, so visible row 1 is asked for as 2.
// replaceSpecial() uses the same offset, and the two must stay in step.
std::shared_ptr<engine::DisplayObject> Badges::picture(Cell cell) const {
    return link_->surface.pictureAt(cell.column, cell.row + 1);
}

// The first record of a picture stands until clear(). A later call may come while the picture is
// moving: an icon noted at y 200 and met again at 205 in mid-shake must still return to 200.
void Badges::remember(const std::shared_ptr<engine::DisplayObject>& p) {
    if (!p) return;
    for (const Touched& t : touched_) {
        if (t.picture.lock() == p) return;
    }
    touched_.push_back({p, p->x, p->y, p->xScale, p->yScale, p->rotation});
}

// The effect's particles at a badge: one emitter per place, made the first time it is needed
// (or when a redraw of the badges took the old one) and restarted after that.
void Badges::particles(const std::string& effect, float x, float y) {
    if (!link_->environment.specialEffectsOn()) return;
    auto parent = link_->state.groups.bonusesGroup;
    if (!parent) return;
    // The position is cut to whole units, so a badge redrawn at the same place finds its emitter
    // again. The effect is part of the key because a cell can change its kind, for instance when
    // an orb makes it wild.
    const std::string key = effect + ":" + std::to_string(static_cast<int>(x)) + ":" +
                            std::to_string(static_cast<int>(y));
    auto found = emitters_.find(key);
    if (found != emitters_.end()) {
        auto emitter = found->second.lock();
        // An emitter below a former badge group does not count, since draw() replaces that group.
        // A new one is then made, and its entry overwrites the old one in the map.
        if (emitter && !emitter->isRemoved() && emitter->parent() == parent.get()) {
            emitter->toFront();
            emitter->restart();
            return;
        }
    }
    auto emitter = engine::ParticleEmitter::create(link_->app, parent.get(), particleFile(effect));
    if (!emitter) return;
    emitter->setPosition(x, y);
    emitter->isDecoration = true;
    emitters_[key] = emitter;
}

// Changes the special in the reel table and in the visible copies. Cell {3, 2} becomes slot 3 of
// reelImages[2], which is index 2 of that column; a cell outside the table leaves the table as it
// is.
void Badges::replaceSpecial(Cell cell, const SpecialPtr& special) {
    Tables& tables = link_->state.tables;
    const int slot = cell.row + 1;
    if (cell.column >= 1 && cell.column <= static_cast<int>(tables.reelImages.size())) {
        auto& column = tables.reelImages[cell.column - 1];
        if (slot >= 1 && slot <= static_cast<int>(column.size()))
            column[slot - 1].special = special;
    }
    // The visible grid holds copies of the cells; keep it in step for the evaluation.
    for (ResultIcon& icon : tables.tmpReelIcons) {
        if (icon.column == cell.column && icon.rows == slot) icon.special = special;
    }
}

// Turns a cell wild both in shown_, which the next draw() reads, and in the state's tables. The
// cell keeps its value and nothing is drawn here: the badge appears with the next draw().
void Badges::makeWild(Cell cell) {
    if (cell.row >= 1 && cell.row <= shown_.rows() && cell.column >= 1 &&
        cell.column <= shown_.columns()) {
        CellView& view = shown_.at(cell.row, cell.column);
        view = CellView(view.value, &orbWildSpecial());
    }
    replaceSpecial(cell, std::make_shared<const Special>(Special::orbWild()));
}

// The order matters: timers stop first so that no new cycle begins, then the movements end, then
// lifted pictures go home, and only then is the noted placement written. A tween still running
// after that would move a picture away from its place again.
void Badges::clear() {
    wildTimer_.cancel();
    bonusTimer_.cancel();
    scatterTimer_.cancel();
    // An icon's turn runs on a frame listener, which the tag does not reach, so it is ended by
    // dropping its connection.
    turning_.clear();
    if (link_) link_->app.tweens().cancelTag(kTag);
    dropLifted();
    for (const Touched& t : touched_) {
        if (auto p = t.picture.lock()) {
            p->x = t.x;
            p->y = t.y;
            p->xScale = t.xScale;
            p->yScale = t.yScale;
            p->rotation = t.rotation;
        }
    }
    touched_.clear();
    emitters_.clear();
    wildBadges_.clear();
    bonusBadges_.clear();
    scatterBadges_.clear();
    scatterIcons_.clear();
}

void Badges::drawBadges(const SpinOutcome& outcome, const std::vector<ResultIcon>& visible) {
    outcome_ = outcome;
    // A working copy: landing orbs and paid diamonds change shown_, while outcome_ keeps the
    // spin's result as it was handed in.
    shown_ = outcome.landed;
    landedOrbs_ = 0;
    // The grid's cells point at the specials of the reel pictures; those the badges replace in
    // the tables stay alive here for as long as the outcome is shown.
    keep_.clear();
    for (const ResultIcon& icon : visible) keep_.push_back(icon.special);
    draw(0);
    orbsInFlight_ = 0;
    // Without orbs there is no landing that could report, so the report is made here.
    if (outcome_.orbs.empty()) link_->report.orbsLanded();
}

// Rebuilds all badges from shown_. The number passed in is the count of orbs landed so far and
// decides only which orbs are thrown now; the other kinds are drawn the same way each time.
void Badges::draw(int drawing) {
    SceneState& state = link_->state;
    engine::App& app = link_->app;
    engine::Display& display = app.display();
    const MachineDefinition& def = link_->definition;
    const float s = static_cast<float>(def.derived.cellHeight);
    const float columnWidth = static_cast<float>(def.reelData.data.reelWidth);

    std::shared_ptr<engine::Group> window = link_->surface.reelWindow();
    // Without a reel window the new group goes where the old one was. The old group's parent has
    // to be read before the group is removed below.
    if (!window && state.groups.bonusesGroup) {
        engine::Group* parent = state.groups.bonusesGroup->parent();
        if (parent) window = std::static_pointer_cast<engine::Group>(parent->shared_from_this());
    }
    if (state.groups.bonusesGroup) state.groups.bonusesGroup->removeSelf();
    state.groups.bonusesGroup = display.newGroup(window.get());
    auto badges = state.groups.bonusesGroup;

    // The running cycles belong to the badges about to be replaced. They are stopped here and
    // started anew further down, for the kinds still on the grid.
    wildTimer_.cancel();
    bonusTimer_.cancel();
    scatterTimer_.cancel();
    // A scatter still growing goes back to its place first: the redraw grows it anew.
    dropLifted();
    wildBadges_.clear();
    bonusBadges_.clear();
    scatterBadges_.clear();
    scatterIcons_.clear();

    for (int column = 1; column <= shown_.columns(); ++column) {
        for (int row = 1; row <= shown_.rows(); ++row) {
            const Cell cell{column, row};
            const engine::Vec2 c = centre(cell);
            switch (badgeKind(shown_.at(row, column).special)) {
                case BadgeKind::wildSpread:
                    for (size_t k = 0; k < outcome_.orbs.size(); ++k) {
                        const OrbThrow& orb = outcome_.orbs[k];
                        // An orb leaves only in the drawing the outcome lists for it, so a redraw
                        // caused by another orb does not throw it a second time. One cell may
                        // throw several orbs in the same drawing.
                        if (orb.drawing == drawing && orb.source == GridCell{column, row})
                            throwOrb(k);
                    }
                    break;
                case BadgeKind::wild: {
                    auto badge = display.newImage(badges.get(), "images/wild.png", c.x, c.y);
                    fitHeight(*badge, 0.35f * s);
                    // The picture ends at 0.35 x 0.9 of the cell height: for a cell of 100 and a
                    // picture 70 high the scale goes from 0.5 to 0.45, which is 31.5 high.
                    badge->setScale(badge->xScale * 0.9f);
                    wildBadges_.push_back(badge);
                    break;
                }
                case BadgeKind::bonus: {
                    auto badge = display.newImage(badges.get(), "images/bonus.png", c.x, c.y);
                    fitHeight(*badge, 0.3f * s);
                    // Width and height are scaled differently: with a cell of 100 the badge is 27
                    // high and has 80% of the width its proportions would give.
                    badge->setScale(badge->xScale * 0.8f * 0.9f, badge->yScale * 0.9f);
                    bonusBadges_.push_back(badge);
                    break;
                }
                // This kind gets no badge of its own; the reel picture itself turns, with
                // particles at its centre.
                case BadgeKind::minigame:
                    particles("wild", c.x, c.y);
                    turnIcon(picture(cell));
                    break;
                case BadgeKind::diamonds:
                    for (const DiamondAward& award : outcome_.diamonds) {
                        if (award.cell != GridCell{column, row}) continue;
                        showDiamonds(*badges, c, award.diamonds, columnWidth);
                    }
                    // Paid once: a later drawing neither pays nor shows it again.
                    shown_.at(row, column) =
                        CellView(shown_.at(row, column).value, &paidDiamondSpecial());
                    replaceSpecial(cell, std::make_shared<const Special>());
                    break;
                case BadgeKind::scatter: {
                    auto badge = display.newImage(badges.get(), "images/scatter.png", c.x, c.y);
                    fitHeight(*badge, 0.35f * s);
                    badge->setScale(badge->xScale * 0.9f);
                    scatterBadges_.push_back(badge);
                    auto icon = picture(cell);
                    // Noted while the icon is at rest, before flipScatters() below makes it grow.
                    // A missing picture is harmless: remember() ignores it and its empty weak
                    // entry is skipped later.
                    remember(icon);
                    scatterIcons_.push_back(icon);
                    break;
                }
                case BadgeKind::none:
                    break;
            }
        }
    }

    engine::TimerOptions owned;
    // The callbacks hold a bare this. Tying the timers to alive_ ends them together with the
    // object, so none of them runs on a destroyed one.
    owned.withOwner(alive_);
    if (!wildBadges_.empty()) {
        // The direct call begins the first cycle at once. The period is the tween's delay of 250,
        // its 1000 of movement and a rest of 2000, so 3250 ms; changing the times in flipWilds()
        // means changing this sum too.
        flipWilds();
        wildTimer_ = app.timers().every(
            250 + 1000 + 2000, 0, [this](int) { flipWilds(); }, owned);
    }
    if (!bonusBadges_.empty()) {
        pulseBonuses();
        bonusTimer_ = app.timers().every(
            4000, 0, [this](int) { pulseBonuses(); }, owned);
    }
    if (!scatterBadges_.empty()) {
        // The same scheme with a movement of 1500, which gives 3750 ms. Lifted scatters are
        // dropped at 1750, so they are home 2000 ms before the next cycle reads their scale.
        flipScatters();
        scatterTimer_ = app.timers().every(
            250 + 1500 + 2000, 0, [this](int) { flipScatters(); }, owned);
    }
}

// The amount on a diamond icon, and the diamonds' flight from the cell to the bar.
void Badges::showDiamonds(engine::Group& badges, engine::Vec2 c, double amount, float columnWidth) {
    engine::TextOptions options;
    options.text = utility::number_format(amount, 0);
    options.font = link_->environment.font(1);
    options.x = c.x;
    options.y = c.y;
    auto text = link_->app.display().newEmbossedText(&badges, options);
    // The test sets each size on the text in order to measure it. The outer call then applies the
    // result, which matters when the search ends at 2, a size the test has not set.
    text->setFontSize(fittedFontSize([&](float size) {
        text->setFontSize(size);
        return text->width <= columnWidth;
    }));
    text->setFillColor(engine::Color::hex(0xFFE600));
    text->setEmbossColor(engine::Color::hex(0xFFF6C0), engine::Color::hex(0x3A1E00));
    // The cell's centre is local to the badge group, while the HUD gets the point in content
    // coordinates, where the flight to the bar begins.
    const engine::Vec2 screen = badges.localToContent(c);
    link_->hud.runDiamondPayout(screen.x, screen.y, amount);
}

void Badges::flipWilds() {
    engine::App& app = link_->app;
    for (const auto& weak : wildBadges_) {
        auto badge = weak.lock();
        if (!badge || badge->isRemoved()) continue;
        badge->toFront();
        particles("wild", badge->x, badge->y);
        engine::TweenProps narrow;
        // Narrows the badge to a sliver about its centre: a yScale of 0.45 gives a target xScale
        // of 0.0045. The untouched yScale serves as the measure of the full width.
        narrow.xScale = badge->yScale * 0.01f;
        app.tweens().to(badge, narrow, tagged(1000, 250, engine::Easing::continuousLoop));
    }
}

// No tween runs here: a cycle brings the badge to the front and restarts its particles, so the
// 4000 ms timer alone sets the rhythm.
void Badges::pulseBonuses() {
    for (const auto& weak : bonusBadges_) {
        auto badge = weak.lock();
        if (!badge || badge->isRemoved()) continue;
        badge->toFront();
        particles("bonus", badge->x, badge->y);
    }
}

// Badges and icons move with the same delay of 250 and length of 1500. The lift and the drop are
// timed to the start and the end of that movement, so these numbers belong together.
void Badges::flipScatters() {
    engine::App& app = link_->app;
    for (const auto& weak : scatterBadges_) {
        auto badge = weak.lock();
        if (!badge || badge->isRemoved()) continue;
        badge->toFront();
        particles("scatter", badge->x, badge->y);
        engine::TweenProps turn;
        turn.xScale = 0.0f;
        turn.yScale = badge->yScale * 1.1f;
        app.tweens().to(badge, turn, tagged(1500, 250, engine::Easing::continuousLoop));
    }
    for (const auto& weak : scatterIcons_) {
        auto icon = weak.lock();
        if (!icon || icon->isRemoved()) continue;
        engine::TweenProps grow;
        // The target is reckoned from the present scale, so a cycle has to begin with the icon at
        // its own size. Otherwise the growth would add up: 1.3 times 1.3 is already 1.69.
        grow.xScale = icon->xScale * 1.3f;
        grow.yScale = icon->yScale * 1.3f;
        grow.y = icon->y - 10;
        app.tweens().to(icon, grow, tagged(1500, 250, engine::Easing::continuousLoop));
    }
    // While they grow, the icons and their badges are drawn above the window's clip.
    engine::TimerOptions owned;
    owned.withOwner(alive_);
    liftTimer_ = app.timers().after(
        250, [this] { liftScatters(); }, owned);
    dropTimer_ = app.timers().after(
        250 + 1500, [this] { dropLifted(); }, owned);
}

void Badges::liftScatters() {
    auto raised = raisedLayer();
    // Without a window there is no layer to lift to, and the icons simply grow where they are.
    if (!raised) return;
    // Icons first, then the badges, so that every badge stays above every growing icon.
    for (const auto& weak : scatterIcons_) {
        auto icon = weak.lock();
        if (icon && !icon->isRemoved()) lift(icon, *raised);
    }
    for (const auto& weak : scatterBadges_) {
        auto badge = weak.lock();
        if (badge && !badge->isRemoved()) lift(badge, *raised);
    }
}

// A layer right above the reel window, in the window's parent, placed like the window but
// not clipped; it is there only while something is lifted.
std::shared_ptr<engine::Group> Badges::raisedLayer() {
    std::shared_ptr<engine::Group> window = link_->surface.reelWindow();
    engine::Group* parent = window ? window->parent() : nullptr;
    if (!parent) return nullptr;
    // dropLifted() removes the layer after each grow, so it is usually made anew here; one left
    // under another parent is not reused.
    if (!raised_ || raised_->isRemoved() || raised_->parent() != parent)
        raised_ = link_->app.display().newGroup(parent);
    raised_->setPosition(window->x, window->y);
    const auto& children = parent->children();
    for (size_t i = 0; i < children.size(); ++i) {
        if (children[i] != window) continue;
        // The layer has to follow the window directly. With the window at index 2 it goes to 3:
        // above the reels, but below whatever the parent draws after them.
        if (i + 1 >= children.size() || children[i + 1] != raised_) parent->insert(i + 1, raised_);
        break;
    }
    return raised_;
}

void Badges::lift(const std::shared_ptr<engine::DisplayObject>& picture, engine::Group& raised) {
    engine::Group* home = picture->parent();
    // A picture already in the layer is left alone. A second record would name the layer as its
    // home, and the way back to the reel would be lost.
    if (!home || home == &raised) return;
    const auto& children = home->children();
    size_t index = children.size();
    for (size_t i = 0; i < children.size(); ++i) {
        if (children[i] == picture) index = i;
    }
    // Converted by way of content coordinates, so the picture stays at the same spot on screen
    // when it changes groups.
    const engine::Vec2 at = raised.contentToLocal(home->localToContent({picture->x, picture->y}));
    // Recorded before the insert, because that takes the picture out of its home and its old index
    // with it.
    lifted_.push_back({picture, home->shared_from_this(), index, picture->x, picture->y,
                       picture->xScale, picture->yScale});
    raised.insert(picture);
    picture->setPosition(at.x, at.y);
}

void Badges::dropLifted() {
    // Both timers stop first, so that a lift still pending cannot raise pictures after the layer
    // has gone. With nothing lifted the rest does no harm, which lets draw() and clear() call this
    // at any time.
    liftTimer_.cancel();
    dropTimer_.cancel();
    // Back in the reverse order, so that every picture finds its old place among the others,
    // at the place and size it had there (a grow's last step must not land after the drop).
    for (auto it = lifted_.rbegin(); it != lifted_.rend(); ++it) {
        // In a group p, A, B, q the lift takes A from index 1 and then B from index 1 as well.
        // Returning B to 1 and then A to 1 restores the order; the other way round would leave B
        // before A.
        auto picture = it->picture.lock();
        if (!picture || !picture->parent()) continue;
        link_->app.tweens().cancelTarget(*picture);
        auto home = std::static_pointer_cast<engine::Group>(it->home.lock());
        if (!home || home->isRemoved()) {
            // The group it came from is gone, so the picture has no place to return to and is
            // removed with it.
            picture->removeSelf();
            continue;
        }
        // The home may have lost children meanwhile: an old index of 8 in a group that now has 6
        // becomes 6, the end.
        home->insert(std::min(it->index, home->numChildren()), picture);
        picture->setPosition(it->x, it->y);
        picture->setScale(it->xScale, it->yScale);
    }
    lifted_.clear();
    if (raised_) raised_->removeSelf();
    raised_ = nullptr;
}

// One full turn about the icon's centre. Reel pictures hang from their top edge, so the turn
// moves the anchor point along the circle the centre would leave, frame by frame.
void Badges::turnIcon(const std::shared_ptr<engine::DisplayObject>& icon) {
    if (!icon) return;
    remember(icon);
    engine::App& app = link_->app;
    const float x0 = icon->x, y0 = icon->y, r0 = icon->rotation;
    // The distance from the anchor down to the centre: a picture 120 high at scale 1 with its
    // anchor at the top gives 60. With the anchor in the middle it is 0 and the icon merely
    // rotates.
    const float half = icon->height * icon->yScale * (0.5f - icon->anchorY);
    const double start = app.clock().nowMs();
    std::weak_ptr<engine::DisplayObject> weak = icon;
    // The listener stays connected until clear(). This flag keeps it idle after the turn, so it
    // does not go on writing the old place over later movements.
    auto done = std::make_shared<bool>(false);
    turning_.push_back(app.addFrameListener(
        [weak, x0, y0, r0, half, start, done](const engine::FrameEvent& frame) {
            if (*done) return;
            auto p = weak.lock();
            if (!p) return;
            const double t = std::min(1.0, (frame.timeMs - start) / 750.0);
            const float degrees = static_cast<float>(360.0 * t);
            const float rad = degrees * static_cast<float>(M_PI) / 180.0f;
            // The centre sits `half` below the anchor before the turn; keep it there.
            p->rotation = r0 + degrees;
            // With half at 60, a quarter turn puts the anchor at x0 + 60, y0 + 60 and a half turn
            // at x0, y0 + 120, so the centre stays at y0 + 60 throughout.
            p->x = x0 + half * std::sin(rad);
            p->y = y0 + half - half * std::cos(rad);
            if (t >= 1) {
                // The exact starting values are written at the end, so neither the extra 360
                // degrees nor rounding remains.
                p->rotation = r0;
                p->x = x0;
                p->y = y0;
                *done = true;
            }
        }));
}

// The orb grows for 500 ms, then its target turns wild in the data; it waits 150, flies 500 and
// lands 1150 ms after the throw. The timers carry the index and look the orb up in outcome_ when
// they fire.
void Badges::throwOrb(size_t index) {
    SceneState& state = link_->state;
    engine::App& app = link_->app;
    const OrbThrow& throwing = outcome_.orbs[index];
    const Cell source{throwing.source.column, throwing.source.row};
    // The round waits for the last orb.
    orbsInFlight_ += 1;
    const engine::Vec2 c = centre(source);
    auto orb = app.display().newImage(state.groups.bonusesGroup.get(), "images/particles/orb.png",
                                      c.x, c.y);
    orb->setScale(0.1f);
    orb->blendMode = engine::BlendMode::add;

    // The spreading icon shakes while the orb grows.
    if (auto icon = picture(source)) {
        remember(icon);
        const float x0 = icon->x, y0 = icon->y;
        engine::TweenProps home;
        home.x = x0;
        home.y = y0;
        app.tweens().to(icon, home, tagged(100));
        // Seven rounds of right, left and home begin at 100, 200 and so on to 700 ms, with steps
        // of 40 ms. The last one ends at 820, back at the icon's place.
        for (int k = 1; k <= 7; ++k) {
            const double at = 100.0 * k;
            engine::TweenProps right = home, left = home;
            right.x = x0 + 5;
            right.y = y0 + 5;
            left.x = x0 - 5;
            left.y = y0 - 5;
            app.tweens().to(icon, right, tagged(40, at));
            app.tweens().to(icon, left, tagged(40, at + 40));
            app.tweens().to(icon, home, tagged(40, at + 80));
        }
    }
    app.tweens().to(orb, engine::TweenProps{}.scale(1.2f), tagged(500));

    // The spread runs on timers, not on the orb's tweens: a redraw of the badges removes every
    // orb picture, and a flight that ended with its picture must still land.
    engine::TimerOptions owned;
    owned.withOwner(alive_);
    std::weak_ptr<engine::Image> weakOrb = orb;
    app.timers().after(
        500,
        [this, index, weakOrb] {
            const OrbThrow& picked = outcome_.orbs[index];
            const Cell target{picked.target.column, picked.target.row};
            makeWild(target);
            const engine::Vec2 to = centre(target);
            // The flight is for the eye only: if a redraw took the picture, the target is already
            // wild and the landing below still comes.
            if (auto orbPicture = weakOrb.lock()) {
                engine::TweenProps fly;
                fly.x = to.x;
                fly.y = to.y;
                link_->app.tweens().to(orbPicture, fly,
                                       tagged(500, 150, engine::Easing::inOutSine));
            }
            engine::TimerOptions again;
            again.withOwner(alive_);
            // 650 is the flight's delay of 150 plus its 500, so the landing meets the end of the
            // picture's movement.
            link_->app.timers().after(
                650, [this, index] { orbLanded(index); }, again);
        },
        owned);
}

void Badges::orbLanded(size_t index) {
    const OrbThrow& orb = outcome_.orbs[index];
    // Must come before draw(), which then shows the source as a wild. Until its spread ends the
    // source stays a spreading cell, because draw() throws orbs from no other kind.
    if (orb.spreadEnds) makeWild(Cell{orb.source.column, orb.source.row});
    link_->surface.playSound("wildspread");
    ++landedOrbs_;
    // The first landing draws with 1 and the second with 2, so an orb listed for drawing 1 is
    // thrown as soon as the first one has landed.
    draw(landedOrbs_);
    orbsInFlight_ -= 1;
    if (orbsInFlight_ <= 0) {
        orbsInFlight_ = 0;
        link_->report.orbsLanded();
    }
}

}  // namespace game::core::specials
