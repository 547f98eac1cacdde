// replay_source.cpp: recorded sequences; see replay_source.h.
#include "replay_source.h"

#include "image_decode.h"
#include "image_header.h"
#include "sim_config.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <system_error>

namespace mv3d::sim {
namespace {

namespace fs = std::filesystem;

std::string Lower(std::string s) {
    // The lambda takes unsigned char because std::tolower is undefined for negative values other
    // than EOF, which a plain char can hold for non-ASCII bytes.
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// Regular files of `dir` with one of `extensions`, sorted by name.
std::string ListFiles(const fs::path& dir, std::initializer_list<const char*> extensions,
                      std::vector<fs::path>& files) {
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) {
        return Quoted(dir.string()) + ": no such folder";
    }
    // The error_code forms keep the walk from throwing on a file system error. An entry whose type
    // cannot be read is skipped, and the next increment sets ec afresh, so what the check after
    // the loop sees is a failure of the walk itself.
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec)) {
            continue;
        }
        const std::string ext = Lower(it->path().extension().string());
        if (std::any_of(extensions.begin(), extensions.end(),
                        [&ext](const char* e) { return ext == e; })) {
            files.push_back(it->path());
        }
    }
    if (ec) {
        return Quoted(dir.string()) + ": cannot be read: " + ec.message();
    }
    if (files.empty()) {
        return Quoted(dir.string()) + ": no image files";
    }
    // A directory is walked in no particular order, and pairing goes by position, so both folders
    // need the same sort. Names compare as text: "10.png" comes before "9.png", so numbers in
    // names need leading zeros to play in numeric order.
    std::sort(files.begin(), files.end(),
              [](const fs::path& a, const fs::path& b) { return a.filename() < b.filename(); });
    return {};
}

// The pairs that `root`'s associations.txt lists ("time rgb-file time
// depth-file" a line, '#' comments), in its order; files it does not list are
// no part of the recording, such as those of a frame cut short by a kill.
std::string ReadAssociations(const fs::path& root, std::vector<fs::path>& depthFiles,
                             std::vector<fs::path>& colourFiles) {
    const fs::path index = root / "associations.txt";
    std::ifstream in(index);
    if (!in) {
        return index.string() + ": cannot be read";
    }
    std::string line;
    // The count also rises for skipped lines, so the number in an error message is the line's real
    // place in the file.
    for (std::size_t number = 1; std::getline(in, line); ++number) {
        // getline leaves the carriage return of a CRLF line end; without this, a blank line would
        // not look empty.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (line.empty() || line.front() == '#') {
            continue;
        }
        std::istringstream fields(line);
        std::string colourTime, colour, depthTime, depth;
        // Fields split at white space, so a file name cannot contain a space. The two times must
        // be there but are not interpreted, and anything after the fourth field is ignored.
        if (!(fields >> colourTime >> colour >> depthTime >> depth)) {
            return index.string() + ":" + std::to_string(number) +
                   ": not 'time rgb-file time depth-file'";
        }
        colourFiles.push_back(root / colour);
        depthFiles.push_back(root / depth);
    }
    if (depthFiles.empty()) {
        return index.string() + ": no pairs listed";
    }
    return {};
}

std::string SizeText(Size s) {
    return std::to_string(s.width) + "x" + std::to_string(s.height);
}

// Checks one file's header; the first file of each kind fixes the size.
std::string CheckFile(const fs::path& file, const char* kind, bool isDepth, Size& expected) {
    const std::optional<ImageHeader> h = ReadImageHeader(file);
    if (!h) {
        return Quoted(file.string()) + ": cannot be read as an image";
    }
    if (isDepth && (h->bitDepth != 16 || h->channels != 1)) {
        return Quoted(file.string()) + ": depth must be 16-bit one-channel, not " +
               std::to_string(h->bitDepth) + "-bit " + std::to_string(h->channels) + "-channel";
    }
    // Checked before the size is accepted below, because a stream's buffers are sized from it.
    if (h->size.width > kMaxSide || h->size.height > kMaxSide) {
        return Quoted(file.string()) + ": " + kind + " size " + SizeText(h->size) + " is above " +
               std::to_string(kMaxSide) + " on a side";
    }
    if (!isDepth && h->size.width % 2 != 0) {
        return Quoted(file.string()) + ": colour width " + std::to_string(h->size.width) +
               " is odd; YUV 4:2:2 needs an even width";
    }
    // Width 0 means that no file of this kind has been accepted yet. Every other check comes
    // first, so a refused file never sets the size.
    if (expected.width == 0) {
        expected = h->size;
    } else if (!(h->size == expected)) {
        return Quoted(file.string()) + ": " + kind + " size " + SizeText(h->size) +
               " differs from " + SizeText(expected) + " of the first " + kind + " file";
    }
    return {};
}

} // namespace

// m_broken is sized from the member m_pairs, not from the parameter, which has been moved from by
// then. This relies on m_pairs being declared before m_broken.
Recording::Recording(Size depthSize, Size colourSize, std::vector<Pair> pairs)
    : m_depthSize(depthSize), m_colourSize(colourSize), m_pairs(std::move(pairs)),
      m_broken(m_pairs.size(), false) {}

// Test and set happen under one lock, so when two streams fail on the same pair, one of them gets
// true. The count thus rises once per pair, which lets AllBroken compare it with the number of
// pairs.
bool Recording::MarkBroken(std::size_t i) {
    varnel::MutexLock lock(m_mutex);
    if (m_broken[i]) {
        return false;
    }
    m_broken[i] = true;
    ++m_brokenCount;
    return true;
}

bool Recording::IsBroken(std::size_t i) const {
    // Needed even to read one flag: vector<bool> packs its flags into shared words, so marking
    // another pair could touch the same memory.
    varnel::MutexLock lock(m_mutex);
    return m_broken[i];
}

bool Recording::AllBroken() const {
    varnel::MutexLock lock(m_mutex);
    return m_brokenCount == m_pairs.size();
}

// Gathers two parallel lists of files, then checks them pair by pair and stops at the first error.
// The recording is set only when every file has passed, and it has at least one pair, since both
// ways of listing refuse an empty result.
RecordingResult ListRecording(const std::string& folder) {
    RecordingResult result;
    const fs::path root(folder);
    std::vector<fs::path> depthFiles, colourFiles;
    std::error_code ec;
    // Once the index is found, an error in it ends the listing; the two folders are not tried
    // instead. If the lookup itself fails, exists gives false and the folders are used.
    if (fs::exists(root / "associations.txt", ec)) {
        result.error = ReadAssociations(root, depthFiles, colourFiles);
    } else {
        // No index: the two folders' files, paired in name order.
        result.error = ListFiles(root / "depth", {".png"}, depthFiles);
        if (result.error.empty()) {
            result.error = ListFiles(root / "rgb", {".png", ".jpg", ".jpeg"}, colourFiles);
        }
    }
    if (!result.error.empty()) {
        return result;
    }
    if (depthFiles.size() != colourFiles.size()) {
        result.error = Quoted(folder) + ": " + std::to_string(depthFiles.size()) +
                       " depth files but " + std::to_string(colourFiles.size()) + " colour files";
        return result;
    }
    // Both sizes live across the whole loop: the first pair fills them in and later pairs are
    // compared with them.
    Size depthSize, colourSize;
    std::vector<Recording::Pair> pairs;
    pairs.reserve(depthFiles.size());
    for (std::size_t i = 0; i < depthFiles.size(); ++i) {
        result.error = CheckFile(depthFiles[i], "depth", true, depthSize);
        if (result.error.empty()) {
            result.error = CheckFile(colourFiles[i], "colour", false, colourSize);
        }
        if (!result.error.empty()) {
            return result;
        }
        pairs.push_back({depthFiles[i], colourFiles[i]});
    }
    result.recording = std::make_shared<Recording>(depthSize, colourSize, std::move(pairs));
    return result;
}

bool ReplaySource::Render(uint64_t n, uint16_t* depth, uint8_t* yuyv) {
    Recording& r = *m_recording;
    // With 3 pairs, frame 7 shows pair 1. The division needs at least one pair, which
    // ListRecording ensures.
    const std::size_t i = static_cast<std::size_t>(n % r.Pairs().size());
    // False makes the producer drop this frame number and go on; it then asks Exhausted, which
    // ends the frames once every pair is broken.
    if (r.IsBroken(i)) {
        return false;
    }
    // A file that decodes to something else than its header said is as broken
    // as one that does not decode at all.
    const Recording::Pair& pair = r.Pairs()[i];
    const fs::path* broken = nullptr;
    // A null buffer means that image is not wanted, so its file is not decoded and cannot break
    // the pair. After a depth failure the colour is not tried. Either failure marks the whole
    // pair, for every stream that shares the recording.
    if (depth && !DecodeDepthPng(pair.depth, r.DepthSize(), depth)) {
        broken = &pair.depth;
    } else if (yuyv && !DecodeColour(pair.colour, r.ColourSize(), yuyv, m_bgr)) {
        broken = &pair.colour;
    }
    if (!broken) {
        return true;
    }
    // Two streams may both get here with the same pair; only the one that marks it first writes
    // the line.
    if (r.MarkBroken(i)) {
        std::fprintf(stderr, "MV3D_SIM: %s: cannot be decoded; its frames are skipped\n",
                     Quoted(broken->string()).c_str());
    }
    return false;
}

} // namespace mv3d::sim
