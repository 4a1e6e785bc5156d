/*
 * Records drawing calls as commands to be played back later; nothing is drawn here. Each draw
 * method gets a fresh command from _add, stamped with the current transform, and fills in the
 * fields its kind uses, leaving the others at their defaults. Commands keep call order, so later
 * ones paint over earlier ones. Point lists are copied, while textures, fonts and layouts are held
 * by shared pointer and stay alive as long as the command.
 */
#include "engine/render/canvas_command_list.h"

namespace engine {

// The transform is reset as well, so one recording does not leak its last draw transform into the
// next.
void CanvasCommandList::clear() {
    _commands.clear();
    _transform = Transform2D();
}

// Replaces the current transform instead of adding to it; commands already recorded keep the one
// they were stamped with.
void CanvasCommandList::set_transform(const Vector2 &position, float rotation,
                                      const Vector2 &scale) {
    _transform = Transform2D::from(rotation, scale, position);
}

// The returned reference points into the vector and holds only until the next command is added,
// because growth may move the elements. Callers fill it in at once and do not keep it.
CanvasCommand &CanvasCommandList::_add(CanvasCommand::Kind kind) {
    CanvasCommand &command = _commands.emplace_back();
    command.kind = kind;
    command.transform = _transform;
    return command;
}

void CanvasCommandList::draw_rect(const Rect2 &rect, const Color &color, bool filled, float width,
                                  bool antialiased) {
    auto &c = _add(CanvasCommand::Kind::Rect);
    c.rect = rect;
    c.color = color;
    c.filled = filled;
    c.width = width;
    c.antialiased = antialiased;
}

// Leaves `filled` at its default of true, which is what separates this from draw_rounded_frame;
// both record the same kind.
void CanvasCommandList::draw_rounded_rect(const Rect2 &rect, const Color &color,
                                          const std::array<float, 4> &radii, int corner_detail,
                                          bool antialiased) {
    auto &c = _add(CanvasCommand::Kind::RoundedRect);
    c.rect = rect;
    c.color = color;
    c.radii = radii;
    c.corner_detail = corner_detail;
    c.antialiased = antialiased;
}

void CanvasCommandList::draw_rounded_frame(const Rect2 &rect, const Color &color,
                                           const std::array<float, 4> &radii,
                                           const std::array<float, 4> &border, int corner_detail,
                                           bool antialiased) {
    auto &c = _add(CanvasCommand::Kind::RoundedRect);
    c.rect = rect;
    c.color = color;
    c.radii = radii;
    c.border = border;
    // Marks the command as a frame; without this the border widths would belong to a solid shape.
    c.filled = false;
    c.corner_detail = corner_detail;
    c.antialiased = antialiased;
}

void CanvasCommandList::draw_line(const Vector2 &from, const Vector2 &to, const Color &color,
                                  float width, bool antialiased) {
    auto &c = _add(CanvasCommand::Kind::Line);
    c.points = {from, to};
    c.color = color;
    c.width = width;
    c.antialiased = antialiased;
}

void CanvasCommandList::draw_polyline(const std::vector<Vector2> &points, const Color &color,
                                      float width, bool antialiased, bool closed) {
    auto &c = _add(CanvasCommand::Kind::Polyline);
    c.points = points;
    c.color = color;
    c.width = width;
    c.antialiased = antialiased;
    c.closed = closed;
}

void CanvasCommandList::draw_polyline_colors(const std::vector<Vector2> &points,
                                             const std::vector<Color> &colors, float width,
                                             bool antialiased, bool closed) {
    auto &c = _add(CanvasCommand::Kind::Polyline);
    c.points = points;
    // Per-point colours are kept only when there is exactly one for each point, so a reader of the
    // command can index both lists together.
    if (colors.size() == points.size()) c.colors = colors;
    // The first colour stands in when the counts differ: 3 colours for 4 points give a line wholly
    // in the first one. With no colours it stays white.
    if (!colors.empty()) c.color = colors.front();
    c.width = width;
    c.antialiased = antialiased;
    c.closed = closed;
}

void CanvasCommandList::draw_arc(const Vector2 &center, float radius, float start_angle,
                                 float end_angle, int point_count, const Color &color, float width,
                                 bool antialiased) {
    auto &c = _add(CanvasCommand::Kind::Arc);
    c.center = center;
    c.radius = radius;
    c.start_angle = start_angle;
    c.end_angle = end_angle;
    // An outline needs two points at least, its start and its end, so 0, 1 or a negative count
    // becomes 2.
    c.point_count = point_count < 2 ? 2 : point_count;
    c.color = color;
    c.width = width;
    c.antialiased = antialiased;
    c.filled = false;
}

void CanvasCommandList::draw_circle(const Vector2 &center, float radius, const Color &color,
                                    bool filled, float width, bool antialiased) {
    auto &c = _add(CanvasCommand::Kind::Circle);
    c.center = center;
    c.radius = radius;
    c.color = color;
    c.filled = filled;
    c.width = width;
    c.antialiased = antialiased;
}

void CanvasCommandList::draw_polygon(const std::vector<Vector2> &points,
                                     const std::vector<Color> &colors,
                                     const std::vector<Vector2> &uvs,
                                     std::shared_ptr<const Texture> texture) {
    auto &c = _add(CanvasCommand::Kind::Polygon);
    c.points = points;
    // Four colours for four points make a gradient. A single colour goes only into `color`, and
    // any other mismatch falls back to the first one.
    if (colors.size() == points.size() && colors.size() > 1) c.colors = colors;
    if (!colors.empty()) c.color = colors.front();
    // Coordinates that do not match the points one to one are dropped, leaving `uvs` empty.
    if (uvs.size() == points.size()) c.uvs = uvs;
    c.texture = std::move(texture);
}

void CanvasCommandList::draw_colored_polygon(const std::vector<Vector2> &points, const Color &color,
                                             const std::vector<Vector2> &uvs,
                                             std::shared_ptr<const Texture> texture) {
    // Passes a list of one colour, which draw_polygon stores as the colour of the whole shape.
    draw_polygon(points, {color}, uvs, std::move(texture));
}

void CanvasCommandList::draw_texture_rect(std::shared_ptr<const Texture> texture, const Rect2 &rect,
                                          const Color &modulate, const Rect2 &source,
                                          bool transpose) {
    // Returns before _add, so a missing texture leaves no half-filled command in the list.
    if (!texture) return;
    auto &c = _add(CanvasCommand::Kind::Texture);
    c.texture = std::move(texture);
    c.rect = rect;
    c.color = modulate;
    c.source = source;
    c.transpose = transpose;
}

void CanvasCommandList::draw_string(std::shared_ptr<const Font> font, const Vector2 &position,
                                    const std::string &text, float font_size, const Color &color,
                                    float max_width, HorizontalAlignment alignment,
                                    float outline_size, const Color &outline_color) {
    // Nothing to shape without a font or text, so no command is recorded.
    if (!font || text.empty()) return;
    TextLayoutOptions options;
    options.size = font_size;
    options.width = max_width;
    options.alignment = alignment;
    // Shaping happens at record time, so playback finds the glyph lines ready. It must come before
    // `font` is moved into the command below.
    auto layout = std::make_shared<TextLayout>(text, font, options);
    auto &c = _add(CanvasCommand::Kind::Text);
    c.text = text;
    c.font = std::move(font);
    c.font_size = font_size;
    c.position = position;
    c.max_width = max_width;
    c.color = color;
    c.outline_size = outline_size;
    c.outline_color = outline_color;
    c.layout = std::move(layout);
}

void CanvasCommandList::draw_text_layout(std::shared_ptr<const TextLayout> layout,
                                         const Vector2 &position, const Color &color,
                                         float outline_size, const Color &outline_color) {
    // The emptiness test also protects the baseline lookup below, which reads the first line.
    if (!layout || layout->lines().empty()) return;
    auto &c = _add(CanvasCommand::Kind::Text);
    // Text, font, size and width are copied out of the layout so the command looks like one from
    // draw_string. For a baseline of 12, position (5, 10) is stored as (5, 22).
    c.text = layout->shaped()->text();
    c.font = layout->shaped()->font();
    c.font_size = layout->options().size;
    // The pen starts on the first line's baseline, like a single string.
    c.position = position + Vector2(0, layout->lines().front().baseline);
    c.max_width = layout->options().width;
    c.color = color;
    c.outline_size = outline_size;
    c.outline_color = outline_color;
    // Moved last, since the lines above still read from `layout`.
    c.layout = std::move(layout);
}

}  // namespace engine
