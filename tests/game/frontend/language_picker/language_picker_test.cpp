// The language picker as its two callers use it: the first-launch form that cannot be left
// without confirming, the settings form that previews, applies or cancels, the search with its
// accent folding, the layout at several window sizes and the focus links of the grid.
#include "game/frontend/language_picker/language_picker.h"

#include <filesystem>
#include <set>

#include <gtest/gtest.h>

#include "engine/input/key_names.h"
#include "engine/io/config_file.h"
#include "engine/resource/class_db.h"
#include "engine/resource/packed_scene.h"
#include "engine/resource/resource_loader.h"
#include "engine/ui/button.h"
#include "engine/ui/label.h"
#include "engine/ui/line_edit.h"
#include "game/core/game_registration.h"
#include "game/frontend/language_picker/language_picker_layout.h"
#include "game/frontend/language_picker/language_search.h"
#include "game/setup/device_setup.h"
#include "../front_page_fixture.h"

namespace velmora {
namespace {

using engine::Side;
using engine::Vector2;

// Runs the real picker on a test page and reads the result back from its widgets, the process
// locale and the settings. These can differ: choosing a language only previews it in the locale,
// and confirming is what stores it in the settings. Most tests make a picker, open it, let some
// time pass for layout and focus, act, then check. The folding of search text and the layout
// arithmetic are tested as plain functions, without a window.
class LanguagePickerTest : public test::FrontPageTest {
protected:
    // The window size is set before the picker joins the page, so its first layout already uses
    // that size. The picker comes back unopened, and each test calls open itself. It belongs to
    // the page, so the pointer is good only until the picker is removed or frees itself after
    // closing.
    LanguagePicker *make_picker(Vector2 size = Vector2(1280, 720)) {
        gui->set_size(size);
        auto *picker = new LanguagePicker();
        page->add_child(picker);
        step();
        return picker;
    }
    // Types the query into the search field as a player would (replacing what was there).
    void search(LanguagePicker &picker, const std::string &query) {
        engine::LineEdit *field = picker.search_field();
        field->set_text(query);
        // The signal is emitted by hand and carries the field's own text, read back after
        // set_text, not the query passed in.
        field->text_changed.emit(field->text());
    }
    // Reads the file from disk into a fresh ConfigFile, so a value held only in memory does not
    // count. A missing file gives false, and so does the right language without the completed
    // flag.
    bool stored_language(const std::string &code) {
        engine::ConfigFile file;
        if (file.load((user_dir() / "game_settings.cfg").string()) != engine::OK) return false;
        return file.get_value("interface", "language").as_string("") == code &&
               file.get_value("interface", "language_selection_completed").is_truthy();
    }
};

TEST(LanguageSearch, FoldsCaseUnderscoresAndTheLatinAccentsOnly) {
    struct Case {
        const char *text;
        const char *key;
    };
    // Keys are lower case with "_" turned into "-", so "pt_BR" and "pt-br" meet in one key.
    // Letters outside the folded set must come through with only their case changed: "Tiếng Việt"
    // loses its capitals and keeps its accents.
    for (auto [text, key] : std::initializer_list<Case>{
             {"Français", "francais"},
             {"ČEŠTINA", "cestina"},
             {"Norsk bokmål", "norsk bokmal"},
             {"pt_BR", "pt-br"},
             {"Ţară Şi Ș", "tara si s"},
             {"Łódź", "lodz"},
             {"Azərbaycan", "azərbaycan"},  // "ə" is not folded
             {"Lietuvių", "lietuvių"},       // nor "ų"
             {"Tiếng Việt", "tiếng việt"},   // nor "ế", "ệ"
             {"العربية", "العربية"},
         })
        EXPECT_EQ(language_search::search_key(text), key) << text;
}

TEST_F(LanguagePickerTest, SearchShowsTheLanguagesWhoseNamesOrCodeHoldTheQuery) {
    auto *picker = make_picker();
    picker->open(false);
    step();
    struct Case {
        const char *query;
        std::vector<std::string> shown;  // in catalog order
    };
    // A match may lie anywhere in a name, which is why "fr" also brings up "af" (Afrikaans). "
    // japanese " shows that outer spaces are dropped and that English names are searched too.
    // "lietuviu" finds nothing because the key of that name still holds "ų".
    for (const Case &c : std::initializer_list<Case>{
             {"fr", {"fr", "af"}},
             {"francais", {"fr"}},
             {"cestina", {"cs"}},
             {"turkce", {"tr"}},
             {"bokmal", {"nb"}},
             {"pt-br", {"pt_BR"}},
             {"PT_BR", {"pt_BR"}},
             {"pt", {"pt_BR", "pt_PT"}},
             {"zh", {"zh_TW", "zh_CN"}},
             {"  japanese ", {"ja"}},
             {"lietuviu", {}},
             {"tieng", {}},
             {"xyz", {}},
         }) {
        search(*picker, c.query);
        EXPECT_EQ(picker->shown_codes(), c.shown) << c.query;
        EXPECT_EQ(picker->is_empty_notice_shown(), c.shown.empty()) << c.query;
    }
    // Spaces alone count as no query, so the whole catalog comes back and the notice hides again
    // after the last failed search.
    search(*picker, "   ");
    EXPECT_EQ(picker->shown_codes().size(), LanguageCatalog::LANGUAGE_COUNT);
    EXPECT_FALSE(picker->is_empty_notice_shown());
}

TEST_F(LanguagePickerTest, FirstLaunchIsCollapsedOnTheSettingsLanguageAndCannotBeCancelled) {
    settings->set_language("fr", false);
    auto *picker = make_picker();
    int closed = 0;
    picker->closed.connect([&] { ++closed; });
    picker->open(true);
    // The confirm button does not get the focus within open itself, so time has to pass before
    // has_focus is checked.
    advance(0.3);
    EXPECT_TRUE(picker->is_open());
    EXPECT_FALSE(picker->is_expanded());
    EXPECT_EQ(picker->selected_code(), "fr");
    EXPECT_FALSE(picker->cancel_button()->is_visible());
    EXPECT_FALSE(picker->search_field()->is_visible());
    EXPECT_TRUE(picker->change_button()->is_visible());
    EXPECT_EQ(picker->confirm_button()->text(), "Continue");
    EXPECT_TRUE(picker->confirm_button()->has_focus());
    const Vector2 panel = picker->panel()->size();
    // The collapsed form keeps to these bounds although the window, at 1280 by 720, has room for
    // more.
    EXPECT_LE(panel.x, 620.0f);
    EXPECT_LE(panel.y, 370.0f);
    // The line names the selection by its own name, the part before it translated.
    EXPECT_NE(picker->selected_line()->text().find("Français"), std::string::npos);

    // After open(true) both ways out are refused: the cancel action and a direct call of close. A
    // caller therefore can't rely on close to take down the first-launch form.
    tap_action(engine::InputMap::UI_CANCEL);
    picker->close();
    step();
    EXPECT_TRUE(picker->is_open());
    EXPECT_EQ(closed, 0);
}

TEST_F(LanguagePickerTest, ConfirmingStoresTheChoiceThenEmitsConfirmedAndClosedAndFrees) {
    auto *picker = make_picker();
    std::vector<std::string> events;
    picker->confirmed.connect([&](const std::string &code) {
        // Stored before the signal: the settings overlay reads it at once.
        events.push_back("confirmed " + code + (settings->language() == code ? " stored" : ""));
    });
    picker->closed.connect([&] { events.push_back("closed"); });
    // The raw pointer dangles once the picker has freed itself, so the last check asks this weak
    // reference instead.
    engine::WeakRef<LanguagePicker> alive(picker);
    picker->open(true);
    step();
    picker->change_button()->pressed.emit();
    EXPECT_TRUE(picker->is_expanded());
    EXPECT_TRUE(picker->search_field()->is_visible());
    picker->language_button("ja")->pressed.emit();
    EXPECT_EQ(locale(), "ja");
    EXPECT_EQ(settings->language(), "en");  // a preview only
    // The choice is exclusive: pressing one language button releases the one that was pressed
    // before.
    EXPECT_TRUE(picker->language_button("ja")->is_pressed());
    EXPECT_FALSE(picker->language_button("en")->is_pressed());
    picker->confirm_selection();
    // The second call comes before the frame ends, while the picker still exists. It must add
    // nothing, so the list below holds one "confirmed" and one "closed", in that order.
    picker->confirm_selection();
    EXPECT_EQ(events, (std::vector<std::string>{"confirmed ja stored", "closed"}));
    EXPECT_TRUE(settings->language_selection_completed());
    EXPECT_TRUE(stored_language("ja"));
    // The picker is freed by the end of this frame and not inside confirm_selection, which is what
    // lets the repeated call above reach a live object.
    step();
    EXPECT_FALSE(alive);
}

TEST_F(LanguagePickerTest, CancelOrRemovalRestoresTheLanguageShownAtOpening) {
    // Passing false leaves the settings file unwritten. The last check of this test, that no file
    // exists, depends on it.
    settings->set_language("de", false);
    // What the picker restores is the locale in force when it opens, so the locale is set to match
    // the settings here.
    engine::TranslationServer::process().set_locale("de");
    {
        auto *picker = make_picker();
        picker->open(false);
        step();
        EXPECT_TRUE(picker->is_expanded());
        EXPECT_TRUE(picker->cancel_button()->is_visible());
        EXPECT_EQ(picker->confirm_button()->text(), "Apply language");
        picker->choose_language("ar");
        EXPECT_EQ(locale(), "ar");
        // Arabic reads right to left, but the grid keeps the catalog's order left to right.
        EXPECT_FALSE(picker->language_button("en")->is_layout_rtl());
        // Gives the grid time to be laid out under the new locale before positions are compared.
        advance(0.1);
        EXPECT_LT(picker->language_button("en")->global_position().x,
                  picker->language_button("fr")->global_position().x);
        tap_action(engine::InputMap::UI_CANCEL);
        EXPECT_FALSE(picker->is_open());
        EXPECT_EQ(locale(), "de");
        EXPECT_EQ(settings->language(), "de");
        step();
    }
    {
        auto *picker = make_picker();
        picker->open(false);
        // A code written with a hyphen is accepted and turned into the catalog's form, "pt_PT".
        picker->choose_language("pt-PT");
        EXPECT_EQ(picker->selected_code(), "pt_PT");
        EXPECT_EQ(locale(), "pt_PT");
        // Nothing calls close here: leaving the tree must undo the preview by itself. Once
        // removed, the picker belongs to the test, which deletes it.
        page->remove_child(picker);
        EXPECT_EQ(locale(), "de");
        delete picker;
    }
    EXPECT_FALSE(std::filesystem::exists(user_dir() / "game_settings.cfg"));
}

TEST_F(LanguagePickerTest, HoldsDeviceSetupBackWhileInTheTree) {
    auto *host = new DeviceSetup();
    host->set_name("DeviceSetup");
    // The host has to be registered before the picker is made, because the block is expected as
    // soon as the picker is in the tree, even before open.
    tree().services().add(host);
    root()->add_child(host);
    auto *picker = make_picker();
    EXPECT_TRUE(host->is_blocked());
    picker->open(false);
    picker->close();
    // The block is lifted by close itself, ahead of the frame that follows.
    EXPECT_FALSE(host->is_blocked());
    step();
}

TEST_F(LanguagePickerTest, EveryEventIsTakenWhileOpen) {
    auto *below = new engine::Button("Below");
    below->set_anchors_and_offsets_preset(engine::Control::PRESET_FULL_RECT);
    page->add_child(below);
    int pressed = 0;
    below->pressed.connect([&] { ++pressed; });
    auto *picker = make_picker();
    picker->open(true);
    advance(0.1);
    // The focus is put on the covered button after the picker has opened, so an accept that
    // slipped past the picker would press it and raise the count.
    below->grab_focus();
    tap_action(engine::InputMap::UI_ACCEPT);
    joy_button(6);
    EXPECT_EQ(pressed, 0);
}

TEST(LanguagePickerLayout, ColumnsAndCompactFormFollowTheWindow) {
    struct Case {
        float panel_width;
        int columns;
    };
    // The widths lie on both sides of each change: 860 still holds four columns and 700 only
    // three, 500 holds two and 400 one.
    for (auto [width, columns] :
         std::initializer_list<Case>{{1180, 4}, {860, 4}, {700, 3}, {500, 2}, {400, 1}})
        EXPECT_EQ(LanguagePickerLayout::columns_for(width), columns) << width;

    const auto wide = LanguagePickerLayout::compute(Vector2(1920, 1080), true);
    EXPECT_FALSE(wide.compact);
    EXPECT_EQ(wide.panel.size, Vector2(1180, 850));
    // The panel is centred: (1920 - 1180) / 2 = 370 and (1080 - 850) / 2 = 115.
    EXPECT_EQ(wide.panel.position, Vector2(370, 115));
    EXPECT_EQ(wide.columns, 4);
    const auto phone = LanguagePickerLayout::compute(Vector2(640, 360), true);
    EXPECT_TRUE(phone.compact);
    // A small window leaves the panel 24 px less than its own size each way: 640 - 24 = 616 and
    // 360 - 24 = 336.
    EXPECT_EQ(phone.panel.size, Vector2(616, 336));
    EXPECT_EQ(phone.columns, 2);
    EXPECT_EQ(phone.title_font, 24);
    EXPECT_EQ(phone.language_button_height, 64.0f);
    EXPECT_FALSE(phone.footer_stacked);
    const auto narrow = LanguagePickerLayout::compute(Vector2(420, 800), false);
    // The width again follows the window, 420 - 24 = 396, while the height stays at 370 although
    // 800 is available. At this width the footer is stacked, which it is not at 616.
    EXPECT_EQ(narrow.panel.size, Vector2(396, 370));
    EXPECT_TRUE(narrow.footer_stacked);
    EXPECT_EQ(narrow.selected_font, 26);
    EXPECT_EQ(narrow.selected_min_height, 52.0f);
}

TEST_F(LanguagePickerTest, LongNamesShrinkToFitTheirButtons) {
    auto *picker = make_picker(Vector2(640, 360));
    picker->open(false);
    advance(0.1);
    for (const std::string &code : picker->shown_codes()) {
        engine::Button *button = picker->language_button(code);
        // The size is read from each button separately, since a long name shrinks only its own
        // text.
        const int size = button->get_theme_font_size("font_size");
        EXPECT_LE(size, LanguagePicker::NAME_FONT) << code;
        EXPECT_GE(size, LanguagePicker::NAME_FONT_SMALLEST) << code;
        // Half a pixel of slack allows for rounding in the layout.
        EXPECT_LE(button->global_rect().end().x, picker->panel()->global_rect().end().x + 0.5f);
    }
    // "Português (Brasil)" in a 2-column cell of a 616-wide panel needs less than the full size.
    EXPECT_EQ(picker->language_button("en")->get_theme_font_size("font_size"),
              LanguagePicker::NAME_FONT);
}

TEST_F(LanguagePickerTest, FocusLinksFollowTheShownGrid) {
    auto *picker = make_picker();
    picker->open(false);
    advance(0.1);
    // Five matches in four columns: "a" keeps many, so a narrower query is used.
    search(*picker, "ka");
    const std::vector<std::string> shown = picker->shown_codes();
    ASSERT_EQ(picker->current_layout().columns, 4);
    // The links below assume a full row of four and a second row holding the fifth match alone.
    // Both asserts stop the test if the catalog or the layout changes, before shown[4] can be read
    // out of range.
    ASSERT_EQ(shown.size(), 5u) << ::testing::PrintToString(shown);
    auto *first = picker->language_button(shown[0]);
    auto *second = picker->language_button(shown[1]);
    auto *fifth = picker->language_button(shown[4]);
    // Nothing lies under the second cell, so down skips to the confirm button. The first cell has
    // the fifth under it, index 0 + 4 columns = 4.
    EXPECT_EQ(second->focus_neighbor(Side::Bottom), picker->confirm_button());
    EXPECT_EQ(second->focus_neighbor(Side::Top), picker->search_field());
    EXPECT_EQ(first->focus_neighbor(Side::Bottom), fifth);
    EXPECT_EQ(fifth->focus_neighbor(Side::Top), first);
    // At the edge of a row a button is its own neighbour, so the focus stays where it is instead
    // of jumping to some other control.
    EXPECT_EQ(fifth->focus_neighbor(Side::Right), fifth);
    EXPECT_EQ(first->focus_neighbor(Side::Left), first);
    // The tab order forms a ring: search field, shown languages, cancel, confirm, and back to the
    // search field.
    EXPECT_EQ(picker->search_field()->focus_next(), first);
    EXPECT_EQ(picker->search_field()->focus_previous(), picker->confirm_button());
    EXPECT_EQ(picker->confirm_button()->focus_next(), picker->search_field());
    EXPECT_EQ(picker->cancel_button()->focus_neighbor(Side::Right), picker->confirm_button());
    EXPECT_EQ(picker->confirm_button()->focus_neighbor(Side::Left), picker->cancel_button());
    EXPECT_EQ(picker->confirm_button()->focus_neighbor(Side::Top), first);
    EXPECT_EQ(fifth->focus_next(), picker->cancel_button());
}

TEST_F(LanguagePickerTest, ThePlayersOwnNavigationIsNeverOverridden) {
    // Makes "ja" the selected language, so an initial focus that overrode the player would land on
    // a different button from "en", where the down key leads.
    settings->set_language("ja", false);
    auto *picker = make_picker();
    picker->open(false);
    picker->search_field()->grab_focus();
    key(engine::keys::DOWN);  // before the initial focus is due: down from the search field
    key(engine::keys::DOWN, false);
    // Long enough for the picker's own initial focus to fall due. It has to notice that the player
    // has already moved and leave the focus alone.
    advance(0.1);
    EXPECT_TRUE(picker->language_button("en")->has_focus());
    EXPECT_FALSE(picker->language_button("ja")->has_focus());
}

TEST_F(LanguagePickerTest, OpensByItsPathAndAnswersByName) {
    register_game_resources();
    auto scene = engine::ResourceLoader::instance().load_scene(LanguagePicker::PATH);
    ASSERT_TRUE(scene);
    auto *picker = dynamic_cast<LanguagePicker *>(scene->instantiate());
    ASSERT_TRUE(picker);
    page->add_child(picker);
    step();
    EXPECT_EQ(picker->name(), "LanguagePicker");
    EXPECT_FALSE(picker->is_visible());
    // Both methods are called by their names through ClassDB, as a caller without the C++ type
    // would do. The visibility checks show that the calls reached this picker.
    ASSERT_TRUE(engine::ClassDB::instance().call(*picker, "open", {engine::Variant(false)}));
    EXPECT_TRUE(picker->is_visible());
    EXPECT_TRUE(engine::ClassDB::instance().call(*picker, "close"));
    EXPECT_FALSE(picker->is_visible());
    step();
}

}  // namespace
}  // namespace velmora
