// The run calls that the course table hands to the community service while a community course
// or an editor test is the active level. The community service implements it; the course table
// looks it up by the service name "CommunityLevelService" and asks `has_active_level` at every
// call.
#pragma once

#include "engine/core/error.h"
#include "engine/io/json.h"
#include "game/core/run_result.h"

namespace velmora {

class CommunityRunService {
public:
    virtual ~CommunityRunService() = default;

    virtual bool has_active_level() const = 0;
    // The active level's record (its "music" names the course's track); null when none.
    virtual engine::Json active_level() const = 0;
    virtual void begin_active_run(bool force_restart) = 0;
    virtual void pause_active_run() = 0;
    virtual void resume_active_run() = 0;
    virtual double active_elapsed_seconds() const = 0;
    virtual RunResult complete_active_run() = 0;
    virtual void leave_active_level() = 0;
    virtual engine::Error restart_active_level() = 0;
};

}  // namespace velmora
