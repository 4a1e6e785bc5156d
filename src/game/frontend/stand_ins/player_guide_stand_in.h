// Holds the player guide's place until the guide itself is built: registered under the guide's
// path, it answers its callers' calls and signals, and closes again as soon as it is opened, so
// "HOW TO PLAY" and "GAME GUIDE" give the focus straight back instead of failing.
//
// Callers rely on: `open(topic, back_page)` always succeeds; `closed` follows at the end of that
// frame, once, after which the node frees itself; `setup_requested` is never emitted.
#pragma once

#include <string>

#include "engine/core/signal.h"
#include "engine/ui/control.h"

namespace velmora {

class PlayerGuideStandIn final : public engine::Control {
public:
    static constexpr const char *PATH = "Menu/game_guide_overlay";

    engine::Signal<> closed;
    // Declared for the callers that connect it by name.
    engine::Signal<std::string> setup_requested;

    PlayerGuideStandIn();
    const char *class_name() const override { return "PlayerGuideStandIn"; }

    void open(const std::string &topic, const std::string &back_page);
    const std::string &current_topic() const { return _topic; }
    bool is_open() const { return _open; }

private:
    void _close();

    std::string _topic = "contents";
    bool _open = false;
};

}  // namespace velmora
