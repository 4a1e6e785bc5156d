// Stands where a course's preview picture goes while the course has none: a dusk sky in the
// course's group accent with a ribbon of track drawn across it, different for each course, so a
// card or the featured stage looks finished without a picture.
#pragma once

#include "engine/math/color.h"
#include "engine/ui/control.h"

namespace velmora {

class CoursePlaceholderArt final : public engine::Control {
public:
    CoursePlaceholderArt();
    const char *class_name() const override { return "CoursePlaceholderArt"; }

    void set_course(int level, engine::Color accent);
    int level() const { return _level; }

protected:
    void _draw() override;
    void _size_changed() override { queue_redraw(); }

private:
    int _level = 0;
    engine::Color _accent{0.25f, 0.91f, 1.0f, 1.0f};
};

}  // namespace velmora
