// What completing a run returns: the course and its time for a fixed course, plus the community
// members for a community course or an editor test. Read by the results panel, the advert pacing
// and the leaderboards.
#pragma once

#include <string>

#include "engine/io/json.h"

namespace velmora {

struct RunResult {
    int level = 0;          // the course number; 0 for a community run or a page that is no course
    double elapsed = -1.0;  // seconds; -1 when no clock ran
    double best = -1.0;     // seconds; -1 when there is none
    bool improved = false;
    bool has_next = false;

    bool community = false;
    std::string community_level_id;
    bool editor_test = false;
    bool return_to_editor = false;
    bool section_test = false;
    bool test_passed = false;
    std::string title;

    // The record's object form; the community members only for a community run.
    engine::Json to_json() const {
        engine::Json out = {{"level", level},
                            {"elapsed", elapsed},
                            {"best", best},
                            {"improved", improved},
                            {"has_next", has_next}};
        if (community) {
            out["community"] = true;
            out["community_level_id"] = community_level_id;
            out["editor_test"] = editor_test;
            out["return_to_editor"] = return_to_editor;
            out["section_test"] = section_test;
            out["test_passed"] = test_passed;
            out["title"] = title;
        }
        return out;
    }
};

}  // namespace velmora
