// Shows a texture in the control's box: scaled to fill, tiled, kept at its size, centred, or
// scaled keeping its aspect (whole picture inside, centred or at the corner, or covering the box
// with the overflow cut). With `expand_mode` IgnoreSize the texture does not set a minimum size.
#pragma once

#include <memory>

#include "engine/render/texture.h"
#include "engine/ui/control.h"

namespace engine {

class TextureRect final : public Control {
public:
    enum class ExpandMode { KeepSize, IgnoreSize, FitWidth, FitHeight };
    enum class StretchMode {
        Scale,
        Tile,
        Keep,
        KeepCentered,
        KeepAspect,
        KeepAspectCentered,
        KeepAspectCovered
    };

    TextureRect() { set_mouse_filter(MouseFilter::Pass); }
    const char *class_name() const override { return "TextureRect"; }

    void set_texture(std::shared_ptr<const Texture> texture);
    const std::shared_ptr<const Texture> &texture() const { return _texture; }
    void set_expand_mode(ExpandMode mode);
    ExpandMode expand_mode() const { return _expand; }
    void set_stretch_mode(StretchMode mode);
    StretchMode stretch_mode() const { return _stretch; }
    void set_flip_h(bool flip);
    void set_flip_v(bool flip);

    // Where the picture lands (may pass the box for Covered, which clips) and which part of
    // the texture is shown, in texture pixels.
    struct Placement {
        Rect2 rect;
        Rect2 source;
        bool tile = false;
    };
    Placement placement() const;

protected:
    void _draw() override;
    Vector2 _minimum_size() const override;

private:
    std::shared_ptr<const Texture> _texture;
    ExpandMode _expand = ExpandMode::KeepSize;
    StretchMode _stretch = StretchMode::Scale;
    bool _flip_h = false, _flip_v = false;
};

}  // namespace engine
