// The messages of one locale, keyed by the exact English source text. Built in memory (the game's
// built-in tables) or read from a gettext catalog packaged with the game.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

class Translation final {
public:
    explicit Translation(std::string_view locale);

    // Reads a gettext .po text. The locale is the catalog's "Language:" header, else
    // `fallback_locale`. Untranslated and fuzzy entries are skipped; of plural forms the first is
    // kept. nullopt when the text is not a catalog (an unterminated string, a msgstr without a
    // msgid, no locale at all).
    static std::optional<Translation> from_po(std::string_view text,
                                              std::string_view fallback_locale = {});

    const std::string &locale() const { return _locale; }
    // Adding a key the translation already holds replaces its text.
    void add_message(std::string_view key, std::string_view text);
    void erase_message(std::string_view key);
    const std::string *find(std::string_view key) const;
    std::size_t size() const { return _messages.size(); }

private:
    std::string _locale;
    std::map<std::string, std::string, std::less<>> _messages;
};

}  // namespace engine
