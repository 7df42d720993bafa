#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "engine/display/text.h"

namespace engine {
class Display;
class FontLibrary;
class Group;
class Texture;
}  // namespace engine

// The machine's text fields: the entries of textfields.json, the live value each id shows and
// the message line's rules. The rules are pure; the HUD (hud.h) creates and refreshes the texts.
namespace game::core::text_fields {

using Json = nlohmann::ordered_json;

enum class Align { left, center, right };

struct Entry {
    std::string id;
    double x = 0;
    double y = 0;
    std::string defaultText;  // "*APP_NAME" already replaced
    std::string font;
    double size = 0;
    double red = 1, green = 1, blue = 1;  // fractions: 255 / the listed number, within 0..1
    Align align = Align::center;
};

// The entries to create, in file order (object members or array items). An entry without `x`
// or `y`, or whose `enabled` is not true, is skipped; one that cannot be built (no `defaultText`,
// no three-number `color`, an entry that is no object) ends the read with `failed` set, keeping
// the entries before it.
struct Read {
    std::vector<Entry> entries;
    bool failed = false;
};
Read readEntries(const Json& file, const std::string& appName);

// One colour channel of a text-field entry: intensity 255 divided by the listed number.
double channel(double listed);

// What the live fields show.
struct LiveState {
    double credits = 0;
    double betAmount = 0;
    int paylines = 0;
    double amountWon = 0;
    double freeSpinWinnings = 0;
    double freeSpins = 0;  // stored free spins, including a spin under way
    bool reelsSpinning = false;
    int64_t spins = 0;              // lifetime spins of the player
    int64_t sessionStartSpins = 0;  // lifetime spins at app start
};

enum class MessageStyle { yellow, lightBlue, whiteToLavender };

struct Message {
    std::string text;
    MessageStyle style = MessageStyle::whiteToLavender;
};

// The message line; nullopt while the field keeps its default text (before the first spin of
// this app run).
std::optional<Message> messageLine(const LiveState& state);

// The text of a live field, by id; nullopt for an id that is a static label.
std::optional<std::string> liveText(const std::string& id, const LiveState& state);

}  // namespace game::core::text_fields

namespace game::core {

// A text that can also be drawn with a vertical colour fade (top colour to bottom colour), the
// look of the HUD's gold and lavender lettering. Without a fade it draws as a plain text.
class GradientText : public engine::Text {
  public:
    GradientText(std::shared_ptr<engine::FontLibrary> fonts, const engine::TextOptions& options);
    ~GradientText() override;

    void setGradient(engine::Color top, engine::Color bottom);
    void clearGradient() { hasGradient_ = false; }
    bool hasGradient() const { return hasGradient_; }

    void draw(engine::RenderContext& context) const override;

  private:
    bool hasGradient_ = false;
    engine::Color top_, bottom_;
};

// Makes a GradientText in parent (the stage when null), on top of its siblings.
std::shared_ptr<GradientText> newGradientText(engine::Display& display, engine::Group* parent,
                                              const engine::TextOptions& options);

}  // namespace game::core
