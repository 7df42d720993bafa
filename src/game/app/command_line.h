#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "game/app/capture_moment.h"
#include "game/app/scripted_taps.h"

namespace game {

// Everything the command line of `orvanti` can say.
struct CommandLine {
    bool headless = false;                      // --headless
    bool renderEveryFrame = false;              // --render-every-frame
    bool frameStats = false;                    // --frame-stats
    bool virtualTime = false;                   // --virtual-time
    std::filesystem::path documentsDir;         // --documents DIR (empty: the XDG default)
    std::filesystem::path resourcesDir;         // --resources DIR (always filled in by parsing)
    std::optional<uint64_t> seed;               // --seed N
    bool simulator = false;                     // --simulator
    bool offline = false;                       // --offline
    std::optional<int64_t> frames;              // --frames N
    std::optional<int64_t> autoplay;            // --autoplay N
    bool stay = false;                          // --stay
    std::filesystem::path screenshot;           // --screenshot FILE
    std::optional<CaptureMoment> screenshotAt;  // --screenshot-at WHEN
    bool odds = false;                          // --odds [N]
    std::optional<int64_t> oddsSpins;           //   its N, when given
    bool json = false;                          // --json: the odds report as one JSON object
    std::filesystem::path plot;                 // --plot FILE: the odds report's chart
    std::optional<std::string> deviceId;        // --device-id ID
    std::optional<int> threads;                 // --threads T
    std::filesystem::path settingsFile;         // --settings FILE
    std::vector<std::string> settings;          // --set NAME=VALUE (repeatable)
    std::filesystem::path ledger;               // --ledger FILE
    // --force-grid ICONS: the icon numbers the next paid spin lands, by grid position (row by
    // row from the top left), separated by commas or blanks or given as separate arguments.
    std::optional<std::string> forceGrid;
    std::vector<ScriptedTap> taps;  // --tap X,Y@MS (repeatable, debug mode only)
    bool help = false;  // --help / -h

    // --notification ITEM: launched as if by a tapped notification carrying ITEM.
    std::optional<std::string> notification;
};

struct CommandLineResult {
    std::optional<CommandLine> options;  // empty on an error
    std::string error;                   // what was wrong, for the usage message
};

// Parses argv (argv[0] is the program). Values may follow as the next argument or after '='
// (--seed=7). The resource directory defaults to $ORVANTI_RESOURCES, else the build's
// resource directory.
CommandLineResult parseCommandLine(int argc, const char* const* argv);
CommandLineResult parseCommandLine(const std::vector<std::string>& args);

// The usage text, one option per line.
std::string usage(const std::string& program = "orvanti");

}  // namespace game
