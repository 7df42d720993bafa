// orvanti_contact_sheet: draws pictures on labelled tiles of one picture, so a whole set can be
// reviewed at a glance: every PNG of a resource directory (the art), or the given screenshots
// in the given order (the game's states, one 720 x 1280 frame each).
//
//   orvanti_contact_sheet RESOURCE_DIR OUT_PNG FONT_FILE
//   orvanti_contact_sheet --tiles OUT_PNG FONT_FILE COLUMNS LABEL=PNG...
//   orvanti_contact_sheet --plan RESOURCE_DIR
//
// --plan prints the machine's states to capture, one a line: name, moment (--screenshot-at),
// the grid to force (or "-") and the overlay a seed must open (or "-"), tab-separated. The grids
// are chosen from the machine's own icons and judged by the game's rules, so a retuned pay
// table or renumbered icons still give each state.
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/random.h"
#include "game/core/definition.h"
#include "game/core/forced_grid.h"
#include "game/core/round/payout.h"
#include "game/core/rules/outcome.h"
#include "game/core/rules/visible_grid.h"

namespace fs = std::filesystem;

namespace {

// The resource sheet's layout in pixels: each tile takes 240 x 280 with its label strip, so eight
// columns make a sheet 1920 wide.
constexpr int kColumns = 8;
constexpr int kTile = 240;
constexpr int kPicture = 200;
constexpr int kLabel = 40;

// One deleter serves both pointer types through its overloads. A Font has to be released before
// TTF_Quit, which is why the callers end its life explicitly.
struct Deleter {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
    void operator()(TTF_Font* f) const { TTF_CloseFont(f); }
};
using Surface = std::unique_ptr<SDL_Surface, Deleter>;
using Font = std::unique_ptr<TTF_Font, Deleter>;

// Checks show where a picture is transparent.
void drawChecks(SDL_Surface* sheet, const SDL_Rect& area) {
    const Uint32 dark = SDL_MapRGBA(sheet->format, 52, 48, 70, 255);
    const Uint32 light = SDL_MapRGBA(sheet->format, 74, 70, 94, 255);
    for (int y = 0; y < area.h; y += 10) {
        for (int x = 0; x < area.w; x += 10) {
            // The minimum trims the last cells, so the pattern stays inside an area whose sides
            // are not multiples of 10.
            SDL_Rect cell{area.x + x, area.y + y, std::min(10, area.w - x),
                          std::min(10, area.h - y)};
            SDL_FillRect(sheet, &cell, ((x + y) / 10) % 2 ? dark : light);
        }
    }
}

// Tiles run left to right, then down. Index 9 is column 1 of row 1: left 240, top 280, with the
// picture area starting at 260, 290 and measuring 200 x 220.
void drawTile(SDL_Surface* sheet, TTF_Font* font, const fs::path& file, const std::string& label,
              int index) {
    const int left = (index % kColumns) * kTile;
    const int top = (index / kColumns) * (kTile + kLabel);
    SDL_Rect area{left + (kTile - kPicture) / 2, top + 10, kPicture, kPicture + 20};
    drawChecks(sheet, area);

    Surface picture(IMG_Load(file.c_str()));
    std::string caption = label;
    if (picture) {
        // The cap of 1.0 means small pictures keep their size and only large ones shrink. A 400 x
        // 100 picture gets min(1, 0.5, 2.2) = 0.5 and is drawn at 200 x 50. The floor of one pixel
        // below keeps very thin pictures from vanishing.
        const double scale =
            std::min({1.0, double(area.w) / picture->w, double(area.h) / picture->h});
        SDL_Rect dest{0, 0, std::max(1, int(picture->w * scale)),
                      std::max(1, int(picture->h * scale))};
        dest.x = area.x + (area.w - dest.w) / 2;
        dest.y = area.y + (area.h - dest.h) / 2;
        // Blending lets the checks show through the transparent parts.
        SDL_SetSurfaceBlendMode(picture.get(), SDL_BLENDMODE_BLEND);
        SDL_BlitScaled(picture.get(), nullptr, sheet, &dest);
        caption += "  " + std::to_string(picture->w) + "x" + std::to_string(picture->h);
    } else {
        caption += "  (unreadable)";
    }
    const SDL_Color ink{235, 228, 255, 255};
    // The caption wraps within the tile, 4 pixels from either side. It starts at top + 232, just
    // below the picture area, which ends at top + 230.
    Surface text(TTF_RenderUTF8_Blended_Wrapped(font, caption.c_str(), ink, kTile - 8));
    if (text) {
        SDL_Rect at{left + 4, top + kPicture + 32, text->w, text->h};
        SDL_BlitSurface(text.get(), nullptr, sheet, &at);
    }
}

// Screenshots at a third of their size, each with its label above it.
constexpr int kShotWidth = 240;
// A third of 1280 is 426.67, rounded up.
constexpr int kShotHeight = 427;
constexpr int kShotLabel = 26;
constexpr int kShotGap = 8;

// Returns the program's exit code: 0 only when every screenshot loaded and the sheet was written.
// The caller must pass at least one column, since the layout divides by it.
int drawScreenshots(const std::string& out, TTF_Font* font, int columns,
                    const std::vector<std::pair<std::string, std::string>>& shots) {
    const int count = static_cast<int>(shots.size());
    // Rounds up, so a partly filled last row gets its space: 7 shots in 3 columns give (7 + 2) / 3
    // = 3 rows.
    const int rows = std::max(1, (count + columns - 1) / columns);
    const int tileW = kShotWidth + kShotGap;
    const int tileH = kShotHeight + kShotLabel + kShotGap;
    // Each tile brings the gap after it; the extra gap is the margin on the left and at the top.
    // Three columns make 3 * 248 + 8 = 752 pixels.
    Surface sheet(SDL_CreateRGBSurfaceWithFormat(
        0, columns * tileW + kShotGap, rows * tileH + kShotGap, 32, SDL_PIXELFORMAT_RGBA32));
    if (!sheet) return 1;
    SDL_FillRect(sheet.get(), nullptr, SDL_MapRGBA(sheet->format, 20, 14, 44, 255));
    int missing = 0;
    for (int i = 0; i < count; ++i) {
        const int left = kShotGap + (i % columns) * tileW;
        const int top = kShotGap + (i / columns) * tileH;
        const auto& [label, file] = shots[static_cast<size_t>(i)];
        SDL_Rect area{left, top + kShotLabel, kShotWidth, kShotHeight};
        Surface picture(IMG_Load(file.c_str()));
        std::string caption = label;
        if (picture) {
            // Without blending the frame's pixels replace the background, so any alpha in the
            // screenshot cannot tint it.
            SDL_SetSurfaceBlendMode(picture.get(), SDL_BLENDMODE_NONE);
            SDL_BlitScaled(picture.get(), nullptr, sheet.get(), &area);
        } else {
            // A state that could not be captured stays visible as a red tile.
            SDL_FillRect(sheet.get(), &area, SDL_MapRGBA(sheet->format, 120, 20, 30, 255));
            caption += "  (missing)";
            ++missing;
        }
        const SDL_Color ink{235, 228, 255, 255};
        Surface text(TTF_RenderUTF8_Blended(font, caption.c_str(), ink));
        if (text) {
            SDL_Rect at{left + 2, top + (kShotLabel - text->h) / 2, std::min(text->w, kShotWidth),
                        text->h};
            // A caption wider than the tile is cut off here, so it cannot run into the next
            // column.
            SDL_Rect from{0, 0, at.w, text->h};
            SDL_BlitSurface(text.get(), &from, sheet.get(), &at);
        }
    }
    if (IMG_SavePNG(sheet.get(), out.c_str()) != 0) {
        std::fprintf(stderr, "orvanti_contact_sheet: cannot write %s\n", out.c_str());
        return 1;
    }
    std::printf("%s: %d states%s\n", out.c_str(), count,
                missing ? (", " + std::to_string(missing) + " missing").c_str() : "");
    // The sheet is written even when shots are missing, and the exit code still tells a calling
    // script about them.
    return missing ? 1 : 0;
}

// Exit code 2 means wrong arguments, 1 a failure while working. All arguments are checked before
// the font library starts, so those early returns have nothing to shut down.
int tilesMain(int argc, char** argv) {
    if (argc < 6) {
        std::fprintf(stderr, "usage: %s --tiles OUT_PNG FONT_FILE COLUMNS LABEL=PNG...\n", argv[0]);
        return 2;
    }
    // Text that is not a number becomes 0 and is turned away by the check below.
    const int columns = std::atoi(argv[4]);
    if (columns < 1) {
        std::fprintf(stderr, "orvanti_contact_sheet: COLUMNS must be at least 1\n");
        return 2;
    }
    std::vector<std::pair<std::string, std::string>> shots;
    for (int i = 5; i < argc; ++i) {
        const std::string arg = argv[i];
        // Splits at the first equals sign, so a path may contain one but a label may not:
        // "win=a=b.png" gives the label "win" and the file "a=b.png".
        const auto eq = arg.find('=');
        if (eq == std::string::npos || eq == 0) {
            std::fprintf(stderr, "orvanti_contact_sheet: %s is not LABEL=PNG\n", argv[i]);
            return 2;
        }
        shots.emplace_back(arg.substr(0, eq), arg.substr(eq + 1));
    }
    if (TTF_Init() != 0) return 1;
    int code = 1;
    {
        // The inner block closes the font before TTF_Quit runs.
        Font font(TTF_OpenFont(argv[3], 15));
        if (!font) {
            std::fprintf(stderr, "orvanti_contact_sheet: cannot open font %s\n", argv[3]);
        } else {
            code = drawScreenshots(argv[2], font.get(), columns, shots);
        }
    }
    TTF_Quit();
    return code;
}

// The states of the machine and how to reach them.
class Planner {
  public:
    // Gives each icon at most one role, by the first test it meets. The planner keeps a reference
    // to the definition, which therefore has to outlive it.
    explicit Planner(const game::core::MachineDefinition& definition)
        : def_(definition),
          rules_(definition),
          rows_(definition.derived.reelRows),
          columns_(definition.derived.reelColumns) {
        for (int icon = 1; icon <= def_.iconCount(); ++icon) {
            const game::core::ReelIcon& data = def_.icon(icon);
            const game::core::Special* special = data.special.get();
            // An icon whose special sets none of these flags, for instance only a multiplier,
            // still counts as plain. Plain icons taller than one row are left out, because the
            // grids are filled cell by cell.
            if (!special ||
                !(special->wild || special->wildSpread || special->scatter || special->bonus ||
                  special->minigame || special->diamonds || special->diamondChest)) {
                if (data.rowsTall == 1) plain_.push_back(icon);
                continue;
            }
            // The order matters: a wild that also spreads must be taken as the spread icon before
            // the tests for a tall or an ordinary wild can claim it.
            if (special->wildSpread) {
                pick(spread_, icon);
            } else if (special->wild && data.rowsTall > 1) {
                pick(pillar_, icon);
            } else if (special->wild && special->showIcon) {
                pick(wild_, icon);
            } else if (special->scatter) {
                scatter_ = icon;  // the last one, as play counts them
            } else if (special->bonus) {
                pick(bonus_, icon);
            } else if (special->minigame && special->rotateIcon) {
                pick(minigame_, icon);
            } else if (special->diamondChest) {
                pick(chest_, icon);
            } else if (special->diamonds) {
                pick(diamond_, icon);
            }
        }
    }

    // Has to pass before print() is called. Three plain icons are needed because others() sets one
    // aside and still returns two, and three columns because the runs start at that length. The
    // text in why must come in empty, since an empty text is the sign of success.
    bool usable(std::string& why) const {
        if (rows_ < 1 || columns_ < 3)
            why = "the machine needs at least 3 columns";
        else if (plain_.size() < 3)
            why = "the machine needs at least 3 plain icons";
        return why.empty();
    }

    // Prints the states in a fixed order and leaves out those whose icon or grid this machine
    // lacks. The note about an unreachable tier goes to stderr, so stdout holds nothing but plan
    // lines.
    void print() {
        line("idle", "3000", {}, "");
        // This small win is the base for several later states, which replace one of its cells.
        // Without it those states are skipped too.
        const auto single = plainWin();
        if (single) {
            line("spin", "spin+600", *single, "");
            line("win", "stop+900", *single, "");
        }
        using Tier = game::core::payout::WinTier;
        const std::pair<const char*, Tier> tiers[] = {
            {"big win", Tier::big}, {"awesome win", Tier::awesome}, {"mega win", Tier::mega}};
        for (const auto& [name, tier] : tiers) {
            const auto grid = tierWin(tier);
            if (!grid) {
                std::fprintf(stderr, "no grid of this machine reaches a %s\n", name);
                continue;
            }
            line(name, tier == Tier::mega ? "coinexplode2+2500" : "stop+900", *grid, "");
        }
        if (auto five = fiveOfAKind()) line("five of a kind", "fiveinrow+1500", *five, "");
        // The run in the top row covers at least the first three cells, so positions 2 here and 3
        // for the pillar both fall inside it.
        if (single && wild_) line("wild", "stop+900", with(*single, 2, wild_), "");
        if (single && pillar_) line("wild pillar", "stop+900", with(*single, 3, pillar_), "");
        // Positions count from 1, row by row. With 3 rows and 5 columns this is 1 * 5 + 2 + 1 = 8,
        // the middle cell.
        const int centre = (rows_ / 2) * columns_ + columns_ / 2 + 1;
        if (spread_) line("wild spread", "stop+700", with(filler(), centre, spread_), "");
        if (single && bonus_) line("bonus", "stop+900", with(*single, columns_ + 2, bonus_), "");
        if (diamond_ || chest_) {
            auto grid = filler();
            // The chest sits between the two diamonds in the top row. If the machine has only one
            // of the two icons, the filler stays in the other's place.
            if (diamond_) grid[0] = grid[2] = diamond_;
            if (chest_) grid[1] = chest_;
            line("diamonds", "stop+300", grid, "");
        }
        const int needed = def_.machineData.reels.scatterIconsNeeded;
        // Each column takes at most one scatter, so more than columns_ of them could not be
        // placed.
        if (scatter_ && needed > 0 && needed <= columns_) {
            // One scatter a column on the middle row: columns 1, 3, 5 ... then 2, 4 ...
            auto grid = filler();
            int placed = 0;
            // With 5 columns and 3 needed, the first pass fills columns 1, 3 and 5 and the second
            // adds nothing; with 4 needed, the second pass adds column 2. The shared count stops
            // both passes.
            for (int start : {1, 2})
                for (int column = start; column <= columns_ && placed < needed;
                     column += 2, ++placed)
                    grid[static_cast<size_t>((rows_ / 2) * columns_ + column - 1)] = scatter_;
            line("scatter", "stop+150", grid, "");
            line("free-spin intro", "freespins+1200", grid, "");
            line("free-spin series", "spin3+1200", grid, "");
            const int series = def_.machineData.reels.freeSpinsFromScatters;
            // One stop more than the series has spins, to allow for the spin that brought the
            // scatters: 10 free spins give "stop11+1500".
            if (series > 0)
                line("free-spin end", "stop" + std::to_string(series + 1) + "+1500", grid, "");
        }
        if (minigame_) {
            const auto grid = with(filler(), centre, minigame_);
            // All minigames share this grid, so the grid alone does not choose between them. The
            // last field names the one that the seed has to open.
            for (const std::string& name : def_.machineData.minigames) {
                line(name + " start", name + "+1500", grid, name);
                line(name + " mid", midMoment(name), grid, name);
                line(name + " prize", "end:" + name + "-600", grid, name);
            }
        }
    }

  private:
    using Grid = std::vector<int>;

    // The first icon found keeps the role. Icons are numbered from 1, so 0 can stand for an empty
    // slot.
    static void pick(int& slot, int icon) {
        if (!slot) slot = icon;
    }

    static std::string midMoment(const std::string& minigame) {
        if (minigame == "vertical_wheel") return minigame + "+3000";     // the wheel running
        if (minigame == "cut_rope") return "end:" + minigame + "-4200";  // the ball falling
        return minigame + "+4000";                                       // the first picks made
    }

    // Writes one plan line. The grid becomes a comma-separated list in row order, so {1, 1, 2}
    // prints as "1,1,2". Names go out unescaped and must not contain tabs or line breaks.
    void line(const std::string& name, const std::string& moment, const Grid& grid,
              const std::string& seedFor) {
        std::string icons = grid.empty() ? "-" : "";
        for (size_t i = 0; i < grid.size(); ++i) {
            if (i) icons += ',';
            icons += std::to_string(grid[i]);
        }
        std::printf("%s\t%s\t%s\t%s\n", name.c_str(), moment.c_str(), icons.c_str(),
                    seedFor.empty() ? "-" : seedFor.c_str());
    }

    // Plain icons alternating by column, so no payline runs further than one cell: columns
    // take a and b in turn.
    Grid filler(int a = 0, int b = 0) const {
        // No icon has the number 0, so it can mean "use the default": the first two plain icons.
        if (!a) a = plain_[0];
        if (!b) b = plain_[1];
        Grid grid(static_cast<size_t>(rows_ * columns_));
        for (int row = 0; row < rows_; ++row)
            for (int column = 0; column < columns_; ++column)
                grid[static_cast<size_t>(row * columns_ + column)] = column % 2 ? b : a;
        return grid;
    }

    // The grid is taken by value, so the caller's own stays unchanged and can serve for further
    // states. The position counts from 1 and must lie within the grid.
    static Grid with(Grid grid, int position, int icon) {
        grid[static_cast<size_t>(position - 1)] = icon;
        return grid;
    }

    // Two plain icons other than x, for the filler beside a run of x.
    std::pair<int, int> others(int x) const {
        // At least two icons remain here, because usable() asks for three plain ones and each is
        // listed once.
        std::vector<int> rest;
        for (int icon : plain_)
            if (icon != x) rest.push_back(icon);
        return {rest[0], rest[1]};
    }

    // The defaults describe a grid without any result, which is also what judge() returns for one
    // that cannot be armed.
    struct Judged {
        double win = 0;  // in bets
        game::core::payout::WinTier tier = game::core::payout::WinTier::none;
        bool five = false;
    };

    // Plays the grid through the game's own rules instead of reading the pay table here. A grid
    // that the forced-grid check refuses yields the defaults, and none of the searches below
    // accepts those.
    Judged judge(const Grid& icons) const {
        game::core::ForcedGrid forced;
        std::string error;
        Judged judged;
        if (!forced.arm(def_, icons, error)) return judged;
        game::core::VisibleGrid visible;
        rules_.restingGrid(*forced.grid(), visible);
        game::core::SpinOutcome outcome;
        // A fixed seed gives the same judgement for the same grid on every run.
        engine::Random random(1);
        // With a stake of 1, the total winnings are at the same time the win in bets.
        rules_.resolveSpin(visible, random, game::core::SpinStake{1, false}, outcome);
        judged.win = outcome.totalSpinWinnings;
        judged.tier = game::core::payout::winTier(judged.win, def_.derived.maxWin, 1);
        judged.five = outcome.isFiveInARow;
        return judged;
    }

    // k columns of x from the left, the rest filler.
    Grid columnsOf(int x, int k) const {
        // The filler avoids x, so the run cannot grow beyond k. With 5 columns, k = 3, x = 1 and
        // the others 2 and 3, every row reads 1 1 1 3 2.
        const auto [a, b] = others(x);
        Grid grid = filler(a, b);
        for (int row = 0; row < rows_; ++row)
            for (int column = 0; column < k; ++column)
                grid[static_cast<size_t>(row * columns_ + column)] = x;
        return grid;
    }

    // The top row starting with k of x, the rest filler.
    Grid topRunOf(int x, int k) const {
        const auto [a, b] = others(x);
        Grid grid = filler(a, b);
        // Only the first row is changed, so far fewer paylines can pay than with whole columns of
        // x.
        for (int column = 0; column < k; ++column) grid[static_cast<size_t>(column)] = x;
        return grid;
    }

    // One payline's small win, no tier, no five of a kind.
    std::optional<Grid> plainWin() const {
        // Tries the shortest runs first and never the full row. A machine with just 3 columns has
        // no such length, so it gets no plain win and none of the states built on it.
        for (int k = 3; k < columns_; ++k)
            for (int x : plain_) {
                Grid grid = topRunOf(x, k);
                const Judged j = judge(grid);
                if (j.win > 0 && j.tier == game::core::payout::WinTier::none && !j.five)
                    return grid;
            }
        return std::nullopt;
    }

    // Returns the first grid that lands exactly in the asked tier; one that overshoots into a
    // higher tier does not count. For each length and icon it tries whole columns before the
    // single top row.
    std::optional<Grid> tierWin(game::core::payout::WinTier tier) const {
        // Runs shorter than the whole row first: the five-of-a-kind overlay is its own state.
        for (bool allowFive : {false, true})
            for (int k = 3; k <= columns_; ++k)
                for (int x : plain_)
                    for (const Grid& grid : {columnsOf(x, k), topRunOf(x, k)}) {
                        // The second pass goes through the same grids again, and what it can add
                        // are those the first refused for their five in a row.
                        const Judged j = judge(grid);
                        if (j.tier == tier && (allowFive || !j.five)) return grid;
                    }
        return std::nullopt;
    }

    std::optional<Grid> fiveOfAKind() const {
        std::optional<Grid> best;
        // Means nothing until best is set; without the test for an empty best, no win could fall
        // below this starting 0.
        double bestWin = 0;
        for (int x : plain_) {
            Grid grid = topRunOf(x, columns_);
            const Judged j = judge(grid);
            if (!j.five) continue;
            // The smallest win, so no tier celebration follows.
            if (!best || j.win < bestWin) {
                best = grid;
                bestWin = j.win;
            }
        }
        return best;
    }

    // Only a reference: in planMain the loaded definition is declared before the planner and so
    // outlives it.
    const game::core::MachineDefinition& def_;
    game::core::MachineRules rules_;
    int rows_ = 0;
    int columns_ = 0;
    std::vector<int> plain_;
    // The icon number for each role, or 0 when the machine has none. print() tests these before it
    // uses them.
    int wild_ = 0, pillar_ = 0, spread_ = 0, scatter_ = 0, bonus_ = 0, minigame_ = 0, diamond_ = 0,
        chest_ = 0;
};

// Loads the machine from the resource directory and prints its plan. Problems are reported on
// stderr with a nonzero code before the first plan line is written.
int planMain(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s --plan RESOURCE_DIR\n", argv[0]);
        return 2;
    }
    const fs::path folder = fs::path(argv[2]) / "machines" / "ostrel";
    const game::core::DefinitionLoad load = game::core::loadDefinition(folder);
    if (load.stage != game::core::LoadStage::ready) {
        std::fprintf(stderr, "orvanti_contact_sheet: the machine in %s does not load\n",
                     folder.c_str());
        return 1;
    }
    Planner planner(load.definition);
    std::string why;
    if (!planner.usable(why)) {
        std::fprintf(stderr, "orvanti_contact_sheet: %s\n", why.c_str());
        return 1;
    }
    planner.print();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // The mode words are tested before the argument count; otherwise "--plan" followed by two
    // arguments would pass for a resource directory.
    if (argc >= 2 && std::string(argv[1]) == "--plan") return planMain(argc, argv);
    if (argc >= 2 && std::string(argv[1]) == "--tiles") return tilesMain(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr,
                     "usage: %s RESOURCE_DIR OUT_PNG FONT_FILE\n"
                     "       %s --tiles OUT_PNG FONT_FILE COLUMNS LABEL=PNG...\n",
                     argv[0], argv[0]);
        return 2;
    }
    const fs::path root = argv[1];
    std::vector<fs::path> files;
    std::error_code error;
    // The error code form reports an unreadable folder without throwing. The first error ends the
    // walk, and the check below then gives up instead of drawing an incomplete sheet.
    for (fs::recursive_directory_iterator it(root, error), end; !error && it != end;
         it.increment(error)) {
        // The comparison is case-sensitive, so a file ending in ".PNG" is not picked up.
        if (it->is_regular_file() && it->path().extension() == ".png") files.push_back(it->path());
    }
    if (error) {
        std::fprintf(stderr, "orvanti_contact_sheet: cannot read %s\n", argv[1]);
        return 1;
    }
    // Directory order is unspecified; sorting gives every run the same tile order and keeps a
    // folder's pictures together.
    std::sort(files.begin(), files.end());
    if (TTF_Init() != 0) return 1;
    Font font(TTF_OpenFont(argv[3], 13));
    if (!font) {
        std::fprintf(stderr, "orvanti_contact_sheet: cannot open font %s\n", argv[3]);
        return 1;
    }
    // Rounds up to whole rows: 17 files give (17 + 7) / 8 = 3. The minimum of 1 keeps the sheet's
    // height above zero when no picture is found.
    const int rows = std::max<int>(1, (files.size() + kColumns - 1) / kColumns);
    Surface sheet(SDL_CreateRGBSurfaceWithFormat(0, kColumns * kTile, rows * (kTile + kLabel), 32,
                                                 SDL_PIXELFORMAT_RGBA32));
    SDL_FillRect(sheet.get(), nullptr, SDL_MapRGBA(sheet->format, 20, 14, 44, 255));
    for (size_t i = 0; i < files.size(); ++i) {
        // The label is the path below the root, so pictures with the same name in different
        // folders can be told apart.
        drawTile(sheet.get(), font.get(), files[i], fs::relative(files[i], root).string(),
                 static_cast<int>(i));
    }
    if (IMG_SavePNG(sheet.get(), argv[2]) != 0) {
        std::fprintf(stderr, "orvanti_contact_sheet: cannot write %s\n", argv[2]);
        return 1;
    }
    std::printf("%s: %zu pictures\n", argv[2], files.size());
    // The font would otherwise be closed only at the end of main, after TTF_Quit has already shut
    // the library down.
    font.reset();
    TTF_Quit();
    return 0;
}
