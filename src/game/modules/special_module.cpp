/*
 * Holds the preview flag and the set-up mark, and runs the derived _apply_mode once both are in
 * place.
 */
#include "game/modules/special_module.h"

#include "engine/core/object.h"
#include "engine/physics/area_3d.h"

namespace velmora {

void SpecialModule::set_preview_mode(bool preview) {
    _preview = preview;
    if (_set_up) _apply_mode();
}

void SpecialModule::finish_setup() {
    _set_up = true;
    _apply_mode();
}

void SpecialModule::_monitor_later(engine::Area3D *sensor, bool monitoring) {
    if (!sensor) return;
    // The sensor may be freed before the deferred call runs.
    engine::WeakRef<engine::Area3D> handle(sensor);
    call_deferred([handle, monitoring] {
        if (engine::Area3D *area = handle.get()) area->set_monitoring(monitoring);
    });
}

}  // namespace velmora
