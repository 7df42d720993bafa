#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/core/connection.h"
#include "engine/display/geometry.h"

namespace engine {
class App;
class Display;
class DisplayObject;
class Group;
class Image;
class Text;
}  // namespace engine

// The pieces every overlay is built from, so the screens read as one set: the indigo panel in
// its gold frame, the one round close button, gold push buttons, row bands, the card that
// tells the player why a screen is empty, and the back key. Widgets, not screens: a tap action
// is the widget's own handler, as the engine's onTap is.
namespace game::kit {

inline const engine::Color kGoldLight = engine::Color::hex(0xFFF3B0);
inline const engine::Color kGold = engine::Color::hex(0xF5B324);
inline const engine::Color kGoldShade = engine::Color::hex(0xB86E00);
inline const engine::Color kOutline = engine::Color::hex(0x4A2500);
inline const engine::Color kCream = engine::Color::hex(0xFFF3D6);
inline const engine::Color kLavender = engine::Color::hex(0xC9B8FF);
inline const engine::Color kNight = engine::Color::hex(0x0B0630);
inline const engine::Color kIndigo = engine::Color::hex(0x1E0F5C);
inline const engine::Color kNebula = engine::Color::hex(0x3B1A8F);
inline const engine::Color kSapphire = engine::Color::hex(0x2F6BFF);
inline const engine::Color kRuby = engine::Color::hex(0xE0213F);
inline const engine::Color kEmerald = engine::Color::hex(0x26D07C);

// How dark the layer under a modal offer or panel is: the machine stays recognisable but quiet,
// so what stands on the layer reads as the one thing on screen.
inline constexpr float kDim = 0.6f;

// The width of the gold frame around a panel's body.
inline constexpr float kFrame = 22;
// The close button's radius (its picture is 92 units across).
inline constexpr float kCloseRadius = 46;

// A font of the `fonts` global by its 1-based number ("" when there is none): 1 the rounded
// body face, 2 the tall heading face.
std::string font(size_t oneBased);

// The dark layer of kDim over the whole screen that takes every touch, so nothing below reacts.
std::shared_ptr<engine::DisplayObject> dimmer(engine::Display& display, engine::Group* parent);

// The panel every overlay stands on: the machine's modal frame (machines/<levelPath>/images/
// modalBG.png) at w x h, centred at (cx, cy).
std::shared_ptr<engine::Image> panel(engine::Display& display, engine::Group* parent,
                                     const std::string& levelPath, float cx, float cy, float w,
                                     float h);

// The one close button: a ruby disc with a white X in a gold rim, centred at (x, y). It acts
// when the finger is lifted on it.
std::shared_ptr<engine::DisplayObject> closeButton(engine::Display& display,
                                                   engine::Group* parent, float x, float y,
                                                   std::function<void()> onTap);

// A registration that takes both phases of the back key while a screen is up and runs
// onRelease at its release.
engine::Connection backKey(engine::App& app, std::function<void()> onRelease);

// Where the close button sits on a panel of w x h centred at (cx, cy): inside the frame's
// top-right corner, so it never reaches the top bar's buttons above the panel.
engine::Vec2 closeSpot(float cx, float cy, float w, float h);

// A gold push button of w x h centred at (x, y) with a dark label; the label keeps a margin
// of a third of the height to the button's ends and shrinks when it is longer. Acts on release.
std::shared_ptr<engine::Group> goldButton(engine::Display& display, engine::Group* parent,
                                          const std::string& label, float x, float y, float w,
                                          float h, std::function<void()> onTap);

// A row band of w x h centred at (cx, cy): a translucent indigo glass with a fine lavender rule
// at its top; `alternate` gives the second tone of a striped list.
std::shared_ptr<engine::Group> rowBand(engine::Display& display, engine::Group* parent, float cx,
                                       float cy, float w, float h, bool alternate);

// A screen's title: embossed gold lettering in the heading face, centred at (x, y).
std::shared_ptr<engine::Text> heading(engine::Display& display, engine::Group* parent,
                                      const std::string& text, float x, float y, float fontSize);

// A card that says why a screen shows nothing: a round medallion with a glyph ("!" or any
// short text), the message in cream below it and an optional hint in lavender. Centred at
// (cx, cy), w wide; `accent` colours the medallion.
std::shared_ptr<engine::Group> stateCard(engine::Display& display, engine::Group* parent,
                                         float cx, float cy, float w, const std::string& glyph,
                                         const std::string& message, const std::string& hint,
                                         engine::Color accent);

// Scales a text down (never up) so it fits w x h.
void fitText(engine::Text& text, float w, float h);

}  // namespace game::kit
