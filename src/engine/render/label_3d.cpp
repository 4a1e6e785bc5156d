/*
 * Lays out a string and turns its glyphs into textured quads in the node's x-y plane, grouped into
 * one mesh surface per layer and atlas page. Setters that change the geometry rebuild the whole
 * mesh, while those for colours, culling, depth testing and priority restyle the existing
 * materials. _outline_surfaces runs parallel to the mesh's surfaces and tells _style which colour
 * and priority each one takes. The atlas is a single static object, and its page textures are
 * brought up to date when a rebuild asks for them.
 */
#include "engine/render/label_3d.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "engine/render/texture.h"
#include "engine/text/glyph_atlas.h"
#include "engine/text/system_fonts.h"

namespace engine {

namespace {

// Glyphs of every 3D label share one atlas; each page has a texture that follows it.
struct TextAtlas {
    GlyphAtlas atlas{1024};
    std::vector<std::shared_ptr<Texture>> textures;
    std::vector<uint64_t> versions;

    // Copies a page's pixels again only if its version has moved since the last call. The texture
    // object is kept, so materials of labels built earlier go on pointing at the current page.
    const std::shared_ptr<Texture> &texture(int page) {
        if (textures.size() < atlas.pages().size()) {
            textures.resize(atlas.pages().size());
            versions.resize(atlas.pages().size(), 0);
        }
        const GlyphAtlas::Page &p = atlas.pages()[size_t(page)];
        auto &t = textures[size_t(page)];
        if (!t || versions[size_t(page)] != p.version) {
            // Filling with 255 makes every texel white; the loop then replaces just the alpha with
            // the glyph coverage, which leaves the colour to the material's albedo.
            std::vector<uint8_t> rgba(size_t(p.width) * size_t(p.height) * 4, 255);
            for (size_t i = 0; i < p.alpha.size(); ++i) rgba[i * 4 + 3] = p.alpha[i];
            if (!t) {
                t = Texture::from_rgba(p.width, p.height, std::move(rgba));
                t->set_repeat(false);
            } else {
                t->set_pixels(p.width, p.height, std::move(rgba));
            }
            versions[size_t(page)] = p.version;
        }
        return t;
    }
};

TextAtlas &text_atlas() {
    static TextAtlas atlas;
    return atlas;
}

// One surface per layer (outline, text) and atlas page; the material tells which is which.
struct Layer {
    bool outline;
    int page;
    bool operator<(const Layer &o) const {
        // Outlines sort before text, then pages ascend: outline 0, outline 1, text 0, text 1. The
        // map walk in _rebuild adds surfaces in this order.
        return outline != o.outline ? outline > o.outline : page < o.page;
    }
};

}  // namespace

Label3D::Label3D() {
    _instance.mesh = std::make_shared<Mesh>();
    _instance.cast_shadow = false;
}

void Label3D::set_text(const std::string &text) {
    if (text == _text) return;
    _text = text;
    _rebuild();
}

void Label3D::set_font(std::shared_ptr<const Font> font) {
    _font = std::move(font);
    _rebuild();
}

void Label3D::set_font_size(int size) {
    size = std::max(1, size);
    if (size == _font_size) return;
    _font_size = size;
    _rebuild();
}

void Label3D::set_pixel_size(float metres) {
    // The lower limit keeps the quads from collapsing to zero size or being mirrored.
    metres = std::max(0.0001f, metres);
    if (metres == _pixel_size) return;
    _pixel_size = metres;
    _rebuild();
}

void Label3D::set_outline_size(int size) {
    size = std::max(0, size);
    if (size == _outline_size) return;
    _outline_size = size;
    _rebuild();
}

void Label3D::set_outline_modulate(const Color &color) {
    _outline_modulate = color;
    _update_materials();
}

void Label3D::set_modulate(const Color &color) {
    _modulate = color;
    _update_materials();
}

void Label3D::set_horizontal_alignment(HorizontalAlignment alignment) {
    if (alignment == _alignment) return;
    _alignment = alignment;
    _rebuild();
}

void Label3D::set_billboard_mode(BillboardMode mode) {
    _billboard = mode;
    _instance.billboard = mode == BillboardMode::Enabled;
}

void Label3D::set_double_sided(bool on) {
    _double_sided = on;
    _update_materials();
}

void Label3D::set_no_depth_test(bool on) {
    _no_depth_test = on;
    _update_materials();
}

void Label3D::set_render_priority(int priority) {
    _render_priority = priority;
    _update_materials();
}

void Label3D::set_outline_render_priority(int priority) {
    _outline_render_priority = priority;
    _update_materials();
}

void Label3D::_style(StandardMaterial &material, bool outline) const {
    material.unshaded = true;
    material.transparency = StandardMaterial::Transparency::Alpha;
    material.shadows_disabled = true;
    Color tint = outline ? _outline_modulate : _modulate;
    // The outline fades along with the text: alphas of 0.5 and 0.5 give an outline alpha of 0.25.
    if (outline) tint.a *= _modulate.a;
    material.albedo_color = tint;
    material.cull = _double_sided ? CullMode::Disabled : CullMode::Back;
    material.no_depth_test = _no_depth_test;
    material.set_render_priority(outline ? _outline_render_priority : _render_priority);
}

void Label3D::_update_materials() {
    Mesh &mesh = *_instance.mesh;
    for (int s = 0; s < mesh.get_surface_count(); ++s)
        if (auto *m = dynamic_cast<StandardMaterial *>(mesh.surface_get_material(s).get()))
            _style(*m, _outline_surfaces[size_t(s)]);
}

void Label3D::_rebuild() {
    Mesh &mesh = *_instance.mesh;
    // Cleared before the early returns, so an empty text or a missing font leaves no surfaces or
    // box from the previous text.
    mesh.clear_surfaces();
    _outline_surfaces.clear();
    _instance.custom_aabb = AABB();
    if (_text.empty()) return;
    // Without a font of its own the label draws with the installed fallback, the interface's
    // font, so the project's chain serves 3D text too.
    std::shared_ptr<const Font> font = _font ? _font : Font::fallback();
    if (!font) font = SystemFonts::default_font();
    if (!font) return;

    TextLayoutOptions options;
    options.size = static_cast<float>(_font_size);
    options.alignment = _alignment;
    TextLayout layout(_text, font, options);
    if (layout.line_count() == 0) return;

    TextAtlas &atlas = text_atlas();
    std::map<Layer, MeshArrays> layers;
    const float size = static_cast<float>(_font_size);
    const float ps = _pixel_size;
    // Centre the block of lines on the node; the block's own width decides the alignment.
    const float half_w = layout.width() * 0.5f, half_h = layout.height() * 0.5f;
    auto add_quad = [&](bool outline, const GlyphAtlas::Slot &slot, float pen_x, float pen_y) {
        // Returning before the `layers` lookup matters, as that lookup would create an empty layer
        // for a glyph without pixels.
        if (slot.page < 0 || slot.width <= 0 || slot.height <= 0) return;
        const GlyphAtlas::Page &page = atlas.atlas.pages()[size_t(slot.page)];
        MeshArrays &a = layers[Layer{outline, slot.page}];
        float x0 = (pen_x + slot.left - half_w) * ps, x1 = x0 + float(slot.width) * ps;
        // The layout's y grows downwards and the node's upwards. With a block 40 high, a glyph top
        // at 5, a slot 12 high and 0.01 per pixel, y0 is (20 - 5) * 0.01 = 0.15 and y1 is 0.03.
        float y0 = (half_h - (pen_y - slot.top)) * ps, y1 = y0 - float(slot.height) * ps;
        float u0 = float(slot.x) / float(page.width),
              u1 = float(slot.x + slot.width) / float(page.width);
        float v0 = float(slot.y) / float(page.height),
              v1 = float(slot.y + slot.height) / float(page.height);
        // Indices count within the layer's own arrays, so each quad starts at the vertices already
        // there.
        uint32_t base = static_cast<uint32_t>(a.vertices.size());
        a.vertices.insert(a.vertices.end(), {Vector3(x0, y0, 0), Vector3(x0, y1, 0),
                                             Vector3(x1, y1, 0), Vector3(x1, y0, 0)});
        a.uvs.insert(a.uvs.end(),
                     {Vector2(u0, v0), Vector2(u0, v1), Vector2(u1, v1), Vector2(u1, v0)});
        a.normals.insert(a.normals.end(), 4, Vector3(0, 0, 1));
        // Counter-clockwise seen from +z, the side the text reads from.
        a.indices.insert(a.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    };
    for (const TextLayout::Line &line : layout.lines()) {
        for (const TextLayout::Glyph &g : line.glyphs) {
            if (!g.face) continue;
            // Only x is rounded to a whole font pixel, before the scaling by pixel size; y stays
            // as the layout gives it.
            float pen_x = std::round(line.x + g.x), pen_y = line.baseline + g.y;
            if (_outline_size > 0)
                add_quad(true, atlas.atlas.glyph(*g.face, g.glyph, size, float(_outline_size)),
                         pen_x, pen_y);
            add_quad(false, atlas.atlas.glyph(*g.face, g.glyph, size), pen_x, pen_y);
        }
    }
    for (auto &[layer, arrays] : layers) {
        auto material = std::make_shared<StandardMaterial>();
        // Textures are fetched after all glyphs have been requested from the atlas, so each page
        // is copied at most once here and holds everything this label uses.
        material->albedo_texture = atlas.texture(layer.page);
        _style(*material, layer.outline);
        // The flag is stored only for a surface the mesh accepted, which keeps the list in step
        // with the surface indices _update_materials walks.
        if (mesh.add_surface_from_arrays(PrimitiveType::Triangles, std::move(arrays), material))
            _outline_surfaces.push_back(layer.outline);
    }
    // The box of the whole text block, also where a glyph leaves no pixels (spaces).
    _instance.custom_aabb = AABB(Vector3(-half_w * ps, -half_h * ps, 0),
                                 Vector3(layout.width() * ps, layout.height() * ps, 0))
                                .merge(mesh.get_aabb());
}

}  // namespace engine
