#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// What the harnesses share: a scratch folder of the process, files written into it, and inputs
// made of several named files.
extern "C" void __sanitizer_report_error_summary(const char* error_summary);

namespace fuzz {

// A fresh folder for this process, removed when it exits.
inline const std::filesystem::path& scratchDir() {
    static const std::filesystem::path dir = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "orvanti-fuzz-XXXXXX");
        if (!mkdtemp(pattern.data())) {
            std::perror("mkdtemp");
            std::abort();
        }
        static const std::string made = pattern;
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(made, ec);
        });
        return std::filesystem::path(pattern);
    }();
    return dir;
}

inline void writeFile(const std::filesystem::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The named files of an input: each opens with a line "=== <name>" and runs to the next such
// line; text before the first header belongs to no file.
inline std::vector<std::pair<std::string_view, std::string_view>> namedParts(
    std::string_view input) {
    constexpr std::string_view kHeader = "=== ";
    constexpr size_t npos = std::string_view::npos;
    std::vector<std::pair<std::string_view, std::string_view>> parts;
    size_t at = 0;
    if (!input.starts_with(kHeader)) {
        at = input.find("\n=== ");
        if (at != npos) ++at;
    }
    while (at != npos) {
        const size_t nameStart = at + kHeader.size();
        const size_t nameEnd = input.find('\n', nameStart);
        if (nameEnd == npos) {
            parts.emplace_back(input.substr(nameStart), std::string_view());
            break;
        }
        const size_t next = input.find("\n=== ", nameEnd);
        const size_t bodyEnd = next == npos ? input.size() : next;
        const std::string_view body =
            bodyEnd > nameEnd ? input.substr(nameEnd + 1, bodyEnd - nameEnd - 1) : "";
        parts.emplace_back(input.substr(nameStart, nameEnd - nameStart), body);
        at = next == npos ? npos : next + 1;
    }
    return parts;
}

// A 64-bit number from the input, for seeds: the same input always draws the same.
inline uint64_t hashOf(std::string_view input) {
    uint64_t h = 1469598103934665603ULL;
    for (unsigned char c : input) h = (h ^ c) * 1099511628211ULL;
    return h;
}

// Stops the run with a finding the sanitizers cannot see (a broken invariant). The message goes
// where the sanitizers report, which stays open when libFuzzer closes a noisy target's stderr.
[[noreturn]] inline void fail(const char* what) {
    __sanitizer_report_error_summary(what);
    std::abort();
}

}  // namespace fuzz
