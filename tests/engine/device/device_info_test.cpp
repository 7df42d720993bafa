/*
 * Reads a real report from the Linux machine running the test, so it checks mostly that values are
 * present and plausible, not exact figures.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/device/device_info.h"

namespace {

TEST(DesktopDeviceInfo, ReportsWhatLinuxKnowsAndOfflineMeansNoInternet) {
    // The second field makes the device offline; the third is the graphics driver text, which
    // comes back unchanged.
    engine::DesktopDeviceInfo device(
        {std::filesystem::temp_directory_path(), false, "OpenGL 4.5 (test)"});
    const engine::DeviceReport r = device.report();
    EXPECT_EQ(r.os, "Linux");
    EXPECT_FALSE(r.osVersion.empty());
    EXPECT_FALSE(r.cpu.empty());
    EXPECT_EQ(r.graphicsDriver, "OpenGL 4.5 (test)");
    // ASSERT guards the dereferences that follow.
    ASSERT_TRUE(r.diskTotalBytes);
    ASSERT_TRUE(r.diskFreeBytes);
    EXPECT_GT(*r.diskTotalBytes, 0u);
    EXPECT_LE(*r.diskFreeBytes, *r.diskTotalBytes);
    ASSERT_TRUE(r.memoryKilobytes);
    EXPECT_GT(*r.memoryKilobytes, 0u);
    // Online the status never says offline, even with no link up: loopback still works.
    EXPECT_NE(device.networkStatus(), engine::DeviceInfo::kNoInternet);

    engine::DesktopDeviceInfo offline({std::filesystem::temp_directory_path(), true, ""});
    EXPECT_EQ(offline.networkStatus(), engine::DeviceInfo::kNoInternet);
    // The report must agree with the direct query.
    EXPECT_EQ(offline.report().networkStatus, engine::DeviceInfo::kNoInternet);
}

}  // namespace
