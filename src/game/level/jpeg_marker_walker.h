// Reads the marker structure of JPEG data without decoding it: the frame header that states the
// picture's coding and size, and whether every segment and scan is present up to the end marker.
// Outside bytes are walked with bounds checks only; nothing is allocated.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace velmora {

class JpegMarkerWalker final {
public:
    struct Frame {
        std::uint8_t marker = 0;  // C0 baseline, C1 extended sequential, C2 progressive
        int width = 0;
        int height = 0;
    };

    // The first frame header of kind C0, C1 or C2, walking the segments from byte 2; nullopt
    // when the data does not begin FF D8, a segment is malformed or overruns the data, or an
    // end-of-image or start-of-scan marker (or the end of the data) comes first. Frames of other
    // kinds (arithmetic coding, lossless, hierarchical) are passed over like any segment, so such
    // a picture never finds its frame.
    static std::optional<Frame> sequential_frame(std::string_view bytes);

    // True when the data holds a C0, C1 or C2 frame and every segment and entropy-coded scan that
    // follows lies inside the data up to an end-of-image marker: a truncated file is refused here
    // even where a decoder would fill the missing rows with grey.
    static bool is_complete(std::string_view bytes);
};

}  // namespace velmora
