// A creator's message hanging in the course: glowing letters the ball passes through. In the
// editor's view it adds an invisible pick box the size of its letters, since the letters
// themselves have no collision for the editor's pointer to find.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "game/modules/special_module.h"

namespace engine {
class Area3D;
class Label3D;
}  // namespace engine

namespace velmora {

class FloatingText final : public SpecialModule {
public:
    static constexpr const char *CLASS_NAME = "FloatingText";
    static constexpr const char *LABEL_NAME = "CreatorText";
    static constexpr const char *PICK_BOX_NAME = "EditorTextSelection";
    static constexpr const char *DEFAULT_TEXT = "Your text";
    static constexpr const char *DEFAULT_COLOR = "#51e3efff";
    static constexpr const char *FALLBACK_COLOR = "51e3efff";
    static constexpr const char *OUTLINE_COLOR = "10252fff";
    static constexpr const char *DEFAULT_FONT = "sans";
    static constexpr std::size_t MAX_CHARACTERS = 500;
    static constexpr int FONT_SIZE = 80;
    static constexpr float PIXEL_SIZE = 0.012f;
    static constexpr int OUTLINE_SIZE = 10;
    static constexpr float MIN_PICK_WIDTH = 0.3f;
    static constexpr float MIN_PICK_HEIGHT = 0.5f;
    static constexpr float PICK_DEPTH = 0.12f;

    struct Font {
        std::string_view id;
        std::string_view file;
        std::string_view label;
    };
    // `FONTS`, by font id, in catalog order.
    static const std::array<Font, 4> FONTS;

    const std::string &text_content() const { return _text; }
    // Keeps the first 500 characters (code points; line breaks count).
    void set_text_content(const std::string &text);
    const std::string &text_color() const { return _color; }
    // Stored as given; a text that does not read as a colour shows the letters in the default.
    void set_text_color(const std::string &color);
    const std::string &font_id() const { return _font; }
    // Any id outside the four becomes "sans".
    void set_font_id(const std::string &id);

    engine::Label3D *label() const { return _label; }
    // The editor's pick box, or null in play (and until the end of the frame after a change).
    engine::Area3D *pick_box() const;

    bool set_setting(std::string_view key, const engine::Variant &value) override;
    engine::Variant get_setting(std::string_view key) const override;
    const char *class_name() const override { return CLASS_NAME; }

protected:
    void _ready() override;
    void _apply_mode() override;

private:
    void _refresh();
    void _refresh_pick_box();

    std::string _text = DEFAULT_TEXT;
    std::string _color = DEFAULT_COLOR;
    std::string _font = DEFAULT_FONT;
    engine::Label3D *_label = nullptr;
    bool _pick_box_queued = false;
};

}  // namespace velmora
