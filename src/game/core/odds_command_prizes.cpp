/*
 * Gets the minigame prize figures either from a JSON cache file or by measuring them. A 64-bit
 * hash of the running program, the machine's data files and the play counts gives both the file
 * name and the measurement's seed. A stored file is used only if its shape fits the machine's
 * minigame list; otherwise the prizes are measured, written back, and older cache files are
 * removed. Without a key or a cache folder the measurement still runs, but nothing is read or
 * written.
 */
#include "game/core/odds_command_prizes.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <utility>
#include <vector>

#include "engine/files/files.h"

namespace game::core {

namespace {

using Json = nlohmann::ordered_json;

// FNV-1a, 64 bits: enough to tell apart builds and machine files, not a defence.
struct Fnv {
    uint64_t value = 14695981039346656037ULL;
    void add(const char* data, size_t size) {
        for (size_t i = 0; i < size; ++i) {
            // The cast matters where char is signed: a byte such as 0xE9 would otherwise be
            // sign-extended and flip the upper 56 bits too.
            value ^= static_cast<unsigned char>(data[i]);
            // Unsigned overflow wraps modulo 2^64, which the hash relies on.
            value *= 1099511628211ULL;
        }
    }
    bool addFile(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        if (!in) return false;
        char buffer[1 << 16];
        // The last read usually comes up short and fails, yet gcount still holds its bytes. A file
        // of 100000 bytes gives 65536, then 34464 from the failed read, then 0, which ends the
        // loop.
        while (in.read(buffer, sizeof buffer) || in.gcount() > 0)
            add(buffer, static_cast<size_t>(in.gcount()));
        // Reaching the end sets only eof and fail; bad means a real read error, so a partly read
        // file never passes as hashed.
        return !in.bad();
    }
};

// The keys must match those fromJson asks for: one missing here makes it reject every stored file,
// and one added only here is lost on reading.
Json toJson(const MinigamePrizes& prizes) {
    Json entries = Json::array();
    for (const MinigamePrize& p : prizes.byEntry)
        entries.push_back({{"name", p.name},
                           {"measured", p.measured},
                           {"plays", p.plays},
                           {"sumFactor", p.sumFactor},
                           {"sumLevel", p.sumLevel},
                           {"squaresFactor", p.squaresFactor},
                           {"squaresLevel", p.squaresLevel},
                           {"products", p.products},
                           {"barrelPlays", p.barrelPlays}});
    return Json{{"allMeasured", prizes.allMeasured}, {"byEntry", entries}};
}

// The cached figures, if the file holds one entry per minigame of the machine, in its order.
std::optional<MinigamePrizes> fromJson(const Json& json, const MachineDefinition& definition) {
    const auto& names = definition.machineData.minigames;
    // The object test comes first because value() throws on anything else. A missing allMeasured
    // yields null, which fails the boolean test.
    if (!json.is_object() || !json.contains("byEntry") || !json["byEntry"].is_array() ||
        json["byEntry"].size() != names.size() || !json.value("allMeasured", Json()).is_boolean())
        return std::nullopt;
    MinigamePrizes out;
    out.allMeasured = json["allMeasured"].get<bool>();
    for (size_t i = 0; i < names.size(); ++i) {
        const Json& e = json["byEntry"][i];
        if (!e.is_object() || e.value("name", "") != names[i]) return std::nullopt;
        // Types are checked before the get calls below, which would throw on a wrong one.
        for (const char* key : {"plays", "sumFactor", "sumLevel", "squaresFactor", "squaresLevel",
                                "products", "barrelPlays"})
            if (!e.contains(key) || !e[key].is_number()) return std::nullopt;
        if (!e.contains("measured") || !e["measured"].is_boolean()) return std::nullopt;
        MinigamePrize p;
        p.name = names[i];
        p.measured = e["measured"].get<bool>();
        p.plays = e["plays"].get<long long>();
        p.sumFactor = e["sumFactor"].get<double>();
        p.sumLevel = e["sumLevel"].get<double>();
        p.squaresFactor = e["squaresFactor"].get<double>();
        p.squaresLevel = e["squaresLevel"].get<double>();
        p.products = e["products"].get<double>();
        p.barrelPlays = e["barrelPlays"].get<long long>();
        out.byEntry.push_back(p);
    }
    return out;
}

// Every build and machine edit leaves a file: only the newest few are kept.
void pruneCache(const std::filesystem::path& dir) {
    constexpr size_t kKept = 16;
    std::vector<std::pair<std::filesystem::file_time_type, std::filesystem::path>> files;
    std::error_code ec;
    // With an error code, a folder that cannot be opened gives an empty loop, so nothing is
    // removed.
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("minigame-prizes-", 0) == 0 && entry.is_regular_file(ec))
            files.emplace_back(entry.last_write_time(ec), entry.path());
    }
    if (files.size() <= kKept) return;
    // Pairs sort by time first, so the oldest files lead; equal times fall back to the path.
    std::sort(files.begin(), files.end());
    // With 18 files, i = 0 and 1 pass the test, so the two oldest go and 16 stay.
    for (size_t i = 0; i + kKept < files.size(); ++i) std::filesystem::remove(files[i].second, ec);
}

}  // namespace

std::optional<uint64_t> prizeCacheKey(const std::filesystem::path& machineFolder) {
    Fnv hash;
    // The program: the minigames' prize rules and the rope's physics are code.
    if (!hash.addFile("/proc/self/exe")) return std::nullopt;
    for (const char* name :
         {"machinedata.json", "reeldata.json", "odds.json", "winningcombos.json"}) {
        // The name goes in even when the file is absent, so the same bytes under another name give
        // another key. A missing file is no failure; one that exists but cannot be read is.
        hash.add(name, std::char_traits<char>::length(name));
        std::error_code ec;
        if (std::filesystem::exists(machineFolder / name, ec) &&
            !hash.addFile(machineFolder / name))
            return std::nullopt;
    }
    const int plays[] = {kPrizePlays, kRopePrizePlays};
    hash.add(reinterpret_cast<const char*>(plays), sizeof plays);
    return hash.value;
}

std::filesystem::path defaultOddsCacheDir() {
    // A variable set to an empty string counts as unset.
    if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && *xdg)
        return std::filesystem::path(xdg) / "orvanti";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home) / ".cache" / "orvanti";
    // The empty path turns caching off in measureOrReadPrizes.
    return {};
}

// The thread count is not part of the key, so a stored result is returned whatever it is; the
// measurement must not depend on it.
PrizeMeasurement measureOrReadPrizes(const MachineDefinition& definition,
                                     const std::filesystem::path& machineFolder, int threads,
                                     const std::filesystem::path& cacheDir) {
    const auto start = std::chrono::steady_clock::now();
    // Counted from before the key is computed, so the time includes hashing the program and the
    // machine files.
    auto elapsed = [start] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    const std::optional<uint64_t> key = prizeCacheKey(machineFolder);
    // Seeded by what the figures depend on, not by the run: cached or measured, they agree.
    const uint64_t seed = key.value_or(0x6f7276616e7469ULL);
    std::filesystem::path file;
    if (key && !cacheDir.empty()) {
        char name[64];
        // The prefix is what pruneCache looks for, so both must change together. The name is
        // always 37 characters, as the key is padded to 16 hex digits.
        std::snprintf(name, sizeof name, "minigame-prizes-%016llx.json",
                      static_cast<unsigned long long>(*key));
        file = cacheDir / name;
        // An unreadable or unfitting file falls through to a new measurement, which then
        // overwrites it under the same name.
        if (const auto stored = engine::readJsonFile(file))
            if (auto prizes = fromJson(*stored, definition))
                return {std::move(*prizes), true, elapsed()};
    }
    PrizeMeasurement out;
    out.prizes = measureMinigamePrizes(definition, seed, kPrizePlays, kRopePrizePlays, threads);
    // The path is set only when there is both a key and a cache folder.
    if (!file.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(cacheDir, ec);
        // A cache that cannot be written only means the next run measures again.
        if (engine::writeJsonFile(file, toJson(out.prizes))) pruneCache(cacheDir);
    }
    out.seconds = elapsed();
    return out;
}

}  // namespace game::core
