// A printf-like formatter for translated templates, which are outside data: %d, %0Nd / %Nd
// (width up to 99), %s and %% are understood; anything else, and a directive without an argument,
// is copied as it stands. No template can crash it or read past its arguments.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace engine {

// One argument: a whole number, a real or a text.
class FormatArg final {
public:
    FormatArg(int value) : _value(std::int64_t(value)) {}
    FormatArg(long value) : _value(std::int64_t(value)) {}
    FormatArg(long long value) : _value(std::int64_t(value)) {}
    FormatArg(unsigned value) : _value(std::int64_t(value)) {}
    FormatArg(double value) : _value(value) {}
    FormatArg(const char *value) : _value(std::string(value ? value : "")) {}
    FormatArg(std::string_view value) : _value(std::string(value)) {}
    FormatArg(const std::string &value) : _value(value) {}

    // %d: a real is cut toward zero (non-finite or out of range reals give 0); a text that is not
    // a number is inserted as it is.
    std::string as_integer_text(int width, bool zero_pad) const;
    // %s: texts as they are, whole numbers in decimal, reals in their shortest round-trip form.
    std::string as_text() const;

private:
    std::variant<std::int64_t, double, std::string> _value;
};

std::string safe_format(std::string_view pattern, const std::vector<FormatArg> &args);
inline std::string safe_format(std::string_view pattern, std::initializer_list<FormatArg> args) {
    return safe_format(pattern, std::vector<FormatArg>(args));
}

}  // namespace engine
