#include "game/utilities/loadsave.h"

#include <cctype>
#include <filesystem>

#include "engine/files/files.h"
#include "game/utilities/developer_log.h"
#include "game/utilities/encode.h"
#include "game/utilities/json_files.h"

namespace game::loadsave {

namespace {

constexpr size_t kSlice = 384;

using Json = nlohmann::ordered_json;

std::optional<Json> parseJson(std::string_view text) {
    Json value = Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
    if (value.is_discarded()) return std::nullopt;
    return value;
}

}  // namespace

std::string encodeTable(const Json& table) {
    const std::string text = table.dump(-1, ' ', false, Json::error_handler_t::replace);
    std::string out;
    out.reserve((text.size() + 2) / 3 * 4);
    for (size_t at = 0; at < text.size(); at += kSlice)
        out += encode::encode(std::string_view(text).substr(at, kSlice));
    return out;
}

std::optional<Json> decodeTable(std::string_view content) {
    if (auto plain = parseJson(content)) return plain;
    std::string compact;
    compact.reserve(content.size());
    for (const char c : content)
        if (!std::isspace(static_cast<unsigned char>(c))) compact += c;
    if (compact.empty()) return std::nullopt;
    std::string text;
    for (size_t at = 0; at < compact.size(); at += kSlice) {
        const auto piece = encode::decode(std::string_view(compact).substr(at, kSlice));
        if (!piece) return std::nullopt;
        text += *piece;
    }
    return parseJson(text);
}

bool saveTable(const Json& table, std::string_view filename) {
    const bool saved =
        engine::writeFileAtomic(utility::documentsPath(filename), encodeTable(table));
    if (!saved) utility::print("could not save", filename);
    return saved;
}

std::optional<Json> loadTable(std::string_view filename) {
    const auto content = engine::readFile(utility::documentsPath(filename));
    if (!content) return std::nullopt;
    return decodeTable(*content);
}

RecordLoad loadRecord(std::string_view filename) {
    const std::filesystem::path path = utility::documentsPath(filename);
    RecordLoad result;
    std::error_code ec;
    result.existed = std::filesystem::exists(path, ec);
    if (!result.existed) return result;
    auto table = loadTable(filename);
    if (table && table->is_object()) {
        result.table = std::move(table);
        return result;
    }
    std::filesystem::path aside = path;
    aside += ".bad";
    std::filesystem::rename(path, aside, ec);
    utility::print("unreadable record set aside:", filename, ec ? ec.message() : "ok");
    return result;
}

}  // namespace game::loadsave
