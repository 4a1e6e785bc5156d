#include "game/frontend/stand_ins/player_guide_stand_in.h"

namespace velmora {

PlayerGuideStandIn::PlayerGuideStandIn() {
    set_name("GameGuideOverlay");
    set_mouse_filter(MouseFilter::Ignore);
    set_visible(false);
}

void PlayerGuideStandIn::open(const std::string &topic, const std::string &) {
    if (_open) return;
    _topic = topic.empty() ? "contents" : topic;
    _open = true;
    // The caller records the open guide after this call returns; closing at the end of the
    // frame lets that bookkeeping finish before `closed` undoes it.
    call_deferred([this] { _close(); });
}

void PlayerGuideStandIn::_close() {
    if (!_open) return;
    _open = false;
    closed.emit();
    queue_free();
}

}  // namespace velmora
