// The developer log: short printf-style English lines at three levels, written to stderr and,
// once a log file is set, appended there too. Tests swap the sink to capture the lines.
//
//   log_error("Unable to load music track: %s", path);   // std::string arguments are accepted
//
// The sink is process-wide on purpose: worker threads log too, and a fault must never be lost
// for lack of a handle. Writing is serialised by a mutex, so any thread may log.
#pragma once

#include <cstdarg>
#include <functional>
#include <string>
#include <type_traits>

namespace engine {

enum class LogLevel { Error, Warning, Info };

// Receives each line without level prefix or trailing newline.
using LogSink = std::function<void(LogLevel level, const std::string &line)>;

// Replaces where lines go (an empty sink restores stderr) and returns the sink it replaced.
LogSink set_log_sink(LogSink sink);

// Appends every line, with its level, to this file as well; an empty path stops that. Returns
// false when the file cannot be opened (lines still reach the sink).
bool set_log_file(const std::string &path);

// "ERROR", "WARNING", "INFO".
const char *log_level_name(LogLevel level);

void log_message(LogLevel level, const char *format, ...) __attribute__((format(printf, 2, 3)));
void log_message_v(LogLevel level, const char *format, va_list args);

namespace detail {
inline const char *log_arg(const std::string &value) {
    return value.c_str();
}
template <class T>
requires(!std::is_same_v<std::decay_t<T>, std::string>) inline T log_arg(const T &value) {
    static_assert(std::is_arithmetic_v<T> || std::is_pointer_v<T> || std::is_enum_v<T>,
                  "log arguments are numbers, C strings, std::string or pointers");
    return value;
}
}  // namespace detail

template <class... Args>
void log_error(const char *format, const Args &...args) {
    log_message(LogLevel::Error, format, detail::log_arg(args)...);
}
template <class... Args>
void log_warning(const char *format, const Args &...args) {
    log_message(LogLevel::Warning, format, detail::log_arg(args)...);
}
template <class... Args>
void log_info(const char *format, const Args &...args) {
    log_message(LogLevel::Info, format, detail::log_arg(args)...);
}

}  // namespace engine
