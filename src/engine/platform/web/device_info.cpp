// What a browser tells about the device it runs on: the platform and browser from the user
// agent, the screen in device pixels, the connection from navigator.onLine, the storage
// estimate is asynchronous and left out.
#include <emscripten.h>

#include <cstdlib>

#include "engine/device/device_info.h"

namespace engine {

namespace {

std::string take(char* text) {
    std::string s = text ? text : "";
    std::free(text);
    return s;
}

EM_JS(char*, jsUserAgent, (), { return Module.orvantiNewString(navigator.userAgent || ""); });
EM_JS(char*, jsPlatform, (), {
    var data = navigator.userAgentData;
    return Module.orvantiNewString((data && data.platform) || navigator.platform || "");
});
EM_JS(int, jsScreenWidth, (), {
    return Math.round(screen.width * (window.devicePixelRatio || 1));
});
EM_JS(int, jsScreenHeight, (), {
    return Math.round(screen.height * (window.devicePixelRatio || 1));
});
EM_JS(int, jsOnline, (), { return navigator.onLine ? 1 : 0; });
EM_JS(double, jsHeapBytes, (), { return HEAPU8.length; });

}  // namespace

DeviceReport DesktopDeviceInfo::report() const {
    DeviceReport r;
    r.os = "Web";
    r.osVersion = take(jsPlatform());
    r.model = take(jsUserAgent());
    r.cpu = "wasm32";
    r.screenWidth = jsScreenWidth();
    r.screenHeight = jsScreenHeight();
    r.graphicsDriver = options_.graphicsDriver;
    r.memoryKilobytes = static_cast<uint64_t>(jsHeapBytes() / 1024);
    r.networkStatus = networkStatus();
    return r;
}

std::string DesktopDeviceInfo::networkStatus() const {
    if (options_.offline || !jsOnline()) return kNoInternet;
    return "unknown";
}

}  // namespace engine
