// The render area's files in the resource loader. Pictures become textures with their pixels on
// the CPU, which the renderer uploads on first use on the main thread; materials and shaders come
// from their text forms (material_text.h).
#include "engine/core/log.h"
#include "engine/io/image.h"
#include "engine/render/material_text.h"
#include "engine/render/texture.h"
#include "engine/resource/engine_formats.h"
#include "engine/resource/resource_loader.h"

namespace engine {

namespace {

Error load_texture(std::string_view bytes, const std::string &path, ResourceRef &out) {
    std::optional<Image> image = Image::decode(bytes);
    if (!image) {
        log_error("Unable to decode the picture %s", path);
        return ERR_FILE_CORRUPT;
    }
    std::shared_ptr<Texture> texture = Texture::from_image(*image);
    if (!texture) return ERR_FILE_CORRUPT;
    out = ResourceRef(std::move(texture));
    return OK;
}

}  // namespace

void register_render_formats(ResourceLoader &loader) {
    for (const char *ext : {"png", "jpg", "jpeg", "webp", "svg"})
        loader.add_format(ext, load_texture);
    loader.add_format("material", load_material_text);
    loader.add_format("shader", load_shader_source);
}

}  // namespace engine
