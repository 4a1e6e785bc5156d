// community_server: the local stand-in for the community web service. Runs until SIGINT or
// SIGTERM; the first line on standard output names the address it listens on.
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "core/community_server.h"

int main(int argc, char **argv) {
    std::vector<std::string> arguments(argv + 1, argv + argc);
    community_server::ParsedArguments parsed = community_server::parse_arguments(arguments);
    if (!parsed.ok) {
        std::fprintf(stderr, "%s\n%s", parsed.error.c_str(), community_server::usage_text());
        return 2;
    }
    if (parsed.help) {
        std::fputs(community_server::usage_text(), stdout);
        return 0;
    }
    // Block the stop signals before the worker threads start, so only sigwait sees them.
    sigset_t stop_signals;
    sigemptyset(&stop_signals);
    sigaddset(&stop_signals, SIGINT);
    sigaddset(&stop_signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

    community_server::CommunityServer server(parsed.config);
    std::string error;
    if (!server.start(error)) {
        std::fprintf(stderr, "community_server: %s\n", error.c_str());
        return 1;
    }
    std::printf("Listening on %s\n", server.base_url().c_str());
    std::fflush(stdout);
    int received = 0;
    sigwait(&stop_signals, &received);
    server.stop();
    return 0;
}
