// What the results panel shows for a finished run, worked out from the run's record alone: the
// heading, the times, the notices, the buttons, the vote controls and how focus moves between
// the buttons. The panel (LevelCompleteOverlay) puts it on its nodes; kept apart from them so
// that every rule reads, and is tested, without a tree.
//
// Plain texts are English source texts, which the panel's labels translate when they show them
// (`translated_by_label`); a text with a number is translated here first and the number filled
// in afterwards, so it goes on its label as it is.
#pragma once

#include <cstdint>
#include <string>

#include "engine/io/json.h"
#include "engine/math/color.h"
#include "game/core/run_result.h"

namespace velmora {

struct RunResultsModel {
    struct Line {
        std::string text;
        bool translated_by_label = true;
    };

    // The vote controls as the panel shows them after a refresh.
    struct VoteView {
        bool shown = false;  // the button and the count (the status line follows them)
        bool disabled = false;
        std::string button;  // source text
        std::string count;   // already translated and filled
    };

    // Which buttons lead left and right to each other.
    enum class Neighbours { MenuAndVote, MenuAndNext, MenuAlone };

    static constexpr const char *NO_TIME = "--:--.---";
    static constexpr const char *PARTWAY_NOTICE = "This test started partway through the course.";
    static constexpr const char *VOTE_HINT =
        "Your vote moves this level up the Community list. One vote per installation, after "
        "finishing.";
    static constexpr const char *VOTE_SAVED = "Vote saved. This level moves up the Community list.";
    static constexpr const char *VOTE_FAILED = "VOTE FAILED";
    static constexpr const char *TRY_AGAIN = "TRY AGAIN";
    static constexpr engine::Color HINT_COLOUR = engine::Color::from_rgb24(0x83a0a7);
    static constexpr engine::Color SAVED_COLOUR = engine::Color::from_rgb24(0x63f2b0);
    static constexpr engine::Color FAILED_COLOUR = engine::Color::from_rgb24(0xff6478);

    // `bonus`: the course table knows the course as a bonus course. `with_course_table`: the
    // course table is there to format the times (without it they read NO_TIME).
    static RunResultsModel of(const RunResult &result, bool bonus, bool with_course_table);

    static VoteView vote_view(bool offered, const engine::Json &state, bool pending, bool leaving);
    static Neighbours neighbours(bool vote_usable, bool next_shown);

    Line eyebrow;
    Line title;
    std::string time;
    std::string best;
    bool best_shown = true;
    bool record_shown = false;
    std::string record_text;  // empty: the notice's own text from the scene
    bool next_shown = false;
    std::string menu_button;
    bool focus_next = false;
    // A community run that is no editor test: the only kind that may be voted on.
    bool vote_offered = false;
    std::string vote_level_id;
};

}  // namespace velmora
