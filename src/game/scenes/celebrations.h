#pragma once

namespace engine {
class App;
class SceneManager;
}  // namespace engine

namespace game::core {
class CelebrationsGone;
struct Services;
}  // namespace game::core

// The round's celebrations as overlays: five in a row, the mega win and the free-spins award.
namespace game::scenes {

// Registers the three overlays; each hands its end to round.
void registerCelebrations(engine::SceneManager& scenes, core::CelebrationsGone& round);
// The same as a feature of the machine scene.
void installCelebrations(engine::App& app, core::Services& services);

}  // namespace game::scenes
