// velmora_render_capture: the pictures the game shows of its own content, drawn by the game's
// renderer off-screen: the course cards' previews and the editor catalog's object pictures.
//
//   velmora_render_capture previews FOLDER        level_NN.jpg and bonus_01.jpg of every baked
//                                                 course
//   velmora_render_capture preview COURSE OUT.jpg  one preview; COURSE is a course scene by
//                                                 resource path or a .velmora level file
//   velmora_render_capture objects FOLDER         <asset id, ":" as "_">.webp of every entry of
//                                                 the catalog but the portals and checkpoint
//   velmora_render_capture object ASSET OUT.webp   one object picture
//
// Runs with SDL's "offscreen" video driver when no display is wanted. The same inputs give the
// same bytes: nothing of the content runs, and the clock is the tool's own.
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "capture_framing.h"
#include "capture_stage.h"
#include "engine/core/log.h"
#include "engine/core/node_3d.h"
#include "engine/io/file_system.h"
#include "engine/io/resources.h"
#include "engine/render/label_3d.h"
#include "engine/resource/packed_scene.h"
#include "engine/resource/resource_loader.h"
#include "game/core/game_registration.h"
#include "game/core/level_manager.h"
#include "game/level/community_level_builder.h"
#include "game/level/editor_course_tools.h"
#include "game/level/level_asset_catalog.h"
#include "game/level/velmora_level_definition.h"
#include "game/play/map_start_stop.h"

namespace {

using engine::Transform3D;
using engine::Vector3;
using render_capture::CameraPlacement;
using render_capture::CaptureStage;
using render_capture::Shot;
using velmora::CommunityLevelBuilder;
using velmora::LevelAssetCatalog;
using Level = velmora::VelmoraLevelDefinition;

constexpr int PREVIEW_WIDTH = 1280, PREVIEW_HEIGHT = 720;
constexpr double PREVIEW_QUALITY = 0.85;
constexpr int OBJECT_WIDTH = 96, OBJECT_HEIGHT = 80;

// A course made ready to draw: its nodes, where its Start stands and its route, both in the
// frame of `root`.
struct Course {
    std::unique_ptr<engine::Node> root;
    std::optional<Transform3D> start;
    std::vector<Vector3> route;
};

// `node`'s placement in the frame of `root` (one of its ancestors), outside any tree.
Transform3D frame_in(const engine::Node *root, const engine::Node *node) {
    Transform3D frame;
    for (const engine::Node *at = node; at && at != root; at = at->parent())
        if (auto *spatial = dynamic_cast<const engine::Node3D *>(at))
            frame = spatial->transform() * frame;
    return frame;
}

// Internal children too: modules make some of their parts that way.
void visit(engine::Node *node, const std::function<void(engine::Node *)> &call) {
    call(node);
    for (engine::Node *child : node->children(true)) visit(child, call);
}

// The Start's wrapper (or, in a scene without wrappers, the portal not named as a finish) and
// the first "route_points" meta found from the root down.
void find_start_and_route(Course &course) {
    engine::Node *root = course.root.get();
    visit(root, [&](engine::Node *node) {
        if (!course.start && node->get_meta("asset_id").as_string() == LevelAssetCatalog::START_ID)
            course.start = frame_in(root, node);
        if (course.route.empty() && node->has_meta("route_points")) {
            const Transform3D frame = frame_in(root, node);
            const engine::Variant meta = node->get_meta("route_points");
            if (const auto *points = meta.get_if<engine::VariantArray>())
                for (const engine::Variant &p : *points)
                    if (const auto *v = p.get_if<Vector3>())
                        course.route.push_back(frame.xform(*v));
        }
    });
    if (course.start) return;
    visit(root, [&](engine::Node *node) {
        auto *portal = dynamic_cast<velmora::MapStartStop *>(node);
        if (!course.start && portal && !velmora::MapStartStop::is_finish_name(portal->name()))
            course.start = frame_in(root, node);
    });
}

// A level record's route where it has no baked one: the Entry and Exit of each piece in record
// order, which is the order the editor's snapping and the baker place them in.
std::vector<Vector3> connector_route(const engine::Json &level) {
    std::vector<Vector3> route;
    for (const engine::Json &record : level.value("objects", engine::Json::array())) {
        if (!record.is_object()) continue;
        const velmora::ConnectorFrames frames =
            velmora::EditorCourseTools::connectors(engine::json_text(record, "asset_id"));
        if (!frames.entry || !frames.exit || !frames.kind.empty()) continue;
        const Transform3D place = Level::object_transform(record);
        route.push_back((place * *frames.entry).origin);
        route.push_back((place * *frames.exit).origin);
    }
    return route;
}

std::optional<Course> load_course(const std::string &input, std::string &error) {
    Course course;
    if (input.ends_with(Level::FILE_EXTENSION)) {
        const engine::Json level = Level::load_file(input);
        if (level.empty()) {
            error = "not a level file";
            return std::nullopt;
        }
        // Built as the editor's live preview builds it: every piece, no player, nothing live.
        auto root = std::make_unique<engine::Node3D>();
        root->set_name("CapturedLevel");
        CommunityLevelBuilder::build(root.get(), level, true, false);
        course.root = std::move(root);
        find_start_and_route(course);
        if (course.route.empty()) course.route = connector_route(level);
    } else {
        engine::Error load_error = engine::OK;
        auto scene = engine::ResourceLoader::instance().load_scene(input, engine::CacheMode::REUSE,
                                                                   &load_error);
        engine::Node *made = scene ? scene->instantiate() : nullptr;
        if (!made) {
            error = "the course scene cannot be loaded";
            return std::nullopt;
        }
        course.root.reset(made);
        // The player arrives at the Start with an effect of sparks; the picture is of the course
        // as it waits, as the editor's preview shows it.
        std::vector<engine::Node *> players;
        visit(made, [&](engine::Node *node) {
            if (node->name() == CommunityLevelBuilder::PLAYER_NAME) players.push_back(node);
        });
        for (engine::Node *player : players) player->free();
        find_start_and_route(course);
    }
    if (!course.start) {
        error = "the course has no Start";
        return std::nullopt;
    }
    return course;
}

bool write(const std::string &path, const std::string &bytes) {
    if (bytes.empty()) return false;
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    std::error_code ignored;
    if (!parent.empty()) std::filesystem::create_directories(parent, ignored);
    std::FILE *file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && ok;
}

bool capture_preview(CaptureStage &stage, const std::string &input, const std::string &output) {
    std::string error;
    std::optional<Course> course = load_course(input, error);
    if (!course) {
        std::fprintf(stderr, "%s: %s\n", input.c_str(), error.c_str());
        return false;
    }
    const CameraPlacement camera = render_capture::preview_camera(*course->start, course->route);
    auto framing = [&camera](const engine::Node &) { return camera; };
    Shot shot;
    shot.width = PREVIEW_WIDTH;
    shot.height = PREVIEW_HEIGHT;
    std::optional<engine::Image> picture = stage.render(std::move(course->root), framing, shot);
    if (!picture || !write(output, picture->encode_jpeg(PREVIEW_QUALITY))) {
        std::fprintf(stderr, "%s: the preview could not be drawn or written\n", input.c_str());
        return false;
    }
    return true;
}

// The portals and the checkpoint have drawn icons of their own in the editor.
bool has_object_picture(const velmora::CatalogEntry &entry) {
    return entry.placeable && !entry.id.starts_with("system:") && !entry.scene_path.empty();
}

bool capture_object(CaptureStage &stage, const std::string &asset_id, const std::string &output) {
    engine::Json record = Level::create_object(asset_id, Transform3D(), "capture");
    engine::Node3D *wrapper = CommunityLevelBuilder::instantiate_object(record, true, false);
    if (!wrapper) {
        std::fprintf(stderr, "%s: not an asset of the catalog\n", asset_id.c_str());
        return false;
    }
    auto root = std::make_unique<engine::Node3D>();
    root->set_name("CapturedObject");
    root->add_child(wrapper);
    // The course's light and ambient, without its sky: the picture lies on the editor's panel.
    if (engine::Node *environment = CommunityLevelBuilder::instantiate_environment())
        root->add_child(environment);
    // Framed on what the object shows once it is set up: tubes, gates and bridges make their
    // meshes on entering the tree.
    auto framing = [wrapper](const engine::Node &) {
        bool text = false;
        visit(wrapper, [&](engine::Node *node) {
            text = text || dynamic_cast<engine::Label3D *>(node) != nullptr;
        });
        return render_capture::object_camera(render_capture::shown_corners(*wrapper),
                                             float(OBJECT_WIDTH) / float(OBJECT_HEIGHT), text);
    };
    Shot shot;
    shot.width = OBJECT_WIDTH;
    shot.height = OBJECT_HEIGHT;
    shot.supersample = 4;
    shot.transparent = true;
    std::optional<engine::Image> picture = stage.render(std::move(root), framing, shot);
    if (!picture || !write(output, render_capture::encode_webp(*picture))) {
        std::fprintf(stderr, "%s: the picture could not be drawn or written\n", asset_id.c_str());
        return false;
    }
    return true;
}

std::string object_file_name(const std::string &asset_id) {
    return std::filesystem::path(velmora::EditorCourseTools::thumbnail_path(asset_id))
        .filename()
        .string();
}

std::string preview_file_name(int level) {
    return std::filesystem::path(velmora::LevelManager::screenshot_path(level)).filename().string();
}

int usage() {
    std::fprintf(stderr,
                 "usage: velmora_render_capture previews FOLDER\n"
                 "       velmora_render_capture preview COURSE OUT.jpg\n"
                 "       velmora_render_capture objects FOLDER\n"
                 "       velmora_render_capture object ASSET_ID OUT.webp\n");
    return 2;
}

}  // namespace

int main(int argc, char **argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() < 2) return usage();
    const std::string &command = args[0];
    const bool pair = command == "preview" || command == "object";
    const bool folder = command == "previews" || command == "objects";
    if ((pair && args.size() != 3) || (folder && args.size() != 2) || (!pair && !folder))
        return usage();

    velmora::register_game_resources();
    std::string error;
    std::unique_ptr<CaptureStage> stage = CaptureStage::open(error);
    if (!stage) {
        std::fprintf(stderr, "velmora_render_capture: no GL context: %s\n", error.c_str());
        return 1;
    }
    int failures = 0, written = 0, skipped = 0;
    auto count = [&](bool ok) { ok ? ++written : ++failures; };
    if (command == "preview") {
        count(capture_preview(*stage, args[1], args[2]));
    } else if (command == "object") {
        count(capture_object(*stage, args[1], args[2]));
    } else if (command == "previews") {
        for (int level = 1; level <= velmora::LevelManager::TOTAL_LEVELS; ++level) {
            const std::string scene = velmora::LevelManager::scene_path(level);
            // A course not baked (yet) keeps its card's drawn sky.
            if (!engine::resource_exists(scene)) {
                ++skipped;
                continue;
            }
            count(capture_preview(*stage, scene, args[1] + "/" + preview_file_name(level)));
        }
    } else {
        for (const velmora::CatalogEntry &entry : LevelAssetCatalog::all_entries())
            if (has_object_picture(entry))
                count(capture_object(*stage, entry.id, args[1] + "/" + object_file_name(entry.id)));
    }
    stage.reset();
    std::printf("%d pictures written, %d failed", written, failures);
    if (skipped > 0) std::printf(", %d courses not baked", skipped);
    std::printf("\n");
    return failures == 0 && written + skipped > 0 ? 0 : 1;
}
