// Fuzzing target: the MV3D_SIM parser on arbitrary bytes.
//
// Besides never crashing, a parse either succeeds with a scenario the
// simulated camera can serve, or fails with one printable line and the
// defaults; anything else stops the run.
#include "sim_config.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

using mv3d::sim::SimConfig;
using mv3d::sim::Size;

// Aborting is what makes the fuzzing engine record the current input as a crash, so a broken rule
// is kept like a memory error.
[[noreturn]] void Fail(const char* what, std::string_view text) {
    // The precision bounds the read by the view's length, because the input need not end in a zero
    // byte.
    std::fprintf(stderr, "MV3D_SIM parser: %s for '%.*s'\n", what, static_cast<int>(text.size()),
                 text.data());
    std::abort();
}

bool SideInRange(const Size& size) {
    return size.width >= 1 && size.width <= mv3d::sim::kMaxSide && size.height >= 1 &&
           size.height <= mv3d::sim::kMaxSide;
}

// Compares field by field, so a field of SimConfig left out here could differ after a failed parse
// without stopping the run.
bool SameAsDefaults(const SimConfig& config) {
    const SimConfig defaults;
    return config.devices == defaults.devices && config.fail == defaults.fail &&
           config.delayMs == defaults.delayMs && config.frames == defaults.frames &&
           config.unplug == defaults.unplug && config.fps == defaults.fps &&
           config.depth == defaults.depth && config.colour == defaults.colour &&
           config.layout == defaults.layout && config.source == defaults.source &&
           config.unterminated == defaults.unterminated && config.listCount == defaults.listCount &&
           config.version == defaults.version;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const mv3d::sim::ConfigResult result = mv3d::sim::ParseSimConfig(text);
    if (!result.Ok()) {
        // Searching backwards from position 0 can match only at the very start, which makes this a
        // prefix test.
        if (result.error.rfind("MV3D_SIM: bad item '", 0) != 0) {
            Fail("error line does not name the item", text);
        }
        for (const char c : result.error) {
            // Where char is signed, a byte such as 0xC3 would be negative and count as below 0x20;
            // as unsigned it is 195 and passes.
            const auto u = static_cast<unsigned char>(c);
            if (u < 0x20 || u == 0x7f) {
                Fail("error line holds a control byte", text);
            }
        }
        if (!SameAsDefaults(result.config)) {
            Fail("a failed parse left a scenario behind", text);
        }
        // The checks below hold only for a successful parse.
        return 0;
    }
    const SimConfig& config = result.config;
    if (!SideInRange(config.depth) || !SideInRange(config.colour)) {
        Fail("image size out of range", text);
    }
    if (config.colour.width % 2 != 0) {
        Fail("odd colour width accepted", text);
    }
    if (config.layout.size() > mv3d::sim::kMaxEntries) {
        Fail("more entries than a frame holds", text);
    }
    if (config.devices.size() > mv3d::sim::kMaxDevices) {
        Fail("more devices than the limit", text);
    }
    // Written as a negated range so that a NaN rate fails too: both comparisons are false for it,
    // whereas testing for below 0 or above the limit would let it through.
    if (!(config.fps >= 0 && config.fps <= mv3d::sim::kMaxFps)) {
        Fail("frame rate out of range", text);
    }
    for (const auto& status : config.fail) {
        // An entry without a value passes; the first test must stay ahead of the dereference.
        if (status && *status == 0) {
            Fail("a forced failure of status 0", text);
        }
    }
    return 0;
}
