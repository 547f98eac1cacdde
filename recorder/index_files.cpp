// The index files; see index_files.h.
#include "index_files.h"

#include "output_folder.h"

#include "frames/png_file.h"

#include <cerrno>
#include <fcntl.h>
#include <system_error>
#include <unistd.h>

namespace varnel::record {
namespace {

// The most a frame adds to each file: "T rgb/T.png\n", "T depth/T.png\n" and
// the pair line, with T of 17 characters until the year 2286; and the
// comment lines, which name the folder.
constexpr std::uint64_t kLineBytes[3] = {64, 64, 128};
constexpr std::uint64_t kHeaderBytes = 4096;
constexpr std::uint64_t kReserveStep = 2048; // frames, about a minute at 30 fps

std::string Header(const char* what, const std::filesystem::path& folder) {
    return std::string("# ") + what + "\n# file: '" + folder.filename().string() +
           "'\n# timestamp filename\n";
}

int WriteAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        done += static_cast<std::size_t>(n);
    }
    return 0;
}

} // namespace

IndexFiles::~IndexFiles() {
    for (int& fd : m_fds) {
        if (fd >= 0) {
            close(fd);
            fd = -1;
        }
    }
}

std::string IndexFiles::Create(const std::filesystem::path& folder) {
    // The folder's name stands where the benchmark's files name their source.
    const std::filesystem::path named = folder.filename().empty() ? folder.parent_path() : folder;
    const std::string headers[3] = {Header("color images", named), Header("depth maps", named),
                                    std::string()};
    for (std::size_t i = 0; i < 3; ++i) {
        const std::filesystem::path path = folder / kIndexFileNames[i];
        m_fds[i] = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0644);
        const int error = m_fds[i] < 0 ? errno : WriteAll(m_fds[i], headers[i]);
        if (error != 0) {
            return "cannot write " + path.string() + ": " +
                   std::error_code(error, std::generic_category()).message();
        }
    }
    return {};
}

int IndexFiles::Reserve(std::uint64_t frames) {
    if (frames <= m_reservedFrames) {
        return 0;
    }
    const std::uint64_t target = (frames / kReserveStep + 1) * kReserveStep;
    for (std::size_t i = 0; i < 3; ++i) {
        const auto bytes = static_cast<off_t>(kHeaderBytes + target * kLineBytes[i]);
        // Blocks past the end of the file, which keeps its size.
        if (fallocate(m_fds[i], FALLOC_FL_KEEP_SIZE, 0, bytes) != 0 && errno != EOPNOTSUPP) {
            return errno;
        }
    }
    m_reservedFrames = target;
    return 0;
}

int IndexFiles::Append(const WrittenFrame& frame) {
    const std::string t = FormatTimestamp(frame.time);
    const std::string rgbLine = t + " " + kColourFolder + "/" + t + ".png";
    const std::string depthLine = t + " " + kDepthFolder + "/" + t + ".png";
    const std::string lines[3] = {frame.colour ? rgbLine + "\n" : std::string(),
                                  frame.depth ? depthLine + "\n" : std::string(),
                                  frame.colour && frame.depth ? rgbLine + " " + depthLine + "\n"
                                                              : std::string()};
    for (std::size_t i = 0; i < 3; ++i) {
        if (const int error = WriteAll(m_fds[i], lines[i]); error != 0) {
            return error;
        }
    }
    ++m_count;
    return 0;
}

int IndexFiles::Sync() {
    for (const int fd : m_fds) {
        if (fd >= 0 && fdatasync(fd) != 0) {
            return errno;
        }
    }
    return 0;
}

int WriteTextFile(const std::filesystem::path& path, const std::string& text) {
    return WriteWholeFile(path.string(), text.data(), text.size());
}

} // namespace varnel::record
