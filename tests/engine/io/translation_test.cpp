/*
 * Exercises the catalog lookup of TranslationServer and the parsing of gettext text by
 * Translation::from_po. Most server tests build small translations with make, add them to a server
 * of their own, choose a locale and check which text a key gives; a key without a text comes back
 * as itself. Others count change notices, call the server from inside a callback, and read from
 * several threads while the catalog changes. One test uses the process-wide server behind tr, so
 * it has to undo its changes.
 */
#include "engine/io/translation_server.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

using engine::Translation;
using engine::TranslationServer;

// Builds a translation for one locale from key and text pairs. The shared pointer lets a test keep
// a handle to pass to remove_translation later.
std::shared_ptr<Translation> make(
    const char *locale, std::initializer_list<std::pair<const char *, const char *>> messages) {
    auto translation = std::make_shared<Translation>(locale);
    for (auto [key, text] : messages) translation->add_message(key, text);
    return translation;
}

TEST(TranslationServer, NormalisesLocaleCodes) {
    struct Case {
        const char *given;
        const char *normal;
    };
    const Case cases[] = {{"pt-BR", "pt_BR"},
                          {"PT_br", "pt_BR"},
                          {"fr_FR.UTF-8", "fr_FR"},
                          {"sr_latn_rs", "sr_Latn_RS"},
                          {"de@euro", "de"},
                          {"es_419", "es_419"},
                          {"EN", "en"}};
    // Both separators become an underscore, the language goes to lower case, a four-letter script
    // is capitalised and a region goes to upper case. Anything from a dot or an at sign on is
    // dropped, so "fr_FR.UTF-8" gives "fr_FR".
    for (const Case &c : cases) EXPECT_EQ(TranslationServer::normalize_locale(c.given), c.normal);
}

TEST(TranslationServer, LooksUpTheExactLocaleThenTheBareLanguageButNeverAnotherRegion) {
    TranslationServer server;
    server.add_translation(make("pt", {{"Play", "Jogar"}, {"Menu", "Menu (pt)"}}));
    server.add_translation(make("pt_BR", {{"Menu", "Cardápio"}}));
    server.add_translation(make("pt_PT", {{"Bus", "Autocarro"}}));

    server.set_locale("pt_BR");
    EXPECT_EQ(server.get_locale(), "pt_BR");
    // Both pt_BR and pt have this key, so the exact locale must be asked before the bare language.
    EXPECT_EQ(server.translate("Menu"), "Cardápio");
    EXPECT_EQ(server.translate("Play"), "Jogar");  // from the bare language
    EXPECT_EQ(server.translate("Bus"), "Bus");     // only pt_PT has it: not borrowed
    EXPECT_EQ(server.translate("Unknown %d"), "Unknown %d");

    server.set_locale("pt");
    EXPECT_EQ(server.translate("Menu"), "Menu (pt)");  // a bare language takes no region's text
    // translate_for takes the locale as an argument, so the current one, still pt, plays no part.
    // The hyphen in the code is accepted here too.
    EXPECT_EQ(server.translate_for("Bus", "pt-PT"), "Autocarro");
}

TEST(TranslationServer, SeveralTranslationsServeOneLocaleAndTheEarlierWins) {
    TranslationServer server;
    auto packaged = make("fr", {{"Play", "Jouer"}});
    auto built_in = make("fr", {{"Play", "Lancer"}, {"Change language", "Changer de langue"}});
    server.add_translation(packaged);
    server.add_translation(built_in);
    server.set_locale("fr");
    EXPECT_EQ(server.translate("Play"), "Jouer");
    // The search goes on past the first translation of the locale when that one lacks the key, so
    // the two catalogs complete each other.
    EXPECT_EQ(server.translate("Change language"), "Changer de langue");
    EXPECT_EQ(server.translations_for("fr").size(), 2u);
    server.remove_translation(packaged);
    // Removing the earlier translation uncovers the text it was hiding in the later one.
    EXPECT_EQ(server.translate("Play"), "Lancer");
}

TEST(TranslationServer, NotifiesWhenTheShownTextsMayChange) {
    TranslationServer server;
    int calls = 0;
    const int id = server.connect_translation_changed([&] { ++calls; });
    server.set_locale("de");
    EXPECT_EQ(calls, 1);
    server.set_locale("de");  // unchanged: no notice
    EXPECT_EQ(calls, 1);
    server.add_translation(make("fr", {{"a", "b"}}));  // cannot serve "de"
    EXPECT_EQ(calls, 1);
    // This one matches the current locale, so shown texts may change even though no lookup has
    // asked for its key yet.
    server.add_translation(make("de", {{"a", "b"}}));
    EXPECT_EQ(calls, 2);
    server.disconnect_translation_changed(id);
    // The locale really changes here, so the count would reach 3 if the callback were still
    // connected.
    server.set_locale("fr");
    EXPECT_EQ(calls, 2);
}

TEST(TranslationServer, ACallbackMayDisconnectAnotherOrChangeTheLocaleWithoutDeadlock) {
    TranslationServer server;
    int second_calls = 0;
    // Declared before the first callback, which captures it by reference: the id it must
    // disconnect exists only once the second callback has been connected.
    int second = 0;
    server.connect_translation_changed([&] {
        server.disconnect_translation_changed(second);
        EXPECT_FALSE(server.get_locale().empty());  // reading inside a callback takes no held lock
    });
    second = server.connect_translation_changed([&] { ++second_calls; });
    server.set_locale("it");
    // The first callback runs before the second and disconnects it during the same notice, so a
    // notice in progress must check that a callback is still connected before calling it.
    EXPECT_EQ(second_calls, 0);
}

TEST(TranslationServer, ReadersOnWorkerThreadsSeeConsistentTexts) {
    TranslationServer server;
    server.add_translation(make("es", {{"Saved", "Guardado"}}));
    server.set_locale("es");
    // Atomic because the four readers may set it at the same time; the main thread checks it once
    // they have finished.
    std::atomic<bool> wrong{false};
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t) {
        readers.emplace_back([&] {
            for (int i = 0; i < 2000; ++i) {
                const std::string text = server.translate("Saved");
                // Either answer is right, depending on whether the lookup falls in an "es" or an
                // "en" round. Anything else would mean a reader saw a half-made change.
                if (text != "Guardado" && text != "Saved") wrong = true;
            }
        });
    }
    for (int i = 0; i < 200; ++i) {
        auto extra = make("es", {{"Other", "Otro"}});
        server.add_translation(extra);
        // Even rounds choose "en" and odd rounds "es", so the locale changes while a second "es"
        // translation comes and goes.
        server.set_locale(i % 2 ? "es" : "en");
        server.remove_translation(extra);
    }
    // The readers hold references to server and wrong, so they must end before either is read for
    // the result or destroyed.
    for (auto &reader : readers) reader.join();
    EXPECT_FALSE(wrong);
}

TEST(TranslationServer, TrUsesTheProcessCatalog) {
    auto &process = TranslationServer::process();
    // The process server outlives this test, so its locale is kept here and put back at the end.
    const std::string before = process.get_locale();
    auto nl = make("nl", {{"Retry", "Opnieuw"}});
    process.add_translation(nl);
    // No nl_BE translation is added, so tr has to fall back to the bare nl.
    process.set_locale("nl_BE");
    EXPECT_EQ(engine::tr("Retry"), "Opnieuw");
    process.remove_translation(nl);
    process.set_locale(before);
    EXPECT_EQ(engine::tr("Retry"), "Retry");
}

TEST(Translation, ReadsAGettextCatalog) {
    const char *po =
        "# A comment\n"
        "msgid \"\"\n"
        "msgstr \"\"\n"
        "\"Project-Id-Version: velmora\\n\"\n"
        "\"Language: fr_CA\\n\"\n"
        "\n"
        "msgid \"Play\"\n"
        "msgstr \"Jouer\"\n"
        "\n"
        "msgid \"Two\\nlines \\\"quoted\\\"\"\n"
        "msgstr \"\"\n"
        "\"Deux\\n\"\n"
        "\"lignes «citées»\"\n"
        "\n"
        "#, fuzzy\n"
        "msgid \"Guess\"\n"
        "msgstr \"Devine\"\n"
        "\n"
        "msgid \"Untranslated\"\n"
        "msgstr \"\"\n"
        "\n"
        "msgctxt \"menu\"\n"
        "msgid \"%d level\"\n"
        "msgid_plural \"%d levels\"\n"
        "msgstr[0] \"%d niveau\"\n"
        "msgstr[1] \"%d niveaux\"\n";
    const auto translation = Translation::from_po(po, "de");
    ASSERT_TRUE(translation);
    // The Language line in the header wins over the "de" passed to from_po.
    EXPECT_EQ(translation->locale(), "fr_CA");
    // Three entries count: "Play", the two-line text and "%d level". The header, the fuzzy entry
    // and the one with an empty msgstr are left out.
    EXPECT_EQ(translation->size(), 3u);
    // ASSERT stops the test here, before the next line would dereference an empty result.
    ASSERT_TRUE(translation->find("Play"));
    EXPECT_EQ(*translation->find("Play"), "Jouer");
    ASSERT_TRUE(translation->find("Two\nlines \"quoted\""));
    EXPECT_EQ(*translation->find("Two\nlines \"quoted\""), "Deux\nlignes «citées»");
    EXPECT_FALSE(translation->find("Guess"));
    EXPECT_FALSE(translation->find("Untranslated"));
    ASSERT_TRUE(translation->find("%d level"));
    // An entry with plurals is found by its singular msgid and gives msgstr[0]; its msgctxt is not
    // needed for the lookup.
    EXPECT_EQ(*translation->find("%d level"), "%d niveau");
}

TEST(Translation, RefusesTextsThatAreNotCatalogs) {
    EXPECT_FALSE(Translation::from_po("msgid \"a\"\nmsgstr \"b\"\n"));  // no locale anywhere
    EXPECT_TRUE(Translation::from_po("msgid \"a\"\nmsgstr \"b\"\n", "fr"));
    // The texts are a msgstr without a msgid, an unclosed quote, a line with no keyword and an
    // ending in the middle of an escape. Passing "fr" makes sure that a missing locale is not the
    // reason for the refusal.
    for (const char *text : {"msgstr \"b\"\n", "msgid \"a\nmsgstr \"b\"\n", "hello world\n",
                             "msgid \"a\"\nmsgstr \"b\\"}) {
        EXPECT_FALSE(Translation::from_po(text, "fr")) << text;
    }
}

}  // namespace
