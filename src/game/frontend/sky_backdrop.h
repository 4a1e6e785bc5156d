// The sky behind the front end's pages: the packaged panorama scaled to cover the control, or,
// while no panorama is packaged, a painted dawn sky (a vertical gradient with a low glow and
// soft cloud bands) so a page never shows an empty frame. Draws only; ignores the mouse.
#pragma once

#include <memory>
#include <string>

#include "engine/ui/control.h"

namespace engine {
class Texture;
}

namespace velmora {

class SkyBackdrop final : public engine::Control {
public:
    explicit SkyBackdrop(const std::string &picture_path);
    const char *class_name() const override { return "SkyBackdrop"; }

    // False while the painted sky stands in for a missing picture.
    bool has_picture() const { return _picture != nullptr; }

    // Draws, inside `_draw` of any canvas item, a round glow that fades out to its rim.
    void draw_glow(engine::Vector2 centre, float radius, engine::Color colour);

protected:
    void _draw() override;

private:
    std::shared_ptr<const engine::Texture> _picture;
};

}  // namespace velmora
