#include "base64.h"

#include <array>
#include <cstdint>

namespace orvanti::server {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::array<int8_t, 256> make_table() {
    std::array<int8_t, 256> table{};
    for (auto& v : table) v = -1;
    for (int i = 0; i < 64; ++i) table[static_cast<unsigned char>(kAlphabet[i])] = int8_t(i);
    return table;
}

constexpr auto kTable = make_table();

}  // namespace

std::optional<std::string> base64_decode(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    std::string out;
    out.reserve(text.size() / 4 * 3);
    for (size_t i = 0; i < text.size(); i += 4) {
        bool last = i + 4 == text.size();
        int pad = 0;
        if (last) {
            if (text[i + 3] == '=') ++pad;
            if (text[i + 2] == '=') ++pad;
            if (pad == 1 && text[i + 2] == '=') return std::nullopt;
        }
        uint32_t bits = 0;
        for (int k = 0; k < 4; ++k) {
            int8_t v = k >= 4 - pad ? 0 : kTable[static_cast<unsigned char>(text[i + k])];
            if (v < 0) return std::nullopt;
            bits = bits << 6 | uint32_t(v);
        }
        if (pad == 1 && (bits & 0xFF) != 0) return std::nullopt;
        if (pad == 2 && (bits & 0xFFFF) != 0) return std::nullopt;
        out.push_back(char(bits >> 16));
        if (pad < 2) out.push_back(char(bits >> 8 & 0xFF));
        if (pad < 1) out.push_back(char(bits & 0xFF));
    }
    return out;
}

std::string base64_encode(std::string_view bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        uint32_t b = uint32_t(uint8_t(bytes[i])) << 16 | uint32_t(uint8_t(bytes[i + 1])) << 8 |
                     uint8_t(bytes[i + 2]);
        out.push_back(kAlphabet[b >> 18]);
        out.push_back(kAlphabet[b >> 12 & 63]);
        out.push_back(kAlphabet[b >> 6 & 63]);
        out.push_back(kAlphabet[b & 63]);
    }
    size_t rest = bytes.size() - i;
    if (rest > 0) {
        uint32_t b = uint32_t(uint8_t(bytes[i])) << 16;
        if (rest == 2) b |= uint32_t(uint8_t(bytes[i + 1])) << 8;
        out.push_back(kAlphabet[b >> 18]);
        out.push_back(kAlphabet[b >> 12 & 63]);
        out.push_back(rest == 2 ? kAlphabet[b >> 6 & 63] : '=');
        out.push_back('=');
    }
    return out;
}

}  // namespace orvanti::server
