// The lives row of a run with a limited number of lives: small pictures of the player's own ball
// in the top corner of the screen, one per life up to MAX_VISIBLE_BALLS, above that one picture
// and " × N". The picture is rendered once, off screen, from the ball's own mesh and materials,
// into a texture that every picture shares, so the row always matches the ball being rolled.
// The row never takes the pointer. It stands 98 px in from the corner (room for the pause
// button), on the right, or on the left when the interface reads right to left.
//
// The HUD creates it (the code scene "Dev/lives_display"), adds it under its root as
// "LivesDisplay", calls `set_player_mesh` once and `set_lives` after every change.
#pragma once

#include <memory>

#include "engine/core/task.h"
#include "engine/ui/panel_container.h"

namespace engine {
class HBoxContainer;
class SubViewport;
class Texture;
}  // namespace engine

namespace velmora {

class LivesDisplay final : public engine::PanelContainer {
public:
    static constexpr const char *SCENE = "Dev/lives_display";
    static constexpr int MAX_VISIBLE_BALLS = 10;
    static constexpr float BALL_SIZE = 26.0f;
    static constexpr float TOP_OFFSET = 20.0f;
    static constexpr float SIDE_OFFSET = 98.0f;
    static constexpr int PREVIEW_SIZE = 80;
    // The name of the ball's mesh node in the player scene.
    static constexpr const char *BALL_MESH_NAME = "BallMesh";

    LivesDisplay();

    // Builds the ball picture from the mesh of `player`; without a mesh the pictures stay empty.
    void set_player_mesh(engine::Node *player);
    // Rebuilds the row for `remaining` lives; hidden at 0 or below. Nothing before the row is in
    // the tree.
    void set_lives(int remaining);

    // The shared picture (null until a mesh was found) and the off-screen view that makes it.
    const std::shared_ptr<const engine::Texture> &ball_picture() const { return _picture; }
    engine::SubViewport *preview() const { return _preview; }
    engine::HBoxContainer *row() const { return _row; }
    // Keeps the row's outer edge 98 px in from its parent's edge, whatever the count.
    void align();

    const char *class_name() const override { return "LivesDisplay"; }

protected:
    void _notification(int what) override;

private:
    engine::Task<> _render_once();
    engine::HBoxContainer *_row = nullptr;
    engine::SubViewport *_preview = nullptr;
    std::shared_ptr<const engine::Texture> _picture;
    bool _entered = false;
    bool _align_queued = false;
};

}  // namespace velmora
