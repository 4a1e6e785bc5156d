/*
 * Refuses or records platform requests according to flags the test sets, and returns file-dialog
 * answers through the deferred queue.
 */
#include "fake_platform.h"

#include "engine/core/deferred_queue.h"

namespace velmora::test {

engine::Error FakePlatform::_open_url_native(const std::string &url) {
    if (open_url_fails) return engine::ERR_UNAVAILABLE;
    opened_urls.push_back(url);
    return engine::OK;
}

engine::Error FakePlatform::set_clipboard(const std::string &text) {
    clipboard_text = text;
    return engine::OK;
}

engine::Error FakePlatform::show_file_dialog(const engine::FileDialogRequest &request,
                                             FileDialogCallback done) {
    if (!file_dialog_available) return engine::ERR_UNAVAILABLE;
    file_dialog_requests.push_back(request);
    engine::FileDialogResult answer;
    if (!file_dialog_answers.empty()) {
        answer = file_dialog_answers.front();
        file_dialog_answers.pop_front();
    }
    // The answer was taken off the script before deferring and is captured by value, so two
    // dialogs opened before the queue runs each keep their own answer.
    engine::call_deferred([done = std::move(done), answer] {
        if (done) done(answer);
    });
    return engine::OK;
}

}  // namespace velmora::test
