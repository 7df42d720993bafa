#pragma once

#include <memory>
#include <string>

#include "engine/time/timers.h"
#include "game/core/definition.h"
#include "game/core/machine/environment.h"
#include "game/core/types.h"

namespace engine {
class App;
class Group;
class Image;
class SpriteSheet;
}  // namespace engine

// The pictures on the reels: result icons made from the grid's cells, with their blur and
// landing effects, and filler icons that scroll past while a column runs free.
namespace game::core {

struct SceneState;

class SymbolSelector;

// What the reel pictures need of the machine. The pointers belong to the machine scene and
// outlive everything made from them.
struct ReelContext {
    engine::App* app = nullptr;
    SceneState* state = nullptr;
    const MachineDefinition* definition = nullptr;
    SymbolSelector* selector = nullptr;
    MachineEnvironment* environment = nullptr;  // the records, sounds and random it uses
    std::shared_ptr<engine::SpriteSheet> sheet;  // the reel sprite sheet, frames "1" .. "13"
    // Timers started for the machine stop when this is gone (the scene's lifetime).
    std::weak_ptr<const void> lifetime;
};

// Options of a machine timer: it never fires once the machine scene is gone.
engine::TimerOptions machineTimerOptions(const ReelContext& context);

// One reel slot: the icon it shows and the picture that shows it.
struct ReelPicture {
    ResultIcon icon;
    std::shared_ptr<engine::Image> image;
};

// The reel blur: blur size 30, sigma 100.
inline constexpr float kReelBlurSize = 30;
inline constexpr float kReelBlurSigma = 100;

void blurPicture(engine::Image& image);
// Takes the blur off; any other filter (a landing glow) stays.
void unblurPicture(engine::Image& image);

// `getRandomReelIcon`: a filler for column, uniform over icons 1 .. its maxReelNumber, into
// parent at the column's centre and anchored at its top edge. Blurred when `blurred` and
// special effects are on; fully transparent (and one cell tall) when `transparent`.
ReelPicture makeFillerIcon(const ReelContext& context, engine::Group& parent, int column,
                           bool transparent, bool blurred);

// `getPreDefinedIcon` for play: the result icon of the grid row the column's stop request
// names, blurred when special effects are on, with its landing effects started. A row outside
// the grid gives a filler.
ReelPicture makeResultIcon(const ReelContext& context, const ResultGrid& grid, engine::Group& parent,
                           int column, int row);

// The landing effects of a result icon that has just entered its column: sounds, the scatter
// count and glow, the wild-spread flag.
void startLandingEffects(const ReelContext& context, const ReelPicture& picture);

}  // namespace game::core
