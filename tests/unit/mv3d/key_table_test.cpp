// The MV3D_SIM keys as the parser documents them: the README's key table is
// the one the parser prints, and each default the table gives as a value is
// the scenario's default.
#include "sim_config.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

using mv3d::sim::ParseSimConfig;
using mv3d::sim::SimConfig;
using mv3d::sim::SimConfigKeys;
using mv3d::sim::SimConfigKeyTable;

// The Markdown table that starts with the key table's header row, up to the
// first line that is not a table row.
std::string ReadmeKeyTable() {
    std::ifstream in(VARNEL_SOURCE_DIR "/README.md");
    std::string table;
    bool inTable = false;
    for (std::string line; std::getline(in, line);) {
        if (line == "| key | value | default |") {
            inTable = true;
        } else if (inTable && !line.starts_with("|")) {
            break;
        }
        if (inTable) {
            table += line + "\n";
        }
    }
    return table;
}

TEST(KeyTable, ReadmeShowsTheTableTheParserPrints) {
    const std::string printed = SimConfigKeyTable();
    EXPECT_EQ(ReadmeKeyTable(), printed) << "The README's MV3D_SIM table should read:\n" << printed;
}

TEST(KeyTable, EachDefaultGivenAsAValueIsTheDefault) {
    for (const auto& key : SimConfigKeys()) {
        if (key.defaultValue.empty()) {
            EXPECT_FALSE(key.defaultWords.empty()) << key.name << " has no default";
            continue;
        }
        const std::string item = std::string(key.name) + "=" + std::string(key.defaultValue);
        const auto result = ParseSimConfig(item);
        ASSERT_TRUE(result.Ok()) << result.error;
        EXPECT_EQ(result.config, SimConfig{}) << item << " is not the default";
    }
}

} // namespace
