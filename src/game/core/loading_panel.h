// What the course table asks of its loading panel ("Menu/loading_overlay"): show a course being
// loaded, move its progress, and end with "READY" or with a failure message. The panel is the
// course table's own child, so it survives every page change.
#pragma once

#include <string>

namespace velmora {

class LoadingPanel {
public:
    virtual ~LoadingPanel() = default;

    virtual void show_loading(int level, const std::string &title, bool bonus = false) = 0;
    // The loader's raw progress, 0..1.
    virtual void set_progress(double progress) = 0;
    virtual void finish_loading() = 0;
    virtual void show_error(const std::string &message) = 0;
};

}  // namespace velmora
