// The game's built-in translation tables ("Change language" in every locale, the community
// download and restore texts, the privacy, deletion and report texts, the rewarded-video offer and
// the French policy texts) and their one-time installation into the translation catalogs.
// The tables are generated at build time from the catalogs in src/game/translations/data.
#pragma once

#include <array>
#include <span>
#include <string_view>

#include "engine/io/translation.h"

namespace engine {
class TranslationServer;
}

namespace velmora {

class PolicyTranslations final {
public:
    struct Message {
        std::string_view key;
        std::string_view text;
    };
    struct LocaleText {
        std::string_view code;
        std::string_view text;
    };
    struct LocaleMessages {
        std::string_view code;
        std::span<const Message> messages;
    };
    struct RewardTexts {
        std::string_view code;
        std::array<std::string_view, 4> texts;
    };

    // Keys are the 60 interface locales in display order; this is also the order of installation.
    static const std::array<LocaleText, 60> CHANGE_LANGUAGE;
    // The failure panel's offer: the continue button's two lines and the two hints.
    static const std::array<std::string_view, 4> REWARD_OFFER_MESSAGES;
    static const std::array<RewardTexts, 18> REWARD_OFFER_TRANSLATIONS;
    // Every locale but "en" and "fr", by code.
    static const std::array<LocaleMessages, 58> LOCALIZED;
    static const std::array<Message, 152> FRENCH;

    // On the first call in the process, builds one translation per locale and registers it with
    // the process-wide catalogs; every later call does nothing.
    static void install();

    // The built-in translation of one locale as install() registers it (empty for an unknown code).
    static engine::Translation build(std::string_view code);

    PolicyTranslations() = delete;

private:
    // Process-wide and never cleared: the built-in translations are registered once per run.
    static bool _installed;
};

}  // namespace velmora
