/*
 * Plays pick-a-card on screen as a chain of tweens and timers, each step starting the next. build
 * makes the table and starts the first deal; dealCard moves a card to its slot, landCard gives it
 * a kind, and a touch then runs flip, reveal and faceShown. The last of these allows another flip,
 * schedules a new deal or, after a bomb, leaves the table locked. dealing_ and flipAllowed_ block
 * touches during these steps, and the callbacks test for the game's end because they run later.
 */
#include "game/minigames/select_card/select_card.h"

#include "engine/app/app.h"
#include "engine/core/random.h"
#include "engine/display/display.h"
#include "engine/time/tweens.h"
#include "game/app/globals.h"
#include "game/minigames/launch.h"
#include "game/utilities/developer_log.h"
#include "game/utilities/number_format.h"

namespace game::minigames::select_card {

namespace {

constexpr float kCentreX = engine::kContentWidth / 2;
constexpr float kPileY = 900;
constexpr float kLineY = 128;
constexpr float kPanelY = 262;
// The pile move and two swings take 750 + 2 x 500 = 1750 ms, the same 1750 that dealCard adds to
// each card's start; change them together.
constexpr double kToPileMs = 750;
constexpr double kSwingMs = 500;
constexpr double kSquashMs = 250;
constexpr double kWidenMs = 150;
constexpr double kRedealMs = 750;
constexpr double kSwellMs = 1500;
constexpr double kEndDelayMs = 3000;  // the swell, then 1500 ms more
constexpr float kBurstScale = 1.2f;

const engine::Color kGold = engine::Color::hex(0xFFE27A);
const engine::Color kOutline = engine::Color::hex(0x4A2500);

// Font positions count from 1, so font(2) reads fonts[1]; a position outside the list gives an
// empty string instead of reading past the end.
std::string font(size_t oneBased) {
    const auto& fonts = globals().fonts;
    return oneBased >= 1 && oneBased <= fonts.size() ? fonts[oneBased - 1] : std::string();
}

}  // namespace

// The sounds listed here are the names later passed to playSound, so a renamed sound must change
// in both places.
SelectCardScene::SelectCardScene(const MinigameMachine& machine)
    : MinigameScene(machine, {.name = kName,
                              .sounds = {"flip", "swipe", "winner", "multiplier", "bomb"},
                              .traceTag = "cardGameBegan",
                              .backKeyLogLine = "selectCardBackKey"}) {}

// deal comes last because it uses the prize list, the text line and existing card groups, whose
// positions dealCard reads.
void SelectCardScene::build() {
    levelFactor_ = levelFactor(level());
    prizeList_ = newPrizeList(random());
    engine::Display& d = app().display();

    auto bg = d.newImage(&view(), assetPath("images/bg.png"), kCentreX, engine::kContentHeight / 2);
    (void)bg;

    line_ = d.newEmbossedText(&view(), {.text = "SELECT A CARD",
                                        .font = font(2),
                                        .fontSize = 64,
                                        .align = engine::TextAlign::center,
                                        .x = kCentreX,
                                        .y = kLineY});
    line_->setFillColor(kGold);
    line_->setEmbossColor(engine::Color::hex(0xFFF3B0, 0.6f), kOutline);
    line_->isVisible = false;

    panel_ = d.newImage(&view(), assetPath("images/winbg.png"), kCentreX, kPanelY);
    amount_ = d.newEmbossedText(&view(), {.text = "0",
                                          .font = font(2),
                                          .fontSize = 96,
                                          .align = engine::TextAlign::center,
                                          .x = kCentreX,
                                          .y = kPanelY + 6});
    amount_->setFillColor(engine::Color::hex(0xFFFFFF));
    amount_->setEmbossColor(engine::Color::hex(0xFFE27A, 0.8f), kOutline);
    line_->toFront();  // stays readable over the panel's swell

    auto hint = d.newText(&view(), {.text = "TURN THE CARDS  \u2022  AVOID THE BOMB",
                                    .font = font(2),
                                    .fontSize = 40,
                                    .align = engine::TextAlign::center,
                                    .x = kCentreX,
                                    .y = 1150});
    hint->setFillColor(engine::Color::hex(0xC9B8FF, 0.85f));

    table_ = d.newGroup(&view());
    cards_.resize(kCards);
    for (int i = 1; i <= kCards; ++i) {
        newFaceDown(i, static_cast<float>(random().random(100, 620)), 0);
    }
    deal();
}

// Replaces card i with a fresh face-down one. Resetting the whole Card also clears touchable and
// hasKind, so the new card ignores touches until landCard.
void SelectCardScene::newFaceDown(int i, float x, float y) {
    Card& card = cards_[static_cast<size_t>(i - 1)];
    if (card.group) card.group->removeSelf();
    engine::Display& d = app().display();
    card = Card{};
    card.number = i;
    card.group = d.newGroup(table_.get());
    card.group->setPosition(x, y);
    card.group->rotation = static_cast<float>(random().random(-15, 15));
    card.picture = d.newImage(card.group.get(), assetPath("images/card.png"));
    // The handler keeps the card's number and looks the card up on each touch. Accepting the moved
    // phase lets a finger slid onto a card turn it too.
    card.picture->onTouch([this, i](const engine::TouchEvent& event) {
        if (event.phase != engine::TouchPhase::began && event.phase != engine::TouchPhase::moved)
            return false;
        return flip(i);
    });
}

// Starts the next deal with the same prize list, so bombs from earlier deals stay in it. The list
// is reordered before any card lands, since landCard reads it by card number.
void SelectCardScene::deal() {
    if (isGameOver()) return;
    line_->isVisible = false;
    ++deal_;
    dealing_ = true;
    cardsLeft_ = kCards;
    preparePrizeList(prizeList_, deal_, random());
    for (int i = 1; i <= kCards && !isGameOver(); ++i) dealCard(i);
}

void SelectCardScene::dealCard(int i) {
    const Card& old = cards_[static_cast<size_t>(i - 1)];
    // old refers to the very entry newFaceDown overwrites; this works because x and y are passed
    // by value. The new card starts where the old one lay.
    newFaceDown(i, old.group->x, old.group->y);
    // Fetched after newFaceDown, which has just replaced the group.
    auto group = cards_[static_cast<size_t>(i - 1)].group;
    engine::Tweens& tweens = app().tweens();

    engine::TweenProps pile;
    pile.x = kCentreX + static_cast<float>(random().random(-30, 30));
    pile.y = kPileY;
    pile.rotation = static_cast<float>(random().random(-10, 10));
    tweens.to(group, pile, {.timeMs = kToPileMs, .easing = engine::Easing::outQuad});
    // The swings start at 750 and 1250 ms, one after the other, so they do not compete with the
    // pile move or each other for x.
    for (double start : {kToPileMs, kToPileMs + kSwingMs}) {
        engine::TweenProps swing;
        swing.x = static_cast<float>(random().random(300, 1140));
        tweens.to(group, swing,
                  {.timeMs = kSwingMs, .delayMs = start, .easing = engine::Easing::continuousLoop});
    }
    // Later cards leave later but travel faster, landing at 2500 + 50 x i ms: card 1 leaves at
    // 1875 and lands at 2550, card 6 leaves at 2500 and lands at 2800. Keep card 6 last, because
    // its landing ends the deal.
    schedule(1750 + 125.0 * i, [this, i] {
        if (isGameOver()) return;
        playSound("swipe");
        const Slot slot = slotOf(i);
        engine::TweenProps to;
        to.x = slot.x;
        to.y = slot.y;
        to.rotation = 0;
        engine::TweenOptions options{.timeMs = 750 - 75.0 * i, .easing = engine::Easing::outQuad};
        options.onComplete = [this, i] { landCard(i); };
        app().tweens().to(cards_[static_cast<size_t>(i - 1)].group, to, options);
    });
}

void SelectCardScene::landCard(int i) {
    if (isGameOver()) return;
    Card& card = cards_[static_cast<size_t>(i - 1)];
    line_->setText("SELECT A CARD");
    line_->isVisible = true;
    card.kind = prizeList_[static_cast<size_t>(i - 1)];
    card.hasKind = true;
    card.touchable = true;
    // Cards 1 to 5 are touchable before this, but flip turns none of them until the sixth has
    // landed.
    if (i == kCards) dealing_ = false;
}

// Returns false for a card that has not landed or was already turned, and true for a landed card
// even when a lock stops the turn.
bool SelectCardScene::flip(int i) {
    Card& card = cards_[static_cast<size_t>(i - 1)];
    if (!card.touchable) return false;
    if (!flipAllowed_ || dealing_ || isGameOver()) return true;
    flipAllowed_ = false;
    card.touchable = false;
    // Must come before revealedKind, which expects the count without this card: the sixth flip
    // passes 0 and becomes a shuffle.
    --cardsLeft_;
    const CardKind kind = revealedKind(card.kind, cardsLeft_, amountWon());
    playSound("flip");
    engine::TweenProps squash;
    squash.xScale = 0;
    engine::TweenOptions options{.timeMs = kSquashMs, .easing = engine::Easing::inQuad};
    // The kind is settled at the flip and handed on, so the picture, the prize and the follow-up
    // all agree, even where it differs from card.kind.
    options.onComplete = [this, i, kind] { reveal(i, kind); };
    app().tweens().to(card.group, squash, options);
    return true;
}

void SelectCardScene::reveal(int i, CardKind kind) {
    if (isGameOver()) return;
    Card& card = cards_[static_cast<size_t>(i - 1)];
    engine::Display& d = app().display();
    // Called once per card, because it draws random numbers; the picture and label below use this
    // same result.
    const CardEffect effect = applyCard(kind, amountWon(), levelFactor_, random());
    const int multiplier = effect.multiplier;
    const double added = effect.added;
    setAmountWon(effect.amount);
    switch (kind) {
        case CardKind::credits:
        case CardKind::multiplier:
            break;
        case CardKind::bomb: {
            // Marked before the bomb's face is shown, so later flips and pending deal steps stop
            // at once while faceShown still runs.
            markGameOver();
            utility::printDebug("cardGameEnded");
            line_->setText("GAME OVER");
            line_->isVisible = true;
            // The casts give the text and the image one common pointer type, which the braced list
            // needs.
            for (const auto& object : {std::static_pointer_cast<engine::DisplayObject>(amount_),
                                       std::static_pointer_cast<engine::DisplayObject>(panel_)}) {
                app().tweens().to(object, engine::TweenProps{}.scale(2.2f),
                                  {.timeMs = kSwellMs, .easing = engine::Easing::continuousLoop});
            }
            finish(kEndDelayMs);
            break;
        }
        case CardKind::shuffle:
            break;
    }
    // The card is squeezed to zero width here, so the swap is not seen. The new picture gets no
    // touch handler.
    card.picture->removeSelf();
    card.picture =
        d.newImage(card.group.get(), assetPath("images/" + facePicture(kind, multiplier)));
    // The label shows what this card added, while showAmount writes the new total.
    if (kind == CardKind::credits) {
        auto label = d.newEmbossedText(card.group.get(), {.text = utility::number_format(added, 0),
                                                          .font = font(2),
                                                          .fontSize = 46,
                                                          .align = engine::TextAlign::center,
                                                          .x = 0,
                                                          .y = 78});
        label->setFillColor(engine::Color::hex(0xFFFFFF));
        label->setEmbossColor(engine::Color::hex(0xFFF3B0, 0.7f), kOutline);
    }
    showAmount();
    engine::TweenProps widen;
    widen.xScale = 1;
    engine::TweenOptions options{.timeMs = kWidenMs, .easing = engine::Easing::outQuad};
    options.onComplete = [this, i, kind] { faceShown(i, kind); };
    app().tweens().to(card.group, widen, options);
}

void SelectCardScene::faceShown(int i, CardKind kind) {
    // Tests isHiding rather than isGameOver, because the bomb has already ended the game and its
    // burst and sound must still play.
    if (isHiding()) return;
    const Card& card = cards_[static_cast<size_t>(i - 1)];
    switch (kind) {
        case CardKind::credits:
            particles(&view(), assetPath("images/stars.json"), assetPath("images/stars.png"),
                      card.group->x, card.group->y, kBurstScale);
            playSound("winner");
            flipAllowed_ = true;
            break;
        case CardKind::multiplier:
            playSound("multiplier");
            flipAllowed_ = true;
            break;
        case CardKind::bomb:
            particles(&view(), assetPath("images/bomb.json"), assetPath("images/bomb-particle.png"),
                      card.group->x, card.group->y, kBurstScale);
            playSound("bomb");
            break;
        case CardKind::shuffle:
            if (isGameOver()) return;
            // Set now so that the table counts as dealing through the 750 ms pause as well.
            dealing_ = true;
            schedule(kRedealMs, [this] {
                deal();
                // Allowing flips this early opens nothing yet: deal has set dealing_, which holds
                // until card 6 lands.
                flipAllowed_ = true;
            });
            break;
    }
}

void SelectCardScene::showAmount() {
    amount_->setText(utility::number_format(amountWon(), 0));
}

// Gives an empty string before build has made the line; amountText does the same for the amount.
std::string SelectCardScene::lineText() const {
    return line_ ? line_->text() : std::string();
}

bool SelectCardScene::lineVisible() const {
    return line_ && line_->isVisible;
}

std::string SelectCardScene::amountText() const {
    return amount_ ? amount_->text() : std::string();
}

}  // namespace game::minigames::select_card
