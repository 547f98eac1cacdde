// The recorder from start to end; see recorder.h.
#include "recorder.h"

#include "camera_session.h"
#include "disk_reserve.h"
#include "fetch_loop.h"
#include "index_files.h"
#include "options.h"
#include "output_folder.h"
#include "progress_line.h"
#include "stop_signals.h"
#include "writer_queue.h"

#include <chrono>
#include <cstdio>
#include <system_error>
#include <unistd.h>

namespace varnel::record {
namespace {

std::string ErrorText(int error) {
    return std::error_code(error, std::generic_category()).message();
}

void Say(const std::string& line) {
    std::fprintf(stderr, "varnel-record: %s\n", line.c_str());
}

// Records until the loop ends, then writes out the queue and the index
// files. Returns whether everything went as asked.
bool Record(CameraSession& camera, const RecordOptions& options,
            const CSnapshotWriter::WriteFunction& writeFile) {
    const std::filesystem::path folder(options.folder);
    DiskReserve reserve(folder);
    WriterQueue queue(folder, kWriterThreads, kQueueCapacity, writeFile);
    ProgressLine progress(stderr, isatty(STDERR_FILENO) == 1);

    const auto start = std::chrono::steady_clock::now();
    const LoopResult loop = RunFetchLoop(camera, queue, reserve, kQueueCapacity, options, progress);
    queue.Finish();
    // Frames written a second, from the stream's start to the last file.
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    reserve.Free();
    const std::vector<WrittenFrame> written = queue.Written();
    const std::string indexError = WriteIndexFiles(folder, written);

    const double fps = seconds > 0 ? static_cast<double>(written.size()) / seconds : 0;
    progress.Finish({written.size(), fps, 0, loop.dropped});

    bool ok = indexError.empty();
    // A write may also fail while the queue is written out after the loop.
    if (const std::optional<WriteFailure> failure = queue.Failure()) {
        Say("cannot write " + failure->path + ": " + ErrorText(failure->error) +
            "; stopped, the frames written before it are kept");
        ok = false;
    } else if (loop.end == LoopEnd::NoIndexRoom) {
        Say("no room for the index files in " + folder.string() + ": " + ErrorText(loop.error) +
            "; stopped, the frames written before it are kept");
        ok = false;
    }
    if (loop.end == LoopEnd::CameraSilent) {
        std::fprintf(stderr, "ERR FetchFrame()\n");
        ok = false;
    }
    if (!indexError.empty()) {
        Say(indexError);
    }
    return ok;
}

} // namespace

int RunRecorder(const std::vector<std::string>& args,
                const CSnapshotWriter::WriteFunction& writeFile) {
    const ParsedOptions parsed = ParseOptions(args);
    if (parsed.help) {
        std::printf("%s\n", UsageLine());
        return 0;
    }
    if (!parsed.error.empty()) {
        Say(parsed.error);
        std::fprintf(stderr, "%s\n", UsageLine());
        return 2;
    }
    const RecordOptions& options = parsed.options;
    if (const std::string error = PrepareOutputFolder(options.folder, options.force);
        !error.empty()) {
        Say(error);
        return 1;
    }

    InstallStopSignals();
    CameraSession camera;
    if (!camera.Open()) {
        return 1;
    }
    const bool recorded = Record(camera, options, writeFile);
    const bool closed = camera.Close();
    return recorded && closed ? 0 : 1;
}

} // namespace varnel::record
