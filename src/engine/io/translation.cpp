/*
 * Stores one locale's messages in a map and fills it from a gettext catalog in two stages. The
 * first walks the lines and collects entries, with the current entry and the string being extended
 * carried over from line to line. The second looks for the locale in the header entry and then
 * adds the usable messages. Entries are gathered first because the locale must be known before the
 * translation can be constructed.
 */
#include "engine/io/translation.h"

#include "engine/io/translation_server.h"

#include <vector>

namespace engine {

namespace {

// Reads one quoted .po string at `pos` (which points at the opening quote) and advances past it.
bool read_quoted(std::string_view line, std::size_t &pos, std::string &out) {
    // Text is appended to `out`, not assigned. The result is false when the line ends before a
    // closing quote, also right after a lone backslash.
    ++pos;
    while (pos < line.size()) {
        const char c = line[pos++];
        if (c == '"') return true;
        if (c != '\\') {
            out += c;
            continue;
        }
        if (pos >= line.size()) return false;
        const char e = line[pos++];
        switch (e) {
            case 'n':
                out += '\n';
                break;
            case 't':
                out += '\t';
                break;
            case 'r':
                out += '\r';
                break;
            case '"':
                out += '"';
                break;
            case '\\':
                out += '\\';
                break;
            // An unknown escape keeps its character and loses the backslash, so "\q" reads as "q".
            default:
                out += e;
                break;
        }
    }
    return false;
}

struct Entry {
    std::string id;
    std::string text;
    bool has_id = false;
    bool has_text = false;
    bool fuzzy = false;
};

}  // namespace

Translation::Translation(std::string_view locale)
    : _locale(TranslationServer::normalize_locale(locale)) {}

void Translation::add_message(std::string_view key, std::string_view text) {
    _messages.insert_or_assign(std::string(key), std::string(text));
}

void Translation::erase_message(std::string_view key) {
    // Looking the key up first avoids building a std::string just to erase it; an absent key
    // changes nothing.
    if (auto it = _messages.find(key); it != _messages.end()) _messages.erase(it);
}

// The pointer refers to text inside the map. Adding other keys leaves it valid, erasing its key
// does not, and replacing the message changes the text it points to.
const std::string *Translation::find(std::string_view key) const {
    const auto it = _messages.find(key);
    return it == _messages.end() ? nullptr : &it->second;
}

std::optional<Translation> Translation::from_po(std::string_view text,
                                                std::string_view fallback_locale) {
    std::vector<Entry> entries;
    Entry current;
    std::string *target = nullptr;  // the string that continuation lines extend
    const auto finish = [&] {
        // An entry with neither id nor text is not stored, but the reset still clears its flags
        // and stops continuation lines from extending it.
        if (current.has_id || current.has_text) entries.push_back(current);
        current = Entry{};
        target = nullptr;
    };

    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const std::size_t first = line.find_first_not_of(" \t");
        // Blank lines are skipped without closing the entry; the next msgctxt, msgid or fuzzy flag
        // does that.
        if (first == std::string_view::npos) continue;
        line.remove_prefix(first);

        if (line[0] == '#') {
            if (line.substr(0, 2) == "#," && line.find("fuzzy") != std::string_view::npos) {
                // The flag stands before the entry it marks, so a completed entry is closed first;
                // otherwise the flag would land on the previous message.
                if (current.has_text) finish();
                current.fuzzy = true;
            }
            continue;
        }
        std::size_t quote = line.find('"');
        if (quote == std::string_view::npos) return std::nullopt;
        // A continuation line starts with its quote, so its keyword is empty and it falls through
        // to the append at the end of the loop.
        const std::string_view keyword = line.substr(0, line.find_first_of(" \t\""));
        if (keyword == "msgctxt" || keyword == "msgid") {
            // Closing only after a msgstr keeps a fuzzy flag, or a msgctxt, together with the
            // msgid that follows it.
            if (current.has_text) finish();
            if (keyword == "msgctxt") {
                // The context is checked for a closing quote and then dropped, so entries that
                // differ only in context share one key and the last usable one wins.
                std::string ignored;
                if (!read_quoted(line, quote, ignored)) return std::nullopt;
                continue;
            }
            current.has_id = true;
            target = &current.id;
        } else if (keyword == "msgid_plural") {
            // With no target, the continuation lines of the plural id are still checked but their
            // text is dropped.
            target = nullptr;
            std::string ignored;
            if (!read_quoted(line, quote, ignored)) return std::nullopt;
            continue;
        } else if (keyword == "msgstr" || keyword == "msgstr[0]") {
            if (!current.has_id) return std::nullopt;
            current.has_text = true;
            target = &current.text;
        } else if (keyword.substr(0, 7) == "msgstr[") {
            target = nullptr;  // later plural forms are not used
            std::string ignored;
            if (!read_quoted(line, quote, ignored)) return std::nullopt;
            continue;
        } else if (!keyword.empty()) {
            return std::nullopt;
        }
        std::string piece;
        if (!read_quoted(line, quote, piece)) return std::nullopt;
        if (target) *target += piece;
    }
    // No following line closes the last entry, so it is closed here.
    finish();

    std::string locale(fallback_locale);
    for (const Entry &entry : entries) {
        // The header is the entry with an empty id and some text. The loop goes on after a match,
        // so a later header naming a language replaces an earlier one.
        if (!entry.id.empty() || entry.text.empty()) continue;
        // The header entry: "Language: fr\n" among its lines.
        std::string_view header = entry.text;
        const std::size_t at = header.find("Language:");
        if (at == std::string_view::npos) continue;
        // 9 is the length of "Language:". For "Language: fr\n" the value is " fr", and trimming
        // from index 1 to 2 leaves "fr". A blank value keeps the locale found so far.
        std::string_view value = header.substr(at + 9);
        value = value.substr(0, value.find('\n'));
        const std::size_t b = value.find_first_not_of(" \t");
        const std::size_t e = value.find_last_not_of(" \t");
        if (b != std::string_view::npos) locale = std::string(value.substr(b, e - b + 1));
    }
    if (locale.empty()) return std::nullopt;

    Translation translation(locale);
    for (const Entry &entry : entries) {
        // Skipping empty texts makes a lookup of an untranslated message return null instead of an
        // empty string. The header drops out here too, through its empty id.
        if (entry.id.empty() || entry.text.empty() || entry.fuzzy) continue;
        translation.add_message(entry.id, entry.text);
    }
    return translation;
}

}  // namespace engine
