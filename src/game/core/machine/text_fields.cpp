/*
 * Builds a machine's HUD texts from its textfields.json and keeps their wording in step with the
 * game. setupTextFields() reads the file, makes one GradientText for each usable entry and calls
 * updateTextFields(), which gathers the present values into a LiveState and asks messageLine() and
 * liveText() what to show. An entry's id becomes the name of its text object, and that name
 * decides whether the field gets the message line, a live value or keeps its default text.
 * GradientText draws like a plain text until a gradient is set, then fades from a top to a bottom
 * colour.
 */
#include "game/core/machine/text_fields.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/app/app.h"
#include "engine/display/display.h"
#include "engine/files/files.h"
#include "engine/files/paths.h"
#include "engine/render/render_context.h"
#include "engine/text/fonts.h"
#include "game/core/json_read.h"
#include "game/core/machine/hud.h"
#include "game/core/state.h"
#include "game/utilities/number_format.h"
#include "game/utilities/records.h"

namespace game::core::text_fields {
namespace {

// The search goes on behind the inserted text, so a replacement that contains the searched word is
// not replaced again. from must not be empty, as an empty word is found at every position and the
// loop would not end.
std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// Any other name, an absent one included, means centred.
Align alignFromName(const std::string& name) {
    if (name == "left") return Align::left;
    if (name == "right") return Align::right;
    return Align::center;
}

// Builds one entry; nullopt when it cannot be built.
std::optional<Entry> buildEntry(const Json& item, const std::string& appName) {
    const Json& text = json_read::member(item, "defaultText");
    const Json& color = json_read::member(item, "color");
    // A text and three numeric colour values are required. They are checked before the conversions
    // below, so a malformed entry is turned down instead of failing halfway.
    if (!text.is_string() || !color.is_array() || color.size() < 3) return std::nullopt;
    for (size_t i = 0; i < 3; ++i)
        if (!color[i].is_number()) return std::nullopt;
    Entry entry;
    entry.id = json_read::text(item, "id");
    // x and y are read without a test of their own, so an item must already have both as numbers
    // when it gets here.
    entry.x = item["x"].get<double>();
    entry.y = item["y"].get<double>();
    entry.defaultText = replaceAll(text.get<std::string>(), "*APP_NAME", appName);
    entry.font = json_read::text(item, "font");
    entry.size = json_read::number(item, "size", 24);
    entry.red = channel(color[0].get<double>());
    entry.green = channel(color[1].get<double>());
    entry.blue = channel(color[2].get<double>());
    entry.align = alignFromName(json_read::text(item, "align"));
    return entry;
}

}  // namespace

// The listed value is a divisor, not a share of 255: 510 gives 0.5, while 255 and any smaller
// positive value give 1. A negative value gives 0. The test is written as a negation so that a
// value that is not a number also takes the first branch and gives 1.
double channel(double listed) {
    if (!(listed > 0)) return listed < 0 ? 0 : 1;  // 255 / 0 saturates
    return std::clamp(255.0 / listed, 0.0, 1.0);
}

Read readEntries(const Json& file, const std::string& appName) {
    Read read;
    // An entry that cannot be built is left out and answered with false; those built before it
    // stay in the list, so a failed read may still carry usable entries.
    read.failed = !json_read::forEachPlacedEntry(file, [&](const Json& item) {
        auto entry = buildEntry(item, appName);
        if (!entry) return false;
        read.entries.push_back(std::move(*entry));
        return true;
    });
    return read;
}

// The first case that holds wins, so their order is the priority. With 300 won in free spins, 2
// spins left and no win on this spin, the line says 1 remaining; once freeSpins is 0 it names the
// 300. Before the session's first spin there is no message and the field keeps its text.
std::optional<Message> messageLine(const LiveState& state) {
    if (state.spins <= state.sessionStartSpins) return std::nullopt;
    if (state.freeSpinWinnings > 0 && state.freeSpins == 0)
        return Message{"Free Spin Winnings : " + utility::number_format(state.freeSpinWinnings, 0),
                       MessageStyle::yellow};
    if (state.amountWon > 0)
        return Message{"Spin pays : " + utility::number_format(state.amountWon, 0),
                       MessageStyle::yellow};
    if (state.freeSpins > 0)
        return Message{"Free spins remaining: " + utility::numberText(state.freeSpins - 1),
                       MessageStyle::lightBlue};
    if (state.reelsSpinning)
        return Message{"Playing " + std::to_string(state.paylines) + " Paylines, Good Luck!",
                       MessageStyle::whiteToLavender};
    return Message{"no win spin again", MessageStyle::whiteToLavender};
}

// An id that is not listed gives nullopt, which tells updateTextFields() to leave that field
// alone.
std::optional<std::string> liveText(const std::string& id, const LiveState& state) {
    if (id == "creditsText") {
        // The format drops the sign; a balance charged below zero must not read as a credit.
        const std::string digits = utility::number_format(state.credits, 0);
        // The comparison with "0" avoids a minus before a rounded zero: -0.4 shows as 0, -12 as
        // -12.
        return state.credits < 0 && digits != "0" ? "-" + digits : digits;
    }
    if (id == "amountWonText")
        return utility::numberText(state.freeSpinWinnings > 0 ? state.freeSpinWinnings
                                                              : state.amountWon);
    if (id == "betAmountText") return utility::numberText(state.betAmount);
    // The bet counts for each payline: 20 lines at 5 show 100.
    if (id == "totalBetText") return utility::numberText(state.paylines * state.betAmount);
    return std::nullopt;
}

}  // namespace game::core::text_fields

namespace game::core {

GradientText::GradientText(std::shared_ptr<engine::FontLibrary> fonts,
                           const engine::TextOptions& options)
    : engine::Text(std::move(fonts), options) {}

GradientText::~GradientText() = default;

std::shared_ptr<GradientText> newGradientText(engine::Display& display, engine::Group* parent,
                                              const engine::TextOptions& options) {
    return display.adopt(parent, std::make_shared<GradientText>(display.fontsPtr(), options));
}

// The colours take effect at drawing time, where they are multiplied by the fill colour; a fill
// other than white therefore tints the fade.
void GradientText::setGradient(engine::Color top, engine::Color bottom) {
    hasGradient_ = true;
    top_ = top;
    bottom_ = bottom;
}

// The text's own white picture (from the text atlas, so it batches with the texts around it)
// with the fade in the vertex colours.
void GradientText::draw(engine::RenderContext& context) const {
    if (!hasGradient_) return engine::Text::draw(context);
    engine::ImageFrame frame;
    engine::RectF box;
    if (!picture(context, frame, box)) return;
    if (embossed) {
        // The emboss offset grows with the font: 1 up to size 40, 2 at size 80. Both copies are
        // drawn before the face, which covers all but their edges.
        const float d = std::max(1.0f, fontSize() / 40.0f);
        context.drawImage(frame, {box.x + d, box.y + d, box.w, box.h}, embossHighlight, blendMode,
                          {});
        context.drawImage(frame, {box.x - d, box.y - d, box.w, box.h}, embossShadow, blendMode, {});
    }
    auto tinted = [this](engine::Color c) {
        return engine::Color{c.r * fillColor.r, c.g * fillColor.g, c.b * fillColor.b,
                             c.a * fillColor.a};
    };
    const engine::Color top = tinted(top_), bottom = tinted(bottom_);
    const float tw = static_cast<float>(frame.texture->width());
    const float th = static_cast<float>(frame.texture->height());
    // The atlas holds other pictures too, so the frame's pixels become shares of the whole
    // texture: a frame at 64 that is 32 wide in a texture of 256 runs from 0.25 to 0.375.
    const float u0 = frame.srcX / tw, u1 = (frame.srcX + frame.srcW) / tw;
    const float v0 = frame.srcY / th, v1 = (frame.srcY + frame.srcH) / th;
    // The corners go round from the top left. The upper two carry one colour and the lower two the
    // other, and blending between the vertices makes the fade.
    const std::vector<engine::Vertex> quad = {
        {{box.x, box.y}, top, {u0, v0}},
        {{box.x + box.w, box.y}, top, {u1, v0}},
        {{box.x + box.w, box.y + box.h}, bottom, {u1, v1}},
        {{box.x, box.y + box.h}, bottom, {u0, v1}},
    };
    // Two triangles sharing the diagonal from corner 0 to corner 2 make up the rectangle.
    context.drawTriangles(frame.texture.get(), quad, {0, 1, 2, 0, 2, 3}, blendMode);
}

namespace {

engine::TextAlign textAlign(text_fields::Align align) {
    switch (align) {
        case text_fields::Align::left:
            return engine::TextAlign::left;
        case text_fields::Align::right:
            return engine::TextAlign::right;
        default:
            return engine::TextAlign::center;
    }
}

// The anchor follows the alignment, so the x listed in the file is the left edge, the right edge
// or the middle of the text, and stays there when the wording changes length.
float anchorFor(text_fields::Align align) {
    switch (align) {
        case text_fields::Align::left:
            return 0;
        case text_fields::Align::right:
            return 1;
        default:
            return 0.5f;
    }
}

// The default also serves the white to lavender style for a text that is not a GradientText and
// cannot show the fade.
engine::Color messageColor(text_fields::MessageStyle style) {
    switch (style) {
        case text_fields::MessageStyle::yellow:
            return engine::Color::hex(0xFFE14D);
        case text_fields::MessageStyle::lightBlue:
            return engine::Color::hex(0x9FDCFF);
        default:
            return engine::Color::hex(0xF1EBFF);
    }
}

}  // namespace

void Hud::setupTextFields() {
    const auto& layer = state().groups.textFieldsGroup;
    std::optional<Json> file;
    if (auto path =
            app().files().resourcePath("machines/" + definition().levelPath + "/textfields.json"))
        file = engine::readJsonFile(*path);
    // A file that is not found or cannot be read counts as a failed read without entries, so the
    // notice at the end covers this case as well.
    const text_fields::Read read =
        file ? text_fields::readEntries(*file, app().config().title) : text_fields::Read{{}, true};
    // Without a layer the list is empty and no field is made.
    for (const auto& entry : layer ? read.entries : std::vector<text_fields::Entry>{}) {
        auto text = newGradientText(app().display(), layer.get(),
                                    {.text = entry.defaultText,
                                     .font = entry.font,
                                     .fontSize = static_cast<float>(entry.size),
                                     .align = textAlign(entry.align),
                                     .x = static_cast<float>(entry.x),
                                     .y = static_cast<float>(entry.y)});
        text->setAnchor(anchorFor(entry.align), 0.5f);
        text->setFillColor(engine::Color::rgb(static_cast<float>(entry.red),
                                              static_cast<float>(entry.green),
                                              static_cast<float>(entry.blue)));
        // updateTextFields() finds the fields by this name, so it has to be set before the call
        // below.
        text->name = entry.id;
        if (entry.id == "amountWonText") {
            winTextField_ = text;
            winFieldLocation_ = {entry.x, entry.y};
        }
    }
    updateTextFields();
    // Also shown when a single entry was malformed; the fields that could be built are on screen
    // all the same.
    if (read.failed || !layer) toast("textfields.json MISSING", 0);
    // Buttons come first (scene creation's order); both are kept clear of a banner from here.
    keepClearOfInset();
}

void Hud::updateTextFields() {
    const auto& layer = state().groups.textFieldsGroup;
    // Without a layer there are no fields, so a refresh simply does nothing.
    if (!layer) return;
    const auto& store = link_.environment.store();
    text_fields::LiveState live;
    live.credits = store.credits.toDouble();
    live.betAmount = store.betAmount.toDouble();
    live.paylines = static_cast<int>(definition().winningCombos.paylines.size());
    live.amountWon = link_.payout.amountWon();
    live.freeSpinWinnings = link_.payout.freeSpinWinnings();
    live.freeSpins = static_cast<double>(link_.environment.device().freeSpins);
    live.reelsSpinning = locked();
    live.spins = store.stats.spins;
    live.sessionStartSpins = link_.environment.sessionStartSpins();

    // The layer may hold children that are not texts; they are passed over.
    for (const auto& child : layer->children()) {
        auto text = std::dynamic_pointer_cast<engine::Text>(child);
        if (!text) continue;
        if (text->name == "machineDataText") {
            if (auto message = text_fields::messageLine(live)) {
                text->setText(message->text);
                auto faded = std::dynamic_pointer_cast<GradientText>(text);
                if (faded && message->style == text_fields::MessageStyle::whiteToLavender) {
                    // Set to white because the fade is multiplied by the fill: a yellow left over
                    // from a win message would tint it.
                    text->setFillColor({1, 1, 1, 1});
                    faded->setGradient({1, 1, 1, 1}, engine::Color::hex(0xCDBBFF));
                } else {
                    // Must go when another style follows, or draw() would keep showing the old
                    // fade, tinted with the new colour.
                    if (faded) faded->clearGradient();
                    text->setFillColor(messageColor(message->style));
                }
            }
        } else if (auto value = text_fields::liveText(text->name, live)) {
            text->setText(*value);
        }
    }
}

}  // namespace game::core
