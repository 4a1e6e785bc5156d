// One of the home screen's two large cards: a button that clips its content, shows its art
// (the course preview, or a painted stand-in in the card's accent while no preview is packaged)
// under a darkening gradient from the left, and four texts that shrink to fit the card in any
// language. It brightens while hovered or focused.
#pragma once

#include <memory>
#include <string>

#include "engine/math/color.h"
#include "engine/ui/button.h"

namespace engine {
class Label;
class Texture;
class Tween;
}  // namespace engine

namespace velmora {

class AdventureCard final : public engine::Button {
public:
    static constexpr float HOVER_BRIGHTNESS = 1.13f;
    static constexpr double BRIGHTNESS_SECONDS = 0.25;

    struct Texts {
        std::string tag, title, description, action;
    };

    AdventureCard(const std::string &name, engine::Color accent, const std::string &art_path,
                  const Texts &texts);
    const char *class_name() const override { return "AdventureCard"; }

    // Places and fits the four texts for the layout scale `s`.
    void layout_card(float s);
    // Sets a label's width and the largest font from `font` down to 6 at which its text fits in
    // width x height (with word-smart wrapping when `wrap`); its size becomes the width and the
    // measured height.
    static void fit_card_label(engine::Label *label, float width, float height, int font,
                               bool wrap);

    engine::Label *tag_label() const { return _tag; }
    engine::Label *title_label() const { return _title; }
    engine::Label *description_label() const { return _description; }
    engine::Label *action_label() const { return _action; }
    float brightness() const { return _brightness; }
    bool has_art() const { return _art != nullptr; }

protected:
    void _draw() override;
    void _notification(int what) override;

private:
    void _brighten(bool up);
    void _set_brightness(float value);

    engine::Color _accent;
    std::shared_ptr<const engine::Texture> _art;
    engine::Label *_tag = nullptr;
    engine::Label *_title = nullptr;
    engine::Label *_description = nullptr;
    engine::Label *_action = nullptr;
    std::shared_ptr<engine::Tween> _tween;
    float _brightness = 1.0f;
    bool _hovered = false;
};

}  // namespace velmora
