// The run calls that the course table hands to the community service while a community course
// or an editor test is the active level, and what the rest of the game may ask about that level.
// The community service serves it; the course table, the music and the platform services look it
// up through this interface and ask `has_active_level` at every call.
#pragma once

#include <string>

#include "engine/core/error.h"
#include "engine/io/json.h"
#include "game/core/run_result.h"

namespace velmora {

class CommunityRunService {
public:
    static constexpr const char *SERVICE_NAME = "CommunityLevelService";

    virtual ~CommunityRunService() = default;

    virtual bool has_active_level() const = 0;
    // The active level's id (empty for an editor test) and where it came from ("community",
    // "editor_test").
    virtual std::string active_level_id() const = 0;
    virtual std::string active_source() const = 0;
    // The active level's record (its "music" names the course's track); null when none.
    virtual engine::Json active_level() const = 0;
    // What the level was started with: for a community course the library record it was picked
    // from ("id", "best_time" ...), for an editor test where it returns to; {} when none.
    virtual engine::Json active_entry() const = 0;
    // An editor test that goes back to the editor, not to the library, when it is left.
    virtual bool active_returns_to_editor() const = 0;
    virtual void begin_active_run(bool force_restart) = 0;
    virtual void pause_active_run() = 0;
    virtual void resume_active_run() = 0;
    virtual double active_elapsed_seconds() const = 0;
    virtual RunResult complete_active_run() = 0;
    virtual void leave_active_level() = 0;
    virtual engine::Error restart_active_level() = 0;
};

}  // namespace velmora
