// The joinery every course piece is made of: plank decks with dark guide rails and stringers
// beneath, a round island, the slatted bowl of a half-pipe, and the markers that say where a
// piece is entered and left. Pieces follow a centre line through frames whose +z is the direction
// of travel and +y up, so bends and slopes are the same straight parts laid along a path.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/math/transform_3d.h"
#include "engine/math/vector3.h"

namespace engine {
class Material;
class Node;
class Node3D;
class StaticBody3D;
}  // namespace engine

namespace velmora {

class PieceKit final {
public:
    static constexpr float DECK_THICKNESS = 0.5f;
    static constexpr float GUIDE_WIDTH = 0.14f;
    static constexpr float GUIDE_HEIGHT = 0.16f;
    static constexpr float HALFPIPE_WIDTH = 6.0f;
    // Straight parts along a bend overlap at least this much at each end, more towards the
    // outside of the bend, so its joints stay closed.
    static constexpr float JOINT_OVERLAP = 0.12f;

    enum class Guides { NONE, LOW, STANDARD };

    // A frame on the centre line: `origin` on the track top, `heading` (radians about +y, 0 along
    // +z) the direction of travel.
    struct Frame {
        engine::Vector3 origin;
        float heading = 0.0f;
    };

    static std::shared_ptr<engine::Material> wood();
    static std::shared_ptr<engine::Material> dark_wood();
    static std::shared_ptr<engine::Material> danger_paint();

    static engine::Node3D *root(const std::string &name);
    // A marker whose +z is the direction of travel at `at`, turned `heading` radians about +y.
    static engine::Node3D *marker(engine::Node3D *root, const char *name, const engine::Vector3 &at,
                                  float heading = 0.0f);
    static void markers(engine::Node3D *root, const Frame &entry, const Frame &exit);
    // The centre line of a bent piece, Entry to Exit in the piece's frame (meta "centre_line").
    static void centre_line(engine::Node3D *root, const std::vector<engine::Vector3> &points);

    // One straight deck whose top runs along the centre line from `from` to `to` (it may rise or
    // fall), with guides along both edges and stringers beneath.
    static engine::StaticBody3D *deck(engine::Node *parent, const std::string &name,
                                      const engine::Vector3 &from, const engine::Vector3 &to,
                                      float width, Guides guides = Guides::STANDARD,
                                      bool stringers = true);
    // The slatted U of a half-pipe from `from` to `to`, its lowest line on the centre line.
    static engine::StaticBody3D *halfpipe(engine::Node *parent, const std::string &name,
                                          const engine::Vector3 &from, const engine::Vector3 &to);
    // A round deck of `radius` with its top at y = 0 about `centre`, rimmed with a dark band.
    static engine::StaticBody3D *island(engine::Node *parent, const std::string &name,
                                        const engine::Vector3 &centre, float radius);

    // The frames every `step` along an arc of `radius` from `start`, turning `angle` radians to
    // the left (`side` +1, towards +x when travelling +z) or the right (-1). First and last are
    // the arc's ends; `drop` is lost evenly along it.
    static std::vector<Frame> arc(const Frame &start, float radius, float angle, float side,
                                  int segments, float drop = 0.0f);
    // Decks (or half-pipe parts) along consecutive frames, each a little long so the joints
    // close.
    static void lay_along(engine::Node *parent, const std::vector<Frame> &path, float width,
                          Guides guides);
    static void halfpipe_along(engine::Node *parent, const std::vector<Frame> &path);
};

}  // namespace velmora
