/*
 * Tables the balls a round can draw and how they behave physically; the first also stands in when
 * a drawn ball's picture is missing.
 */
#pragma once

#include <array>
#include <string>

namespace game::minigames::cut_rope {

struct BallKind {
    const char* name;  // also the picture images/<name>.png
    float bounce;
    float radius;
    float density;
};

inline constexpr std::array<BallKind, 5> kBallKinds{{
    {"Soccer-Ball", 0.5f, 30, 0.7f},
    {"Basket-Ball", 0.7f, 40, 0.7f},
    {"Bowling-Ball", 0.2f, 40, 3},
    {"Beach-Ball", 0.5f, 40, 0.2f},
    {"Rock", 0, 28, 3},
}};

}  // namespace game::minigames::cut_rope
