// One card of the course carousel: the course's preview (or a drawn stand-in), its number,
// title, difficulty and best time, a status badge and a lock overlay while it cannot be played.
// It tells the carousel when the pointer or the focus highlights it and whether a press on it was
// a tap or the start of a drag, and animates its own selection and hover. It stores nothing and
// starts nothing: its press only asks the carousel to select the course.
//
// Registered as "Menu/level_card"; the carousel creates a card, adds it to its row, then
// configures it.
#pragma once

#include <memory>
#include <string>

#include "engine/core/signal.h"
#include "engine/math/color.h"
#include "engine/ui/button.h"

namespace engine {
class ColorRect;
class Label;
class Panel;
class PanelContainer;
class Texture;
class TextureRect;
class Tween;
}  // namespace engine

namespace velmora {

class CoursePlaceholderArt;

class LevelCard final : public engine::Button {
public:
    static constexpr const char *PATH = "Menu/level_card";
    static constexpr float WIDTH = 226.0f;
    static constexpr float HEIGHT = 184.0f;
    static constexpr float DRAG_THRESHOLD = 14.0f;
    static constexpr float SELECTED_SCALE = 1.045f;
    static constexpr float HOVER_SCALE = 1.028f;
    static constexpr float PREVIEW_SCALE = 1.035f;
    static constexpr float BRIGHTNESS = 1.08f;

    // The pointer entered the card or the card took the focus, while it is enabled.
    engine::Signal<int> highlighted;

    LevelCard();
    ~LevelCard() override;
    const char *class_name() const override { return "LevelCard"; }

    void configure(int level_number, const std::string &level_title,
                   std::shared_ptr<const engine::Texture> preview_texture, bool unlocked,
                   bool completed, const std::string &best_time, const std::string &difficulty,
                   engine::Color accent, bool bonus = false, bool available = true);
    void set_selected(bool selected);
    // True when no drag has been seen since the last press; clears the mark either way.
    bool consume_tap();

    // Keys and controllers move the focus onto a card; a click does not, so a press that turns
    // into a drag does not start the glide that a focused card asks for.
    bool can_take_focus(bool by_click = false) const override;

    int level() const { return _level; }
    bool is_selected() const { return _selected; }
    bool is_highlighted() const { return _hovered; }
    float travel() const { return _travel; }
    engine::Label *label(const char *name) const;
    engine::Control *locked_overlay() const;
    engine::Control *selection_frame() const;
    engine::TextureRect *preview() const { return _preview; }
    engine::Color status_colour() const { return _status_colour; }

protected:
    void _enter_tree() override;
    void _notification(int what) override;
    void _gui_input(const engine::InputEvent &event) override;
    void _size_changed() override;

private:
    void _build();
    void _apply_content();
    void _set_hovered(bool hovered);
    void _animate();

    struct Content {
        std::string title;
        std::shared_ptr<const engine::Texture> preview;
        bool unlocked = false;
        bool completed = false;
        std::string best_time;
        std::string difficulty;
        engine::Color accent{0.25f, 0.91f, 1.0f, 1.0f};
        bool bonus = false;
        bool available = true;
    };

    int _level = 0;
    bool _has_content = false;
    Content _content;
    bool _selected = false;
    bool _hovered = false;
    bool _dragged = false;
    float _travel = 0.0f;
    engine::Color _status_colour;
    std::shared_ptr<engine::Tween> _motion;

    engine::Control *_clip = nullptr;
    engine::TextureRect *_preview = nullptr;
    CoursePlaceholderArt *_placeholder = nullptr;
    engine::ColorRect *_accent_line = nullptr;
    engine::Panel *_frame = nullptr;
    engine::Label *_number = nullptr;
    engine::PanelContainer *_badge = nullptr;
    engine::Label *_status = nullptr;
    engine::Label *_title = nullptr;
    engine::Label *_difficulty = nullptr;
    engine::Label *_best = nullptr;
    engine::ColorRect *_locked = nullptr;
    engine::PanelContainer *_lock_badge = nullptr;
    engine::Label *_lock_text = nullptr;
};

}  // namespace velmora
