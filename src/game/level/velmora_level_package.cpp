#include "game/level/velmora_level_package.h"

#include <optional>

#include "engine/io/base64.h"
#include "engine/io/image.h"
#include "engine/io/safe_format.h"
#include "engine/io/sha256.h"
#include "engine/io/translation_server.h"
#include "engine/io/unicode.h"
#include "game/level/jpeg_marker_walker.h"
#include "game/level/level_storage.h"
#include "game/level/level_value_reader.h"
#include "game/level/velmora_level_definition.h"

namespace velmora {

namespace {

using Definition = VelmoraLevelDefinition;
using Reader = LevelValueReader;

constexpr int MAX_COVER_WIDTH = 1920;
constexpr int MAX_COVER_HEIGHT = 1080;

// Members of a level that must be texts when they are present at all.
constexpr const char *TEXT_MEMBERS[] = {"schema",      "level_id",   "title",
                                        "creator",     "created_at", "updated_at",
                                        "environment", "music",      "thumbnail_hash"};

LevelPackageResult failure(std::string message) {
    LevelPackageResult result;
    result.error = std::move(message);
    return result;
}

std::string joined(const ValidationResult &validation) {
    std::string text;
    for (const std::string &message : validation.errors) {
        if (!text.empty()) text += ' ';
        text += message;
    }
    return text;
}

bool decodes_as_jpeg(std::string_view bytes) {
    if (engine::Image::detect_format(bytes) != engine::Image::Format::Jpeg) return false;
    if (!JpegMarkerWalker::is_complete(bytes)) return false;
    std::optional<engine::Image> image =
        engine::Image::decode(bytes, engine::ImageLimits{MAX_COVER_WIDTH, MAX_COVER_HEIGHT});
    return image && !image->empty();
}

// The compact canonical text of a cleaned record without its identity, dates, test flag, cover
// marker and rights, hashed as it is written: the objects come one at a time, so the cleaned
// list is never held whole for it.
class ContentIdWriter {
public:
    // `head` is the cleaned record with an empty object list.
    explicit ContentIdWriter(engine::Json head) : _head(std::move(head)) {
        for (const char *key :
             {"level_id", "created_at", "updated_at", "test_passed", "thumbnail_hash", "rights"})
            _head.erase(key);
        _text += '{';
        for (const auto &[key, value] : _head.items()) {
            _member(key);
            if (key == "objects") {
                _text += '[';
                return;
            }
            _write(value);
        }
    }

    void add(const engine::Json &object) {
        if (_objects++ > 0) _text += ',';
        _write(object);
        if (_text.size() >= PIECE) {
            _digest.update(_text);
            _text.clear();
        }
    }

    std::string finish() {
        _text += ']';
        bool after = false;
        for (const auto &[key, value] : _head.items()) {
            if (after) {
                _member(key);
                _write(value);
            }
            after = after || key == "objects";
        }
        _text += '}';
        _digest.update(_text);
        return "import-" + _digest.finish_hex();
    }

private:
    // Kept below this, the text is handed to the digest in pieces.
    static constexpr std::size_t PIECE = 64 * 1024;

    void _member(const std::string &key) {
        if (_members++ > 0) _text += ',';
        _write(engine::Json(key));
        _text += ':';
    }
    void _write(const engine::Json &value) {
        engine::append_canonical_json(_text, value, engine::JsonForm::Compact,
                                      engine::JsonReals::RoundTrip);
    }

    engine::Json _head;
    engine::Sha256 _digest;
    std::string _text;
    int _members = 0, _objects = 0;
};

}  // namespace

std::string VelmoraLevelPackage::content_id(const engine::Json &level) {
    ContentIdWriter writer(LevelStorage::sanitize_head(level));
    LevelStorage::for_each_clean_object(level, [&](engine::Json &&object) { writer.add(object); });
    return writer.finish();
}

LevelPackageResult VelmoraLevelPackage::encode(const engine::Json &level, std::string_view cover) {
    ValidationResult validation = Definition::validate(level);
    if (!validation.valid) return failure(joined(validation));
    engine::Json cleaned = Definition::sanitize_for_storage(level);
    // Cutting ids to their stored length can make two of them equal; such a file would be
    // refused by every reader, so it is not written.
    if (!Definition::validate(cleaned).valid)
        return failure(engine::tr("The level contains conflicting object identifiers."));
    if (!cover.empty() && !jpeg_fits(cover))
        return failure(engine::tr("The cover must be a JPEG image up to 1920 × 1080."));

    engine::Json envelope = engine::Json::object();
    envelope["format"] = FORMAT;
    envelope["version"] = VERSION;
    envelope["level"] = cleaned;
    if (!cover.empty()) {
        envelope["thumbnail"] = {{"mime_type", "image/jpeg"},
                                 {"base64", engine::base64_encode(cover)}};
    }
    std::string text =
        engine::canonical_json(envelope, engine::JsonForm::Tabs, engine::JsonReals::RoundTrip);
    if (text.size() > MAX_TEXT_BYTES)
        return failure(engine::tr("This shared file exceeds the 16 MiB import safety limit."));
    // The envelope is one level deeper than the level it wraps: a level nested up to the
    // readers' limit would make a file that no reader, this one included, accepts.
    if (!engine::json_nesting_within(text))
        return failure(engine::tr("The level is nested too deeply to be shared."));

    LevelPackageResult result;
    result.ok = true;
    result.text = std::move(text);
    result.file_name = file_name(cleaned["title"].get<std::string>());
    return result;
}

LevelPackageResult VelmoraLevelPackage::decode(std::string_view text) {
    if (text.empty() || text.size() > MAX_TEXT_BYTES)
        return failure(engine::tr("Choose a non-empty .velmora text file smaller than 16 MiB."));
    engine::JsonParseResult parsed = engine::parse_json(text);
    if (!parsed.ok || !parsed.value.is_object())
        return failure(engine::tr("This file is not valid .velmora JSON text."));

    // Owned here: the cleaned record is made from the parsed one's parts.
    engine::Json &root = parsed.value;
    const bool is_envelope = root.contains("format");
    engine::Json *level = &root;
    if (is_envelope) {
        // Only the version itself: a fractional number is another version, not a rounded one.
        const std::optional<double> version = Reader::number(Reader::member(root, "version"));
        if (Reader::text_form(Reader::member(root, "format")) != FORMAT || !version ||
            *version != static_cast<double>(VERSION))
            return failure(engine::tr("This shared level format or version is not supported."));
        level = Reader::member(root, "level");
        if (!level || !level->is_object())
            return failure(engine::tr("The shared file has no level."));
    }

    for (const char *key : TEXT_MEMBERS) {
        auto it = level->find(key);
        if (it != level->end() && !it->is_string())
            return failure(
                engine::safe_format(engine::tr("The level contains an invalid %s field."), {key}));
    }
    if (!Reader::is_number(Reader::member(*level, "schema_version")))
        return failure(engine::tr("The level version is invalid."));
    ValidationResult validation = Definition::validate(*level);
    if (!validation.valid) return failure(joined(validation));

    std::string cover;
    if (is_envelope && root.contains("thumbnail")) {
        const engine::Json &thumbnail = root["thumbnail"];
        const engine::Json *mime = Reader::member(thumbnail, "mime_type");
        const engine::Json *base64 = Reader::member(thumbnail, "base64");
        if (!thumbnail.is_object() || !mime || *mime != "image/jpeg" || !base64 ||
            !base64->is_string())
            return failure(engine::tr("The shared cover is invalid."));
        std::optional<std::string> bytes =
            engine::base64_decode(base64->get_ref<const std::string &>());
        if (!bytes) return failure(engine::tr("The shared cover is invalid."));
        if (!jpeg_fits(*bytes))
            return failure(engine::tr("The shared cover is invalid or too large."));
        if (!decodes_as_jpeg(*bytes))
            return failure(engine::tr("The shared cover could not be read."));
        cover = std::move(*bytes);
    }

    // The cleaned record and the content id of it in one walk over the objects: each object is
    // cleaned where it lies, and the id takes it as content_id(cleaned) would clean it once more.
    engine::Json cleaned = LevelStorage::sanitize_head(*level);
    ContentIdWriter id(LevelStorage::sanitize_head(cleaned));
    engine::Json *input = Reader::member(*level, "objects");
    if (input && input->is_array()) {
        engine::Json &objects = cleaned["objects"];
        objects = std::move(*input);
        engine::Json twice;
        LevelStorage::clean_list_in_place(objects, [&](const engine::Json &once) {
            if (LevelStorage::cleans_to_itself(once))
                id.add(once);
            else if (LevelStorage::clean_object(once, twice))
                id.add(twice);
        });
    }
    if (!Definition::validate(cleaned).valid)
        return failure(engine::tr("The level contains conflicting object identifiers."));

    LevelPackageResult result;
    result.ok = true;
    result.content_id = id.finish();
    result.level = std::move(cleaned);
    result.cover = std::move(cover);
    return result;
}

std::string VelmoraLevelPackage::file_name(std::string_view title) {
    std::string name = engine::trim_text(title);
    for (char &c : name) {
        const auto code = static_cast<unsigned char>(c);
        if (code < 32 || c == '/' || c == '\\' || c == ':' || c == '*' || c == '?' || c == '"' ||
            c == '<' || c == '>' || c == '|')
            c = '_';
    }
    name = engine::trim_text(name);
    if (!name.empty() && name.back() == '.') name.pop_back();
    name = engine::utf8_cut(name, MAX_FILE_NAME_LENGTH);
    if (name.empty()) name = "Level";
    return name + Definition::FILE_EXTENSION;
}

bool VelmoraLevelPackage::jpeg_fits(std::string_view bytes) {
    if (bytes.size() > MAX_THUMBNAIL_BYTES) return false;
    std::optional<JpegMarkerWalker::Frame> frame = JpegMarkerWalker::sequential_frame(bytes);
    return frame && frame->width > 0 && frame->height > 0 && frame->width <= MAX_COVER_WIDTH &&
           frame->height <= MAX_COVER_HEIGHT;
}

}  // namespace velmora
