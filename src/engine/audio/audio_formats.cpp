// Sounds in the resource loader: MP3, WAV and Ogg Vorbis files become audio streams.
#include "engine/audio/audio_stream.h"
#include "engine/core/log.h"
#include "engine/resource/engine_formats.h"
#include "engine/resource/resource_loader.h"

namespace engine {

namespace {

Error load_audio(std::string_view bytes, const std::string &path, ResourceRef &out) {
    std::string problem;
    std::shared_ptr<AudioStream> stream =
        AudioStream::load_bytes(std::vector<uint8_t>(bytes.begin(), bytes.end()), path, &problem);
    if (!stream) {
        log_error("Unable to decode the sound %s: %s", path, problem);
        return ERR_FILE_CORRUPT;
    }
    stream->set_path(path);
    out = ResourceRef(std::move(stream));
    return OK;
}

}  // namespace

void register_audio_formats(ResourceLoader &loader) {
    for (const char *ext : {"mp3", "wav", "ogg"}) loader.add_format(ext, load_audio);
}

}  // namespace engine
