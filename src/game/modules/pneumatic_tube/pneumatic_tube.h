// One piece of a pneumatic tube route: a glass pipe built along its curve. Pieces whose ends
// meet closely enough link into a network; a ball that rolls into an open mouth is drawn in,
// carried along each piece at its travel speed, handed on across every linked joint without a
// stop, and shot out of the last open outlet, or given back where it was caught when that
// outlet is unusable. The four catalog pieces differ only in `piece_type`.
//
// A piece holds the ball it carries (frozen, moved by the piece), names itself in the ball's
// capture-owner and pneumatic-lock metas, and hands the saved state of the ball on to the next
// piece with the ball. Links are never stored: each end looks for its partner among the pieces
// of its link scope whenever it needs it, so moving, scaling or removing a piece relinks at once.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/signal.h"
#include "engine/math/curve_3d.h"
#include "engine/math/transform_3d.h"
#include "engine/physics/rigid_body_3d.h"
#include "game/modules/kit/ball_hold.h"
#include "game/modules/special_module.h"

namespace engine {
class Area3D;
class MeshInstance3D;
class StandardMaterial;
class StaticBody3D;
}  // namespace engine

namespace velmora {

class PneumaticTube final : public SpecialModule {
public:
    static constexpr const char *CLASS_NAME = "PneumaticTube";
    static constexpr float INNER_RADIUS = 1.05f;
    static constexpr float SHELL_RADIUS = 1.1f;
    static constexpr float CONNECTION_DISTANCE = 0.12f;
    static constexpr float CONNECTION_ANGLE = 8.0f;  // degrees
    static constexpr float CONNECTION_RADIUS_TOLERANCE = 0.06f;
    static constexpr const char *NETWORK_GROUP = "special_pneumatic_segments";
    static constexpr float TELEPORT_TOLERANCE = 0.45f;
    static constexpr float MIN_LINK_LENGTH = 0.25f;
    static constexpr double MIN_ENTRY_SPEED = 0.35;
    static constexpr double SUCTION_TIME = 0.25;
    static constexpr double REFUSE_TIME = 1.0;
    static constexpr double MOUTH_REFRESH = 0.3;
    static constexpr int MAX_HOPS = 32;
    static constexpr float EXIT_CLEARANCE = 0.38f;
    static constexpr double MOMENTUM_PROTECTION = 0.6;
    static constexpr int AIR_PULSES = 8;

    static constexpr const char *OVERLAPPING_OUTLET = "Several tube pieces overlap this outlet.";
    static constexpr const char *MISMATCHED_NEIGHBOUR =
        "The next tube piece is too close but its ports do not match.";
    static constexpr const char *OBSTRUCTED_OUTLET =
        "The tube outlet is obstructed or its next piece is misaligned.";

    enum PieceType { CUSTOM = 0, STRAIGHT = 1, ELBOW_45 = 2, ELBOW_90 = 3, INTAKE = 4 };

    engine::Signal<engine::Node3D *> capture_started;
    engine::Signal<engine::Node3D *, engine::Node3D *> segment_entered;
    engine::Signal<engine::Node3D *, engine::Vector3> launched;
    engine::Signal<engine::Node3D *> capture_cancelled;
    engine::Signal<engine::Node3D *, std::string> connection_blocked;

    PneumaticTube();
    ~PneumaticTube() override;

    // The curve of a piece kind, a fresh copy on each call; kind 0 gives `default_curve()`.
    static std::shared_ptr<engine::Curve3D> curve_for_piece(int kind);
    static std::shared_ptr<engine::Curve3D> default_curve();

    const std::shared_ptr<engine::Curve3D> &path_curve() const { return _path_curve; }
    // The piece follows the curve's later changes too, each one queuing a rebuild.
    void set_path_curve(std::shared_ptr<engine::Curve3D> curve);
    int piece_type() const { return _piece_type; }
    void set_piece_type(int kind);  // clamped to 0..4
    bool supports_enabled() const { return _supports_enabled; }
    void set_supports_enabled(bool enabled);
    double transit_speed() const { return _transit_speed; }
    void set_transit_speed(double value);  // clamped to 4..30
    double exit_speed() const { return _exit_speed; }
    void set_exit_speed(double value);  // clamped to 4..35
    bool enabled() const { return _enabled; }
    void set_enabled(bool enabled);
    bool preview_only() const { return is_preview(); }

    // The curve in use and its length in the piece's own units (0 before setup).
    const std::shared_ptr<engine::Curve3D> &curve() const { return _curve; }
    float path_length() const;
    engine::Vector3 entrance_position() const;
    engine::Vector3 exit_position() const;
    engine::Vector3 launch_direction() const;
    // The local tangent and frame (-z along the path, y towards world up) at `distance`.
    engine::Vector3 tangent_at(float distance) const;
    engine::Transform3D frame_at(float distance) const;

    // World frames of the two ends; -z is the flow direction there.
    engine::Transform3D get_input_port() const;
    engine::Transform3D get_output_port() const;
    engine::Node *get_link_scope() const;
    PneumaticTube *get_connected_input() const;
    PneumaticTube *get_connected_output() const;
    // The pieces whose opposite end matches this piece's end (`output` for the outlet).
    std::vector<PneumaticTube *> candidates(bool output) const;
    // Another piece's opposite end lies within this end's shell radius.
    bool has_nearby_unconnected_port(bool output) const;
    // Not linked and no other piece near: only here is a ball caught.
    bool is_input_open() const;
    bool is_connectable() const;

    struct ConnectionStatus {
        PneumaticTube *input = nullptr;
        PneumaticTube *output = nullptr;
        engine::Transform3D input_port;
        engine::Transform3D output_port;
        int input_candidates = 0;
        int output_candidates = 0;
    };
    ConnectionStatus connection_status() const;

    bool is_loaded() const;
    // How far along this piece the held ball is, in local units.
    float ball_distance() const { return _distance; }

    bool set_setting(std::string_view key, const engine::Variant &value) override;
    engine::Variant get_setting(std::string_view key) const override;
    const char *class_name() const override { return CLASS_NAME; }

protected:
    void _ready() override;
    void _exit_tree() override;
    void _physics_process(double delta) override;
    void _apply_mode() override;

private:
    // What travels with the ball from piece to piece.
    struct Carried {
        BallHold hold;
        engine::WeakRef<PneumaticTube> entry_owner;
        engine::Vector3 capture_start;
        std::int64_t frame = -1;
    };

    void _request_rebuild();
    void _rebuild();
    void _curve_changed();
    bool _live() const;
    engine::Transform3D _port(bool output) const;
    bool _ends_match(const engine::Transform3D &mine, const engine::Transform3D &theirs) const;
    std::vector<PneumaticTube *> _members() const;
    void _refresh_mouths();
    void _pose_pulses();

    void _on_body_entered(engine::Node3D *body);
    void _on_body_exited(engine::Node3D *body);
    void _try_capture(engine::WeakRef<engine::RigidBody3D> handle);
    void _advance(float world_distance, int hops);
    void _receive(Carried carried, PneumaticTube *previous, float rest, int hops);
    bool _exit_clear(engine::RigidBody3D &ball) const;
    void _launch();
    void _cancel(bool keep_position = false);
    void _let_go(bool restore_velocities);
    void _refuse(engine::ObjectId ball, double seconds);
    void _refuse_at_entry(engine::ObjectId ball);
    void _clear_held();
    std::int64_t _physics_frame() const;

    std::shared_ptr<engine::Curve3D> _path_curve;
    int _piece_type = CUSTOM;
    bool _supports_enabled = true;
    double _transit_speed = 12.0;
    double _exit_speed = 16.0;
    bool _enabled = true;

    std::shared_ptr<engine::Curve3D> _curve;
    float _length = 0.0f;
    engine::Node3D *_geometry = nullptr;
    engine::Area3D *_intake = nullptr;
    engine::StaticBody3D *_walls = nullptr;
    std::shared_ptr<engine::StandardMaterial> _light;
    std::array<engine::Node3D *, AIR_PULSES> _pulses{};
    struct Mouth {
        engine::Node3D *part;
        bool output;
    };
    std::vector<Mouth> _mouths;
    bool _rebuild_queued = false;

    mutable bool _ports_valid = false;
    mutable engine::Transform3D _ports_for;
    mutable engine::Transform3D _input_port;
    mutable engine::Transform3D _output_port;

    Carried _held;
    engine::Vector3 _last_position;
    float _distance = 0.0f;
    double _suction = 0.0;
    std::unordered_map<engine::ObjectId, engine::WeakRef<engine::RigidBody3D>> _inside;
    std::unordered_map<engine::ObjectId, double> _refused_until;
    double _clock = 0.0;
    double _mouth_countdown = 0.0;
};

}  // namespace velmora
