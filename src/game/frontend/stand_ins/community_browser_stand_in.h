// Holds the community browser's page until the browser itself is built: registered under the
// browser's path, it shows the front end's sky and, as soon as the page change that brought it
// has finished, leads straight back to the home screen the way the browser's own back button
// does. COMMUNITY on the home screen, and a community run that returns to the browser, so land
// on a working page instead of a failure.
#pragma once

#include "engine/ui/control.h"

namespace velmora {

class CommunityBrowserStandIn final : public engine::Control {
public:
    static constexpr const char *PATH = "Community/community_level_browser";
    static constexpr const char *HOME_PAGE = "Menu/start_screen";

    CommunityBrowserStandIn();
    const char *class_name() const override { return "CommunityBrowserStandIn"; }

    // True once the way home has been asked for and not refused since.
    bool is_leaving() const { return _leaving; }

protected:
    void _ready() override;
    void _process(double delta) override;

private:
    void _go_home();

    bool _leaving = false;
};

}  // namespace velmora
