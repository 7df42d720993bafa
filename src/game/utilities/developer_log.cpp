/*
 * Renders JSON tables as readable text and sends finished log lines out through one exit,
 * writeLogLine. That function masks secret values first, then gives the line to the output
 * installed in the globals, or to standard output, and last to the listener. print_r checks its
 * own switch, builds prefix and dump, and ends there too. The two dump styles differ only in
 * layout; both recurse through nested tables and share scalarText for the leaves. The e-mail
 * functions stand apart: writeLogLine does not call them, so masking addresses is a step of its
 * own.
 */
#include "game/utilities/developer_log.h"

#include <cstdio>
#include <filesystem>
#include <mutex>

#include "game/app/globals.h"

namespace game::utility {

namespace {

using Json = nlohmann::ordered_json;

// Joins pieces by appending (GCC 12 warns falsely on "literal" + std::string chains).
std::string join(std::initializer_list<std::string_view> pieces) {
    std::string out;
    for (const auto piece : pieces) out.append(piece);
    return out;
}

// Strings are quoted but not escaped: a quote or line break inside one appears as it is, so a dump
// is for reading, not for parsing back.
std::string scalarText(const Json& value) {
    if (value.is_string()) {
        std::string out(1, '"');
        out.append(value.get_ref<const std::string&>()).push_back('"');
        return out;
    }
    if (value.is_null()) return "nil";
    return value.dump();
}

// Lists first, in order, 1-based as the game's tables count them; then named members.
void dumpEntries(const Json& table, int depth, std::string& out) {
    const std::string indent(static_cast<size_t>(depth), '\t');
    auto entry = [&](const std::string& key, const Json& value) {
        if (value.is_object() || value.is_array()) {
            out += join({indent, key, " = {\n"});
            dumpEntries(value, depth + 1, out);
            out += indent + "}\n";
        } else {
            out += join({indent, key, " = ", scalarText(value), "\n"});
        }
    };
    if (table.is_array()) {
        for (size_t i = 0; i < table.size(); ++i)
            entry(join({"[", std::to_string(i + 1), "]"}), table[i]);
    } else {
        for (const auto& [key, value] : table.items()) entry(join({"[\"", key, "\"]"}), value);
    }
}

// Nested entries line up under their parent's text, so the indent grows with the key's length.
// With a two-space indent and key "ab", the children start after 2 + 6 = 8 spaces and the closing
// brace after 2 + 4 = 6, right behind "[ab]".
void dumpEntriesR(const Json& table, const std::string& indent, std::string& out) {
    auto entry = [&](const std::string& key, const Json& value) {
        if (value.is_object() || value.is_array()) {
            out += join({indent, "[", key, "] => {\n"});
            dumpEntriesR(value, indent + std::string(key.size() + 4, ' '), out);
            out += indent + std::string(key.size() + 2, ' ') + "}\n";
        } else {
            out += join({indent, "[", key, "] => ", scalarText(value), "\n"});
        }
    };
    if (table.is_array()) {
        for (size_t i = 0; i < table.size(); ++i) entry(std::to_string(i + 1), table[i]);
    } else {
        for (const auto& [key, value] : table.items()) entry(key, value);
    }
}

// The listener is set on the main thread while lines may come from workers.
std::mutex listenerMutex;

}  // namespace

void setLogListener(std::function<void(std::string_view)> listener) {
    std::lock_guard lock(listenerMutex);
    globals().logListener = std::move(listener);
}

bool logEnabled() {
    return globals().isDebug || globals().debugTester;
}

// Passing this check is not enough for printDebug to write: it hands over to print, which still
// asks logEnabled().
bool printDebugEnabled() {
    return globals().isSimulator;
}

bool printREnabled() {
    const Globals& g = globals();
    if (g.isDebug || g.debugTester) return true;
    // Without the test for an empty setting, a player with no user name would match an unset debug
    // name.
    return !g.settings.debugUserName.empty() && g.storeTable.username == g.settings.debugUserName;
}

std::string logPrefix(const std::source_location& where) {
    const std::string_view file = where.file_name();
    if (file.empty()) return {};
    return join(
        {std::filesystem::path(file).stem().string(), "(", std::to_string(where.line()), "): "});
}

namespace {

bool isAsciiLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool isAsciiAlnum(char c) {
    return isAsciiLetter(c) || (c >= '0' && c <= '9');
}
bool isLocalPartChar(char c) {
    return isAsciiAlnum(c) || c == '.' || c == '_' || c == '%' || c == '+' || c == '-';
}
bool isDomainChar(char c) {
    return isAsciiAlnum(c) || c == '.' || c == '-';
}

// Where an e-mail domain that starts at `from` ends: the longest run of domain characters that
// closes with a dot and two or more letters; npos when there is none.
std::size_t emailDomainEnd(std::string_view text, std::size_t from) {
    std::size_t runEnd = from;
    while (runEnd < text.size() && isDomainChar(text[runEnd])) ++runEnd;
    // Tries ever shorter ends until one closes properly. For "a.com.x" from 0, end 7 has one
    // closing letter and end 6 none; end 5 has the three of "com" after the dot at 1, so 5 is
    // returned.
    for (std::size_t end = runEnd; end > from; --end) {
        std::size_t letters = 0;
        while (letters < end - from && isAsciiLetter(text[end - 1 - letters])) ++letters;
        const std::size_t dot = end - letters - 1;
        // When letters fill the whole span, dot falls before `from`; the length test must
        // therefore come before text[dot] is read. dot > from demands a character ahead of the
        // dot, so "@.com" is no address.
        if (letters >= 2 && letters < end - from && dot > from && text[dot] == '.') return end;
    }
    return std::string_view::npos;
}

}  // namespace

std::optional<std::pair<std::size_t, std::size_t>> findEmail(std::string_view text,
                                                             std::size_t from) {
    for (std::size_t at = text.find('@', from); at != std::string_view::npos;
         at = text.find('@', at + 1)) {
        // Stopping at `from` keeps a match out of text that maskEmails has already consumed.
        std::size_t start = at;
        while (start > from && isLocalPartChar(text[start - 1])) --start;
        if (start == at) continue;
        const std::size_t end = emailDomainEnd(text, at + 1);
        if (end != std::string_view::npos) return std::pair{start, end};
    }
    return std::nullopt;
}

std::string maskEmails(std::string_view text) {
    std::string masked;
    std::size_t copied = 0;
    while (auto email = findEmail(text, copied)) {
        masked.append(text.substr(copied, email->first - copied));
        masked += "***@***";
        copied = email->second;
    }
    masked.append(text.substr(copied));
    return masked;
}

std::string maskSecrets(std::string text) {
    for (const std::string& secret : globals().settings.secretValues()) {
        for (size_t at = text.find(secret); at != std::string::npos; at = text.find(secret, at + 3))
            text.replace(at, secret.size(), "***");
    }
    return text;
}

void writeLogLine(std::string_view line) {
    const std::string masked = maskSecrets(std::string(line));
    const Globals& g = globals();
    if (g.logOutput) {
        g.logOutput(masked);
    } else {
        std::fwrite(masked.data(), 1, masked.size(), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
    }
    // Held while the listener runs, so setLogListener cannot swap it in mid-call. The listener
    // must neither log nor replace itself: std::mutex is not recursive.
    std::lock_guard lock(listenerMutex);
    if (g.logListener) g.logListener(masked);
}

std::string dumpTable(const Json& table) {
    if (!table.is_object() && !table.is_array()) return scalarText(table);
    std::string out = "{\n";
    dumpEntries(table, 1, out);
    out += "}";
    return out;
}

// Goes through JSON text to reuse the ordered version. Keys come out sorted, since nlohmann::json
// keeps them so by default.
std::string dumpTable(const nlohmann::json& table) {
    return dumpTable(Json::parse(table.dump()));
}

std::string dumpTableR(const Json& table) {
    if (!table.is_object() && !table.is_array()) return scalarText(table);
    std::string out = "{\n";
    dumpEntriesR(table, "  ", out);
    out += "}";
    return out;
}

// Calls writeLogLine directly because print would drop the line for a player admitted only by the
// debug user name.
void print_r(const Json& table, const std::source_location& where) {
    if (printREnabled()) writeLogLine(logPrefix(where) + dumpTableR(table));
}

}  // namespace game::utility
