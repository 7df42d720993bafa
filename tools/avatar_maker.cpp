// orvanti_avatar_maker: writes the player avatars as SVG drawings.
//
//   orvanti_avatar_maker OUT_DIR FIRST LAST
//
// Avatar n is a round jewel badge with a friendly face (people, cats, bears, foxes and robots).
// Its traits are the digits of a code made from n in a mixed radix, so every avatar differs
// from every other and the same n always gives the same drawing. The disc is
// 82 px wide on a 100 x 100 picture; the sheet packer trims the clear border.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A pair of colours for one gradient: light is used at its start and dark at its end.
struct Palette {
    const char* light;
    const char* dark;
};

// Badge backgrounds: the machine's jewel accents on the night sky.
const Palette kBackgrounds[] = {
    {"#6FA0FF", "#1B2E9E"}, {"#FF7BC0", "#9E1460"}, {"#5CF0A8", "#0E7A45"}, {"#FF8A8A", "#9E1025"},
    {"#9C7BFF", "#3B1A8F"}, {"#6FF4FA", "#0B7F9A"}, {"#FFD36B", "#B86E00"}, {"#C9B8FF", "#4B3AA8"},
};
// The length of each palette is repeated as a pick count in avatarSvg and as a factor of
// kCombinations and kStep. Adding or removing an entry means changing all of these, and it
// reshuffles the traits of existing avatars.
const Palette kSkins[] = {
    {"#FFE3CC", "#F2B98F"}, {"#F8D0A8", "#D99A66"}, {"#E8B48A", "#B97845"},
    {"#C98F62", "#8E5A32"}, {"#9C6A45", "#5E3A20"}, {"#FFDDB8", "#E9A980"},
};
// Unused by the cap and the bald head, which draw nothing with the hair gradient.
const Palette kHair[] = {
    {"#4A3324", "#21150C"}, {"#F4D27A", "#B88A2A"}, {"#D4663A", "#7E2E12"}, {"#2A2A3A", "#0C0C16"},
    {"#FF7BC0", "#B0206E"}, {"#7FD6FF", "#2A6BC0"}, {"#E8E8F0", "#9A9AB0"}, {"#9C6BFF", "#4B22A8"},
};
// Colours the shoulders of every kind of avatar, and also the cap, which therefore matches the
// shirt.
const Palette kShirts[] = {
    {"#FFD36B", "#C07A00"}, {"#FF6F9C", "#A8144A"}, {"#6FE0FF", "#1470A8"},
    {"#8CF29C", "#1E8A3C"}, {"#FFFFFF", "#B8B0E0"}, {"#B89CFF", "#5A34C0"},
};
// Used for animals and also for the robot's head plate.
const Palette kFur[] = {
    {"#FFB870", "#D06A1E"}, {"#C8A27A", "#7E5634"}, {"#F2F2F6", "#A8A8BE"},
    {"#8A8A9C", "#4A4A5C"}, {"#FFE08A", "#C89A2A"}, {"#B87A52", "#6A3E20"},
};

// Scrambles a number so that close inputs give unrelated outputs. Unsigned arithmetic wraps, and
// each step can be undone (an addition, xor-shifts, multiplications by odd numbers), so two
// different inputs never give the same result. Changing a constant changes the drawings of
// existing numbers.
uint64_t mix(uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// Picks traits one after another from the avatar's number, each from its own range.
class Traits {
  public:
    // The noise starts from the code too, so the same avatar number gives the same wobbles.
    explicit Traits(uint64_t code) : code_(code), noise_(mix(code)) {}
    // Takes the lowest digit in base count and shifts it off, giving 0 to count - 1. With code
    // 100, pick(8) gives 4 and leaves 12, pick(5) gives 2 and leaves 2, and pick(6) gives 2 and
    // leaves 0, after which each pick gives 0. The order of calls and their counts decide what
    // every later pick returns, and count must be positive.
    int pick(int count) {
        const int v = static_cast<int>(code_ % count);
        code_ /= count;
        return v;
    }
    // Draws from a separate stream, so calls can be added or removed without shifting the traits
    // that pick returns. They do shift the later wobbles.
    int wobble(int count) {
        noise_ = mix(noise_);
        return static_cast<int>(noise_ % count);
    }

  private:
    uint64_t code_;
    uint64_t noise_;
};

// Defines a gradient that shapes refer to as url(#id), so the id must match the one in their fill.
// Any kind other than "radial" gives a linear one.
std::string gradient(const std::string& id, const Palette& p, const char* kind = "linear") {
    std::ostringstream s;
    // Compared as strings because kind is a C string, and == on two pointers would compare
    // addresses. The closing tag below repeats the test and must agree with this one.
    if (std::string(kind) == "radial") {
        s << "<radialGradient id='" << id << "' cx='0.38' cy='0.32' r='0.75'>";
    } else {
        s << "<linearGradient id='" << id << "' x1='0' y1='0' x2='0.3' y2='1'>";
    }
    s << "<stop offset='0' stop-color='" << p.light << "'/><stop offset='1' stop-color='" << p.dark
      << "'/>";
    s << (std::string(kind) == "radial" ? "</radialGradient>" : "</linearGradient>");
    return s.str();
}

// The same colour is written out as #2A1240 in the fixed strings of the hair, accessories and
// bodies, so a new outline colour has to be changed there as well.
const char* kOutline = "#2A1240";

// Draws the pair around x = 42 and x = 58, evenly placed about the middle of the picture at 50.
// The glasses in accessory() are centred on the same x values, so the two must move together. y is
// the centre height: 51 for people and 50 for animals.
std::string eyes(int style, double y) {
    std::ostringstream s;
    for (double x : {42.0, 58.0}) {
        switch (style) {
            case 0:  // round eyes with a catch light
                s << "<ellipse cx='" << x << "' cy='" << y << "' rx='2.8' ry='3.4' fill='"
                  << kOutline << "'/><circle cx='" << x + 0.9 << "' cy='" << y - 1.2
                  << "' r='1.1' fill='#fff'/>";
                break;
            case 1:  // happy closed arcs
                // A quadratic curve rises half as far as its control point: at x = 42 and y = 51
                // the arc runs from 39,52 to 45,52 and peaks at y = 50.
                s << "<path d='M" << x - 3 << "," << y + 1 << " q3,-4 6,0' fill='none' stroke='"
                  << kOutline << "' stroke-width='1.8' stroke-linecap='round'/>";
                break;
            case 2:  // big sparkly eyes
                s << "<ellipse cx='" << x << "' cy='" << y << "' rx='3.4' ry='4' fill='#fff' "
                  << "stroke='" << kOutline << "' stroke-width='0.8'/><circle cx='" << x << "' cy='"
                  << y + 0.5 << "' r='2.4' fill='#3A2A6A'/><circle cx='" << x + 1 << "' cy='"
                  << y - 0.8 << "' r='1' fill='#fff'/>";
                break;
            default:  // a wink on the right
                // Only the eye right of the middle closes; the left one stays open. Callers pick
                // from four styles, so this case stands for style 3.
                if (x > 50) {
                    s << "<path d='M" << x - 3 << "," << y << " h6' stroke='" << kOutline
                      << "' stroke-width='1.8' stroke-linecap='round'/>";
                } else {
                    s << "<ellipse cx='" << x << "' cy='" << y << "' rx='2.6' ry='3.2' fill='"
                      << kOutline << "'/><circle cx='" << x + 0.8 << "' cy='" << y - 1
                      << "' r='1' fill='#fff'/>";
                }
        }
    }
    return s.str();
}

// Here y is the height of the mouth's corners or upper edge, not its centre, and the shape hangs
// below it. The plain smile at y = 60 runs from x = 44 to 56 and dips to 63. Only person() uses
// it; animals have two smaller mouths of their own, and robots a grille.
std::string mouth(int style, double y) {
    std::ostringstream s;
    switch (style) {
        case 0:  // smile
            s << "<path d='M44," << y << " q6,6 12,0' fill='none' stroke='" << kOutline
              << "' stroke-width='1.8' stroke-linecap='round'/>";
            break;
        case 1:  // open laugh
            s << "<path d='M43.5," << y - 0.5 << " q6.5,9 13,0 z' fill='#8A1E3C' stroke='"
              << kOutline << "' stroke-width='1.2' stroke-linejoin='round'/><path d='M46,"
              << y + 2.6 << " q4,2.4 8,0' fill='#FF8AA8'/>";
            break;
        case 2:  // small grin with teeth
            s << "<path d='M44," << y << " q6,5 12,0 z' fill='#fff' stroke='" << kOutline
              << "' stroke-width='1.3' stroke-linejoin='round'/>";
            break;
        default:  // cheeky tongue
            s << "<path d='M44.5," << y << " q5.5,5 11,0' fill='none' stroke='" << kOutline
              << "' stroke-width='1.6' stroke-linecap='round'/><path d='M49," << y + 2.2
              << " q2.5,4 5,0 z' fill='#FF6F93' stroke='" << kOutline << "' stroke-width='0.8'/>";
    }
    return s.str();
}

// The opacity lets the skin or fur colour show through, so one pink serves all palettes.
std::string cheeks(double y) {
    std::ostringstream s;
    s << "<ellipse cx='38.5' cy='" << y << "' rx='3.2' ry='2' fill='#FF6F93' opacity='0.45'/>"
      << "<ellipse cx='61.5' cy='" << y << "' rx='3.2' ry='2' fill='#FF6F93' opacity='0.45'/>";
    return s.str();
}

// Takes the id of a gradient, not a colour. The shape runs down to y = 100, and the badge's clip
// cuts it off at the rim, so it needs no rounded lower edge.
std::string shoulders(const std::string& fill) {
    return "<path d='M22,100 C22,80 34,72 50,72 C66,72 78,80 78,100 Z' fill='url(#" + fill +
           ")' stroke='" + kOutline + "' stroke-width='1.5'/>";
}

// The part of a hairstyle that lies behind the body. It must be drawn first, because SVG paints
// later shapes over earlier ones. Styles that have no back part return nothing, and each number
// here has to fit the same number in personHairFront.
std::string personHairBack(int style) {
    switch (style) {
        case 2:  // long hair falls behind the shoulders
            return "<path d='M29,50 C27,28 73,28 71,50 L73,78 C64,82 36,82 27,78 Z' "
                   "fill='url(#hair)' stroke='#2A1240' stroke-width='1.4'/>";
        case 5:  // bun on top
            return "<circle cx='50' cy='24' r='8' fill='url(#hair)' stroke='#2A1240' "
                   "stroke-width='1.4'/>";
        case 6:  // pigtails
            return "<circle cx='29' cy='50' r='7' fill='url(#hair)' stroke='#2A1240' "
                   "stroke-width='1.4'/><circle cx='71' cy='50' r='7' fill='url(#hair)' "
                   "stroke='#2A1240' stroke-width='1.4'/>";
        default:
            return "";
    }
}

// The part of the hairstyle that goes over the head shape. Styles 2 and 6 share a fringe and
// differ only in the back part. With eight styles picked, the default case is reached by style 7
// alone.
std::string personHairFront(int style) {
    switch (style) {
        case 0:  // short side part
            return "<path d='M31,47 C29,25 71,23 69,46 C62,40 52,36 42,38 C38,41 34,44 31,47 Z' "
                   "fill='url(#hair)' stroke='#2A1240' stroke-width='1.4' "
                   "stroke-linejoin='round'/>";
        case 1:  // curly top
            return "<path d='M31,46 C26,40 30,30 36,31 C37,24 45,23 48,27 C51,22 60,23 61,29 "
                   "C67,28 72,36 69,46 C64,41 58,40 50,40 C42,40 36,41 31,46 Z' "
                   "fill='url(#hair)' stroke='#2A1240' stroke-width='1.4' "
                   "stroke-linejoin='round'/>";
        case 2:
        case 6:  // fringe
            return "<path d='M31,48 C29,27 71,27 69,48 C66,41 60,38 56,40 C52,37 47,41 43,39 "
                   "C38,40 33,43 31,48 Z' fill='url(#hair)' stroke='#2A1240' "
                   "stroke-width='1.4' stroke-linejoin='round'/>";
        case 3:  // spiky
            return "<path d='M31,46 L30,34 L37,36 L38,26 L45,32 L50,23 L55,32 L62,26 L63,36 "
                   "L70,34 L69,46 C62,40 38,40 31,46 Z' fill='url(#hair)' stroke='#2A1240' "
                   "stroke-width='1.4' stroke-linejoin='round'/>";
        case 4:  // cap
            return "<path d='M30,44 C30,24 70,24 70,44 Z' fill='url(#shirt)' stroke='#2A1240' "
                   "stroke-width='1.4'/><path d='M30,44 C40,40 66,40 80,46 C70,48 40,47 30,44 Z'"
                   " fill='url(#shirt)' stroke='#2A1240' stroke-width='1.4'/><circle "
                   "cx='50' cy='27' r='2' fill='#FFF3B0'/>";
        case 5:  // swept up under a bun
            return "<path d='M31,47 C29,27 71,27 69,47 C64,38 36,38 31,47 Z' fill='url(#hair)' "
                   "stroke='#2A1240' stroke-width='1.4'/>";
        default:  // bald with a shine
            return "<path d='M38,32 q6,-4 12,-3' fill='none' stroke='#fff' stroke-width='2' "
                   "stroke-linecap='round' opacity='0.55'/>";
    }
}

// Kinds 1 to 5 draw something and anything else draws nothing, so 0 means no accessory. People can
// get each of them, while animal() asks only for 0, 2 and 4. Positions are fixed for the face at
// the centre, and the gold parts need the gold gradient from avatarSvg.
std::string accessory(int kind) {
    switch (kind) {
        case 1:  // round glasses
            return "<g fill='none' stroke='#2A1240' stroke-width='1.4'><circle cx='42' cy='52' "
                   "r='5.2' fill='#fff' fill-opacity='0.25'/><circle cx='58' cy='52' r='5.2' "
                   "fill='#fff' fill-opacity='0.25'/><path d='M47.2,52 h5.6'/></g>";
        case 2:  // gold crown
            return "<path d='M38,30 L40,18 L45,25 L50,15 L55,25 L60,18 L62,30 Z' "
                   "fill='url(#gold)' stroke='#4A2500' stroke-width='1.2' "
                   "stroke-linejoin='round'/><circle cx='50' cy='25' r='1.8' fill='#E0213F'/>";
        case 3:  // headphones
            return "<path d='M30,50 C28,22 72,22 70,50' fill='none' stroke='#2A1240' "
                   "stroke-width='3.4'/><rect x='25' y='45' width='7' height='12' rx='3' "
                   "fill='url(#gold)' stroke='#2A1240' stroke-width='1.2'/><rect x='68' y='45' "
                   "width='7' height='12' rx='3' fill='url(#gold)' stroke='#2A1240' "
                   "stroke-width='1.2'/>";
        case 4:  // star hair clip
            return "<path d='M63,33 l1.8,3.8 4.1,0.5 -3,2.9 0.8,4.1 -3.7,-2 -3.7,2 0.8,-4.1 "
                   "-3,-2.9 4.1,-0.5 z' fill='url(#gold)' stroke='#4A2500' "
                   "stroke-width='0.9'/>";
        case 5:  // bow tie
            return "<path d='M50,76 L42,72 L42,81 Z M50,76 L58,72 L58,81 Z' fill='#E0213F' "
                   "stroke='#2A1240' stroke-width='1.1' stroke-linejoin='round'/><circle "
                   "cx='50' cy='76' r='2' fill='#9E1025'/>";
        default:
            return "";
    }
}

// Takes the traits by reference and goes on picking where avatarSvg stopped, so the order of these
// four picks is part of what each number looks like.
std::string person(Traits& t) {
    const int hair = t.pick(8);
    const int eyeStyle = t.pick(4);
    const int mouthStyle = t.pick(4);
    const int extra = t.pick(6);
    std::ostringstream s;
    // Listed from back to front: back hair, shoulders, neck and ears, then the head over their
    // edges, then front hair, face and accessory. Moving a piece earlier lets later ones cover it.
    s << personHairBack(hair) << shoulders("shirt")
      << "<rect x='45' y='64' width='10' height='10' fill='url(#skin)'/>"
      << "<ellipse cx='31' cy='53' rx='3.5' ry='4.5' fill='url(#skin)' stroke='#2A1240' "
         "stroke-width='1.2'/><ellipse cx='69' cy='53' rx='3.5' ry='4.5' fill='url(#skin)' "
         "stroke='#2A1240' stroke-width='1.2'/>"
      << "<ellipse cx='50' cy='51' rx='19' ry='21' fill='url(#skin)' stroke='#2A1240' "
         "stroke-width='1.5'/>"
      << personHairFront(hair) << eyes(eyeStyle, 51) << cheeks(58) << mouth(mouthStyle, 60)
      << accessory(extra);
    return s.str();
}

// Species 0 is a cat, 1 a bear and 2 a fox, and the same number selects the ears, the muzzle and
// the whiskers. Eyes and cheeks come from the helpers shared with people, while the mouth is drawn
// here to fit the muzzle.
std::string animal(Traits& t, int species) {
    const int eyeStyle = t.pick(4);
    const int mouthStyle = t.pick(2);
    // Doubling turns the picks 0, 1 and 2 into accessory kinds 0, 2 and 4: none, the crown and the
    // star clip.
    const int extra = t.pick(3) * 2;  // none, crown or bow-tie-like star clip
    std::ostringstream s;
    s << shoulders("shirt");
    switch (species) {
        case 0:  // cat
            s << "<path d='M30,44 L31,22 L45,33 Z M70,44 L69,22 L55,33 Z' fill='url(#fur)' "
                 "stroke='#2A1240' stroke-width='1.4' stroke-linejoin='round'/>"
                 "<path d='M33,38 L33.5,27 L41,33 Z M67,38 L66.5,27 L59,33 Z' fill='#FF9AB8'/>";
            break;
        case 1:  // bear
            s << "<circle cx='32' cy='32' r='8' fill='url(#fur)' stroke='#2A1240' "
                 "stroke-width='1.4'/><circle cx='68' cy='32' r='8' fill='url(#fur)' "
                 "stroke='#2A1240' stroke-width='1.4'/><circle cx='32' cy='32' r='4' "
                 "fill='#FFC8A8'/><circle cx='68' cy='32' r='4' fill='#FFC8A8'/>";
            break;
        default:  // fox
            s << "<path d='M29,46 L27,20 L46,34 Z M71,46 L73,20 L54,34 Z' fill='url(#fur)' "
                 "stroke='#2A1240' stroke-width='1.4' stroke-linejoin='round'/>"
                 "<path d='M31,40 L30,27 L40,34 Z M69,40 L70,27 L60,34 Z' fill='#3A2030'/>";
    }
    // Drawn after the ears so that the head hides their lower ends.
    s << "<ellipse cx='50' cy='53' rx='21' ry='19' fill='url(#fur)' stroke='#2A1240' "
         "stroke-width='1.5'/>";
    // The fox gets a pale mask across the cheeks and chin; the other two get a small oval muzzle.
    // Both have to come before the eyes, nose and mouth, which lie on top.
    if (species == 2) {
        s << "<path d='M29,55 C36,60 42,62 50,70 C58,62 64,60 71,55 C66,70 58,72 50,72 "
             "C42,72 34,70 29,55 Z' fill='#FFF6EA'/>";
    } else {
        s << "<ellipse cx='50' cy='61' rx='9' ry='6.5' fill='#FFF6EA' opacity='0.9'/>";
    }
    s << eyes(eyeStyle, 50) << "<path d='M47.5,57 h5 l-2.5,2.6 z' fill='#2A1240' "
      << "stroke='#2A1240' stroke-width='0.8' stroke-linejoin='round'/>";
    if (species == 0) {
        s << "<g stroke='#2A1240' stroke-width='0.8' stroke-linecap='round'><path "
             "d='M34,58 h-8 M34,61 l-7,2 M66,58 h8 M66,61 l7,2'/></g>";
    }
    s << (mouthStyle == 0 ? "<path d='M46,61 q2,2.5 4,0 q2,2.5 4,0' fill='none' stroke='#2A1240' "
                            "stroke-width='1.3' stroke-linecap='round'/>"
                          : "<path d='M46,61 q4,6 8,0 z' fill='#8A1E3C' stroke='#2A1240' "
                            "stroke-width='1.1'/>")
      << cheeks(58) << accessory(extra == 4 ? 4 : extra);
    return s.str();
}

// Has no use for the skin and hair colours: the head takes the fur gradient and the side bolts the
// gold one. Three eye kinds and two antennas give six designs before colours.
std::string robot(Traits& t) {
    const int eyeKind = t.pick(3);
    const int antenna = t.pick(2);
    std::ostringstream s;
    s << shoulders("shirt");
    // The antennas come before the head plate, whose top edge at y = 31 then covers or meets their
    // feet.
    if (antenna == 0) {
        s << "<path d='M50,31 V21' stroke='#2A1240' stroke-width='2'/><circle cx='50' cy='19' "
             "r='3.5' fill='#2EE6F0' stroke='#2A1240' stroke-width='1.2'/>";
    } else {
        s << "<path d='M40,32 L36,21 M60,32 L64,21' stroke='#2A1240' stroke-width='2'/>"
             "<circle cx='36' cy='20' r='2.8' fill='#E23C9A' stroke='#2A1240' "
             "stroke-width='1'/><circle cx='64' cy='20' r='2.8' fill='#E23C9A' "
             "stroke='#2A1240' stroke-width='1'/>";
    }
    s << "<rect x='28' y='46' width='6' height='12' rx='2' fill='url(#gold)' stroke='#2A1240' "
         "stroke-width='1.1'/><rect x='66' y='46' width='6' height='12' rx='2' "
         "fill='url(#gold)' stroke='#2A1240' stroke-width='1.1'/>"
         "<rect x='32' y='31' width='36' height='38' rx='9' fill='url(#fur)' stroke='#2A1240' "
         "stroke-width='1.5'/><rect x='36' y='40' width='28' height='16' rx='6' "
         "fill='#1A1450' stroke='#2A1240' stroke-width='1'/>";
    // The eyes sit closer together than on the other faces, at 44 and 56, to fit the dark visor
    // that spans x = 36 to 64.
    for (double x : {44.0, 56.0}) {
        if (eyeKind == 0) {
            s << "<circle cx='" << x << "' cy='48' r='3.2' fill='#2EE6F0'/><circle cx='" << x
              << "' cy='48' r='1.3' fill='#fff'/>";
        } else if (eyeKind == 1) {
            s << "<path d='M" << x - 3 << ",49.5 q3,-4 6,0' fill='none' stroke='#5CF0A8' "
              << "stroke-width='2' stroke-linecap='round'/>";
        } else {
            s << "<rect x='" << x - 3 << "' y='45.5' width='6' height='5' rx='1' "
              << "fill='#FFD36B'/>";
        }
    }
    s << "<path d='M42,61 h16' stroke='#2A1240' stroke-width='1.4' stroke-linecap='round'/>"
         "<path d='M45,59 v4 M50,59 v4 M55,59 v4' stroke='#2A1240' stroke-width='1'/>"
         "<path d='M36,35 q6,-3 14,-2' fill='none' stroke='#fff' stroke-width='1.6' "
         "stroke-linecap='round' opacity='0.6'/>";
    return s.str();
}

// Returns the complete drawing for one number. It uses no clock, random source or stored state, so
// the result depends on n alone.
std::string avatarSvg(int n) {
    // The first six traits (radices 8, 5, 6, 6, 8, 6; 69120 combinations) step like an odometer
    // whose every wheel turns at each n, so neighbours differ in all of them and no two avatars
    // below 69120 share them. The remaining traits come from a hash of n.
    constexpr uint64_t kCombinations = 8 * 5 * 6 * 6 * 8 * 6;
    // This is 13249, the sum of the place values 1, 8, 40, 240, 1440 and 11520, so it adds one to
    // every wheel. A carry can add one more, and with at least five positions a wheel never lands
    // where it was. It shares no factor with 69120, which is why no combination repeats earlier.
    // For n = 1 all six digits are 1; for n = 5 they are 5, 0, 0, 0, 6 and 5 because of carries.
    constexpr uint64_t kStep = 1 + 8 * (1 + 5 * (1 + 6 * (1 + 6 * (1 + 8))));
    // The lower part holds the six wheels and the upper part the hash. Since the six radices
    // multiply to exactly kCombinations, the six picks below use up the lower part and leave the
    // hash for person(), animal() or robot().
    const uint64_t code = (static_cast<uint64_t>(n) * kStep) % kCombinations +
                          kCombinations * (mix(static_cast<uint64_t>(n)) % 1000003u);
    Traits t(code);
    // These six picks must keep the order and counts used in kStep. They are made for every kind,
    // even where a colour goes unused, so that the later picks always begin at the hash part.
    const int bg = t.pick(8);
    const int kind = t.pick(5);  // 0-1 person, 2 cat/bear/fox, 3 person, 4 robot
    const int shirt = t.pick(6);
    const int skin = t.pick(6);
    const int hairColour = t.pick(8);
    const int fur = t.pick(6);

    std::ostringstream s;
    // The gradients are defined for every avatar, whichever kind is drawn, so shapes can refer to
    // them freely. The frame is three discs of shrinking radius, 40.5, 39.3 and 36.5, which leave
    // a dark edge and a gold rim. The string ends by opening the clipped group that keeps the
    // figure inside the inner disc; it is closed after the figure.
    s << "<svg xmlns='http://www.w3.org/2000/svg' width='100' height='100' "
         "viewBox='0 0 100 100'><defs>"
      << gradient("bg", kBackgrounds[bg], "radial") << gradient("skin", kSkins[skin], "radial")
      << gradient("hair", kHair[hairColour]) << gradient("shirt", kShirts[shirt])
      << gradient("fur", kFur[fur], "radial")
      << "<linearGradient id='gold' x1='0' y1='0' x2='0.4' y2='1'><stop offset='0' "
         "stop-color='#FFF3B0'/><stop offset='0.45' stop-color='#F5B324'/><stop offset='1' "
         "stop-color='#B86E00'/></linearGradient>"
         "<linearGradient id='rim' x1='0' y1='0' x2='0.6' y2='1'><stop offset='0' "
         "stop-color='#FFF3B0'/><stop offset='0.35' stop-color='#F5B324'/><stop "
         "offset='0.7' stop-color='#B86E00'/><stop offset='1' stop-color='#F5B324'/>"
         "</linearGradient>"
         "<radialGradient id='shine' cx='0.35' cy='0.2' r='0.7'><stop offset='0' "
         "stop-color='#fff' stop-opacity='0.55'/><stop offset='1' stop-color='#fff' "
         "stop-opacity='0'/></radialGradient>"
         "<clipPath id='disc'><circle cx='50' cy='50' r='36.5'/></clipPath></defs>"
         "<circle cx='50' cy='50' r='40.5' fill='#4A2500'/>"
         "<circle cx='50' cy='50' r='39.3' fill='url(#rim)'/>"
         "<circle cx='50' cy='50' r='36.5' fill='url(#bg)'/>"
         "<g clip-path='url(#disc)'>";
    // A few fixed-per-avatar sparkles in the badge's sky.
    for (int i = 0; i < 4; ++i) {
        // x falls in 20 to 79 and y in 18 to 47, the upper part of the badge. Separate statements
        // fix which wobble goes to which coordinate. The sparkles come before the figure, so it
        // can hide some of them.
        const int x = 20 + t.wobble(60);
        const int y = 18 + t.wobble(30);
        s << "<circle cx='" << x << "' cy='" << y << "' r='" << (i == 0 ? 1.2 : 0.8)
          << "' fill='#fff' opacity='0.7'/>";
    }
    // Kinds 0, 1 and 3 all lead to a person, so three of the five wheel positions give people and
    // one each gives animals and robots.
    if (kind == 2) {
        // The species follows from the number and the fur colour without a pick of its own. For n
        // = 2 the fur is also 2, so (2 + 2) % 3 gives 1, a bear.
        s << animal(t, (n + fur) % 3);
    } else if (kind == 4) {
        s << robot(t);
    } else {
        s << person(t);
    }
    // The gloss lies over the figure but inside the clipped group, which this string closes. The
    // ring and the highlight come after it, so the clip doesn't trim the outer half of the ring's
    // stroke.
    s << "<ellipse cx='44' cy='30' rx='24' ry='14' fill='url(#shine)'/></g>"
         "<circle cx='50' cy='50' r='36.5' fill='none' stroke='#2A1240' stroke-width='1.4'/>"
         "<path d='M24,34 A30,30 0 0 1 46,14' fill='none' stroke='#fff' stroke-width='1.4' "
         "stroke-linecap='round' opacity='0.7'/></svg>\n";
    return s.str();
}

}  // namespace

// Returns 0 when all files are written, 1 when one can't be and 2 for a wrong number of arguments.
int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s OUT_DIR FIRST LAST\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    const int first = std::stoi(argv[2]);
    const int last = std::stoi(argv[3]);
    // Both ends are included, so 1 3 writes 1.svg, 2.svg and 3.svg. When FIRST is greater than
    // LAST nothing is written and the result is still success.
    for (int n = first; n <= last; ++n) {
        const std::string path = dir + "/" + std::to_string(n) + ".svg";
        // Replaces an existing file of that name but doesn't create folders, so OUT_DIR has to
        // exist.
        std::ofstream out(path);
        out << avatarSvg(n);
        // A failed open also shows up here, because the stream stays in its failed state and
        // ignores the output. The run stops at the first such file and keeps those already
        // written.
        if (!out) {
            std::fprintf(stderr, "orvanti_avatar_maker: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
