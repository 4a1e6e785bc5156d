// The panel that covers a course while it loads: the series line, the course number and title,
// a status word with a spinner, the percent and a bar that moves smoothly toward the loader's
// progress (never below 2 % or above 98 % before "READY"), and the failure message when a load
// fails. Registered as "Menu/loading_overlay"; the course table makes one at start-up.
//
// Every show, finish and error raises a generation number, so a delayed hide left over from an
// earlier load never hides a newer one.
#pragma once

#include <memory>
#include <string>

#include "engine/core/tween.h"
#include "engine/render/canvas_layer.h"
#include "game/core/loading_panel.h"

namespace engine {
class Control;
class Label;
class ProgressBar;
class StyleBoxFlat;
}  // namespace engine

namespace velmora {

class LoadingOverlay final : public engine::CanvasLayer, public LoadingPanel {
public:
    static constexpr const char *PATH = "Menu/loading_overlay";
    // Above course pages and the course menu, below the page transition's cover.
    static constexpr int DRAW_ORDER = 500;
    static constexpr double FILL_RATE = 1.8;  // of the bar per second

    LoadingOverlay();
    const char *class_name() const override { return "LoadingOverlay"; }

    void show_loading(int level, const std::string &title, bool bonus = false) override;
    void set_progress(double progress) override;
    void finish_loading() override;
    void show_error(const std::string &message) override;

    // Read-only views for tests.
    int generation() const { return _generation; }
    double display_progress() const { return _display_progress; }
    double target_progress() const { return _target_progress; }
    float root_opacity() const;
    engine::Label *label(const char *name) const;
    engine::ProgressBar *bar() const { return _bar; }

protected:
    void _ready() override;
    void _process(double delta) override;
    void _notification(int what) override;

private:
    void _build();
    void _layout();
    void _fill_course_texts();
    void _set_opacity(float opacity);
    void _fade_out_if_current(int generation, double after, double over);
    engine::Tween *_fade_to(float opacity, double seconds);

    double _animation_time = 0.0;
    double _display_progress = 0.0;
    double _target_progress = 0.0;
    int _generation = 0;
    int _localized_level = 0;
    std::string _localized_title;
    bool _localized_bonus = false;
    float _opacity = 0.0f;
    std::shared_ptr<engine::Tween> _fade;

    engine::Control *_root = nullptr;
    engine::Label *_eyebrow = nullptr;
    engine::Label *_level = nullptr;
    engine::Label *_title = nullptr;
    engine::Label *_status = nullptr;
    engine::Label *_spinner = nullptr;
    engine::Label *_percent = nullptr;
    engine::Label *_error = nullptr;
    engine::ProgressBar *_bar = nullptr;
};

}  // namespace velmora
