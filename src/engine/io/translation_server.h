// The translation catalogs: translations keyed by the English source text, the interface locale,
// and a "translation changed" callback list that the scene tree turns into a notification to
// every node.
#pragma once

#include "engine/io/translation.h"

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class TranslationServer final {
public:
    using Callback = std::function<void()>;

    // The one catalog of the process. It is process-wide, not a tree service, because validation
    // and preparation translate their messages on worker threads that hold no tree, and tr() must
    // work the same there. Tests may build private instances instead.
    static TranslationServer &process();

    TranslationServer() = default;
    TranslationServer(const TranslationServer &) = delete;
    TranslationServer &operator=(const TranslationServer &) = delete;

    // Registers a translation; several may serve one locale, and the earlier registered one wins
    // for a key both carry. Notifies when the translation can serve the current locale.
    void add_translation(std::shared_ptr<const Translation> translation);
    void remove_translation(const std::shared_ptr<const Translation> &translation);
    // The registered translations of exactly this locale, in registration order.
    std::vector<std::shared_ptr<const Translation>> translations_for(std::string_view locale) const;

    // Sets the interface locale ("pt-BR", "pt_br" and "pt_BR.UTF-8" are all "pt_BR"); notifies
    // when it changed.
    void set_locale(std::string_view locale);
    std::string get_locale() const;

    // The text for `key` in the current locale: translations of the exact locale first, then of
    // its parents down to the bare language ("zh_Hant_TW", "zh_Hant", "zh"), never of a sibling
    // region. A key nobody translates is returned as it is. Safe from any thread.
    std::string translate(std::string_view key) const;
    std::string translate_for(std::string_view key, std::string_view locale) const;

    // Called on the thread that changed the locale or the catalogs, outside every lock.
    int connect_translation_changed(Callback callback);
    void disconnect_translation_changed(int id);

    // Canonical locale code: language in lower case, a four-letter script in title case, a region
    // in upper case, joined by "_"; encoding and modifier suffixes dropped.
    static std::string normalize_locale(std::string_view locale);

private:
    void _notify();
    const std::string *_find(std::string_view key, const std::string &locale) const;

    mutable std::shared_mutex _mutex;
    std::string _locale = "en";
    std::map<std::string, std::vector<std::shared_ptr<const Translation>>, std::less<>> _by_locale;

    std::mutex _callback_mutex;
    int _next_callback_id = 1;
    std::vector<std::pair<int, Callback>> _callbacks;
};

// The interface translation of an English source text, through the process-wide catalogs.
std::string tr(std::string_view key);

}  // namespace engine
