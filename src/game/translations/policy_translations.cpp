/*
 * Gathers the messages of one locale from several tables that are matched by locale code, and
 * hands one finished catalog per locale to the translation server. install() takes its codes from
 * CHANGE_LANGUAGE, the same table build() uses to decide whether a code is known.
 */
#include "game/translations/policy_translations.h"

#include <memory>

#include "engine/io/translation_server.h"

namespace velmora {

bool PolicyTranslations::_installed = false;

engine::Translation PolicyTranslations::build(std::string_view code) {
    engine::Translation translation(code);
    bool known = false;
    for (const LocaleText &entry : CHANGE_LANGUAGE) {
        if (entry.code == code) {
            translation.add_message("Change language", entry.text);
            known = true;
        }
    }
    // A code absent from CHANGE_LANGUAGE stops here with no messages, even if a later table has
    // texts for it.
    if (!known) return translation;
    for (const LocaleMessages &locale : LOCALIZED) {
        if (locale.code != code) continue;
        for (const Message &message : locale.messages)
            translation.add_message(message.key, message.text);
    }
    for (const RewardTexts &reward : REWARD_OFFER_TRANSLATIONS) {
        if (reward.code != code) continue;
        // Key and text are paired by position, so both four-entry arrays must keep the same order.
        for (std::size_t i = 0; i < REWARD_OFFER_MESSAGES.size(); ++i)
            translation.add_message(REWARD_OFFER_MESSAGES[i], reward.texts[i]);
    }
    if (code == "fr") {
        for (const Message &message : FRENCH) translation.add_message(message.key, message.text);
    }
    return translation;
}

void PolicyTranslations::install() {
    if (_installed) return;
    // Set before anything is built, so a re-entrant call from a change notification adds nothing.
    _installed = true;
    engine::TranslationServer &server = engine::TranslationServer::process();
    for (const LocaleText &entry : CHANGE_LANGUAGE)
        server.add_translation(std::make_shared<const engine::Translation>(build(entry.code)));
}

}  // namespace velmora
