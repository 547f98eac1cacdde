// The command line's accepted forms (the refused ones are checked on the
// program itself, with their messages).
#include "options.h"

#include <gtest/gtest.h>

namespace varnel::record {
namespace {

TEST(RecordOptions, AcceptedForms) {
    struct Row {
        std::vector<std::string> args;
        std::optional<std::uint64_t> frames;
        std::optional<double> seconds;
        bool force;
        std::string folder;
        double depthScale = 1000; // the library does not say; millimetres are usual
    };
    const Row rows[] = {
        {{"take"}, {}, {}, false, "take"},
        {{"--frames", "30", "take"}, 30, {}, false, "take"},
        {{"take", "--frames=30"}, 30, {}, false, "take"},
        {{"--seconds", "2.5", "--force", "take"}, {}, 2.5, true, "take"},
        {{"--seconds=10", "take"}, {}, 10.0, false, "take"},
        {{"--force", "--", "--odd-name"}, {}, {}, true, "--odd-name"},
        {{"--depth-scale", "5000", "take"}, {}, {}, false, "take", 5000},
        {{"--depth-scale=1e4", "take"}, {}, {}, false, "take", 10000},
    };
    for (const Row& row : rows) {
        const ParsedOptions parsed = ParseOptions(row.args);
        EXPECT_EQ(parsed.error, "") << row.args.front();
        EXPECT_EQ(parsed.options.frames, row.frames);
        EXPECT_EQ(parsed.options.seconds, row.seconds);
        EXPECT_EQ(parsed.options.force, row.force);
        EXPECT_EQ(parsed.options.folder, row.folder);
        EXPECT_EQ(parsed.options.depthScale, row.depthScale);
    }
}

} // namespace
} // namespace varnel::record
