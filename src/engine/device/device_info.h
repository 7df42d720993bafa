#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace engine {

// What the device says about itself. Empty texts and absent numbers where it does not know.
struct DeviceReport {
    std::string os;            // platform name ("Linux")
    std::string osVersion;     // its version (the kernel release on Linux)
    std::string manufacturer;  // maker of the machine
    std::string model;
    std::string cpu;                         // processor architecture ("x86_64")
    int screenWidth = 0, screenHeight = 0;   // pixels
    std::string graphicsDriver;              // the graphics driver's version text
    std::optional<uint64_t> diskTotalBytes;  // of the documents directory's file system
    std::optional<uint64_t> diskFreeBytes;
    std::optional<uint64_t> memoryKilobytes;  // the process's resident memory
    std::string networkStatus;                // kNoInternet when offline
};

// The device-information facility: identity, screen, disk and network status.
class DeviceInfo {
  public:
    static constexpr const char* kNoInternet = "no internet";
    virtual ~DeviceInfo() = default;
    virtual DeviceReport report() const = 0;
    // "no internet" means offline; any other text means a network may be there.
    virtual std::string networkStatus() const = 0;
};

// The desktop's answers, from what Linux reports (uname, /sys, statvfs, /proc). The graphics
// driver text is given by whoever made the renderer. Offline (the --offline start) the network
// status is "no internet"; otherwise it names the kind of link that is up ("ethernet", "wifi")
// or "unknown", never offline: a server on this computer is reachable without any link.
class DesktopDeviceInfo final : public DeviceInfo {
  public:
    struct Options {
        std::filesystem::path documentsDir = ".";
        bool offline = false;
        std::string graphicsDriver;
    };
    explicit DesktopDeviceInfo(Options options) : options_(std::move(options)) {}

    DeviceReport report() const override;
    std::string networkStatus() const override;

  private:
    Options options_;
};

}  // namespace engine
