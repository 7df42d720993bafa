/*
 * Reads a frame table into a list of frames that share one texture, plus an index from names to
 * frame numbers. load reads the table, settles the picture's path and passes both to fromJson,
 * which takes the frames from an array or an object. Frame numbers start at 1 for callers and in
 * the index, and are lowered by one only where the list is accessed.
 */
#include "engine/display/sprite_sheet.h"

#include "engine/core/log.h"
#include "engine/files/files.h"
#include "engine/render/texture_cache.h"

namespace engine {

namespace {

// Lenient read: a missing key, a value that is not a number or an obj that is not an object gives
// 0. Fractions are cut off, so 12.7 reads as 12.
int num(const nlohmann::json& obj, const char* key) {
    if (!obj.is_object()) return 0;
    auto it = obj.find(key);
    return it != obj.end() && it->is_number() ? it->get<int>() : 0;
}

// Cuts at the last dot only: "coin.1.png" becomes "coin.1".
std::string stem(const std::string& name) {
    const auto dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

}  // namespace

std::shared_ptr<SpriteSheet> SpriteSheet::load(TextureCache& textures,
                                               const std::filesystem::path& jsonPath,
                                               const std::filesystem::path& imagePath) {
    const auto full = textures.resolve(jsonPath.string());
    auto table = readJsonFile(full);
    // Callers get an empty sheet, not null, so they can go on asking it for frames; each request
    // then yields a missing frame.
    if (!table) {
        logLine("missing sprite sheet: " + jsonPath.string());
        auto empty = std::make_shared<SpriteSheet>();
        empty->imagePath_ = imagePath;
        return empty;
    }
    std::filesystem::path image = imagePath;
    // The caller's path wins. Otherwise meta.image is taken relative to the table's folder, and
    // without it the table's own name is used: ui/icons.json leads to ui/icons.png.
    if (image.empty()) {
        std::string metaImage;
        if (table->contains("meta") && (*table)["meta"].is_object() &&
            (*table)["meta"].value("image", nlohmann::ordered_json()).is_string())
            metaImage = (*table)["meta"]["image"].get<std::string>();
        image = jsonPath.parent_path() /
                (metaImage.empty() ? jsonPath.stem().string() + ".png" : metaImage);
    }
    return fromJson(textures, nlohmann::json::parse(table->dump()), image);
}

std::shared_ptr<SpriteSheet> SpriteSheet::fromJson(TextureCache& textures,
                                                   const nlohmann::json& table,
                                                   const std::filesystem::path& imagePath) {
    auto sheet = std::make_shared<SpriteSheet>();
    sheet->imagePath_ = imagePath;
    sheet->texture_ = textures.get(imagePath.string());
    auto add = [&](const std::string& name, const nlohmann::json& f) {
        if (!f.is_object()) return;
        ImageFrame frame;
        frame.texture = sheet->texture_;
        frame.path = imagePath.string();
        frame.name = name;
        const auto& r = f.contains("frame") ? f["frame"] : nlohmann::json();
        frame.srcX = num(r, "x");
        frame.srcY = num(r, "y");
        frame.srcW = num(r, "w");
        frame.srcH = num(r, "h");
        frame.rotated = f.value("rotated", false);
        const int uprightW = frame.rotated ? frame.srcH : frame.srcW;
        const int uprightH = frame.rotated ? frame.srcW : frame.srcH;
        const bool trimmed = f.value("trimmed", false);
        const auto& sss = f.contains("spriteSourceSize") ? f["spriteSourceSize"] : nlohmann::json();
        const auto& ss = f.contains("sourceSize") ? f["sourceSize"] : nlohmann::json();
        // The offset places the cut-out picture inside its untrimmed size, and counts only when
        // the frame is marked as trimmed. A 60 x 40 picture cut from a 100 x 80 source at 20/10
        // gets trimX 20, trimY 10, trimW 60 and sourceW 100, so frames trimmed differently can
        // still line up.
        frame.trimX = trimmed ? static_cast<float>(num(sss, "x")) : 0;
        frame.trimY = trimmed ? static_cast<float>(num(sss, "y")) : 0;
        frame.trimW = static_cast<float>(uprightW);
        frame.trimH = static_cast<float>(uprightH);
        // Without a positive sourceSize the frame's own size stands in, separately for width and
        // height.
        frame.sourceW =
            static_cast<float>(ss.is_object() && num(ss, "w") > 0 ? num(ss, "w") : uprightW);
        frame.sourceH =
            static_cast<float>(ss.is_object() && num(ss, "h") > 0 ? num(ss, "h") : uprightH);
        // Taken before the push, so the first frame gets 1.
        const int index = static_cast<int>(sheet->frames_.size()) + 1;
        sheet->frames_.push_back(std::move(frame));
        // emplace keeps an existing entry, so the earlier frame wins a shared name: after
        // "coin.png" and "coin.jpg", "coin" still means the first, while the full names stay
        // distinct.
        sheet->index_.emplace(name, index);
        sheet->index_.emplace(stem(name), index);
    };
    const auto frames = table.contains("frames") ? table["frames"] : nlohmann::json();
    if (frames.is_array()) {
        // Entries that are not objects are skipped and use up no number. A frame without a
        // filename is named after the number it is about to get, such as "3".
        for (const auto& f : frames)
            if (f.is_object())
                add(f.value("filename", std::to_string(sheet->frames_.size() + 1)), f);
    } else if (frames.is_object()) {
        for (auto it = frames.begin(); it != frames.end(); ++it) add(it.key(), it.value());
    } else {
        logLine("sprite sheet without frames: " + imagePath.string());
    }
    return sheet;
}

ImageFrame SpriteSheet::frame(int index) const {
    if (index < 1 || index > static_cast<int>(frames_.size())) {
        ImageFrame missing;
        missing.path = imagePath_.string();
        missing.name = std::string("#").append(std::to_string(index));
        // insert tells whether the number is new, so asking for the same bad frame repeatedly logs
        // it once per sheet.
        if (reported_.insert(index).second)
            logLine("missing sprite frame " + std::to_string(index) + " in " + imagePath_.string());
        return missing;
    }
    return frames_[index - 1];
}

std::optional<int> SpriteSheet::frameIndex(const std::string& name) const {
    auto it = index_.find(name);
    if (it == index_.end()) return std::nullopt;
    return it->second;
}

const std::string& SpriteSheet::frameName(int index) const {
    // The result is a reference, so the empty name for bad numbers has to outlive the call.
    static const std::string none;
    if (index < 1 || index > static_cast<int>(frames_.size())) return none;
    return frames_[index - 1].name;
}

}  // namespace engine
