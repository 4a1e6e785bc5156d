// The covered page change: a full-screen cover with the sky picture, a title, a subtitle and load
// progress hides the old page while the new one loads on the background loader; the pages swap
// only under the opaque cover, the new page is drawn once beneath it, and the cover fades away.
// A page that fails to load or open leaves the cover up with the message and a BACK button that
// returns to the page the player came from. A change to the course menu also loads the course
// previews and holds them until it ends, so the menu's cards find them in memory.
//
// An overlay layer at draw order 600 that runs while the game is paused. Registered as
// "SceneTransition". Callers rely on: OK means exactly one of `transition_finished` or
// `transition_failed` follows; an error means nothing started; during a failure the previous
// page is still current.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "engine/core/error.h"
#include "engine/core/object.h"
#include "engine/core/resource_ref.h"
#include "engine/core/signal.h"
#include "engine/core/task.h"
#include "engine/math/color.h"
#include "engine/render/canvas_layer.h"

namespace engine {
class Button;
class Control;
class Label;
class PackedScene;
class ProgressBar;
class TextureRect;
}  // namespace engine

namespace velmora {

class SceneTransition : public engine::CanvasLayer {
public:
    static constexpr const char *SERVICE_NAME = "SceneTransition";
    static constexpr const char *DEFAULT_TITLE = "VELMORA";
    static constexpr const char *DEFAULT_SUBTITLE = "Your next adventure awaits.";
    static constexpr const char *SKY = "Menu/Assets/menu_oak_sky.jpg";
    static constexpr const char *SOLO = "Menu/menu";
    static constexpr engine::Color ACCENT = engine::Color::from_rgb24(0x41e9ff);
    static constexpr int DRAW_ORDER = 600;
    static constexpr double FADE_IN_SECONDS = 0.14;
    static constexpr double FADE_OUT_SECONDS = 0.22;
    static constexpr const char *LOAD_FAILED = "This page could not be loaded. Please try again.";
    static constexpr const char *OPEN_FAILED = "This page could not be opened. Please try again.";

    // The new page has been drawn and the cover has faded away.
    engine::Signal<std::string> transition_finished;
    // The load or the switch of a change that had begun failed (path, message for the player).
    engine::Signal<std::string, std::string> transition_failed;

    SceneTransition();
    const char *class_name() const override { return "SceneTransition"; }

    // ERR_BUSY while another change runs, ERR_FILE_NOT_FOUND when no scene exists at the path,
    // the loader's error when the load cannot start, else OK (the change has begun).
    virtual engine::Error change_scene(const std::string &path,
                                       const std::string &title = DEFAULT_TITLE,
                                       const std::string &subtitle = DEFAULT_SUBTITLE);
    // From an accepted change until the cover has faded after the switch, or until BACK after
    // a failure.
    virtual bool is_busy() const { return _busy; }

    // Read-only views for tests and captures.
    bool is_failed() const { return _failed; }
    const std::vector<std::string> &requests() const { return _requests; }
    engine::Control *cover() const { return _cover; }
    float cover_opacity() const;
    std::string status_text() const;
    double bar_value() const;
    bool is_back_shown() const;
    engine::Button *back_button() const { return _back; }

protected:
    void _ready() override;
    void _process(double delta) override;
    void _input(const engine::InputEvent &event) override;

private:
    void _build_cover();
    void _layout();
    void _request_previews();
    void _fail(const std::string &message);
    void _go_back();
    void _reset();
    void _set_opacity(float opacity);
    engine::Task<> _switch();

    bool _busy = false;
    std::string _path;
    std::vector<std::string> _requests;
    std::map<std::string, engine::ResourceRef> _resources;  // a failed preview is held as none
    std::shared_ptr<engine::PackedScene> _packed;
    bool _installing = false;
    bool _failed = false;
    double _time = 0.0;
    engine::WeakRef<engine::Control> _previous_focus;
    float _opacity = 0.0f;

    engine::Control *_cover = nullptr;
    engine::TextureRect *_sky = nullptr;
    engine::Control *_shade = nullptr;
    engine::Label *_eyebrow = nullptr;
    engine::Label *_title = nullptr;
    engine::Label *_subtitle = nullptr;
    engine::Label *_status = nullptr;
    engine::ProgressBar *_bar = nullptr;
    engine::Button *_back = nullptr;
};

}  // namespace velmora
