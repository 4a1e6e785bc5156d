// The covered page change: a cover with a title, a subtitle and load progress hides the old page
// until the new one has loaded. Registered as "SceneTransition"; callers rely only on the code
// that `change_scene` returns and on `transition_failed` for a load that fails later.
#pragma once

#include <string>

#include "engine/core/error.h"
#include "engine/core/node.h"
#include "engine/core/signal.h"

namespace velmora {

class SceneTransition : public engine::Node {
public:
    static constexpr const char *SERVICE_NAME = "SceneTransition";
    static constexpr const char *DEFAULT_TITLE = "VELMORA";
    static constexpr const char *DEFAULT_SUBTITLE = "Your next adventure awaits.";

    // The load or the switch of a change that had begun failed (path, message for the player).
    engine::Signal<std::string, std::string> transition_failed;

    // ERR_BUSY while another change runs, ERR_FILE_NOT_FOUND when no scene exists at the path,
    // the loader's error when the load cannot start, else OK (the change has begun).
    virtual engine::Error change_scene(const std::string &path,
                                       const std::string &title = DEFAULT_TITLE,
                                       const std::string &subtitle = DEFAULT_SUBTITLE) = 0;
    // From an accepted change until the new page is shown or the failure is dismissed.
    virtual bool is_busy() const = 0;
};

}  // namespace velmora
