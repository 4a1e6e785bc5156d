/*
 * Holds sections of key/value pairs in memory and converts them to and from a line-based text.
 * Writing goes through write_value(), which recurses into arrays and dictionaries; reading goes
 * through Reader, a cursor that accepts the forms the writer produces. The two sides mirror each
 * other, so a new value type or a changed spelling needs an edit in both. parse() builds a
 * separate list and installs it only when the whole text was read, so a failure leaves the object
 * empty rather than half filled. load() and save() add file access around parse() and
 * encode_to_text().
 */
#include "engine/io/config_file.h"

#include "engine/core/log.h"
#include "engine/io/atomic_write.h"
#include "engine/io/file_system.h"
#include "engine/io/json.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <optional>

namespace engine {

namespace {

// Bounds the recursion of read_value(), so deeply nested text is a parse error instead of
// exhausting the stack. The outermost value has depth 0; only reading checks the limit.
constexpr int MAX_VALUE_DEPTH = 128;

// Shared by the writer, to decide whether a name needs quotes, and by the reader, to validate a
// bare one. Allowing a character here that the reader treats as a delimiter, such as '=' or ']',
// would break reading back. An empty name is not simple, so it would be quoted.
bool is_simple_name(std::string_view name) {
    if (name.empty()) return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '_' || c == '.' || c == '/' || c == '-';
    });
}

// Strings are written as JSON literals; Reader::read_string() undoes this with parse_json().
std::string quoted_text(std::string_view text) {
    return canonical_json(Json(std::string(text)));
}

std::string name_text(std::string_view name) {
    return is_simple_name(name) ? std::string(name) : quoted_text(name);
}

// JSON has no spelling for these values, so they get words that read_number() recognises.
std::string real_text(double value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    return canonical_real(value);
}

// Shortest text that reads back as the same float; always with "." or an exponent.
std::string float_text(float value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    char buffer[32];
    // to_chars writes no terminating zero, so the text is built from the two pointers.
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    std::string text(buffer, end);
    // 2.0f comes out as "2" and becomes "2.0", while "1e+20" already shows it is a real. Infinity
    // and NaN must be handled above, or they would get ".0" appended.
    if (text.find_first_of(".e") == std::string::npos) text += ".0";
    return text;
}

// `name` must be a word that read_value() knows, with as many values as it expects there.
std::string floats_text(const char *name, std::initializer_list<float> values) {
    std::string out = name;
    out += '(';
    bool first = true;
    for (float v : values) {
        if (!first) out += ", ";
        first = false;
        out += float_text(v);
    }
    out += ')';
    return out;
}

// Appends to `out` instead of returning text, so nested containers build one string.
void write_value(std::string &out, const Variant &value) {
    switch (value.type()) {
        case Variant::Type::NIL:
            out += "null";
            return;
        case Variant::Type::BOOL:
            out += *value.get_if<bool>() ? "true" : "false";
            return;
        case Variant::Type::INT:
            // Written without a point or exponent, which is what makes read_number() return an
            // integer again.
            out += std::to_string(*value.get_if<std::int64_t>());
            return;
        case Variant::Type::REAL:
            out += real_text(*value.get_if<double>());
            return;
        case Variant::Type::STRING:
            out += quoted_text(*value.get_if<std::string>());
            return;
        case Variant::Type::VECTOR2: {
            const Vector2 &v = *value.get_if<Vector2>();
            out += floats_text("Vector2", {v.x, v.y});
            return;
        }
        case Variant::Type::VECTOR3: {
            const Vector3 &v = *value.get_if<Vector3>();
            out += floats_text("Vector3", {v.x, v.y, v.z});
            return;
        }
        case Variant::Type::COLOR: {
            const Color &c = *value.get_if<Color>();
            out += floats_text("Color", {c.r, c.g, c.b, c.a});
            return;
        }
        case Variant::Type::TRANSFORM3D: {
            const Transform3D &t = *value.get_if<Transform3D>();
            const Basis &b = t.basis;
            // Nine basis components, then the origin; read_floats() rebuilds the transform from
            // the same order.
            out += floats_text("Transform3D", {b.x.x, b.x.y, b.x.z, b.y.x, b.y.y, b.y.z, b.z.x,
                                               b.z.y, b.z.z, t.origin.x, t.origin.y, t.origin.z});
            return;
        }
        case Variant::Type::ARRAY: {
            out += '[';
            bool first = true;
            for (const Variant &item : *value.get_if<VariantArray>()) {
                if (!first) out += ", ";
                first = false;
                write_value(out, item);
            }
            out += ']';
            return;
        }
        case Variant::Type::DICTIONARY: {
            out += '{';
            bool first = true;
            for (const auto &[key, item] : *value.get_if<VariantDictionary>()) {
                if (!first) out += ", ";
                first = false;
                // Keys go through write_value() as well, so they need not be strings: an integer
                // key gives {1: "a"}.
                write_value(out, key);
                out += ": ";
                write_value(out, item);
            }
            out += '}';
            return;
        }
        // Objects and resources have no text form here; they read back as an empty Variant.
        case Variant::Type::OBJECT:
        case Variant::Type::RESOURCE:
            out += "null";
            return;
    }
    out += "null";
}

// A cursor over the file's text. Every read either succeeds and advances or fails.
class Reader {
public:
    // Keeps a view, not a copy, so the text must outlive the reader.
    explicit Reader(std::string_view text) : _text(text) {}

    bool at_end() const { return _pos >= _text.size(); }
    // Returns a zero character at the end, so callers can compare with a delimiter without a
    // bounds check first.
    char peek() const { return at_end() ? '\0' : _text[_pos]; }

    // Spaces and tabs only (within a line).
    void skip_blanks() {
        while (!at_end() && (peek() == ' ' || peek() == '\t')) ++_pos;
    }
    // Any white space, line breaks included (inside brackets).
    void skip_space() {
        while (!at_end() && (peek() == ' ' || peek() == '\t' || peek() == '\n' || peek() == '\r'))
            ++_pos;
    }
    // The rest of the line must be blank or a comment.
    bool end_of_line() {
        skip_blanks();
        if (peek() == ';' || peek() == '#') {
            while (!at_end() && peek() != '\n') ++_pos;
        }
        // Accepts CRLF line ends. After a comment the '\r' has already been skipped along with the
        // comment's text.
        if (peek() == '\r') ++_pos;
        // The last line needs no line break.
        if (at_end()) return true;
        if (peek() != '\n') return false;
        ++_pos;
        return true;
    }
    void skip_line() {
        while (!at_end() && peek() != '\n') ++_pos;
        if (!at_end()) ++_pos;
    }
    bool consume(char c) {
        if (peek() != c) return false;
        ++_pos;
        return true;
    }
    // Moves the cursor only on a full match, so read_value() can try one word after another from
    // the same place.
    bool consume_word(std::string_view word) {
        if (_text.substr(_pos, word.size()) != word) return false;
        const std::size_t after = _pos + word.size();
        // The word must end here: "true," and "Vector2(" match, but "trueish" does not match
        // "true".
        if (after < _text.size()) {
            const char c = _text[after];
            if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                c == '_')
                return false;
        }
        _pos = after;
        return true;
    }

    // Only looks for the closing quote itself; the slice with both quotes then goes to
    // parse_json(), which decodes the escapes.
    std::optional<std::string> read_string() {
        const std::size_t start = _pos;
        if (!consume('"')) return std::nullopt;
        while (!at_end()) {
            const char c = _text[_pos++];
            if (c == '\\') {
                if (at_end()) return std::nullopt;
                // Steps over the escaped character, so that \" does not end the string.
                ++_pos;
            } else if (c == '"') {
                const JsonParseResult parsed = parse_json(_text.substr(start, _pos - start));
                if (!parsed.ok || !parsed.value.is_string()) return std::nullopt;
                return parsed.value.get<std::string>();
            } else if (c == '\n') {
                // A string cannot span lines, so a forgotten quote fails at its own line instead
                // of swallowing the following ones.
                return std::nullopt;
            }
        }
        return std::nullopt;
    }

    // A bare or quoted name, ending at `stop`.
    std::optional<std::string> read_name(char stop) {
        if (peek() == '"') return read_string();
        const std::size_t start = _pos;
        // Stopping at a blank lets "volume = 1" give the name "volume"; parse() skips the blanks
        // before '='.
        while (!at_end() && peek() != stop && peek() != '\n' && peek() != ' ' && peek() != '\t')
            ++_pos;
        const std::string_view name = _text.substr(start, _pos - start);
        if (!is_simple_name(name)) return std::nullopt;
        return std::string(name);
    }

    // The first character or word selects the form, and whatever matches none is tried as a
    // number. Only blanks are skipped in front, so after '=' the value has to begin on the same
    // line; containers skip line breaks themselves before their items.
    std::optional<Variant> read_value(int depth) {
        if (depth > MAX_VALUE_DEPTH) return std::nullopt;
        skip_blanks();
        const char c = peek();
        if (c == '"') {
            auto text = read_string();
            if (!text) return std::nullopt;
            return Variant(std::move(*text));
        }
        if (c == '[') return read_array(depth);
        if (c == '{') return read_dictionary(depth);
        if (consume_word("true")) return Variant(true);
        if (consume_word("false")) return Variant(false);
        if (consume_word("null")) return Variant();
        if (consume_word("Vector2")) return read_floats(2, depth);
        if (consume_word("Vector3")) return read_floats(3, depth);
        if (consume_word("Color")) return read_floats(4, depth);
        if (consume_word("Transform3D")) return read_floats(12, depth);
        return read_number();
    }

private:
    std::optional<Variant> read_number() {
        if (consume_word("inf")) return Variant(HUGE_VAL);
        if (consume_word("nan")) return Variant(std::nan(""));
        if (_text.substr(_pos, 4) == "-inf") {
            // Steps over the minus so that consume_word() can check the end of the word: "-info"
            // is rejected.
            _pos += 1;
            if (consume_word("inf")) return Variant(-HUGE_VAL);
            return std::nullopt;
        }
        const std::size_t start = _pos;
        // The spelling decides the type: "3" is an integer, while "3.0" and "3e2" are reals.
        bool real = false;
        if (peek() == '-') ++_pos;
        const std::size_t digits = _pos;
        while (!at_end() && std::isdigit(static_cast<unsigned char>(peek()))) ++_pos;
        // Digits are required before the point, and further down after the point and the exponent
        // sign too, so ".5", "5." and "1e" all fail.
        if (_pos == digits) return std::nullopt;
        if (peek() == '.') {
            real = true;
            ++_pos;
            const std::size_t fraction = _pos;
            while (!at_end() && std::isdigit(static_cast<unsigned char>(peek()))) ++_pos;
            if (_pos == fraction) return std::nullopt;
        }
        if (peek() == 'e' || peek() == 'E') {
            real = true;
            ++_pos;
            if (peek() == '+' || peek() == '-') ++_pos;
            const std::size_t exponent = _pos;
            while (!at_end() && std::isdigit(static_cast<unsigned char>(peek()))) ++_pos;
            if (_pos == exponent) return std::nullopt;
        }
        const char *first = _text.data() + start;
        const char *last = _text.data() + _pos;
        if (real) {
            double value = 0;
            const auto [ptr, error] = std::from_chars(first, last, value);
            // A real whose exponent is out of range, such as 1e999, is an error and does not
            // become infinity.
            if (error != std::errc() || ptr != last) return std::nullopt;
            return Variant(value);
        }
        std::int64_t value = 0;
        // An integer too large for 64 bits fails; it is not turned into a real.
        const auto [ptr, error] = std::from_chars(first, last, value);
        if (error != std::errc() || ptr != last) return std::nullopt;  // out of range included
        return Variant(value);
    }

    // Reads "(a, b, ...)" after the type name. `count` also selects the type built below, and must
    // not exceed the 12 slots of `values`.
    std::optional<Variant> read_floats(int count, int depth) {
        skip_blanks();
        if (!consume('(')) return std::nullopt;
        float values[12] = {};
        for (int i = 0; i < count; ++i) {
            skip_space();
            if (i > 0) {
                if (!consume(',')) return std::nullopt;
                skip_space();
            }
            // Using read_value() accepts inf, nan and plain integers, so Vector2(1, 2) is valid;
            // the type check then rejects strings, booleans and containers.
            const std::optional<Variant> number = read_value(depth + 1);
            if (!number || !(number->is<double>() || number->is<std::int64_t>()))
                return std::nullopt;
            values[i] = float(number->as_real());
        }
        skip_space();
        if (!consume(')')) return std::nullopt;
        const float *v = values;
        switch (count) {
            case 2:
                return Variant(Vector2(v[0], v[1]));
            case 3:
                return Variant(Vector3(v[0], v[1], v[2]));
            case 4:
                return Variant(Color(v[0], v[1], v[2], v[3]));
            // Reached with a count of 12: three basis vectors, then the origin.
            default:
                return Variant(
                    Transform3D(Basis(Vector3(v[0], v[1], v[2]), Vector3(v[3], v[4], v[5]),
                                      Vector3(v[6], v[7], v[8])),
                                Vector3(v[9], v[10], v[11])));
        }
    }

    std::optional<Variant> read_array(int depth) {
        // read_value() has already seen the bracket, so this cannot fail.
        consume('[');
        VariantArray items;
        skip_space();
        // The only place an empty array is accepted. Past it each round needs a value, so a
        // trailing comma as in "[1, ]" is an error.
        if (consume(']')) return Variant(std::move(items));
        for (;;) {
            skip_space();
            auto item = read_value(depth + 1);
            if (!item) return std::nullopt;
            items.push_back(std::move(*item));
            skip_space();
            if (consume(']')) return Variant(std::move(items));
            if (!consume(',')) return std::nullopt;
        }
    }

    std::optional<Variant> read_dictionary(int depth) {
        consume('{');
        VariantDictionary items;
        skip_space();
        if (consume('}')) return Variant(std::move(items));
        for (;;) {
            skip_space();
            auto key = read_value(depth + 1);
            if (!key) return std::nullopt;
            skip_space();
            if (!consume(':')) return std::nullopt;
            skip_space();
            auto item = read_value(depth + 1);
            if (!item) return std::nullopt;
            // A repeated key keeps its last value.
            items.insert_or_assign(std::move(*key), std::move(*item));
            skip_space();
            if (consume('}')) return Variant(std::move(items));
            if (!consume(',')) return std::nullopt;
        }
    }

    std::string_view _text;
    std::size_t _pos = 0;
};

}  // namespace

// Names are compared exactly, one section after another. The pointer goes stale when sections are
// added or removed.
ConfigFile::Section *ConfigFile::_find(std::string_view section) {
    for (Section &s : _sections)
        if (s.name == section) return &s;
    return nullptr;
}

const ConfigFile::Section *ConfigFile::_find(std::string_view section) const {
    for (const Section &s : _sections)
        if (s.name == section) return &s;
    return nullptr;
}

void ConfigFile::set_value(std::string_view section, std::string_view key, Variant value) {
    // An empty section or key name is logged and ignored, leaving the stored values as they were.
    if (section.empty() || key.empty()) {
        log_error("Config value needs a section and a key: [%s] %s", std::string(section),
                  std::string(key));
        return;
    }
    Section *s = _find(section);
    if (!s) {
        _sections.push_back(Section{std::string(section), {}});
        // Taken after push_back(), which may move the existing sections.
        s = &_sections.back();
    }
    for (auto &[name, stored] : s->keys) {
        if (name == key) {
            // An existing key keeps its place in the order, so saving after a change does not
            // reshuffle the file.
            stored = std::move(value);
            return;
        }
    }
    s->keys.emplace_back(std::string(key), std::move(value));
}

// nullptr means that the section or the key is missing; a stored null still gives a pointer. The
// pointer holds only until the file is next changed.
const Variant *ConfigFile::find_value(std::string_view section, std::string_view key) const {
    const Section *s = _find(section);
    if (!s) return nullptr;
    for (const auto &[name, stored] : s->keys)
        if (name == key) return &stored;
    return nullptr;
}

Variant ConfigFile::get_value(std::string_view section, std::string_view key,
                              Variant fallback) const {
    const Variant *value = find_value(section, key);
    // The fallback replaces a missing key only: a key stored as null returns that null.
    return value ? *value : fallback;
}

bool ConfigFile::has_section(std::string_view section) const {
    return _find(section) != nullptr;
}

bool ConfigFile::has_section_key(std::string_view section, std::string_view key) const {
    return find_value(section, key) != nullptr;
}

std::vector<std::string> ConfigFile::get_sections() const {
    std::vector<std::string> names;
    for (const Section &s : _sections) names.push_back(s.name);
    return names;
}

std::vector<std::string> ConfigFile::get_section_keys(std::string_view section) const {
    std::vector<std::string> names;
    if (const Section *s = _find(section))
        for (const auto &entry : s->keys) names.push_back(entry.first);
    return names;
}

void ConfigFile::erase_section(std::string_view section) {
    // An unknown section is no error; nothing is removed.
    std::erase_if(_sections, [&](const Section &s) { return s.name == section; });
}

// The section stays even when its last key goes, and is then written as a bare header.
void ConfigFile::erase_section_key(std::string_view section, std::string_view key) {
    if (Section *s = _find(section))
        std::erase_if(s->keys, [&](const auto &entry) { return entry.first == key; });
}

std::string ConfigFile::encode_value(const Variant &value) {
    std::string out;
    write_value(out, value);
    return out;
}

Error ConfigFile::parse_value(std::string_view text, Variant &out) {
    Reader reader(text);
    reader.skip_space();
    auto value = reader.read_value(0);
    reader.skip_space();
    // The text must hold exactly one value: "1 2" fails because the reader is not at the end.
    // `out` is assigned only on success.
    if (!value || !reader.at_end()) return ERR_PARSE_ERROR;
    out = std::move(*value);
    return OK;
}

std::string ConfigFile::encode_to_text() const {
    std::string out;
    bool first = true;
    for (const Section &s : _sections) {
        // A blank line separates sections, with none before the first or after the last.
        if (!first) out += '\n';
        first = false;
        out += '[';
        out += name_text(s.name);
        out += "]\n";
        for (const auto &[key, value] : s.keys) {
            // A name with a space or another special character is quoted, which read_name()
            // detects by its first character.
            out += name_text(key);
            out += '=';
            write_value(out, value);
            out += '\n';
        }
    }
    return out;
}

Error ConfigFile::parse(std::string_view text) {
    _sections.clear();
    // Drops a UTF-8 byte order mark, which would otherwise be taken for the start of a key.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    Reader reader(text);
    std::vector<Section> sections;
    constexpr std::size_t NONE = std::size_t(-1);
    std::size_t current = NONE;  // index: `sections` grows while reading
    // Every error exit goes through here, so the caller finds no sections after ERR_PARSE_ERROR.
    const auto fail = [&] {
        _sections.clear();
        return ERR_PARSE_ERROR;
    };
    // Each round handles one blank or comment line, one header or one key with its value; a value
    // in brackets may extend over several lines.
    while (!reader.at_end()) {
        reader.skip_blanks();
        const char c = reader.peek();
        // at_end() covers a last line made of blanks only, where peek() returns a zero character.
        if (c == '\n' || c == '\r' || c == ';' || c == '#' || reader.at_end()) {
            if (!reader.end_of_line()) return fail();
            continue;
        }
        if (c == '[') {
            reader.consume('[');
            auto name = reader.read_name(']');
            if (!name || !reader.consume(']') || !reader.end_of_line()) return fail();
            // A header that appears again continues the earlier section, so names stay unique.
            auto found = std::find_if(sections.begin(), sections.end(),
                                      [&](const Section &s) { return s.name == *name; });
            // Computed before push_back(), which invalidates `found`. For a new name it equals the
            // old size, which is the index the new section gets: with two sections present, 2.
            current = std::size_t(found - sections.begin());
            if (found == sections.end()) sections.push_back(Section{std::move(*name), {}});
            continue;
        }
        // `current` must be a real index before `sections[current]` is used below.
        if (current == NONE) return fail();  // a key before any section
        auto key = reader.read_name('=');
        reader.skip_blanks();
        if (!key || !reader.consume('=')) return fail();
        auto value = reader.read_value(0);
        if (!value || !reader.end_of_line()) return fail();
        auto &keys = sections[current].keys;
        auto existing = std::find_if(keys.begin(), keys.end(),
                                     [&](const auto &entry) { return entry.first == *key; });
        if (existing == keys.end()) {
            keys.emplace_back(std::move(*key), std::move(*value));
        } else {
            // The last of several equal keys wins but keeps the position of the first.
            existing->second = std::move(*value);
        }
    }
    _sections = std::move(sections);
    return OK;
}

Error ConfigFile::load(std::string_view path) {
    // Cleared before reading, so a file that cannot be read also leaves no old values behind.
    _sections.clear();
    const FileReadResult file = read_file(path);
    if (file.error != OK) return file.error;
    return parse(file.bytes);
}

Error ConfigFile::save(std::string_view path, std::string_view temp_path) const {
    // An empty `temp_path` lets atomic_write() choose the temporary name.
    return atomic_write(path, encode_to_text(), temp_path);
}

}  // namespace engine
