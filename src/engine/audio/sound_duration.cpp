/*
 * Finds how long a sound lasts from its container's headers and page positions, without decoding
 * the audio. The whole file is read into memory, tried as Ogg and then as WAV, and a negative
 * result from both means the length is unknown.
 */
#include <cstdint>
#include <cstring>
#include <string>

#include "engine/audio/silent_backend.h"
#include "engine/files/files.h"

namespace engine {

namespace {

uint32_t le32(const std::string& b, size_t at) {
    if (at + 4 > b.size()) return 0;
    uint32_t v = 0;
    // Starts at the highest byte, so the bytes 44 AC 00 00 in hexadecimal give 44100.
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(b[at + i]);
    return v;
}

uint64_t le64(const std::string& b, size_t at) {
    return static_cast<uint64_t>(le32(b, at)) | (static_cast<uint64_t>(le32(b, at + 4)) << 32);
}

// Ogg: the sample rate from the identification header, the length from the last page's
// granule position.
double oggDurationMs(const std::string& b) {
    if (b.size() < 28 || b.compare(0, 4, "OggS") != 0) return -1;
    const size_t segments = static_cast<uint8_t>(b[26]);
    // The page header is 27 bytes plus one byte per segment; with one segment the first packet
    // starts at 28.
    const size_t packet = 27 + segments;
    double rate = 0;
    uint64_t preSkip = 0;
    if (b.compare(packet, 7, "\x01vorbis") == 0) {
        rate = le32(b, packet + 12);
    } else if (b.compare(packet, 8, "OpusHead") == 0) {
        // Opus counts granules at 48 kHz whatever the input rate was, and its pre-skip samples are
        // not part of the audible length.
        rate = 48000;
        preSkip =
            static_cast<uint8_t>(b[packet + 10]) | (static_cast<uint8_t>(b[packet + 11]) << 8);
    }
    if (rate <= 0) return -1;
    // Searching backwards meets the last page first. A granule of all ones marks a page on which
    // no packet ends, so the search goes on to an earlier one.
    for (size_t at = b.size() - 4;; --at) {
        if (b.compare(at, 4, "OggS") == 0 && at + 14 <= b.size()) {
            const uint64_t granule = le64(b, at + 6);
            if (granule != UINT64_MAX && granule >= preSkip)
                return static_cast<double>(granule - preSkip) * 1000.0 / rate;
        }
        if (at == 0) break;
    }
    return -1;
}

double wavDurationMs(const std::string& b) {
    if (b.size() < 12 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 4, "WAVE") != 0) return -1;
    uint32_t byteRate = 0;
    for (size_t at = 12; at + 8 <= b.size();) {
        const uint32_t size = le32(b, at + 4);
        if (b.compare(at, 4, "fmt ") == 0) byteRate = le32(b, at + 16);
        // The byte rate must already be known, so a data chunk ahead of the format chunk is passed
        // over.
        if (b.compare(at, 4, "data") == 0 && byteRate > 0) {
            // A header claiming more than the file holds is cut to the bytes present: 88200 bytes
            // at 176400 per second give 500 ms.
            const uint64_t available = std::min<uint64_t>(size, b.size() - (at + 8));
            return static_cast<double>(available) * 1000.0 / byteRate;
        }
        at += 8 + size + (size & 1);
    }
    return -1;
}

}  // namespace

double soundFileDurationMs(const std::filesystem::path& path) {
    auto bytes = readFile(path);
    if (!bytes) return -1;
    if (double ms = oggDurationMs(*bytes); ms >= 0) return ms;
    return wavDurationMs(*bytes);
}

}  // namespace engine
