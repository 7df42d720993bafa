#pragma once

// A colour as fractions 0..1, the form the display tree takes. Apart from the colour table
// (colors.h) so that the machine definition can hold colours without it.
namespace game::colors {

struct Rgb {
    double r;
    double g;
    double b;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

}  // namespace game::colors
