// What the download queue needs of the step that turns a decoded level into a stored prepared
// scene: one node per job, started once, reporting a progress that never decreases and one
// result. The queue makes its preparers through a replaceable factory; until the course builder
// provides one, a decoded job stays "preparing" with its level stored in the library.
#pragma once

#include <functional>
#include <string>

#include "engine/core/node.h"
#include "engine/core/signal.h"
#include "engine/io/json.h"

namespace velmora {

class DownloadPreparer : public engine::Node {
public:
    // 0 to 1, never decreasing.
    engine::Signal<double> progress;
    // {ok, stored, scene_path, manifest_path[, cached]}, {ok false, error[, stored false]} or
    // {ok false, cancelled}.
    engine::Signal<engine::Json> completed;

    // `level` is the cleaned record; `fingerprint` its content id ("" when not known).
    virtual void begin(const engine::Json &level, const std::string &fingerprint) = 0;
    // While suspended nothing advances (a cancel still does).
    virtual void set_suspended(bool value) = 0;
    // While gameplay or the editor is on screen: smaller steps.
    virtual void set_interactive_priority(bool value) = 0;
    // Ends the preparation at its next safe point.
    virtual void cancel() = 0;
};

// Gives a new preparer (owned by the caller until added to the tree), or null when none can be
// made.
using DownloadPreparerFactory = std::function<DownloadPreparer *()>;

}  // namespace velmora
