// Which puts the latency probe counts, and the frame each is measured from.
#include "latency_pairing.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using varnel::bench::PicturePairing;

// A viewer's frame as the probe sees it: the depth picture shown and put,
// then the colour picture. Stamps in microseconds.
constexpr int kDepthW = 640;
constexpr int kDepthH = 480;
constexpr int kColourW = 1280;
constexpr int kColourH = 720;

struct Counted {
    std::string window;
    std::uint64_t frame = 0;
    std::int64_t ageUs = 0;
    bool operator==(const Counted&) const = default;
};

std::optional<Counted> Put(PicturePairing& pairing, int w, int h, std::int64_t nowUs) {
    const auto handed = pairing.Put(w, h, nowUs);
    if (!handed) {
        return std::nullopt;
    }
    return Counted{std::string(handed->window), handed->frameNumber, handed->ageUs};
}

std::ostream& operator<<(std::ostream& os, const Counted& c) {
    return os << c.window << " frame " << c.frame << " age " << c.ageUs;
}

TEST(LatencyPairing, EachPictureCountsAtItsFirstPutWithItsOwnFrameAge) {
    PicturePairing pairing;
    pairing.Fetched(7, 1000);
    pairing.Shown("dep", kDepthW, kDepthH);
    EXPECT_EQ(Put(pairing, kDepthW, kDepthH, 1800), (Counted{"dep", 7, 800}));
    pairing.Shown("main", kColourW, kColourH);
    EXPECT_EQ(Put(pairing, kColourW, kColourH, 5200), (Counted{"main", 7, 4200}));
}

// Repaints that show nothing new: a second put of the same picture, an expose
// of part of a window, a put of a window of another size (the dialog).
TEST(LatencyPairing, ARepaintOfAPictureAlreadyPutDoesNotCountAgain) {
    PicturePairing pairing;
    pairing.Fetched(1, 1000);
    pairing.Shown("dep", kDepthW, kDepthH);
    EXPECT_EQ(Put(pairing, 642, 221, 1100), std::nullopt) << "a window of another size";
    ASSERT_TRUE(Put(pairing, kDepthW, kDepthH, 1500));
    EXPECT_EQ(Put(pairing, kDepthW, kDepthH, 1600), std::nullopt) << "the same picture again";
    EXPECT_EQ(Put(pairing, kColourW, kColourH, 1700), std::nullopt) << "a window never shown";
}

TEST(LatencyPairing, NothingCountsBeforeTheFirstFrame) {
    PicturePairing pairing;
    pairing.Shown("dep", kDepthW, kDepthH);
    EXPECT_EQ(Put(pairing, kDepthW, kDepthH, 100), std::nullopt);
}

// A frame whose picture was replaced before any put is not counted, and its
// stamp is not used for the picture that replaced it.
TEST(LatencyPairing, APictureReplacedBeforeItsPutCountsOnlyTheNewerFrame) {
    PicturePairing pairing;
    pairing.Fetched(1, 1000);
    pairing.Shown("dep", kDepthW, kDepthH);
    pairing.Fetched(2, 34000);
    pairing.Shown("dep", kDepthW, kDepthH);
    EXPECT_EQ(Put(pairing, kDepthW, kDepthH, 35000), (Counted{"dep", 2, 1000}));
    EXPECT_EQ(Put(pairing, kDepthW, kDepthH, 35100), std::nullopt);
}

// A frame fetched but not yet shown does not move the age of a picture
// already given to its window (a put late past the next fetch).
TEST(LatencyPairing, APutLatePastTheNextFetchIsMeasuredFromItsOwnFrame) {
    PicturePairing pairing;
    pairing.Fetched(1, 1000);
    pairing.Shown("main", kColourW, kColourH);
    pairing.Fetched(2, 34000);
    EXPECT_EQ(Put(pairing, kColourW, kColourH, 40000), (Counted{"main", 1, 39000}));
}

// A frame without a colour picture: the colour window's next repaint shows
// the older picture and does not count for the new frame.
TEST(LatencyPairing, AFrameWithoutAPictureForAWindowCountsNothingThere) {
    PicturePairing pairing;
    pairing.Fetched(1, 1000);
    pairing.Shown("dep", kDepthW, kDepthH);
    pairing.Shown("main", kColourW, kColourH);
    ASSERT_TRUE(Put(pairing, kDepthW, kDepthH, 1500));
    ASSERT_TRUE(Put(pairing, kColourW, kColourH, 4000));
    pairing.Fetched(2, 34000);
    pairing.Shown("dep", kDepthW, kDepthH);
    EXPECT_EQ(Put(pairing, kDepthW, kDepthH, 34500), (Counted{"dep", 2, 500}));
    EXPECT_EQ(Put(pairing, kColourW, kColourH, 35000), std::nullopt);
}

// Two windows of one size: puts are taken in the order the pictures were shown.
TEST(LatencyPairing, WindowsOfOneSizeArePutInTheOrderShown) {
    PicturePairing pairing;
    pairing.Fetched(3, 1000);
    pairing.Shown("main", kDepthW, kDepthH);
    pairing.Shown("dep", kDepthW, kDepthH);
    std::vector<std::string> order;
    for (const std::int64_t t : {2000, 3000}) {
        const auto counted = Put(pairing, kDepthW, kDepthH, t);
        ASSERT_TRUE(counted);
        order.push_back(counted->window);
    }
    EXPECT_EQ(order, (std::vector<std::string>{"main", "dep"}));
}

} // namespace
