/*
 * Paints the odds chart with a headless engine app and saves it as a picture. writeOddsPlot
 * creates the app, then background, winChart and runningChart place their objects on its one stage
 * through a shared Painter, from back to front, and the finished stage is captured. Positions are
 * fixed pixels on a 720 x 1280 page. Each chart maps its values to pixels with its own xAt and
 * yAt, where y grows downwards.
 */
#include "game/core/odds_plot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <system_error>

#include "engine/app/app.h"
#include "engine/core/random.h"
#include "engine/display/display.h"
#include "engine/render/pixels.h"
#include "game/app/fonts.h"
#include "game/utilities/number_format.h"

namespace game::core {

namespace {

using engine::Color;
using engine::Group;
using engine::Vec2;

// The night-sky palette of the machine.
const Color kNightTop = Color::hex(0x0B0630);
const Color kNightBottom = Color::hex(0x1E0F5C);
const Color kStarDust = Color::hex(0xC9B8FF);
const Color kGoldLight = Color::hex(0xFFF3B0);
const Color kGold = Color::hex(0xF5B324);
const Color kGoldShade = Color::hex(0xB86E00);
const Color kGoldOutline = Color::hex(0x4A2500);
const Color kCyan = Color::hex(0x2EE6F0);
const Color kWhite = Color::hex(0xFFFFFF);

const char* const kLabelFont = "Arial Rounded MT Bold";
const char* const kTitleFont = "Bebas Neue";

std::string fixed(double value, int decimals) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    return buffer;
}

// A share of spins as a percentage with no more digits than it needs.
std::string percent(double share) {
    const double p = 100 * share;
    if (p >= 1) return fixed(p, 0) + " %";
    // Counts the decimals up to the first non-zero digit: a share of 0.00023 is 0.023 %, needs two
    // steps to reach 2.3, and prints as "0.02 %". The cap of 8 ends the loop for a share of 0,
    // which never reaches 1.
    int decimals = 0;
    for (double v = p; v < 1 && decimals < 8; v *= 10) ++decimals;
    return fixed(p, decimals) + " %";
}

// Helpers that create an object in the given parent and style it; most return it for further
// changes. The painter keeps only a reference, so the display must outlive it.
class Painter {
  public:
    explicit Painter(engine::Display& display) : d_(display) {}

    std::shared_ptr<engine::Text> text(Group* parent, const std::string& s, float x, float y,
                                       float size, Color color,
                                       engine::TextAlign align = engine::TextAlign::left,
                                       const char* font = kLabelFont) {
        auto t = d_.newText(parent, {.text = s, .font = font, .fontSize = size, .align = align});
        // The anchor follows the alignment, so x is the left edge, the right edge or the centre of
        // the text. y is its vertical centre in all three cases.
        t->setAnchor(align == engine::TextAlign::left    ? 0
                     : align == engine::TextAlign::right ? 1
                                                         : 0.5f,
                     0.5f);
        t->x = x;
        t->y = y;
        t->setFillColor(color);
        return t;
    }

    std::shared_ptr<engine::Text> title(Group* parent, const std::string& s, float x, float y,
                                        float size) {
        auto t = text(parent, s, x, y, size, Color::hex(0xFFD86A), engine::TextAlign::center,
                      kTitleFont);
        t->embossed = true;
        t->setEmbossColor(kGoldLight, kGoldOutline);
        return t;
    }

    // A rectangle by its top-left corner.
    std::shared_ptr<engine::Rectangle> box(Group* parent, float x, float y, float w, float h,
                                           engine::Paint fill) {
        // Sizes have a floor of half a pixel, so a very small bar or a very narrow band still
        // leaves a mark.
        auto r = d_.newRect(parent, x, y, std::max(w, 0.5f), std::max(h, 0.5f));
        r->setAnchor(0, 0);
        r->fill = fill;
        return r;
    }

    std::shared_ptr<engine::Polyline> line(Group* parent, const std::vector<Vec2>& points,
                                           float width, Color color) {
        auto l = d_.newLine(parent, points);
        l->strokeWidth = width;
        l->strokeColor = color;
        return l;
    }

    void panel(Group* parent, float x, float y, float w, float h) {
        // Rounded rectangles are placed by their centre, hence the added halves. The rim is 8
        // smaller in each direction, so it sits 4 inside the edge, and its radius of 18 is 22 - 4,
        // which keeps the corners parallel.
        auto glass = d_.newRoundedRect(parent, x + w / 2, y + h / 2, w, h, 22);
        glass->fill =
            engine::LinearGradient{Color::hex(0x160B45, 0.86f), Color::hex(0x0B0630, 0.92f), 90};
        glass->strokeWidth = 4;
        glass->strokeColor = kGoldShade;
        auto rim = d_.newRoundedRect(parent, x + w / 2, y + h / 2, w - 8, h - 8, 18);
        // Fully transparent, so only the rim's stroke shows over the glass.
        rim->fill = Color::hex(0, 0);
        rim->strokeWidth = 1.5f;
        rim->strokeColor = Color::hex(0xFFF3B0, 0.35f);
    }

    engine::Display& display() { return d_; }

  private:
    engine::Display& d_;
};

void background(Painter& p, Group* stage) {
    p.box(stage, 0, 0, 720, 1280, engine::LinearGradient{kNightTop, kNightBottom, 90});
    // Both glows fade to zero opacity at their edge, so no circle outline shows against the sky.
    auto nebula = p.display().newCircle(stage, 560, 300, 420);
    nebula->fill = engine::RadialGradient{Color::hex(0x3B1A8F, 0.55f), Color::hex(0x3B1A8F, 0)};
    auto low = p.display().newCircle(stage, 120, 1050, 360);
    low->fill = engine::RadialGradient{Color::hex(0x5A2AA0, 0.35f), Color::hex(0x3B1A8F, 0)};
    // Fine stars; a fixed seed so the same report draws the same sky.
    engine::Random stars(20251224);
    // Each star takes its random numbers in the same order: x, y, size, opacity. Adding or moving
    // a draw changes every star after it.
    for (int i = 0; i < 90; ++i) {
        const float x = static_cast<float>(stars.random(0, 720));
        const float y = static_cast<float>(stars.random(0, 1280));
        const float r = stars.random(1, 4) == 1 ? 1.8f : 1.0f;
        auto star = p.display().newCircle(stage, x, y, r);
        star->fill = Color{kStarDust.r, kStarDust.g, kStarDust.b,
                           0.25f + 0.15f * static_cast<float>(stars.random(0, 4))};
    }
}

// The spread of a spin's win: bars of the share of spins per quarter decade of bets, both axes
// on log scales.
void winChart(Painter& p, Group* stage, const OddsPlot& plot) {
    const float left = 112, right = 676, top = 262, bottom = 560;
    p.panel(stage, 24, 150, 672, 470);
    p.title(stage, "A SPIN'S WIN IN PLAY", 360, 188, 40);
    const double spins = static_cast<double>(std::max<long long>(plot.spins, 1));
    // Bin 0 counts the spins without a win. They have no place on a log axis, so they are given in
    // the subtitle instead of a bar.
    const double none = static_cast<double>(plot.winHistogram[0]) / spins;
    p.text(stage, "no win on " + percent(none) + " of spins; share of the rest by win, in bets",
           360, 228, 17, kStarDust, engine::TextAlign::center);

    // The axes run from 0.01 bets to a quarter decade past 10,000, which leaves room for the last
    // bin, and from a share of 1 down to 10^-7.
    const double lowLog = -2, highLog = 4.25, lowShare = -7;
    // Takes the logarithm, not the bets: 1 bet is 0, which lies 2 / 6.25 = 0.32 of the way across,
    // at about x = 292.
    auto xAt = [&](double log10Bets) {
        return left +
               static_cast<float>((log10Bets - lowLog) / (highLog - lowLog)) * (right - left);
    };
    // A share of 1 lands on top and 10^-7 on bottom. A share of 0.01 is 5/7 of the way up, at
    // about y = 347.
    auto yAt = [&](double log10Share) {
        return bottom - static_cast<float>((log10Share - lowShare) / -lowShare) * (bottom - top);
    };
    for (int e = 0; e >= -7; --e) {
        const float y = yAt(e);
        p.box(stage, left, y, right - left, 1, Color::hex(0xC9B8FF, e == -7 ? 0.5f : 0.14f));
        p.text(stage, percent(std::pow(10.0, e)), left - 8, y, 14, kStarDust,
               engine::TextAlign::right);
    }
    // Looked up as e + 2, so the texts and the exponent range of the loop below must change
    // together.
    const char* const bets[] = {"0.01", "0.1", "1", "10", "100", "1,000", "10,000"};
    for (int e = -2; e <= 4; ++e) {
        const float x = xAt(e);
        p.box(stage, x, top, 1, bottom - top, Color::hex(0xC9B8FF, 0.10f));
        p.text(stage, bets[e + 2], x, bottom + 16, 14, kStarDust, engine::TextAlign::center);
    }
    for (int bin = 1; bin < static_cast<int>(plot.winHistogram.size()); ++bin) {
        const long long count = plot.winHistogram[static_cast<std::size_t>(bin)];
        // An empty bin is skipped because the logarithm of 0 is not finite.
        if (count <= 0) continue;
        // The divisor is all spins, those without a win included, so the bars and the no-win share
        // together add up to 1.
        const double share = static_cast<double>(count) / spins;
        // Bin 9 runs from 0 to 0.25, which is wins above 1 and up to about 1.78 bets. The end bins
        // are open: bin 1 also holds everything smaller than the axis shows, and bin 25 everything
        // above 10,000.
        const double from = bin == 1 ? lowLog : (bin - 9) / 4.0;
        const double to = bin == 25 ? highLog : (bin - 8) / 4.0;
        // Two pixels are taken off each side, so neighbouring bars stand 4 apart.
        const float x0 = xAt(from) + 2, x1 = xAt(to) - 2;
        const float y = std::max(top, yAt(std::log10(share)));
        p.box(stage, x0, y, x1 - x0, bottom - y,
              engine::LinearGradient{kGoldLight, kGoldShade, 90});
        p.box(stage, x0, y, x1 - x0, 2, kGoldLight);
    }
    p.text(stage, "win in bets (log scale); the last bar: above 10,000", 360, bottom + 40, 15,
           kStarDust, engine::TextAlign::center);
}

// The running return per paid spin with its 95 % band, spins on a log scale.
void runningChart(Painter& p, Group* stage, const OddsPlot& plot) {
    const float left = 112, right = 676, top = 768, bottom = 1082;
    p.panel(stage, 24, 650, 672, 600);
    p.title(stage, "RETURN AS THE SPINS ADD UP", 360, 688, 40);
    p.text(stage, "bets per paid spin, with the 95 % band of the estimate", 360, 728, 17, kStarDust,
           engine::TextAlign::center);
    // Without a trace the panel and its titles stay, with no curves or legend.
    if (plot.trace.empty()) return;

    struct Point {
        double x, whole, wholeMargin, payline, paylineMargin;
    };
    std::vector<Point> points;
    for (const OddsTracePoint& t : plot.trace) {
        // One spin says nothing about the spread, so a margin needs at least two.
        if (t.spins < 2) continue;
        const double n = static_cast<double>(t.spins);
        // Minigames are priced at their measured mean: 20 owed in 1000 spins at 5 bets each give
        // 0.1, and periodic ones worth 0.05 make it 0.15 bets per spin. This shifts the whole-game
        // mean only; the margin stored beside it is that of the simulated part.
        const double minigames =
            static_cast<double>(t.minigamesOwed) / n * plot.betsPerMinigame + plot.periodicBets;
        points.push_back({std::log10(n), t.whole.mean(t.spins) + minigames, t.whole.margin(t.spins),
                          t.payline.mean(t.spins), t.payline.margin(t.spins)});
    }
    if (points.empty()) return;
    // Points are in run order, so the first and last bound the axis. The tiny minimum width keeps
    // xAt from dividing by zero when there is just one point.
    const double x0 = points.front().x, x1 = std::max(points.back().x, x0 + 1e-6);
    // The scale follows the later half of the run (in log spins), where the bands have settled.
    double low = 1e300, high = -1e300;
    for (const Point& q : points) {
        // The middle is taken in logs: for a run from 10^4 to 10^8 spins, points before 10^6 have
        // no say in the scale.
        if (q.x < (x0 + x1) / 2) continue;
        low = std::min({low, q.whole - q.wholeMargin, q.payline - q.paylineMargin});
        high = std::max({high, q.whole + q.wholeMargin, q.payline + q.paylineMargin});
    }
    // A single point lies just before the middle and is skipped above, which leaves low above
    // high. The test is written as a negation so that it also catches values that cannot be
    // compared. The scale is then set around the last point.
    if (!(high > low)) {
        low = points.back().payline - 0.05;
        high = points.back().whole + 0.05;
    }
    // Room above and below: a range of 0.9 to 1.0 gets 0.031 on each side and becomes 0.869 to
    // 1.031. The constant keeps a very flat range from collapsing.
    const double pad = (high - low) * 0.3 + 1e-3;
    low -= pad;
    high += pad;
    // Ticks at a round step.
    double step = 1e-3;
    // Moves to the next larger step while more than 6 would fit, so the list must stay ascending.
    // A range of 0.162 passes 0.02, where 8.1 steps fit, and stops at 0.05, where 3.2 do.
    for (double s : {0.002, 0.005, 0.01, 0.02, 0.05, 0.1, 0.2, 0.5, 1.0, 2.0, 5.0, 10.0})
        if ((high - low) / step > 6) step = s;
    auto xAt = [&](double lx) {
        return left + static_cast<float>((lx - x0) / (x1 - x0)) * (right - left);
    };
    auto yAt = [&](double v) {
        return bottom - static_cast<float>((v - low) / (high - low)) * (bottom - top);
    };
    const int decimals = step < 0.01 ? 3 : step < 0.1 ? 2 : 1;
    // Starts at the first multiple of the step inside the scale: with low at 0.869 and a step of
    // 0.05 the lines are 0.90, 0.95 and 1.00.
    for (double v = std::ceil(low / step) * step; v <= high; v += step) {
        const float y = yAt(v);
        p.box(stage, left, y, right - left, 1, Color::hex(0xC9B8FF, 0.14f));
        p.text(stage, fixed(v, decimals), left - 8, y, 14, kStarDust, engine::TextAlign::right);
    }
    // Only whole powers of ten get a line, so a run from 10^4.2 to 10^7 shows 10^5, 10^6 and 10^7.
    for (int e = static_cast<int>(std::ceil(x0)); e <= static_cast<int>(std::floor(x1)); ++e) {
        const float x = xAt(e);
        p.box(stage, x, top, 1, bottom - top, Color::hex(0xC9B8FF, 0.10f));
        // A label at the right end keeps inside the panel.
        const bool last = x > right - 30;
        p.text(stage, utility::comma_value(std::pow(10.0, e)), last ? right + 4 : x, bottom + 16,
               14, kStarDust, last ? engine::TextAlign::right : engine::TextAlign::center);
    }
    p.text(stage, "spins simulated (log scale)", 360, bottom + 40, 15, kStarDust,
           engine::TextAlign::center);

    // Drawn inside a clipping container: early points may lie far off the scale.
    auto clip = p.display().newContainer(stage, right - left, bottom - top);
    // With its corner at the plot's corner, points inside the container are stage positions less
    // left and top, which is what local computes.
    clip->setAnchor(0, 0);
    clip->x = left;
    clip->y = top;
    auto local = [&](double lx, double v) { return Vec2{xAt(lx) - left, yAt(v) - top}; };
    // One column of the band per pixel, from the last point that falls in it, so neighbouring
    // pieces neither overlap (which would darken them) nor leave gaps.
    auto band = [&](bool whole, Color color) {
        // Holds pointers into points, which must not grow while the band is drawn.
        std::vector<const Point*> columns(static_cast<std::size_t>(right - left) + 1, nullptr);
        for (const Point& q : points) {
            // Clamped before the cast, because a slightly negative value from rounding could not
            // be converted to an unsigned index.
            const auto c = static_cast<std::size_t>(std::clamp(
                std::floor(xAt(q.x) - left), 0.0f, static_cast<float>(columns.size() - 1)));
            columns[c] = &q;
        }
        std::size_t c = 0;
        while (c < columns.size() && !columns[c]) ++c;
        while (c < columns.size()) {
            // A piece reaches to the next filled column, so with columns 10 and 14 filled the
            // first is 4 wide. The last one runs to the end of the plot.
            std::size_t next = c + 1;
            while (next < columns.size() && !columns[next]) ++next;
            const Point& q = *columns[c];
            const double mean = whole ? q.whole : q.payline;
            const double margin = whole ? q.wholeMargin : q.paylineMargin;
            const float upper = local(q.x, mean + margin).y, lower = local(q.x, mean - margin).y;
            p.box(clip.get(), static_cast<float>(c), upper,
                  static_cast<float>(std::min(next, columns.size()) - c), lower - upper, color);
            c = next;
        }
    };
    auto curve = [&](bool whole, Color color) {
        std::vector<Vec2> line;
        for (const Point& q : points) line.push_back(local(q.x, whole ? q.whole : q.payline));
        p.line(clip.get(), line, 3, color);
    };
    // Both bands come before both curves, so neither line is tinted by a band, and the whole-game
    // curve lies on top.
    band(false, Color{kCyan.r, kCyan.g, kCyan.b, 0.22f});
    band(true, Color{kGold.r, kGold.g, kGold.b, 0.28f});
    curve(false, kCyan);
    curve(true, kGold);

    // The legend with the final figures.
    const Point& last = points.back();
    // A colour bar centred on the text's height, then the mean with its bounds: 0.95 with a margin
    // of 0.01 reads "0.9500 (0.9400 to 0.9600)".
    auto legend = [&](float y, Color color, const std::string& label, double mean, double margin) {
        p.box(stage, 60, y - 3, 34, 6, color);
        p.text(stage,
               label + ": " + fixed(mean, 4) + " (" + fixed(mean - margin, 4) + " to " +
                   fixed(mean + margin, 4) + ")",
               106, y, 17, kWhite);
    };
    legend(1160, kGold,
           "whole game at level " + std::to_string(plot.stake.level) + ", bet " +
               utility::comma_value(plot.stake.bet),
           last.whole, last.wholeMargin);
    legend(1192, kCyan, "paylines as played", last.payline, last.paylineMargin);
    // The escapes are the UTF-8 bytes of a middle dot. Spins and seed are printed so that the run
    // behind a picture can be repeated.
    p.text(stage,
           plot.machine + "  \xC2\xB7  " + utility::comma_value(static_cast<double>(plot.spins)) +
               " spins  \xC2\xB7  seed " + std::to_string(plot.seed),
           360, 1222, 15, kStarDust, engine::TextAlign::center);
}

}  // namespace

bool writeOddsPlot(const OddsPlot& plot, const std::filesystem::path& resources,
                   const std::filesystem::path& file, std::string& error) {
    std::error_code ec;
    // With the error code passed in, a failed lookup gives an empty path instead of an exception,
    // and the folder name is then relative to the working directory.
    const auto scratch = std::filesystem::temp_directory_path(ec) / "orvanti-odds-plot";
    engine::AppConfig config;
    // No window and no sound, and the app's documents go to the scratch folder instead of the
    // player's own.
    config.headless = true;
    config.silentAudio = true;
    config.drawEveryFrame = false;
    config.resourceDir = resources;
    config.documentsDir = scratch;
    engine::App app(config);
    // Done before the first text is created, since the painter asks for its fonts by name.
    installFontAliases(app.display().fonts());
    Painter painter(app.display());
    Group* stage = &app.display().stage();
    background(painter, stage);
    painter.title(
        stage,
        "ODDS OF " +
            [&] {
                std::string upper = plot.machine;
                for (char& c : upper)
                    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
                return upper;
            }(),
        360, 84, 72);
    winChart(painter, stage, plot);
    runningChart(painter, stage, plot);
    // The picture is taken once everything is on the stage; anything added later would be missing
    // from the file.
    const engine::Pixels picture = app.capture();
    if (!picture.savePng(file)) {
        // error is set only here, so the caller should read it only after a false result.
        error = "could not write " + file.string();
        return false;
    }
    return true;
}

}  // namespace game::core
