#include "game/modules/special_module.h"

namespace velmora {

void SpecialModule::set_preview_mode(bool preview) {
    _preview = preview;
    if (_set_up) _apply_mode();
}

void SpecialModule::finish_setup() {
    _set_up = true;
    _apply_mode();
}

}  // namespace velmora
