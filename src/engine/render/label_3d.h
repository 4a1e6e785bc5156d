// Text in the 3D world: shaped with a font chain (so any language draws), rasterised at the font
// size into a shared glyph atlas, and drawn as one quad per glyph `pixel_size` metres per pixel,
// centred on the node. An outline, when sized, is drawn behind the text. It may turn to face the
// camera, draw from both sides and skip the depth test; its box counts in bounds like a mesh's.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/math/color.h"
#include "engine/render/standard_material.h"
#include "engine/render/visual_instance_3d.h"
#include "engine/text/font.h"
#include "engine/text/text_layout.h"

namespace engine {

class Label3D : public VisualInstance3D {
public:
    enum class BillboardMode { Disabled, Enabled };

    Label3D();

    // Shown as given: 3D labels carry what a player typed, which is never translated.
    void set_text(const std::string &text);
    const std::string &get_text() const { return _text; }
    // Null stands for the interface font with its fallbacks: the installed one, else the system's.
    void set_font(std::shared_ptr<const Font> font);
    const std::shared_ptr<const Font> &get_font() const { return _font; }
    void set_font_size(int size);
    int get_font_size() const { return _font_size; }
    void set_pixel_size(float metres);
    float get_pixel_size() const { return _pixel_size; }
    // Outline width in pixels of the font size; 0 draws none.
    void set_outline_size(int size);
    int get_outline_size() const { return _outline_size; }
    void set_outline_modulate(const Color &color);
    const Color &get_outline_modulate() const { return _outline_modulate; }
    // Tint of the text (and the alpha of the outline with it).
    void set_modulate(const Color &color);
    const Color &get_modulate() const { return _modulate; }
    void set_horizontal_alignment(HorizontalAlignment alignment);
    HorizontalAlignment get_horizontal_alignment() const { return _alignment; }
    void set_billboard_mode(BillboardMode mode);
    BillboardMode get_billboard_mode() const { return _billboard; }
    void set_double_sided(bool on);
    bool get_double_sided() const { return _double_sided; }
    void set_no_depth_test(bool on);
    bool get_no_depth_test() const { return _no_depth_test; }
    void set_render_priority(int priority);
    int get_render_priority() const { return _render_priority; }
    // Drawn before the text of the same priority; keep it below `render_priority`.
    void set_outline_render_priority(int priority);
    int get_outline_render_priority() const { return _outline_render_priority; }

    const std::shared_ptr<Mesh> &get_mesh() const { return _instance.mesh; }
    const char *class_name() const override { return "Label3D"; }

private:
    void _rebuild();
    void _update_materials();
    void _style(StandardMaterial &material, bool outline) const;

    std::string _text;
    std::shared_ptr<const Font> _font;
    int _font_size = 32;
    float _pixel_size = 0.005f;
    int _outline_size = 12;
    Color _outline_modulate{0, 0, 0, 1};
    Color _modulate{1, 1, 1, 1};
    HorizontalAlignment _alignment = HorizontalAlignment::Center;
    BillboardMode _billboard = BillboardMode::Disabled;
    bool _double_sided = true;
    bool _no_depth_test = false;
    int _render_priority = 0;
    int _outline_render_priority = -1;
    std::vector<bool> _outline_surfaces;  // per mesh surface
};

}  // namespace engine
