/*
 * Gathers the device report from system calls, SDL and small text files under /sys and /proc.
 * Sources are asked independently, so one that fails leaves its own fields at their defaults and
 * the rest are still filled.
 */
#include "engine/device/device_info.h"

#include <SDL.h>
#include <sys/statvfs.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <fstream>

namespace engine {

namespace {

// A file that can't be opened gives an empty text, which the report uses for "not known".
std::string firstLine(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::string line;
    if (in) std::getline(in, line);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.pop_back();
    return line;
}

}  // namespace

DeviceReport DesktopDeviceInfo::report() const {
    DeviceReport r;
    utsname names{};
    if (::uname(&names) == 0) {
        r.os = names.sysname;
        r.osVersion = names.release;
        r.cpu = names.machine;
    }
    r.manufacturer = firstLine("/sys/class/dmi/id/sys_vendor");
    r.model = firstLine("/sys/class/dmi/id/product_name");
    SDL_DisplayMode mode{};
    // SDL can describe a display only once its video part is running; before that the size stays 0
    // x 0.
    if (SDL_WasInit(SDL_INIT_VIDEO) && SDL_GetCurrentDisplayMode(0, &mode) == 0) {
        r.screenWidth = mode.w;
        r.screenHeight = mode.h;
    }
    r.graphicsDriver = options_.graphicsDriver;
    struct statvfs disk {};
    if (::statvfs(options_.documentsDir.c_str(), &disk) == 0) {
        // Block counts are in units of f_frsize. The free figure uses f_bavail, which leaves out
        // blocks reserved for privileged users.
        r.diskTotalBytes = static_cast<uint64_t>(disk.f_blocks) * disk.f_frsize;
        r.diskFreeBytes = static_cast<uint64_t>(disk.f_bavail) * disk.f_frsize;
    }
    std::ifstream statm("/proc/self/statm");
    uint64_t pages = 0, resident = 0;
    // The second number is the resident size in pages: 2500 pages of 4096 bytes make 10000
    // kilobytes.
    if (statm >> pages >> resident)
        r.memoryKilobytes = resident * static_cast<uint64_t>(::sysconf(_SC_PAGESIZE)) / 1024;
    r.networkStatus = networkStatus();
    return r;
}

std::string DesktopDeviceInfo::networkStatus() const {
    if (options_.offline) return kNoInternet;
    std::error_code ec;
    std::string kind = "unknown";
    // With the error code, a directory that can't be opened gives an empty walk and the answer
    // stays "unknown".
    for (const auto& link : std::filesystem::directory_iterator("/sys/class/net", ec)) {
        if (link.path().filename() == "lo") continue;
        if (firstLine(link.path() / "operstate") != "up") continue;
        if (std::filesystem::exists(link.path() / "wireless", ec)) return "wifi";
        // Remembered but not returned yet, since a later link may be wireless and that answer
        // wins.
        kind = "ethernet";
    }
    return kind;
}

}  // namespace engine
