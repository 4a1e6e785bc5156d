/*
 * Keeps translation catalogs grouped by locale and answers key lookups by walking from the current
 * or requested locale up to its bare language. Lookups share a reader lock, while catalog and
 * locale changes take it exclusively. The callback list has a mutex of its own, so a change first
 * updates its state, releases the catalog lock and only then runs the callbacks. That order lets a
 * callback call back into the server, for example to translate its texts again.
 */
#include "engine/io/translation_server.h"

#include <algorithm>
#include <cctype>

namespace engine {

namespace {

// "zh_Hant_TW" -> "zh_Hant" -> "zh"; empty after the bare language.
std::string parent_locale(const std::string &locale) {
    const std::size_t cut = locale.rfind('_');
    return cut == std::string::npos ? std::string() : locale.substr(0, cut);
}

// Walks the same parent chain as _find, so a change is announced only when the lookup could reach
// that catalog. With "pt_BR" current, a "pt" catalog counts but a "pt_PT" one does not.
bool serves(const std::string &translation_locale, const std::string &locale) {
    for (std::string l = locale; !l.empty(); l = parent_locale(l))
        if (l == translation_locale) return true;
    return false;
}

}  // namespace

// The function-local static is built on first use, and the language makes that initialization safe
// when several threads arrive at once.
TranslationServer &TranslationServer::process() {
    static TranslationServer server;
    return server;
}

std::string TranslationServer::normalize_locale(std::string_view locale) {
    // With neither character present the search gives npos, and substr then keeps the whole text.
    locale = locale.substr(0, locale.find_first_of(".@"));
    std::string out;
    std::size_t start = 0;
    bool first = true;
    // The bound is inclusive so that an empty tail is handled like any other empty part. The last
    // part ends at size(), which sets start to size() + 1 and stops the loop.
    while (start <= locale.size()) {
        std::size_t end = locale.find_first_of("_-", start);
        if (end == std::string_view::npos) end = locale.size();
        std::string part(locale.substr(start, end - start));
        start = end + 1;
        if (part.empty()) continue;
        for (char &c : part) c = char(std::tolower(static_cast<unsigned char>(c)));
        if (!first) {
            // Only the length tells a script from a region: "zh-hant-tw" yields "zh", then "Hant"
            // (four letters), then "TW", joined as "zh_Hant_TW".
            if (part.size() == 4) {
                part[0] = char(std::toupper(static_cast<unsigned char>(part[0])));
            } else {
                for (char &c : part) c = char(std::toupper(static_cast<unsigned char>(c)));
            }
            out += '_';
        }
        out += part;
        first = false;
    }
    return out;
}

void TranslationServer::add_translation(std::shared_ptr<const Translation> translation) {
    if (!translation) return;
    bool affects_current = false;
    {
        std::unique_lock lock(_mutex);
        auto &list = _by_locale[translation->locale()];
        // Identity is the shared pointer, so registering the same object twice changes nothing and
        // notifies nobody.
        if (std::find(list.begin(), list.end(), translation) != list.end()) return;
        // Must come before the move below, which leaves the pointer null.
        affects_current = serves(translation->locale(), _locale);
        list.push_back(std::move(translation));
    }
    if (affects_current) _notify();
}

void TranslationServer::remove_translation(const std::shared_ptr<const Translation> &translation) {
    if (!translation) return;
    bool affects_current = false;
    {
        std::unique_lock lock(_mutex);
        auto it = _by_locale.find(translation->locale());
        if (it == _by_locale.end()) return;
        auto &list = it->second;
        const auto found = std::find(list.begin(), list.end(), translation);
        if (found == list.end()) return;
        // Erasing keeps the order of the others, and that order decides which catalog wins a
        // shared key.
        list.erase(found);
        affects_current = serves(translation->locale(), _locale);
    }
    if (affects_current) _notify();
}

std::vector<std::shared_ptr<const Translation>> TranslationServer::translations_for(
    std::string_view locale) const {
    std::shared_lock lock(_mutex);
    const auto it = _by_locale.find(normalize_locale(locale));
    return it == _by_locale.end() ? std::vector<std::shared_ptr<const Translation>>{} : it->second;
}

void TranslationServer::set_locale(std::string_view locale) {
    std::string normalized = normalize_locale(locale);
    {
        std::unique_lock lock(_mutex);
        // Compares canonical forms, so switching from "pt_BR" to "pt-br" stays silent.
        if (normalized == _locale) return;
        _locale = std::move(normalized);
    }
    _notify();
}

std::string TranslationServer::get_locale() const {
    std::shared_lock lock(_mutex);
    return _locale;
}

// The caller must hold _mutex and copy the text before releasing it, because the pointer leads
// into a catalog that a removal could destroy. An empty locale finds nothing.
const std::string *TranslationServer::_find(std::string_view key, const std::string &locale) const {
    for (std::string l = locale; !l.empty(); l = parent_locale(l)) {
        const auto it = _by_locale.find(l);
        if (it == _by_locale.end()) continue;
        for (const auto &translation : it->second)
            if (const std::string *text = translation->find(key)) return text;
    }
    return nullptr;
}

std::string TranslationServer::translate(std::string_view key) const {
    std::shared_lock lock(_mutex);
    const std::string *text = _find(key, _locale);
    return text ? *text : std::string(key);
}

std::string TranslationServer::translate_for(std::string_view key, std::string_view locale) const {
    // Needs no shared state, so it is done before the lock is taken.
    const std::string normalized = normalize_locale(locale);
    std::shared_lock lock(_mutex);
    const std::string *text = _find(key, normalized);
    return text ? *text : std::string(key);
}

int TranslationServer::connect_translation_changed(Callback callback) {
    std::lock_guard lock(_callback_mutex);
    const int id = _next_callback_id++;
    _callbacks.emplace_back(id, std::move(callback));
    return id;
}

void TranslationServer::disconnect_translation_changed(int id) {
    std::lock_guard lock(_callback_mutex);
    // An id that is unknown or already disconnected is ignored, and ids are not reused after a
    // disconnect.
    std::erase_if(_callbacks, [id](const auto &entry) { return entry.first == id; });
}

void TranslationServer::_notify() {
    std::vector<std::pair<int, Callback>> callbacks;
    {
        std::lock_guard lock(_callback_mutex);
        // Iterating over a copy lets a callback connect or disconnect others without invalidating
        // this loop or deadlocking on the mutex. Callbacks added during the round wait for the
        // next one.
        callbacks = _callbacks;
    }
    for (const auto &[id, callback] : callbacks) {
        // A callback disconnected by an earlier one in this round is not called.
        bool still_connected = false;
        {
            std::lock_guard lock(_callback_mutex);
            still_connected =
                std::any_of(_callbacks.begin(), _callbacks.end(),
                            [id = id](const auto &entry) { return entry.first == id; });
        }
        // Calling an empty std::function would throw, so an empty callback is skipped.
        if (still_connected && callback) callback();
    }
}

std::string tr(std::string_view key) {
    return TranslationServer::process().translate(key);
}

}  // namespace engine
