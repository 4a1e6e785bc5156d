// libcurl's process-wide set-up, done once before the first handle.
#pragma once

namespace engine {

void ensure_curl_initialised();

}  // namespace engine
