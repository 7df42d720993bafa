/*
 * Reads and writes JSON tables by file name, with documentsPath placing the name under the
 * documents directory held in the globals.
 */
#include "game/utilities/json_files.h"

#include "engine/files/files.h"
#include "game/app/globals.h"

namespace game::utility {

std::filesystem::path documentsPath(std::string_view fileName) {
    // An absolute name would replace the directory, as the path operator defines.
    return globals().documentsDirectory / std::filesystem::path(fileName);
}

void saveTable(const nlohmann::ordered_json& table, std::string_view fileName) {
    engine::writeJsonFile(documentsPath(fileName), table, -1);
}

std::optional<nlohmann::ordered_json> loadTable(std::string_view fileName) {
    return engine::readJsonFile(documentsPath(fileName));
}

}  // namespace game::utility
