// What every module showcase shares: a preview window with its tree and page, the showcase's sky
// and sun over a wooden deck, modules and pieces placed by path, live balls, and the window's loop
// run while keeping the showcase's own camera.
#pragma once

#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "engine/core/scene_tree.h"
#include "engine/core/variant.h"
#include "engine/math/transform_3d.h"
#include "engine/render/camera_3d.h"
#include "game/play/ball.h"
#include "preview_window.h"

namespace velmora::showcase {

using engine::Vector3;

// What the showcases take from the command line: --seconds N, --set NAME, --close and
// --look EX EY EZ TX TY TZ (the camera at E looking at T, for a closer look).
struct Options {
    double seconds = 8.0;
    std::string set;
    bool close = false;
    std::optional<std::pair<Vector3, Vector3>> look;
};
Options read_options(int argc, char **argv, double seconds);
// The word after `name` on the command line, or "" (a showcase's options of its own).
std::string option_value(int argc, char **argv, const char *name);

class Stage {
public:
    // When the page joins the tree: at once, so that each piece is set up before the next is
    // placed against it, or with the first frame, so that linked modules meet all together.
    enum class Entry { AtOnce, WithTheFirstFrame };

    // Prints why and answers null when no window can be opened.
    static std::unique_ptr<Stage> open(const char *title, const char *page_name, Entry entry);

    engine::SceneTree &tree() { return _window->tree(); }
    engine::Node3D *course() const { return _course; }

    // The showcase sky and a low sun whose shadows reach `shadow_distance`.
    void light(float shadow_distance);
    // A wooden deck: a body of `size` centred at `centre`, and planks of `planks` drawn on it.
    void deck(const Vector3 &size, const Vector3 &planks, const Vector3 &centre = {0, -0.5f, 0});
    engine::Camera3D *camera(float fov_degrees, float far);

    // Draws at the physics rate for the options' seconds or until the window closes, with
    // `each_frame` run before every frame. The camera is put at the options' look when there is
    // one and kept current: each ball brings its own follow camera.
    int run(engine::Camera3D *camera, const Options &options,
            const std::function<void()> &each_frame = {});

private:
    explicit Stage(std::unique_ptr<PreviewWindow> window) : _window(std::move(window)) {}

    std::unique_ptr<PreviewWindow> _window;
    engine::Node3D *_course = nullptr;
};

// An instance of the scene at `path` in play (not in the editor's preview), with its settings.
engine::Node3D *place(
    engine::Node *course, const char *path, const engine::Transform3D &at,
    std::initializer_list<std::pair<const char *, engine::Variant>> settings = {});
engine::Transform3D yawed(float yaw, const Vector3 &at, const Vector3 &scale = {1, 1, 1});
Ball *ball(engine::Node *course, const Vector3 &at, const Vector3 &velocity = {});

}  // namespace velmora::showcase
