// Files written whole: encode in memory, write beside the final name, then
// rename, so a full disk, a kill or a second writer never leaves a partial
// file under a name the user sees.
#include "frames/png_file.h"

#include <windows.h>

#include <opencv2/imgcodecs.hpp>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <exception>
#include <filesystem>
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
    name += std::to_string(GetCurrentProcessId());
    name += '.';
    name += std::to_string(g_nTemporaryFiles.fetch_add(1));
    name += ".tmp";
    return (target.parent_path() / name).string();
}

// WriteFile takes at most a DWORD of bytes at a time.
constexpr std::size_t kMostBytesPerWrite = std::size_t{1} << 30;

int WriteAll(HANDLE hFile, const unsigned char* pData, std::size_t nBytes) {
    while (nBytes > 0) {
        const DWORD nChunk = static_cast<DWORD>(std::min(nBytes, kMostBytesPerWrite));
        DWORD nWritten = 0;
        if (!WriteFile(hFile, pData, nChunk, &nWritten, nullptr)) {
            return static_cast<int>(GetLastError());
        }
        pData += nWritten;
        nBytes -= nWritten;
    }
    return 0;
}

} // namespace

int WritePngFile(const std::string& path, const cv::Mat& picture) {
    return WritePngFileWith(path, picture, {});
}

int WritePngFileWith(const std::string& path, const cv::Mat& picture,
                     const std::vector<int>& params) {
    std::vector<unsigned char> bytes;
    try {
        if (!cv::imencode(".png", picture, bytes, params)) {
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
    HANDLE hFile = INVALID_HANDLE_VALUE;
    for (int nTry = 0; hFile == INVALID_HANDLE_VALUE && nTry < kTemporaryNameTries; ++nTry) {
        temporary = TemporaryNameFor(path);
        hFile = CreateFileA(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
        if (hFile == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) {
            return static_cast<int>(GetLastError());
        }
    }
    if (hFile == INVALID_HANDLE_VALUE) {
        return EEXIST;
    }
    int error = WriteAll(hFile, static_cast<const unsigned char*>(pData), nBytes);
    // The data must be on disk before the name points at it, or a crash could
    // leave an empty file under the final name.
    if (error == 0 && !FlushFileBuffers(hFile)) {
        error = static_cast<int>(GetLastError());
    }
    if (!CloseHandle(hFile) && error == 0) {
        error = static_cast<int>(GetLastError());
    }
    if (error == 0 && !MoveFileExA(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        error = static_cast<int>(GetLastError());
    }
    if (error != 0) {
        DeleteFileA(temporary.c_str());
    }
    return error;
}
