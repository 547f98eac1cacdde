// sim_config.cpp: MV3D_SIM parser. Stands in for the camera's own report of
// what it is and how it behaves; see sim_config.h.
#include "sim_config.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>
#include <utility>

namespace mv3d::sim {
namespace {

// Turns the MV3D_SIM text into a SimConfig and documents its keys from the same table.
// ParseSimConfig splits the text into items, finds each key in kKeys and lets that key's parser
// write straight into the result; the first reason returned ends the parse and puts the defaults
// back. Parsers may therefore leave a half-written field behind when they fail. Pieces are views
// into the caller's text, and what the scenario keeps is copied. kCallNames must follow the order
// of Call, because ParseCall and CallName convert between name and value by index.
constexpr std::array<std::string_view, kCallCount> kCallNames{
    "Initialize", "GetSDKVersion", "GetDeviceNumber", "GetDeviceList", "OpenDevice", "Start",
    "FetchFrame", "Stop",          "CloseDevice",     "Release",
};

// Strips spaces and tabs only; a line break stays and makes the name or number around it invalid.
std::string_view Trim(std::string_view s) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!s.empty() && blank(s.front())) {
        s.remove_prefix(1);
    }
    while (!s.empty() && blank(s.back())) {
        s.remove_suffix(1);
    }
    return s;
}

// Splits on `sep`; an empty input gives one empty piece.
std::vector<std::string_view> Split(std::string_view s, char sep) {
    std::vector<std::string_view> parts;
    for (;;) {
        const std::size_t at = s.find(sep);
        parts.push_back(Trim(s.substr(0, at)));
        // Has to come before the remove_prefix: npos + 1 wraps to 0, which would remove nothing
        // and loop for ever. A trailing separator still yields a last empty piece, so "usb," gives
        // "usb" and "".
        if (at == std::string_view::npos) {
            return parts;
        }
        s.remove_prefix(at + 1);
    }
}

// Unsigned decimal, digits only (no sign, no blanks), at most `max`.
std::optional<uint64_t> ParseUnsigned(std::string_view s, uint64_t max) {
    // The largest 64-bit value has 20 digits, so a longer text is refused even if it only has
    // leading zeros.
    if (s.empty() || s.size() > 20) {
        return std::nullopt;
    }
    for (char c : s) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
    }
    uint64_t value = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    // A 20-digit number can still overflow, which from_chars reports through ec; the caller's own
    // limit is checked last.
    if (ec != std::errc{} || end != s.data() + s.size() || value > max) {
        return std::nullopt;
    }
    return value;
}

// Signed decimal: "-3" is accepted, while "+3" and "0x10" are not, the latter because reading
// stops at the x. Zero is refused so that a forced failure is always a non-zero status.
std::optional<int> ParseStatus(std::string_view s) {
    int value = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (s.empty() || ec != std::errc{} || end != s.data() + s.size() || value == 0) {
        return std::nullopt;
    }
    return value;
}

// The match is exact, including case, and an empty name matches nothing.
std::optional<Call> ParseCall(std::string_view s) {
    for (std::size_t i = 0; i < kCallCount; ++i) {
        if (kCallNames[i] == s) {
            return static_cast<Call>(i);
        }
    }
    return std::nullopt;
}

// Splits at the first x, so in "640x480x2" the height is "480x2" and fails the digit check. Blanks
// beside the x are refused too. A side of zero is rejected here because the scene divides by a
// focal length derived from the width.
std::optional<Size> ParseSize(std::string_view s) {
    const std::size_t x = s.find_first_of("xX");
    if (x == std::string_view::npos) {
        return std::nullopt;
    }
    const auto w = ParseUnsigned(s.substr(0, x), kMaxSide);
    const auto h = ParseUnsigned(s.substr(x + 1), kMaxSide);
    if (!w || !h || *w == 0 || *h == 0) {
        return std::nullopt;
    }
    return Size{static_cast<uint32_t>(*w), static_cast<uint32_t>(*h)};
}

// The shortest decimal that reads back as `value` ("0.01", "1000").
std::string NumberText(double value) {
    std::array<char, 32> text{};
    const auto [end, ec] = std::to_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc{} ? std::string(text.data(), end) : std::string{};
}

// Built from kMaxSide so that the message follows the limit.
std::string SizeError() {
    return "expected WxH with sides from 1 to " + std::to_string(kMaxSide);
}

// A comma list of names, each one of `names`, appended to `out`; false at
// the first name that is not one of them.
template <typename Kind, std::size_t N>
bool ParseNames(std::string_view value,
                const std::array<std::pair<std::string_view, Kind>, N>& names,
                std::vector<Kind>& out) {
    // Duplicates are kept in order, so "usb,usb" means two devices. An empty value arrives as one
    // empty piece and fails, so a caller that wants to allow an empty list must handle it first.
    for (std::string_view piece : Split(value, ',')) {
        const auto named = std::find_if(names.begin(), names.end(),
                                        [piece](const auto& name) { return name.first == piece; });
        if (named == names.end()) {
            return false;
        }
        out.push_back(named->second);
    }
    return true;
}

// The names are also spelled out in the error text of ParseDevices and in the key's description in
// kKeys; change all three together.
constexpr std::array<std::pair<std::string_view, DeviceKind>, 4> kDeviceNames{{
    {"usb", DeviceKind::Usb},
    {"net", DeviceKind::Net},
    {"netusb", DeviceKind::NetUsb},
    {"unknown", DeviceKind::Unknown},
}};

constexpr std::array<std::pair<std::string_view, EntryKind>, 3> kEntryNames{{
    {"depth", EntryKind::Depth},
    {"colour", EntryKind::Colour},
    {"other", EntryKind::Other},
}};

// Each key's parser applies its value to the scenario and returns the reason
// it is bad, or empty.

std::string ParseDevices(SimConfig& cfg, std::string_view value) {
    // Starts from nothing, so the built-in default and any earlier `devices` item are replaced
    // rather than added to.
    cfg.devices.clear();
    if (value.empty()) {
        return {};
    }
    if (!ParseNames(value, kDeviceNames, cfg.devices)) {
        return "device kinds are usb, net, netusb and unknown";
    }
    if (cfg.devices.size() > kMaxDevices) {
        return "at most " + std::to_string(kMaxDevices) + " devices";
    }
    return {};
}

// Each `fail` item replaces the whole table, so calls named only in an earlier item no longer
// fail. Within one list the last entry for a call wins: "Start:5,Start" leaves Start at -1. An
// empty value is an error, since its single empty piece names no call.
std::string ParseFail(SimConfig& cfg, std::string_view value) {
    cfg.fail = {};
    for (std::string_view f : Split(value, ',')) {
        // Without a colon this is npos, and substr(0, npos) then takes the whole piece as the
        // name.
        const std::size_t colon = f.find(':');
        const auto call = ParseCall(Trim(f.substr(0, colon)));
        if (!call) {
            return "unknown call name";
        }
        int status = -1;
        if (colon != std::string_view::npos) {
            const auto s = ParseStatus(Trim(f.substr(colon + 1)));
            if (!s) {
                return "the status must be a non-zero integer";
            }
            status = *s;
        }
        cfg.fail[static_cast<std::size_t>(*call)] = status;
    }
    return {};
}

// Replaces all earlier delays, as ParseFail does with failures, but here the part after the colon
// is required.
std::string ParseDelay(SimConfig& cfg, std::string_view value) {
    cfg.delayMs = {};
    for (std::string_view d : Split(value, ',')) {
        const std::size_t colon = d.find(':');
        const auto call = ParseCall(Trim(d.substr(0, colon)));
        if (!call) {
            return "unknown call name";
        }
        // Must precede the substr below, where npos + 1 would wrap to 0 and hand the call's name
        // to the number parser.
        if (colon == std::string_view::npos) {
            return "expected Call:ms";
        }
        const auto ms = ParseUnsigned(Trim(d.substr(colon + 1)), kMaxDelayMs);
        if (!ms) {
            return "the delay must be 0 to " + std::to_string(kMaxDelayMs) + " milliseconds";
        }
        cfg.delayMs[static_cast<std::size_t>(*call)] = static_cast<uint32_t>(*ms);
    }
    return {};
}

// Shared by `frames` and `unplug`. Zero is a real count and differs from an unset optional, which
// means no limit. The value is capped at 32 bits although the field holds 64.
std::string ParseFrameCount(std::optional<uint64_t>& count, std::string_view value) {
    const auto n = ParseUnsigned(value, std::numeric_limits<uint32_t>::max());
    if (!n) {
        return "expected a frame count (a non-negative integer)";
    }
    count = *n;
    return {};
}

std::string ParseFrames(SimConfig& cfg, std::string_view value) {
    return ParseFrameCount(cfg.frames, value);
}

std::string ParseUnplug(SimConfig& cfg, std::string_view value) {
    return ParseFrameCount(cfg.unplug, value);
}

std::string ParseFps(SimConfig& cfg, std::string_view value) {
    double fps = 0;
    // The end check refuses trailing text such as "30fps"; exponent forms such as "1e2" are read
    // as numbers.
    const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), fps);
    // from_chars also reads "nan", which would pass the range test because every ordered
    // comparison with it is false; isfinite stops it. Zero is let through ahead of the range, so 0
    // and 0.01 are valid but 0.001 is not.
    if (value.empty() || ec != std::errc{} || end != value.data() + value.size() ||
        !std::isfinite(fps) || (fps != 0 && (fps < kMinFps || fps > kMaxFps))) {
        return "expected a frame rate of 0 (as fast as taken) or from " + NumberText(kMinFps) +
               " to " + NumberText(kMaxFps);
    }
    cfg.fps = fps;
    return {};
}

std::string ParseDepth(SimConfig& cfg, std::string_view value) {
    const auto size = ParseSize(value);
    if (!size) {
        return SizeError();
    }
    cfg.depth = *size;
    return {};
}

std::string ParseColour(SimConfig& cfg, std::string_view value) {
    const auto size = ParseSize(value);
    if (!size) {
        return SizeError();
    }
    // Two neighbouring pixels share one pair of chroma bytes, and BgrToYuyv asserts an even column
    // count. The height may be odd, and so may the depth image's width.
    if (size->width % 2 != 0) {
        return "YUV 4:2:2 needs an even colour width";
    }
    cfg.colour = *size;
    return {};
}

std::string ParseLayout(SimConfig& cfg, std::string_view value) {
    cfg.layout.clear();
    // Only the whole value "none" gives an empty layout; "depth,none" and an empty value are both
    // refused by ParseNames.
    if (value == "none") {
        return {};
    }
    if (!ParseNames(value, kEntryNames, cfg.layout)) {
        return "entries are depth, colour and other, or none";
    }
    // The limit is on entries, not kinds, so repeated kinds count each time. The 10 in the message
    // is written out and has to change with kMaxEntries.
    if (cfg.layout.size() > kMaxEntries) {
        return "a frame has room for 10 entries";
    }
    return {};
}

// Whether the folder exists is not checked here. The path may contain '=', since items are split
// at their first one, but not ';', which ends the item.
std::string ParseSource(SimConfig& cfg, std::string_view value) {
    if (value.empty()) {
        return "expected a folder";
    }
    cfg.source = std::string(value);
    return {};
}

std::string ParseUnterminated(SimConfig& cfg, std::string_view value) {
    if (value != "0" && value != "1") {
        return "expected 0 or 1";
    }
    cfg.unterminated = value == "1";
    return {};
}

// Any 32-bit number is taken, whatever the number of devices; an unset optional stands for the
// true number.
std::string ParseListCount(SimConfig& cfg, std::string_view value) {
    const auto n = ParseUnsigned(value, std::numeric_limits<uint32_t>::max());
    if (!n) {
        return "expected a record count (a non-negative integer)";
    }
    cfg.listCount = static_cast<uint32_t>(*n);
    return {};
}

std::string ParseVersion(SimConfig& cfg, std::string_view value) {
    // Split trims its pieces, so "1 . 2 . 3" is accepted, while "1.0" has too few parts and "1..2"
    // fails on its empty middle part.
    const auto parts = Split(value, '.');
    if (parts.size() != 3) {
        return "expected A.B.C";
    }
    for (std::size_t i = 0; i < 3; ++i) {
        const auto n = ParseUnsigned(parts[i], std::numeric_limits<uint32_t>::max());
        if (!n) {
            return "expected A.B.C of non-negative integers";
        }
        cfg.version[i] = static_cast<uint32_t>(*n);
    }
    return {};
}

// Binds a key's documentation to its parser, so that a new entry in kKeys is both accepted and
// listed in the table.
struct Key {
    SimKey doc;
    std::string (*parse)(SimConfig& cfg, std::string_view value);
};

// Every key, in the order the README's table lists them. The descriptions
// are that table's cells, so a key is documented where it is parsed.
constexpr std::array kKeys{
    Key{{"devices", "comma list of `usb`, `net`, `netusb`, `unknown`; empty: no camera", "usb", {}},
        ParseDevices},
    Key{{"fail",
         "comma list of `Call` or `Call:status` (a call's name without `MV3D_RGBD_`): that call "
         "fails",
         {},
         "none"},
        ParseFail},
    Key{{"delay", "comma list of `Call:ms`: that call takes that long", {}, "none"}, ParseDelay},
    Key{{"frames",
         "the camera sends that many frames (fetched ones; dropped ones do not count), then "
         "nothing",
         {},
         "unlimited"},
        ParseFrames},
    Key{{"unplug", "after that many fetched frames the camera is gone", {}, "never"}, ParseUnplug},
    Key{{"fps", "frames per second, from 0.01 to 1000; `0`: as fast as fetched", "30", {}},
        ParseFps},
    Key{{"depth", "image size `WxH`", "640x480", {}}, ParseDepth},
    Key{{"colour", "image size `WxH`", "1280x720", {}}, ParseColour},
    Key{{"layout",
         "entries of each frame: comma list of `depth`, `colour`, `other`; `none` for no entries",
         "depth,colour",
         {}},
        ParseLayout},
    Key{{"source",
         "a folder of recordings to replay instead of the synthetic scene",
         {},
         "synthetic"},
        ParseSource},
    Key{{"unterminated", "`1`: device text fields without a terminating zero", "0", {}},
        ParseUnterminated},
    Key{{"listcount",
         "the list call reports that many records (a faulty library)",
         {},
         "true number"},
        ParseListCount},
    Key{{"version", "the library version `A.B.C`", "1.0.0", {}}, ParseVersion},
};

// Exact match; the pointer refers to the constant table and stays valid for the whole run, and
// null means an unknown key.
const Key* FindKey(std::string_view name) {
    for (const Key& key : kKeys) {
        if (key.doc.name == name) {
            return &key;
        }
    }
    return nullptr;
}

std::string Code(std::string_view text) {
    return "`" + std::string(text) + "`";
}

// The text is documentation only: the defaults in force are the member initialisers of SimConfig,
// so a change there needs the same change in kKeys.
std::string DefaultText(const SimKey& key) {
    return key.defaultValue.empty() ? std::string(key.defaultWords) : Code(key.defaultValue);
}

} // namespace

std::string Quoted(std::string_view text) {
    constexpr std::size_t kShown = 200;
    std::string out = "'";
    const std::size_t shown = text.size() < kShown ? text.size() : kShown;
    for (std::size_t i = 0; i < shown; ++i) {
        // Compared as unsigned, because bytes from 0x80 up may be negative as plain char and would
        // then count as control bytes. They are passed through unchanged.
        const auto c = static_cast<unsigned char>(text[i]);
        out += (c < 0x20 || c == 0x7f) ? '?' : static_cast<char>(c);
    }
    if (shown < text.size()) {
        out += "...";
    }
    return out + "'";
}

std::string_view CallName(Call call) {
    return kCallNames[static_cast<std::size_t>(call)];
}

ConfigResult ParseSimConfig(std::string_view text) {
    ConfigResult result;
    for (std::string_view item : Split(text, ';')) {
        // Covers an empty text, a trailing ';' and doubled separators; an empty text therefore
        // yields the defaults without an error.
        if (item.empty()) {
            continue;
        }
        const std::size_t eq = item.find('=');
        std::string reason;
        if (eq == std::string_view::npos) {
            reason = "expected key=value";
        } else if (const Key* key = FindKey(Trim(item.substr(0, eq)))) {
            reason = key->parse(result.config, Trim(item.substr(eq + 1)));
        } else {
            reason = "unknown key";
        }
        if (!reason.empty()) {
            // Drops what earlier items already applied: in "fps=10;depth=0x5" the second item
            // fails on its zero width, and fps goes back to 30.
            result.config = SimConfig{};
            result.error = "MV3D_SIM: bad item " + Quoted(item) + ": " + reason;
            return result;
        }
    }
    return result;
}

// The copied entries hold views of string literals, so they outlive the returned vector.
std::vector<SimKey> SimConfigKeys() {
    std::vector<SimKey> keys;
    for (const Key& key : kKeys) {
        keys.push_back(key.doc);
    }
    return keys;
}

// Keys next to each other with the same description share a row: `depth`,
// `colour` | image size | `640x480`, `1280x720`.
std::string SimConfigKeyTable() {
    std::string table = "| key | value | default |\n|---|---|---|\n";
    for (std::size_t first = 0; first < kKeys.size();) {
        std::size_t end = first + 1;
        // Only neighbours are compared, so moving another key between `depth` and `colour` in
        // kKeys would split their shared row.
        while (end < kKeys.size() && kKeys[end].doc.value == kKeys[first].doc.value) {
            ++end;
        }
        std::string names;
        std::string defaults;
        for (std::size_t i = first; i < end; ++i) {
            if (i > first) {
                names += ", ";
                defaults += ", ";
            }
            names += Code(kKeys[i].doc.name);
            defaults += DefaultText(kKeys[i].doc);
        }
        table +=
            "| " + names + " | " + std::string(kKeys[first].doc.value) + " | " + defaults + " |\n";
        // `end` is at least first + 1, so each pass moves on and every key lands in exactly one
        // row.
        first = end;
    }
    return table;
}

} // namespace mv3d::sim
