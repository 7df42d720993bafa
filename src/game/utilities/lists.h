#pragma once

#include <utility>

#include "engine/core/random.h"

namespace game::utility {

// Fisher-Yates in place on the game's one generator: from the last position down to the
// second, swap with a position drawn uniformly from the first up to it. Returns the list.
template <typename List>
List& shuffle(List& list, engine::Random& random) {
    for (int i = static_cast<int>(list.size()) - 1; i >= 1; --i) {
        const int j = random.random(0, i);
        using std::swap;
        swap(list[static_cast<size_t>(i)], list[static_cast<size_t>(j)]);
    }
    return list;
}

// Removes every entry in place.
template <typename Table>
void empty(Table& table) {
    table.clear();
}

}  // namespace game::utility
