/*
 * Wires one machine's parts together inside a single constructor. The parts refer to each other in
 * a ring, so several are handed references to members that are not constructed yet, and a
 * constructor may store such a reference but not call through it. The reels and the spin cycle
 * each get their own context with the same contents.
 */
#include "game/core/machine_parts.h"

#include <utility>

namespace game::core {

namespace {

// The context holds plain addresses of the first five arguments, so those objects must outlive it.
// The lifetime token is weak and keeps nothing alive.
ReelContext reelContext(engine::App& app, SceneState& state, const MachineDefinition& definition,
                        SymbolSelector& selector, MachineEnvironment& environment, std::shared_ptr<engine::SpriteSheet> sheet,
                        std::weak_ptr<const void> lifetime) {
    ReelContext context;
    context.app = &app;
    context.state = &state;
    context.definition = &definition;
    context.selector = &selector;
    context.environment = &environment;
    context.sheet = std::move(sheet);
    context.lifetime = std::move(lifetime);
    return context;
}

}  // namespace

// Members are built in the order the struct declares them, whatever the order here. The sheet and
// the token are copied into both contexts; moving them into the first would leave the second
// empty.
MachineParts::MachineParts(engine::App& app, Events& events, Features& features, SceneState& state,
                           const MachineDefinition& definition, MachineSurface& surface,
                           MachineEnvironment& environment,
                           std::shared_ptr<engine::SpriteSheet> reelSheet,
                           std::weak_ptr<const void> lifetime)
    : selector(definition),
      reels(reelContext(app, state, definition, selector, environment, reelSheet, lifetime), spin),
      minigames(app, state, &definition, environment),
      hud(HudLink{app, events, state, definition, environment, spin, winning, winning}),
      spin(reelContext(app, state, definition, selector, environment, reelSheet, lifetime), reels, events,
           features, winning, winning, freeSpins, minigames, hud),
      freeSpins(
          payout::MachineLink{app,  events,    state, definition, surface,
                              spin, hud,       minigames, spin,    environment},
          winning),
      winning(
          payout::MachineLink{app,  events,    state, definition, surface,
                              spin, hud,       minigames, spin,    environment},
          freeSpins) {}

}  // namespace game::core
