/*
 * Checks the built-in message tables and what lookups return once they are installed. Some tests
 * read the constant tables directly; others call install() first and then query the process-wide
 * TranslationServer, so none of them depends on test order. The expected counts tie the two
 * together: what the tables hold for a locale has to come out as the size of its translation.
 * Adding or removing a message or a language means changing numbers here too.
 */
#include "game/translations/policy_translations.h"

#include <set>

#include <gtest/gtest.h>

#include "engine/io/safe_format.h"
#include "engine/io/translation_server.h"
#include "game/core/language_catalog.h"
#include "game/translations/translation_keys.h"

namespace velmora {
namespace {

// Counts over every translation the server holds for the locale, so a second registration would
// raise the sum as well as the list size.
std::size_t built_in_messages(std::string_view code) {
    std::size_t n = 0;
    for (const auto &t : engine::TranslationServer::process().translations_for(code))
        n += t->size();
    return n;
}

TEST(PolicyTranslations, InstallRegistersOneTranslationPerLocaleOnce) {
    PolicyTranslations::install();
    // The second call has to leave the server as it was; one more set would make the sizes below
    // 2.
    PolicyTranslations::install();
    auto &server = engine::TranslationServer::process();
    std::size_t total = 0;
    for (std::string_view code : LanguageCatalog::CODES) {
        EXPECT_EQ(server.translations_for(code).size(), 1u) << code;
        total += built_in_messages(code);
    }
    // The sum is 1 for en, 153 for fr, 18 locales at 51 and 40 at 30: 1 + 153 + 918 + 1200 = 2272.
    EXPECT_EQ(total, 2272u);
    struct Case {
        const char *code;
        std::size_t messages;
    };
    // 51 is 46 localized messages, 4 reward offer texts and the language caption; 30 is 29
    // localized messages and the caption.
    for (auto [code, messages] : std::initializer_list<Case>{{"en", 1},
                                                             {"fr", 153},
                                                             {"pt_BR", 51},
                                                             {"pt_PT", 30},
                                                             {"zh_TW", 51},
                                                             {"zh_CN", 30},
                                                             {"es", 51},
                                                             {"ms", 51},
                                                             {"mr", 30},
                                                             {"af", 30}})
        EXPECT_EQ(built_in_messages(code), messages) << code;
}

TEST(PolicyTranslations, TablesFollowTheLanguageListAndItsGroups) {
    ASSERT_EQ(PolicyTranslations::CHANGE_LANGUAGE.size(), LanguageCatalog::CODES.size());
    for (std::size_t i = 0; i < LanguageCatalog::CODES.size(); ++i)
        EXPECT_EQ(PolicyTranslations::CHANGE_LANGUAGE[i].code, LanguageCatalog::CODES[i]);
    EXPECT_EQ(PolicyTranslations::CHANGE_LANGUAGE[0].text, "Change language");
    // The offer table starts at the third language: its entry 0 is paired with CODES[2].
    for (std::size_t i = 0; i < PolicyTranslations::REWARD_OFFER_TRANSLATIONS.size(); ++i)
        EXPECT_EQ(PolicyTranslations::REWARD_OFFER_TRANSLATIONS[i].code,
                  LanguageCatalog::CODES[i + 2]);
    std::set<std::string_view> localized;
    for (const auto &l : PolicyTranslations::LOCALIZED) {
        localized.insert(l.code);
        int position = LanguageCatalog::index_of(l.code);
        // The first 20 positions form the fuller group: a localized locale at 19 needs 46
        // messages, one at 20 needs 29.
        EXPECT_EQ(l.messages.size(), position < 20 ? 46u : 29u) << l.code;
    }
    EXPECT_EQ(localized.size(), 58u);
    EXPECT_FALSE(localized.count("en"));
    EXPECT_FALSE(localized.count("fr"));
    EXPECT_EQ(PolicyTranslations::REWARD_OFFER_MESSAGES[0], keys::RECOVER_D_LIVES);
}

TEST(PolicyTranslations, LookupsReadTheLocaleOrTheEnglishKey) {
    PolicyTranslations::install();
    auto &server = engine::TranslationServer::process();
    EXPECT_EQ(server.translate_for(keys::CHANGE_LANGUAGE, "en"), "Change language");
    // The keys are the English texts themselves. The en translation holds a single message, so
    // this lookup falls through and returns the key.
    EXPECT_EQ(server.translate_for(keys::RECOVER_D_LIVES, "en"), "RECOVER %d LIVES");
    EXPECT_EQ(server.translate_for(keys::CHANGE_LANGUAGE, "af"), "Verander taal");
    EXPECT_EQ(server.translate_for(keys::DOWNLOADS, "af"), "AFLAAI");
    // Locales without the offer or the privacy texts show them in English.
    EXPECT_EQ(server.translate_for(keys::WATCH_A_VIDEO, "af"), "WATCH A VIDEO");
    EXPECT_EQ(server.translate_for(keys::REQUEST_DATA_DELETION, "pt_PT"), "REQUEST DATA DELETION");
    EXPECT_EQ(server.translate_for(keys::REQUEST_DATA_DELETION, "pt_BR"),
              "SOLICITAR EXCLUSÃO DE DADOS");
    EXPECT_EQ(server.translate_for(keys::REQUEST_DATA_DELETION, "de"), "Datenlöschung beantragen");
    for (const char *code : {"de", "da", "nl"})
        EXPECT_EQ(server.translate_for(keys::DOWNLOADS, code), "DOWNLOADS") << code;
    EXPECT_EQ(server.translate_for(keys::VISIBLE, "fr"), "VISIBLE");
    EXPECT_EQ(server.translate_for(keys::CLOSE, "fr"), "FERMER");
    EXPECT_EQ(server.translate_for(keys::SENDING_REPORT, "es"), "ENVIANDO DENUNCIA…");
    // A key in other letter case or with a trailing blank finds nothing.
    EXPECT_EQ(server.translate_for("downloads", "sv"), "downloads");
    EXPECT_EQ(server.translate_for("DOWNLOADS ", "sv"), "DOWNLOADS ");
    EXPECT_EQ(server.translate_for(keys::DOWNLOADS, "sv"), "NEDLADDNINGAR");
}

TEST(PolicyTranslations, EveryInterfaceLocaleReadsItsOwnCaptionAtOnce) {
    PolicyTranslations::install();
    auto &server = engine::TranslationServer::process();
    for (const auto &entry : PolicyTranslations::CHANGE_LANGUAGE) {
        server.set_locale(entry.code);
        EXPECT_EQ(server.translate(keys::CHANGE_LANGUAGE), entry.text) << entry.code;
    }
    // The locale belongs to the process-wide server; left on the last language, it would carry
    // over into later tests of this process.
    server.set_locale("en");
}

TEST(PolicyTranslations, EveryRewardTextFillsItsNumber) {
    for (const auto &reward : PolicyTranslations::REWARD_OFFER_TRANSLATIONS) {
        // Texts 0 and 2 carry the number, 1 and 3 are plain. Filling in 10 has to use up the
        // placeholder, so a percent sign left over fails.
        for (int index : {0, 2}) {
            std::string filled = engine::safe_format(reward.texts[index], {10});
            EXPECT_EQ(filled.find('%'), std::string::npos) << reward.code << ": " << filled;
            EXPECT_NE(filled.find("10"), std::string::npos) << reward.code << ": " << filled;
        }
        for (int index : {1, 3})
            EXPECT_EQ(reward.texts[index].find('%'), std::string::npos) << reward.code;
    }
    for (const auto &m : PolicyTranslations::FRENCH) {
        if (m.key == keys::HTTP_STATUS_D) {
            EXPECT_EQ(engine::safe_format(m.text, {503}), "Statut HTTP : 503");
        }
        if (m.key == keys::RECOVER_D_LIVES) {
            EXPECT_EQ(engine::safe_format(m.text, {10}), "RÉCUPÉRER 10 VIES");
        }
    }
}

TEST(PolicyTranslations, BuildOfAnUnknownLocaleIsEmpty) {
    // An unknown code gives an empty translation, not the messages of another language.
    EXPECT_EQ(PolicyTranslations::build("xx").size(), 0u);
    EXPECT_EQ(PolicyTranslations::build("fr").size(), 153u);
}

}  // namespace
}  // namespace velmora
