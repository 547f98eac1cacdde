// A fresh directory per scenario, removed with everything in it when the scenario ends.
#pragma once

#include <filesystem>
#include <string_view>

namespace varnel::e2e {

class ScratchDir {
public:
    explicit ScratchDir(std::string_view prefix);
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::filesystem::path& Path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

} // namespace varnel::e2e
