/*
 * Formats a printf-style line and hands it to the installed sink, or to stderr when there is none,
 * and also to the log file if one is open. Formatting happens before the lock is taken; sink, file
 * and output share one mutex, so lines from several threads do not mix.
 */
#include "engine/core/log.h"

#include <cstdio>
#include <mutex>
#include <vector>

namespace engine {

namespace {
struct LogState {
    std::mutex mutex;
    LogSink sink;
    std::FILE *file = nullptr;
};

LogState &log_state() {
    // Intentionally leaked: threads may log during static destruction at exit.
    static LogState *state = new LogState();
    return *state;
}
}  // namespace

const char *log_level_name(LogLevel level) {
    switch (level) {
        case LogLevel::Error:
            return "ERROR";
        case LogLevel::Warning:
            return "WARNING";
        case LogLevel::Info:
            return "INFO";
    }
    return "INFO";
}

LogSink set_log_sink(LogSink sink) {
    LogState &state = log_state();
    std::lock_guard lock(state.mutex);
    LogSink previous = std::move(state.sink);
    state.sink = std::move(sink);
    return previous;
}

bool set_log_file(const std::string &path) {
    LogState &state = log_state();
    std::lock_guard lock(state.mutex);
    // The old file is closed first, so a path that fails to open leaves no file logging at all.
    if (state.file) {
        std::fclose(state.file);
        state.file = nullptr;
    }
    if (path.empty()) return true;
    state.file = std::fopen(path.c_str(), "a");
    return state.file != nullptr;
}

void log_message_v(LogLevel level, const char *format, va_list args) {
    va_list copy;
    va_copy(copy, args);
    // Measures the text without writing it. This uses up a va_list, hence the copy: `args` is
    // still needed for the second pass.
    int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string line;
    if (length > 0) {
        // One extra byte for the terminating zero: "x=42" has length 4 and needs 5.
        std::vector<char> buffer(static_cast<size_t>(length) + 1);
        std::vsnprintf(buffer.data(), buffer.size(), format, args);
        line.assign(buffer.data(), static_cast<size_t>(length));
    }

    LogState &state = log_state();
    std::lock_guard lock(state.mutex);
    if (state.sink) {
        // The sink runs with the mutex held, so it must not log or replace the sink itself.
        state.sink(level, line);
    } else {
        std::fprintf(stderr, "%s: %s\n", log_level_name(level), line.c_str());
    }
    if (state.file) {
        std::fprintf(state.file, "%s: %s\n", log_level_name(level), line.c_str());
        // Flushed per line so the last lines survive a crash.
        std::fflush(state.file);
    }
}

void log_message(LogLevel level, const char *format, ...) {
    va_list args;
    va_start(args, format);
    log_message_v(level, format, args);
    va_end(args);
}

}  // namespace engine
