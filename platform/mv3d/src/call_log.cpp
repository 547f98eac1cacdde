// call_log.cpp: the call trace; see call_log.h.
#include "call_log.h"

#include <cerrno>
#include <system_error>

namespace mv3d::sim {

// Keeps an optional append-only text file behind one mutex, so lines from several threads never
// interleave. OpenAppend swaps or closes the file, and until it has opened one, Write and
// WriteDelayed return without doing anything. Both flush before they unlock.
std::string CallLog::OpenAppend(const std::string& path) {
    varnel::MutexLock lock(m_mutex);
    // The old file is closed and forgotten first, so a failed open below leaves logging off rather
    // than writing to the previous path.
    if (m_file) {
        std::fclose(m_file);
        m_file = nullptr;
    }
    if (path.empty()) {
        return {};
    }
    m_file = std::fopen(path.c_str(), "a");
    if (!m_file) {
        return "MV3D_SIM_LOG: cannot open '" + path +
               "': " + std::error_code(errno, std::generic_category()).message();
    }
    return {};
}

void CallLog::Write(Call call, int status, std::optional<uint32_t> timeoutMs) {
    varnel::MutexLock lock(m_mutex);
    if (!m_file) {
        return;
    }
    const std::string_view name = CallName(call);
    if (timeoutMs) {
        // The name is a string_view, which need not end in a zero, so its length is passed along.
        std::fprintf(m_file, "%.*s %d %u\n", static_cast<int>(name.size()), name.data(), status,
                     static_cast<unsigned>(*timeoutMs));
    } else {
        std::fprintf(m_file, "%.*s %d\n", static_cast<int>(name.size()), name.data(), status);
    }
    std::fflush(m_file);
}

void CallLog::WriteDelayed(Call call, uint32_t delayMs) {
    varnel::MutexLock lock(m_mutex);
    if (!m_file) {
        return;
    }
    const std::string_view name = CallName(call);
    std::fprintf(m_file, "%.*s delayed %u\n", static_cast<int>(name.size()), name.data(),
                 static_cast<unsigned>(delayMs));
    std::fflush(m_file);
}

} // namespace mv3d::sim
