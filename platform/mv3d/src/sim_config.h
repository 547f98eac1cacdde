// sim_config.h: the scenario of the simulated camera, parsed from MV3D_SIM.
//
// Stands in for what a real camera library learns from the hardware it finds
// (how many cameras, what they send, how they misbehave). The parser takes
// arbitrary bytes and never throws, crashes or loops: it is also a fuzzing target.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mv3d::sim {

// The library's calls, in the order a client makes them; names as in MV3D_SIM
// and in the call log (the MV3D_RGBD_ prefix dropped).
enum class Call {
    Initialize,
    GetSDKVersion,
    GetDeviceNumber,
    GetDeviceList,
    OpenDevice,
    Start,
    FetchFrame,
    Stop,
    CloseDevice,
    Release,
};
inline constexpr std::size_t kCallCount = 10;
std::string_view CallName(Call call);

enum class DeviceKind { Usb, Net, NetUsb, Unknown };
enum class EntryKind { Depth, Colour, Other };

struct Size {
    uint32_t width = 0;
    uint32_t height = 0;
    bool operator==(const Size&) const = default;
};

inline constexpr uint32_t kMaxSide = 8192;
inline constexpr std::size_t kMaxEntries = 10;
inline constexpr std::size_t kMaxDevices = 64;
// The longest a call may be made to take: an hour.
inline constexpr uint32_t kMaxDelayMs = 3'600'000;
// Frame rates other than 0 (as fast as taken) lie in [kMinFps, kMaxFps]: a
// period of at most 100 s, which keeps every due time a representable duration.
inline constexpr double kMinFps = 0.01;
inline constexpr double kMaxFps = 1000.0;

struct SimConfig {
    std::vector<DeviceKind> devices{DeviceKind::Usb};
    std::array<std::optional<int>, kCallCount> fail{}; // status each call is forced to return
    std::array<uint32_t, kCallCount> delayMs{};        // time each call takes before returning
    std::optional<uint64_t> frames;                    // frames sent per stream
    std::optional<uint64_t> unplug;                    // frames delivered before the device is gone
    double fps = 30.0;                                 // 0: as fast as taken
    Size depth{640, 480};
    Size colour{1280, 720};
    std::vector<EntryKind> layout{EntryKind::Depth, EntryKind::Colour};
    std::string source; // replay folder; empty: synthetic scene
    bool unterminated = false;
    std::optional<uint32_t> listCount;
    std::array<uint32_t, 3> version{1, 0, 0};

    bool operator==(const SimConfig&) const = default;
    std::optional<int> FailureOf(Call call) const { return fail[static_cast<std::size_t>(call)]; }
    uint32_t DelayOf(Call call) const { return delayMs[static_cast<std::size_t>(call)]; }
};

struct ConfigResult {
    SimConfig config;  // the defaults when parsing failed
    std::string error; // empty on success; otherwise one line naming the bad item
    bool Ok() const { return error.empty(); }
};

// Parses `key=value` items separated by ';'. Blanks around items, keys and
// values are ignored, as are empty items. A key given twice keeps its last value.
[[nodiscard]] ConfigResult ParseSimConfig(std::string_view text);

// `text` in single quotes for an error line, control bytes shown as '?' and
// cut after 200 bytes, so that a line stays one short printable line whatever
// was in the environment or in a file name.
std::string Quoted(std::string_view text);

// One key of MV3D_SIM as its users read about it (the README's key table).
struct SimKey {
    std::string_view name;
    std::string_view value;        // what the value may be (Markdown)
    std::string_view defaultValue; // the value that gives the default; empty when none does
    std::string_view defaultWords; // the default in words, when no value gives it
};

// Every key the parser takes, in the order they are documented.
std::vector<SimKey> SimConfigKeys();

// The keys as a Markdown table (key, value, default), as the README shows it.
std::string SimConfigKeyTable();

} // namespace mv3d::sim
