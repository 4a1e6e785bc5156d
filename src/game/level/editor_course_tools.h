// What the editor needs to build courses piece by piece: the starter courses a new level begins
// from, the connector frames of pieces (where a piece is entered and left), snapping a new piece
// onto the exit of another, and where each asset's picture lies. Connector frames are found once
// per asset by instancing its scene and kept for the process (the packaged pieces do not change
// while the game runs). Main thread only.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/io/json.h"
#include "engine/math/basis.h"
#include "engine/math/transform_3d.h"
#include "engine/math/vector3.h"

namespace velmora {

// Where an asset is entered and left, in its own space; empty when it has neither.
struct ConnectorFrames {
    std::optional<engine::Transform3D> entry;
    std::optional<engine::Transform3D> exit;
    std::string kind;  // "tube", or "" for track
    bool empty() const { return !entry && !exit; }
};

// A snap of one piece after another; `connected` false when the two cannot be joined.
struct PlacementResult {
    bool connected = false;
    engine::Transform3D transform;
    std::string kind;  // "track" or "tube"
    engine::Vector3 previous_exit;
    engine::Vector3 new_exit;
    engine::Basis new_exit_basis;
};

class EditorCourseTools final {
public:
    static constexpr const char *OBJECTS_DIR = "Community/Assets/Objects";

    struct Starter {
        const char *id;
        const char *title;
        std::vector<const char *> pieces;
    };
    static const std::vector<Starter> &STARTERS();

    // A new level from the starter with that id (the first, "blank", for an unknown id).
    static engine::Json create_starter(const std::string &template_id);
    static ConnectorFrames connectors(const std::string &asset_id);
    static PlacementResult connect_after(const std::string &source_id,
                                         const engine::Transform3D &source_transform,
                                         const std::string &incoming_id,
                                         const engine::Vector3 &incoming_scale = {1, 1, 1});
    static std::string thumbnail_path(const std::string &asset_id);
    // How many times a scene was instanced to find connectors.
    static int connector_searches();
};

}  // namespace velmora
