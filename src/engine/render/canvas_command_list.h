// The drawing calls of one canvas item, recorded as CanvasCommands (see canvas_command.h). A
// CanvasItem owns one and exposes these calls to its `_draw`; style boxes draw into one too.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/render/canvas_command.h"
#include "engine/text/text_layout.h"

namespace engine {

class CanvasCommandList {
public:
    const std::vector<CanvasCommand> &commands() const { return _commands; }
    bool empty() const { return _commands.empty(); }
    void clear();

    // Transform applied to every later call until changed (rotation in radians).
    void set_transform(const Vector2 &position, float rotation = 0.0f,
                       const Vector2 &scale = Vector2(1, 1));
    void set_transform_matrix(const Transform2D &transform) { _transform = transform; }
    const Transform2D &transform() const { return _transform; }

    void draw_rect(const Rect2 &rect, const Color &color, bool filled = true, float width = 1.0f,
                   bool antialiased = false);
    void draw_rounded_rect(const Rect2 &rect, const Color &color, const std::array<float, 4> &radii,
                           int corner_detail = 8, bool antialiased = false);
    // A frame of per-side widths (left, top, right, bottom) along the inside of the rectangle.
    void draw_rounded_frame(const Rect2 &rect, const Color &color,
                            const std::array<float, 4> &radii, const std::array<float, 4> &border,
                            int corner_detail = 8, bool antialiased = false);
    void draw_line(const Vector2 &from, const Vector2 &to, const Color &color, float width = -1.0f,
                   bool antialiased = false);
    void draw_polyline(const std::vector<Vector2> &points, const Color &color, float width = -1.0f,
                       bool antialiased = false, bool closed = false);
    void draw_polyline_colors(const std::vector<Vector2> &points, const std::vector<Color> &colors,
                              float width = -1.0f, bool antialiased = false, bool closed = false);
    void draw_arc(const Vector2 &center, float radius, float start_angle, float end_angle,
                  int point_count, const Color &color, float width = -1.0f,
                  bool antialiased = false);
    void draw_circle(const Vector2 &center, float radius, const Color &color, bool filled = true,
                     float width = -1.0f, bool antialiased = false);
    // A simple polygon, convex or not; one colour per point (or one for all).
    void draw_polygon(const std::vector<Vector2> &points, const std::vector<Color> &colors,
                      const std::vector<Vector2> &uvs = {},
                      std::shared_ptr<const Texture> texture = nullptr);
    void draw_colored_polygon(const std::vector<Vector2> &points, const Color &color,
                              const std::vector<Vector2> &uvs = {},
                              std::shared_ptr<const Texture> texture = nullptr);
    // `source` is a region in texture pixels; a zero size means the whole texture.
    void draw_texture_rect(std::shared_ptr<const Texture> texture, const Rect2 &rect,
                           const Color &modulate = Color(1, 1, 1, 1), const Rect2 &source = {},
                           bool transpose = false);
    // One line of text with its pen start on the baseline; glyphs past `max_width` are clipped.
    void draw_string(std::shared_ptr<const Font> font, const Vector2 &position,
                     const std::string &text, float font_size, const Color &color,
                     float max_width = -1.0f,
                     HorizontalAlignment alignment = HorizontalAlignment::Left,
                     float outline_size = 0.0f, const Color &outline_color = Color(0, 0, 0, 1));
    // Laid-out lines whose top-left corner goes at `position`.
    void draw_text_layout(std::shared_ptr<const TextLayout> layout, const Vector2 &position,
                          const Color &color, float outline_size = 0.0f,
                          const Color &outline_color = Color(0, 0, 0, 1));

private:
    CanvasCommand &_add(CanvasCommand::Kind kind);
    std::vector<CanvasCommand> _commands;
    Transform2D _transform;
};

}  // namespace engine
