// A node that draws on a 2D canvas: visibility, colour modulation, draw order (z-index) and a
// transform relative to the parent canvas item. Drawing happens in `_draw`, called again after
// `queue_redraw()`, and is recorded as commands (canvas_command_list.h) that the renderer plays.
#pragma once

#include "engine/core/node.h"
#include "engine/math/transform_2d.h"
#include "engine/render/canvas_command_list.h"

namespace engine {

class CanvasLayer;

enum : int {
    NOTIFICATION_DRAW = 30'100,
    NOTIFICATION_VISIBILITY_CHANGED_2D = NOTIFICATION_VISIBILITY_CHANGED,
};

class CanvasItem : public Node {
public:
    static constexpr int Z_MIN = -4096;
    static constexpr int Z_MAX = 4096;

    Signal<> draw;
    Signal<> visibility_changed;
    Signal<> hidden;

    const char *class_name() const override { return "CanvasItem"; }

    void set_visible(bool visible);
    bool is_visible() const { return _visible; }
    void show() { set_visible(true); }
    void hide() { set_visible(false); }
    // Visible itself and every canvas item above it, up to its canvas layer (which must be
    // visible too), and inside a tree.
    bool is_visible_in_tree() const;

    // Multiplies this item and its children; self-modulate this item only.
    void set_modulate(const Color &color);
    const Color &modulate() const { return _modulate; }
    void set_self_modulate(const Color &color);
    const Color &self_modulate() const { return _self_modulate; }

    // Draw order inside the canvas layer: higher draws later (on top). Relative z adds the
    // parent's.
    void set_z_index(int z);
    int z_index() const { return _z_index; }
    void set_z_as_relative(bool relative);
    bool is_z_relative() const { return _z_relative; }
    int effective_z_index() const;

    // A top-level item is placed, clipped and ordered as if it sat directly on its canvas layer
    // (popups over a clipping list); it still follows its parent's visibility.
    void set_as_top_level(bool top_level);
    bool is_set_as_top_level() const { return _top_level; }

    // Local transform relative to the parent canvas item (or the layer).
    virtual Transform2D get_transform() const { return Transform2D(); }
    // Up to the canvas layer; the layer's own transform is not included.
    Transform2D get_global_transform() const;
    Transform2D get_canvas_transform_with_layer() const;
    // The nearest canvas layer above; null for the viewport's base canvas.
    CanvasLayer *canvas_layer() const;
    int canvas_layer_number() const;
    CanvasItem *parent_item() const;

    void queue_redraw();
    bool is_redraw_queued() const { return _redraw_queued; }
    // Runs `_draw` now if a redraw is queued; the renderer calls it before reading commands.
    void update_draw();
    const CanvasCommandList &canvas() const { return _canvas; }
    const std::vector<CanvasCommand> &draw_commands() const { return _canvas.commands(); }
    // Children are clipped to `clip_rect()` when true (controls with clip contents).
    virtual bool clips_children() const { return false; }
    virtual Rect2 clip_rect() const { return Rect2(); }

    // The draw calls, valid inside `_draw` (they append to this item's record).
    void draw_set_transform(const Vector2 &position, float rotation = 0.0f,
                            const Vector2 &scale = Vector2(1, 1)) {
        _canvas.set_transform(position, rotation, scale);
    }
    void draw_set_transform_matrix(const Transform2D &t) { _canvas.set_transform_matrix(t); }
    void draw_rect(const Rect2 &rect, const Color &color, bool filled = true, float width = 1.0f,
                   bool antialiased = false) {
        _canvas.draw_rect(rect, color, filled, width, antialiased);
    }
    void draw_line(const Vector2 &a, const Vector2 &b, const Color &color, float width = -1.0f,
                   bool antialiased = false) {
        _canvas.draw_line(a, b, color, width, antialiased);
    }
    void draw_polyline(const std::vector<Vector2> &points, const Color &color, float width = -1.0f,
                       bool antialiased = false) {
        _canvas.draw_polyline(points, color, width, antialiased, false);
    }
    void draw_polyline_colors(const std::vector<Vector2> &points, const std::vector<Color> &colors,
                              float width = -1.0f, bool antialiased = false) {
        _canvas.draw_polyline_colors(points, colors, width, antialiased, false);
    }
    void draw_closed_polyline(const std::vector<Vector2> &points, const Color &color,
                              float width = -1.0f, bool antialiased = false) {
        _canvas.draw_polyline(points, color, width, antialiased, true);
    }
    void draw_arc(const Vector2 &center, float radius, float start, float end, int point_count,
                  const Color &color, float width = -1.0f, bool antialiased = false) {
        _canvas.draw_arc(center, radius, start, end, point_count, color, width, antialiased);
    }
    void draw_circle(const Vector2 &center, float radius, const Color &color, bool filled = true,
                     float width = -1.0f, bool antialiased = false) {
        _canvas.draw_circle(center, radius, color, filled, width, antialiased);
    }
    void draw_polygon(const std::vector<Vector2> &points, const std::vector<Color> &colors,
                      const std::vector<Vector2> &uvs = {},
                      std::shared_ptr<const Texture> texture = nullptr) {
        _canvas.draw_polygon(points, colors, uvs, std::move(texture));
    }
    void draw_colored_polygon(const std::vector<Vector2> &points, const Color &color,
                              const std::vector<Vector2> &uvs = {},
                              std::shared_ptr<const Texture> texture = nullptr) {
        _canvas.draw_colored_polygon(points, color, uvs, std::move(texture));
    }
    void draw_texture_rect(std::shared_ptr<const Texture> texture, const Rect2 &rect,
                           const Color &modulate = Color(1, 1, 1, 1), const Rect2 &source = {},
                           bool transpose = false) {
        _canvas.draw_texture_rect(std::move(texture), rect, modulate, source, transpose);
    }
    void draw_string(std::shared_ptr<const Font> font, const Vector2 &position,
                     const std::string &text, float font_size, const Color &color,
                     float max_width = -1.0f,
                     HorizontalAlignment alignment = HorizontalAlignment::Left) {
        _canvas.draw_string(std::move(font), position, text, font_size, color, max_width,
                            alignment);
    }
    void draw_text_layout(std::shared_ptr<const TextLayout> layout, const Vector2 &position,
                          const Color &color, float outline_size = 0.0f,
                          const Color &outline_color = Color(0, 0, 0, 1)) {
        _canvas.draw_text_layout(std::move(layout), position, color, outline_size, outline_color);
    }

protected:
    // What `_draw` records into, for drawing helpers of the areas above (style boxes).
    CanvasCommandList &canvas_commands() { return _canvas; }
    virtual void _draw() {}
    void _notification(int what) override;
    virtual void _visibility_changed() {}

private:
    void _propagate_visibility_changed();
    CanvasCommandList _canvas;
    bool _visible = true;
    bool _redraw_queued = true;
    Color _modulate{1, 1, 1, 1};
    Color _self_modulate{1, 1, 1, 1};
    int _z_index = 0;
    bool _z_relative = true;
    bool _top_level = false;
};

}  // namespace engine
