// The pictures that the views keep from one image to the next. Each view
// refills its picture in place while the image size stays the same, so steady
// streaming allocates nothing; the windows copy what they show, and a snapshot
// takes a copy of its own. The frame handler owns the one set the program
// uses, in its frame state (frame_state.h). Interface thread only.
#pragma once

#include <opencv2/core.hpp>

struct CViewPictures {
    cv::Mat m_colourPicture; // B, G, R of the last colour image shown
    cv::Mat m_depthPicture;  // false colour of the last depth image, marker drawn
};
