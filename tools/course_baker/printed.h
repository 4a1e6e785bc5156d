// printf into a std::string, for the baker's messages (its patterns are its own, never data).
#pragma once

#include <cstdarg>
#include <cstdio>
#include <string>

namespace velmora::baker {

inline std::string printed(const char *pattern, ...) __attribute__((format(printf, 1, 2)));
inline std::string printed(const char *pattern, ...) {
    char buffer[512];
    va_list args;
    va_start(args, pattern);
    std::vsnprintf(buffer, sizeof buffer, pattern, args);
    va_end(args);
    return buffer;
}

}  // namespace velmora::baker
