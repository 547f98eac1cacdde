// The recorder from start to end; see recorder.h.
#include "recorder.h"

#include "description.h"
#include "fetch_loop.h"
#include "options.h"
#include "output_folder.h"
#include "plain_line_ends.h"
#include "progress_line.h"
#include "recording.h"
#include "stop_signals.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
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

// Closes what OpenPlainLineEnds made; stderr itself stays open.
void ClosePlainLineEnds(std::FILE* stream) {
    if (stream != stderr) {
        std::fclose(stream);
    }
}

std::string TextField(const char* field, std::size_t size) {
    return std::string(field, strnlen(field, size));
}

// Records until the loop ends, then writes out the queue and the index
// files. Returns whether everything went as asked.
bool Record(CCameraSession& camera, const RecordOptions& options,
            const CSnapshotWriter::WriteFunction& writeFile) {
    const std::filesystem::path folder(options.folder);
    Description description;
    description.program = std::string("varnel-record ") + VARNEL_RECORD_VERSION;
    description.started = std::chrono::duration_cast<std::chrono::microseconds>(
                              std::chrono::system_clock::now().time_since_epoch())
                              .count();
    const Mv3dDeviceRecord& device = camera.Device();
    description.cameraModel = TextField(device.name, sizeof device.name);
    description.cameraSerial = TextField(device.serialNumber, sizeof device.serialNumber);
    description.depthUnitsPerMetre = options.depthScale;
    Recording recording(folder, std::move(description), kWriterThreads, kQueueCapacity, writeFile);
    ProgressLine progress(stderr, isatty(STDERR_FILENO) == 1);

    const auto start = std::chrono::steady_clock::now();
    const LoopResult loop = RunFetchLoop(camera, recording, options, progress);
    const std::string finishError = recording.Finish(loop.dropped, loop.droppedByCamera);
    // Frames written a second, from the stream's start to the last file.
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const std::uint64_t written = recording.Written();
    const double fps = seconds > 0 ? static_cast<double>(written) / seconds : 0;
    progress.Finish({written, fps, 0, loop.dropped});

    bool ok = finishError.empty();
    // A write may also fail while the queue is written out after the loop.
    if (const std::optional<WriteFailure> failure = recording.Failure()) {
        Say("cannot write " + failure->path + ": " + ErrorText(failure->error) +
            "; stopped, the frames written before it are kept");
        ok = false;
    } else if (loop.end == LoopEnd::NoIndexRoom) {
        Say("no room for the index files in " + folder.string() + ": " + ErrorText(loop.error) +
            "; stopped, the frames written before it are kept");
        ok = false;
    } else if (loop.end == LoopEnd::CannotBegin) {
        Say(loop.message);
        ok = false;
    }
    // No frame with a picture is a recording that failed, as the viewer's
    // fetch that sends nothing; a stop before the first frame is not.
    if (loop.end == LoopEnd::CameraSilent || (loop.end == LoopEnd::Done && loop.recorded == 0)) {
        std::fprintf(stderr, "ERR FetchFrame()\n");
        ok = false;
    }
    if (!finishError.empty()) {
        Say(finishError);
    }
    return ok;
}

} // namespace

int RunRecorder(const std::vector<std::string>& args,
                const CSnapshotWriter::WriteFunction& writeFile) {
    // Already done before the program's libraries started (main.cpp); here
    // for a program that calls this from a main of its own.
    InstallStopSignals();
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
    if (StopRequested()) {
        return 0; // stopped while starting: nothing to record, nothing made
    }
    if (const std::string error = PrepareOutputFolder(options.folder, options.force);
        !error.empty()) {
        Say(error);
        return 1;
    }

    // The session prints the viewer's lines, whose camera list ends in "\r\n".
    const std::unique_ptr<std::FILE, void (*)(std::FILE*)> lines(OpenPlainLineEnds(stderr),
                                                                 ClosePlainLineEnds);
    CCameraSession camera(lines.get());
    if (!camera.Open()) {
        return 1;
    }
    const bool recorded = Record(camera, options, writeFile);
    const bool closed = camera.Close();
    return recorded && closed ? 0 : 1;
}

} // namespace varnel::record
