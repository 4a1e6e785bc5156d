/*
 * Turns a RunResult and the vote service's JSON state into the texts and flags that the results
 * panel shows, without touching a node. What the run itself settles is worked out once in of,
 * while vote_view stands apart because its inputs change while the panel is open. Heading lines
 * marked false are finished strings, already translated or not meant for translation, and the
 * panel passes that mark on to its labels.
 */
#include "game/play/results/run_results_model.h"

#include "engine/io/safe_format.h"
#include "engine/io/translation_server.h"
#include "engine/io/unicode.h"
#include "game/core/level_manager.h"

namespace velmora {

namespace {

// Strict on purpose of display: an absent key, a number 1 or a string "true" all count as false.
bool flag(const engine::Json &state, const char *key) {
    return state.is_object() && state.contains(key) && state[key].is_boolean() &&
           state[key].get<bool>();
}

std::int64_t count(const engine::Json &state, const char *key) {
    // Anything that is not a number reads as 0, and a fraction is cut off, so 12.9 becomes 12.
    if (!state.is_object() || !state.contains(key) || !state[key].is_number()) return 0;
    return state[key].is_number_integer() ? state[key].get<std::int64_t>()
                                          : static_cast<std::int64_t>(state[key].get<double>());
}

}  // namespace

RunResultsModel RunResultsModel::of(const RunResult &result, bool bonus, bool with_course_table) {
    RunResultsModel model;
    // An editor test takes this branch even if its level number would match a fixed or bonus
    // course.
    const bool community_heading = result.editor_test || result.community;
    if (community_heading) {
        if (result.editor_test && result.section_test)
            model.eyebrow = {"SECTION TEST COMPLETE"};
        else if (result.editor_test)
            model.eyebrow = {"TEST COMPLETE"};
        else
            model.eyebrow = {"COMMUNITY COURSE COMPLETE"};
        // The level's own title: never looked up in the catalogs.
        model.title = {
            result.title.empty()
                ? engine::tr("COURSE CLEARED")
                : engine::to_upper(result.title, engine::TranslationServer::process().get_locale()),
            false};
    } else if (bonus) {
        // Bonus courses are numbered on from the main ones, so the level three past
        // MAIN_LEVEL_COUNT reads "B3".
        model.eyebrow = {engine::safe_format(engine::tr("BONUS B%d COMPLETE"),
                                             {result.level - LevelManager::MAIN_LEVEL_COUNT}),
                         false};
        model.title = {"BONUS COURSE CLEARED"};
    } else if (result.level > 0) {
        // Padded to two digits: level 7 gives "LEVEL 07 COMPLETE". The number is filled in after
        // translation, so the label must not look the line up again.
        model.eyebrow = {engine::safe_format(engine::tr("LEVEL %02d COMPLETE"), {result.level}),
                         false};
        model.title = {"COURSE CLEARED"};
    } else {
        model.eyebrow = {"BONUS COURSE COMPLETE"};
        model.title = {"RUN COMPLETE"};
    }

    model.time = with_course_table ? LevelManager::format_time(result.elapsed) : NO_TIME;
    model.best = with_course_table ? LevelManager::format_time(result.best) : NO_TIME;
    // A section test borrows the record line for its notice, whether or not the time improved. A
    // full editor test shows no record at all.
    if (result.editor_test && result.section_test) {
        model.record_shown = true;
        model.record_text = PARTWAY_NOTICE;
    } else {
        model.record_shown = result.improved && !result.editor_test;
    }
    model.best_shown = !result.editor_test;
    model.next_shown = result.has_next;
    if (result.community)
        model.menu_button = result.return_to_editor ? "BACK TO EDITOR" : "BACK TO COMMUNITY";
    else
        model.menu_button = result.has_next ? "MENU" : "RETURN TO MENU";
    model.focus_next = result.has_next;
    model.vote_offered = result.community && !result.editor_test;
    // The id is copied only when a vote is offered, so an editor test carries no level to vote
    // for.
    if (model.vote_offered) model.vote_level_id = result.community_level_id;
    return model;
}

RunResultsModel::VoteView RunResultsModel::vote_view(bool offered, const engine::Json &state,
                                                     bool pending, bool leaving) {
    VoteView view;
    view.shown = offered && flag(state, "eligible");
    if (!view.shown) return view;
    const bool voted = flag(state, "voted");
    view.count = engine::safe_format(engine::tr("%d VOTES"), {count(state, "votes")});
    // A saved vote outranks a pending one in the caption. With 12 votes, eligible, not voted and
    // pending, the view is "12 VOTES" with a disabled "SAVING..." button.
    view.disabled = voted || pending || leaving;
    view.button = voted ? "VOTED" : pending ? "SAVING..." : "VOTE +1";
    return view;
}

RunResultsModel::Neighbours RunResultsModel::neighbours(bool vote_usable, bool next_shown) {
    // The vote takes precedence over NEXT as the partner of MENU when both could be used.
    if (vote_usable) return Neighbours::MenuAndVote;
    if (next_shown) return Neighbours::MenuAndNext;
    return Neighbours::MenuAlone;
}

}  // namespace velmora
