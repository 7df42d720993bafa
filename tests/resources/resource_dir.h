#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <utility>

// The generated resource directory: ORVANTI_RESOURCES when set (CTest sets it), else the build's.
inline std::filesystem::path resourceDir() {
    if (const char* dir = std::getenv("ORVANTI_RESOURCES"); dir && *dir) return dir;
    return ORVANTI_DEFAULT_RESOURCES;
}

// Width and height from a PNG's header; no value when the file is not a PNG.
inline std::optional<std::pair<int, int>> pngSize(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    unsigned char header[24] = {};
    if (!in.read(reinterpret_cast<char*>(header), sizeof header)) return std::nullopt;
    const unsigned char signature[8] = {0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a};
    for (int i = 0; i < 8; ++i) {
        if (header[i] != signature[i]) return std::nullopt;
    }
    auto be32 = [&](int at) {
        return static_cast<int>((uint32_t(header[at]) << 24) | (uint32_t(header[at + 1]) << 16) |
                                (uint32_t(header[at + 2]) << 8) | uint32_t(header[at + 3]));
    };
    return std::make_pair(be32(16), be32(20));
}
