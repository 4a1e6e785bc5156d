#include "capture_stage.h"

#include <SDL2/SDL.h>
#include <webp/encode.h>

#include "engine/render/camera_3d.h"
#include "engine/render/sub_viewport.h"
#include "engine/resource/resource_loader.h"

namespace render_capture {

std::unique_ptr<CaptureStage> CaptureStage::open(std::string &error) {
    // SDL's video and the GL library stay loaded to the end of the process: unloading them
    // unloads the GL driver, whose process-wide allocations would then reach a sanitized build's
    // leak report without the module name its suppressions go by.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) SDL_GL_LoadLibrary(nullptr);
    engine::RenderContextOptions options;
    options.title = "Velmora capture";
    options.width = 64;
    options.height = 64;
    options.hidden = true;
    options.vsync = false;
    options.resizable = false;
    auto context = engine::RenderContext::create(options, &error);
    if (!context) return nullptr;
    std::unique_ptr<CaptureStage> stage(new CaptureStage());
    stage->_context = std::move(context);
    return stage;
}

CaptureStage::~CaptureStage() {
    // The views and their GL objects go while the context is still open.
    for (engine::Node *child : _tree.root()->children()) child->free();
}

std::optional<engine::Image> CaptureStage::render(std::unique_ptr<engine::Node> content,
                                                  const Framing &framing, const Shot &shot) {
    if (shot.width <= 0 || shot.height <= 0 || shot.supersample < 1) return std::nullopt;
    _context->make_current();
    auto *view = _tree.root()->create_child<engine::SubViewport>("Capture");
    view->set_size(shot.width * shot.supersample, shot.height * shot.supersample);
    view->set_msaa(engine::SubViewport::Msaa::X4);
    view->set_transparent_background(shot.transparent);
    view->set_update_mode(engine::SubViewport::UpdateMode::Always);
    // Traps, portals and the ball keep their first pose: a picture must not depend on time.
    content->set_process_mode(engine::Node::ProcessMode::DISABLED);
    const engine::Node *shown = view->add_child(std::move(content));
    auto *camera = view->create_child<engine::Camera3D>("CaptureCamera");
    auto step = [&] {
        _clock.advance(engine::SceneTree::PHYSICS_STEP);
        _tree.iterate(engine::SceneTree::PHYSICS_STEP);
    };
    // The first frame lets the content settle into its world (deferred set-up), and what it
    // asked the background loader for arrives before the second, which is the picture.
    step();
    engine::ResourceLoader::instance().wait_idle();
    step();
    engine::ResourceLoader::instance().wait_idle();
    const CameraPlacement placement = framing(*shown);
    camera->set_perspective(placement.fov, placement.near, placement.far);
    camera->set_transform(placement.transform);
    camera->make_current();
    const int start_frames = view->frames_drawn();
    step();
    std::optional<engine::Image> picture;
    if (view->frames_drawn() > start_frames) picture = view->get_image();
    view->free();
    if (!picture || picture->empty()) return std::nullopt;
    if (shot.supersample > 1) return picture->resized(shot.width, shot.height);
    return picture;
}

std::string encode_webp(const engine::Image &image) {
    if (image.empty()) return {};
    std::uint8_t *output = nullptr;
    const std::size_t size = WebPEncodeLosslessRGBA(image.pixels().data(), image.width(),
                                                    image.height(), image.width() * 4, &output);
    std::string bytes;
    if (output && size > 0) bytes.assign(reinterpret_cast<const char *>(output), size);
    WebPFree(output);
    return bytes;
}

}  // namespace render_capture
