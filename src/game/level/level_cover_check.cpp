/*
 * Decides whether a level's cover may be published, and returns either one message for the user or
 * the bytes of the image. The check first compares the hash stored in the level with the level's
 * present fingerprint, then measures and reads the file, and last passes the bytes to image_error.
 * That function judges the content alone and can be used without a level. Each stage stops at its
 * first failure, so cheap tests spare the costly ones.
 */
#include "game/level/level_cover_check.h"

#include <cmath>
#include <optional>

#include "engine/io/file_system.h"
#include "engine/io/image.h"
#include "engine/io/unicode.h"
#include "game/level/jpeg_marker_walker.h"
#include "game/level/level_value_reader.h"
#include "game/level/velmora_level_definition.h"

namespace velmora {

namespace {

constexpr const char *NO_COVER = "Capture a level cover before publishing.";
constexpr const char *CHANGED =
    "The level changed after its cover was captured. Capture a new cover before publishing.";
constexpr const char *TOO_LARGE =
    "The level cover is missing, unreadable or too large. Capture a new cover.";
constexpr const char *UNREADABLE = "The level cover could not be read. Capture a new cover.";
constexpr const char *NOT_AN_IMAGE =
    "The level cover is not a valid image. Capture a new cover before publishing.";
constexpr const char *WRONG_FRAME =
    "The level cover must use a 16:9 frame between 320 x 180 and 1920 x 1080. Capture a new "
    "cover.";

enum class Kind { Unknown, Jpeg, Png, WebP };

// Told by the first bytes alone; the file name does not matter.
Kind kind_of(std::string_view bytes) {
    // The length is tested first because substr throws when the offset lies beyond the end, as it
    // could for short data at offset 8.
    auto starts = [&](std::string_view prefix, std::size_t at = 0) {
        return bytes.size() >= at + prefix.size() && bytes.substr(at, prefix.size()) == prefix;
    };
    if (starts("\xFF\xD8\xFF")) return Kind::Jpeg;
    if (starts("\x89PNG\r\n\x1A\n")) return Kind::Png;
    // Bytes 4 to 7 hold the RIFF size, which is not compared.
    if (starts("RIFF") && starts("WEBP", 8)) return Kind::WebP;
    return Kind::Unknown;
}

// The range tests come first, so the height is not zero when it divides. The casts matter: as
// integers, 1280 / 720 and 1024 / 768 would both give 1 instead of 1.778 and 1.333.
bool frame_fits(int width, int height) {
    if (width < LevelCoverCheck::MIN_WIDTH || width > LevelCoverCheck::MAX_WIDTH) return false;
    if (height < LevelCoverCheck::MIN_HEIGHT || height > LevelCoverCheck::MAX_HEIGHT) return false;
    const double ratio = static_cast<double>(width) / static_cast<double>(height);
    return std::fabs(ratio - LevelCoverCheck::ASPECT) <= LevelCoverCheck::ASPECT_TOLERANCE;
}

CoverCheckResult failed(const char *message) {
    CoverCheckResult result;
    result.add(message);
    return result;
}

}  // namespace

// Returns an empty string for an acceptable picture.
std::string LevelCoverCheck::image_error(std::string_view bytes) {
    const Kind kind = kind_of(bytes);
    if (kind == Kind::Unknown) return NOT_AN_IMAGE;
    // The JPEG decoder fills a cut-off file with grey and cannot read arithmetic coding; the
    // marker walk refuses both before any pixel is decoded.
    if (kind == Kind::Jpeg && !JpegMarkerWalker::is_complete(bytes)) return NOT_AN_IMAGE;
    std::optional<std::pair<int, int>> stated = engine::Image::probe_size(bytes);
    if (!stated || stated->first <= 0 || stated->second <= 0) return NOT_AN_IMAGE;
    // A header that states a size outside the frame gets its answer without a decode, so a small
    // file cannot make the check allocate a huge picture.
    if (!frame_fits(stated->first, stated->second)) return WRONG_FRAME;
    std::optional<engine::Image> image =
        engine::Image::decode(bytes, engine::ImageLimits{MAX_WIDTH, MAX_HEIGHT});
    if (!image || image->empty()) return NOT_AN_IMAGE;
    // The decoded size is judged as well, since the earlier test saw only what the header states.
    if (!frame_fits(image->width(), image->height())) return WRONG_FRAME;
    return "";
}

CoverCheckResult LevelCoverCheck::check(const engine::Json &level,
                                        const std::string &thumbnail_path) {
    const engine::Json *marker_value = LevelValueReader::member(level, "thumbnail_hash");
    // A hash that is absent, not a string or only blanks counts as no cover.
    const std::string marker = marker_value && marker_value->is_string()
                                   ? engine::trim_text(marker_value->get<std::string>())
                                   : std::string();
    if (marker.empty()) return failed(NO_COVER);
    // Compared with the level as it is now, so a level whose fingerprint has changed since the
    // hash was stored needs a new cover, even if the image file is fine.
    if (marker != VelmoraLevelDefinition::geometry_fingerprint(level)) return failed(CHANGED);

    if (thumbnail_path.empty() || !engine::file_exists(thumbnail_path)) return failed(NO_COVER);
    // Measured before reading, so an oversized file is turned down without being loaded.
    std::optional<std::int64_t> length = engine::file_length(thumbnail_path);
    if (!length || *length <= 0 || *length > VelmoraLevelDefinition::MAX_COVER_BYTES)
        return failed(TOO_LARGE);
    // The limit is passed again because the file can change between measuring and reading.
    engine::FileReadResult read = engine::read_file(
        thumbnail_path, static_cast<std::size_t>(VelmoraLevelDefinition::MAX_COVER_BYTES));
    if (read.error != engine::OK || read.bytes.empty()) return failed(UNREADABLE);

    const std::string error = image_error(read.bytes);
    if (!error.empty()) {
        CoverCheckResult result;
        result.add(error);
        return result;
    }
    CoverCheckResult result;
    // Hands over the very bytes that were checked, so the caller need not read the file again. A
    // result with bytes carries no message.
    result.bytes = std::move(read.bytes);
    return result;
}

}  // namespace velmora
