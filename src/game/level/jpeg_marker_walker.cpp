#include "game/level/jpeg_marker_walker.h"

#include <cstddef>

namespace velmora {

namespace {

constexpr std::uint8_t SOI = 0xD8;
constexpr std::uint8_t EOI = 0xD9;
constexpr std::uint8_t SOS = 0xDA;
constexpr std::uint8_t TEM = 0x01;

bool is_restart(std::uint8_t marker) {
    return marker >= 0xD0 && marker <= 0xD7;
}
bool is_wanted_frame(std::uint8_t marker) {
    return marker >= 0xC0 && marker <= 0xC2;
}
bool stands_alone(std::uint8_t marker) {
    return marker == TEM || is_restart(marker);
}
// Frame headers of every coding; C4, C8 and CC share the range but are tables and a reserved code.
bool is_frame(std::uint8_t marker) {
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

std::uint8_t byte_at(std::string_view bytes, std::size_t pos) {
    return static_cast<std::uint8_t>(bytes[pos]);
}

int big_endian_16(std::string_view bytes, std::size_t pos) {
    return (byte_at(bytes, pos) << 8) | byte_at(bytes, pos + 1);
}

// Walks marker segments. `pos` stands on the FF of a marker; on success it is left on the first
// byte after the marker code and the code is returned. Extra FF fill bytes are skipped.
std::optional<std::uint8_t> read_marker(std::string_view bytes, std::size_t &pos) {
    if (pos >= bytes.size() || byte_at(bytes, pos) != 0xFF) return std::nullopt;
    while (pos < bytes.size() && byte_at(bytes, pos) == 0xFF) ++pos;
    if (pos >= bytes.size()) return std::nullopt;
    const std::uint8_t marker = byte_at(bytes, pos);
    if (marker == 0x00) return std::nullopt;  // a stuffed zero is no marker outside a scan
    ++pos;
    return marker;
}

// `pos` stands on a segment's length; moves it past the segment. False when the length is below
// 2 or the segment does not fit.
bool skip_segment(std::string_view bytes, std::size_t &pos, int *length_out = nullptr) {
    if (bytes.size() - pos < 2) return false;
    const int length = big_endian_16(bytes, pos);
    if (length < 2 || static_cast<std::size_t>(length) > bytes.size() - pos) return false;
    if (length_out) *length_out = length;
    pos += static_cast<std::size_t>(length);
    return true;
}

// `pos` stands on the first byte of entropy-coded data; moves it onto the FF of the marker that
// ends the scan. Stuffed zeros and restart markers belong to the scan. False at the end of data.
bool skip_scan_data(std::string_view bytes, std::size_t &pos) {
    while (pos < bytes.size()) {
        if (byte_at(bytes, pos) != 0xFF) {
            ++pos;
            continue;
        }
        std::size_t next = pos + 1;
        while (next < bytes.size() && byte_at(bytes, next) == 0xFF) ++next;
        if (next >= bytes.size()) return false;
        const std::uint8_t code = byte_at(bytes, next);
        if (code == 0x00 || is_restart(code)) {
            pos = next + 1;
            continue;
        }
        pos = next - 1;  // the last FF before the code
        return true;
    }
    return false;
}

}  // namespace

std::optional<JpegMarkerWalker::Frame> JpegMarkerWalker::sequential_frame(std::string_view bytes) {
    if (bytes.size() < 2 || byte_at(bytes, 0) != 0xFF || byte_at(bytes, 1) != SOI)
        return std::nullopt;
    std::size_t pos = 2;
    while (true) {
        std::optional<std::uint8_t> marker = read_marker(bytes, pos);
        if (!marker || *marker == EOI || *marker == SOS) return std::nullopt;
        if (stands_alone(*marker)) continue;
        const std::size_t segment = pos;
        int length = 0;
        if (!skip_segment(bytes, pos, &length)) return std::nullopt;
        if (!is_wanted_frame(*marker)) continue;
        if (length < 8) return std::nullopt;
        Frame frame;
        frame.marker = *marker;
        frame.height = big_endian_16(bytes, segment + 3);
        frame.width = big_endian_16(bytes, segment + 5);
        return frame;
    }
}

bool JpegMarkerWalker::is_complete(std::string_view bytes) {
    if (!sequential_frame(bytes)) return false;
    std::size_t pos = 2;
    bool seen_scan = false;
    while (true) {
        std::optional<std::uint8_t> marker = read_marker(bytes, pos);
        if (!marker) return false;
        if (*marker == EOI) return seen_scan;
        if (*marker == SOI) return false;
        if (stands_alone(*marker)) continue;
        // A second frame of a coding the decoder cannot read makes the file unusable as a whole.
        if (is_frame(*marker) && !is_wanted_frame(*marker)) return false;
        if (!skip_segment(bytes, pos)) return false;
        if (*marker == SOS) {
            seen_scan = true;
            if (!skip_scan_data(bytes, pos)) return false;
        }
    }
}

}  // namespace velmora
