// The recorder's PNG settings; see png_settings.h.
#include "png_settings.h"

#include "frames/png_file.h"

namespace varnel::record {

// The image library's own choice: zlib level 1 with run-length matches, and
// the Sub filter on every row. On natural content (the PNG rows of
// bench/record_rate) it is the fastest of the settings compared, about 1.45x
// the frames a second of an explicit level with the RLE strategy, which lets
// libpng pick each row's filter and makes files a quarter smaller: at 30 fps
// and 1280x720 + 1920x1080 only the fastest kept up with room to spare. The
// files are plain PNG that every reader takes: 16-bit grey depth, 8-bit RGB
// colour.
const std::vector<int>& RecordingPngSettings() {
    static const std::vector<int> settings{};
    return settings;
}

int WriteRecordingPng(const std::string& path, const cv::Mat& picture) {
    return WritePngFileWith(path, picture, RecordingPngSettings());
}

} // namespace varnel::record
