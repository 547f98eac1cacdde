// sim_fixture.h: a test's view of the simulated camera, through its C calls only.
#pragma once

#include "mv3d_rgbd.h"

#include "call_log.h"
#include "test_folders.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <time.h>
#include <unistd.h>

namespace mv3d_test {

// Reads a field at a byte offset of a record, as a client that knows only the
// record tables would.
template <typename T> T FieldAt(const void* record, std::size_t offset) {
    T value;
    std::memcpy(&value, static_cast<const char*>(record) + offset, sizeof value);
    return value;
}

inline std::string TextAt(const void* record, std::size_t offset, std::size_t width) {
    const char* p = static_cast<const char*>(record) + offset;
    return std::string(p, strnlen(p, width));
}

// A parameterised case's name from its text: letters and digits kept, the rest '_'.
inline std::string TestName(const std::string& text) {
    std::string name = text.empty() ? "empty" : text;
    for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) {
            c = '_';
        }
    }
    return name;
}

// The host's CLOCK_MONOTONIC in microseconds, the clock the simulated camera
// stamps its frames on: read before a frame is published, it is no later than
// the frame's stamp; read after the fetch, no earlier.
inline uint64_t MonotonicMicros() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000000u +
           static_cast<uint64_t>(now.tv_nsec) / 1000u;
}

// Every test starts with the library down and no scenario, and leaves it so.
class SimTest : public testing::Test {
protected:
    void SetUp() override {
        unsetenv("MV3D_SIM");
        unsetenv("MV3D_SIM_LOG");
    }
    void TearDown() override {
        if (m_handle) {
            MV3D_RGBD_CloseDevice(&m_handle);
        }
        MV3D_RGBD_Release(); // refused when already down, which is fine here
        unsetenv("MV3D_SIM");
        unsetenv("MV3D_SIM_LOG");
    }

    static void Configure(const std::string& sim) { setenv("MV3D_SIM", sim.c_str(), 1); }

    std::filesystem::path LogFile() {
        const auto path = m_dir / "calls.log";
        setenv("MV3D_SIM_LOG", path.c_str(), 1);
        return path;
    }

    // Initialize, list with mask 3 and open the first camera.
    void OpenFirst() {
        ASSERT_EQ(MV3D_RGBD_Initialize(), MV3D_OK);
        uint32_t count = 0;
        ASSERT_EQ(MV3D_RGBD_GetDeviceNumber(3, &count), MV3D_OK);
        ASSERT_GE(count, 1u);
        std::vector<Mv3dDeviceRecord> list(count);
        ASSERT_EQ(MV3D_RGBD_GetDeviceList(3, list.data(), count, &count), MV3D_OK);
        ASSERT_EQ(MV3D_RGBD_OpenDevice(&m_handle, list.data()), MV3D_OK);
        ASSERT_NE(m_handle, nullptr);
    }

    void StartFirst() {
        ASSERT_NO_FATAL_FAILURE(OpenFirst());
        ASSERT_EQ(MV3D_RGBD_Start(m_handle), MV3D_OK);
    }

    Mv3dHandle m_handle = nullptr;
    Mv3dFrameRecord m_frame{};
    varnel::test::ScratchFolder m_folder{"mv3d-test"};
    std::filesystem::path m_dir = m_folder.Path();
};

} // namespace mv3d_test
