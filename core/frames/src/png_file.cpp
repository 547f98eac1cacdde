// Files written whole: encode in memory, write beside the final name, then
// rename, so a full disk, a kill or a second writer never leaves a partial
// file under a name the user sees.
#include "frames/png_file.h"

#include <opencv2/imgcodecs.hpp>

#include <atomic>
#include <cerrno>
#include <exception>
#include <fcntl.h>
#include <filesystem>
#include <stdio.h>
#include <unistd.h>
#include <vector>

namespace {

std::atomic<unsigned> g_nTemporaryFiles{0};

// Names of the final file longer than this are cut short in the temporary
// name, which must still fit a file name's 255 bytes.
constexpr std::size_t kTemporaryStemLength = 200;

// Tries at most this many temporary names: another may be left over from a
// killed process that had the same process id.
constexpr int kTemporaryNameTries = 16;

// A name in the same folder as path (so the rename stays on one file system),
// hidden, and unique to this process and call.
std::string TemporaryNameFor(const std::string& path) {
    const std::filesystem::path target(path);
    std::string name = target.filename().string().substr(0, kTemporaryStemLength);
    name.insert(name.begin(), '.');
    name += '.';
    name += std::to_string(getpid());
    name += '.';
    name += std::to_string(g_nTemporaryFiles.fetch_add(1));
    name += ".tmp";
    return (target.parent_path() / name).string();
}

int WriteAll(int fd, const unsigned char* pData, size_t nBytes) {
    while (nBytes > 0) {
        const ssize_t nWritten = write(fd, pData, nBytes);
        if (nWritten < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        if (nWritten == 0) {
            return EIO; // no progress and no reason: do not spin
        }
        pData += nWritten;
        nBytes -= static_cast<size_t>(nWritten);
    }
    return 0;
}

} // namespace

int WritePngFile(const std::string& path, const cv::Mat& picture) {
    std::vector<unsigned char> bytes;
    try {
        if (!cv::imencode(".png", picture, bytes)) {
            return EIO;
        }
    } catch (const cv::Exception&) {
        return EIO;
    } catch (const std::exception&) {
        return ENOMEM;
    }
    return WriteWholeFile(path, bytes.data(), bytes.size());
}

int WriteWholeFile(const std::string& path, const void* pData, std::size_t nBytes) {
    std::string temporary;
    int fd = -1;
    for (int nTry = 0; fd < 0 && nTry < kTemporaryNameTries; ++nTry) {
        temporary = TemporaryNameFor(path);
        fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) {
            return errno;
        }
    }
    if (fd < 0) {
        return EEXIST;
    }
    int error = WriteAll(fd, static_cast<const unsigned char*>(pData), nBytes);
    // The data must be on disk before the name points at it, or a crash could
    // leave an empty file under the final name.
    if (error == 0 && fsync(fd) != 0) {
        error = errno;
    }
    // After a successful fsync an interrupted close has lost nothing (and on
    // Linux the descriptor is closed either way).
    if (close(fd) != 0 && error == 0 && errno != EINTR) {
        error = errno;
    }
    if (error == 0 && rename(temporary.c_str(), path.c_str()) != 0) {
        error = errno;
    }
    if (error != 0) {
        unlink(temporary.c_str());
    }
    return error;
}
