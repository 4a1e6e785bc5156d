// The advertising diagnostics of the native bridge in words a player can read and copy into a
// support message: the summary of why adverts are blocked, the state of Google's advertising
// choices, of the AdMob SDK, of each advert kind and of the editor banner. Pure functions of the
// diagnostics record; every word and format is translated before the values are filled in.
#pragma once

#include <string>

#include "engine/io/json.h"

namespace velmora::ad_diagnostics {

struct Report {
    std::string version;  // "Game version: ..."
    std::string summary;
    std::string consent;
    std::string sdk;
    std::string rewarded;
    std::string interstitial;
    std::string banner;
};

// A diagnostics record has a "configured" member; anything else is no record.
bool is_record(const engine::Json &value);
// The summary of a "blocked_reason" (any unknown one waits for an update).
std::string blocked_message(const std::string &reason);
// `build_version`: the build's own version setting, used when the record names none.
Report render(const engine::Json &snapshot, const std::string &build_version);
// What "COPY DETAILS" puts on the clipboard.
std::string copy_text(const engine::Json &snapshot);

}  // namespace velmora::ad_diagnostics
