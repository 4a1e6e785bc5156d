// Every setup screen drawn off-screen at the design size and at the smallest phone size, in
// English and in Arabic. Set VELMORA_SETUP_SHOTS to a folder to keep the pictures for a look.
#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

#include "engine/io/image.h"
#include "engine/io/translation_server.h"
#include "engine/render/canvas_frame.h"
#include "engine/render/render_context.h"
#include "engine/render/render_target.h"
#include "engine/ui/button.h"
#include "engine/ui/line_edit.h"
#include "game/setup/control_settings_overlay.h"
#include "game/setup/control_setup_overlay.h"
#include "game/setup/controller_text_entry_overlay.h"
#include "game/setup/device_setup_overlay.h"
#include "gl_test_context.h"
#include "setup_fixture.h"

namespace velmora {
namespace {

// Width and height of the drawn page in pixels.
struct Size {
    int width, height;
};

// Draws each setup screen into an off-screen target and checks that something visible was drawn.
// The parameter pairs a locale with a page size. A test calls prepare first, builds its screen,
// lets some frames pass and then asks for a picture; no value means that drawing was impossible
// and the test is skipped.
class SetupPictureTest : public test::SetupTest,
                         public ::testing::WithParamInterface<std::tuple<std::string, Size>> {
protected:
    // The locale is shared by the whole process. Resetting it here also covers tests that end
    // early by a skip or a failure.
    void TearDown() override {
        engine::TranslationServer::process().set_locale("en");
        SetupTest::TearDown();
    }

    // Draws what the viewport holds; the share of pixels that differ from the page colour.
    std::optional<double> picture(const std::string &name) {
        engine::RenderContext *context = render_test::context(render_test::GlKind::Desktop);
        if (!context) return std::nullopt;
        const auto [locale, size] = GetParam();
        engine::RenderTarget target;
        if (!target.configure(size.width, size.height, 0, false)) return std::nullopt;
        // Brings positions and sizes up to date before the draw items are collected, so the
        // picture does not show a stale layout.
        gui->update_layout();
        context->canvas().render(
            engine::CanvasFrame::render_items(engine::CanvasFrame::collect(gui)), target,
            engine::Color(0, 0, 0, 1));
        engine::Image image(size.width, size.height);
        target.read_rgba(image.pixels());
        if (const char *dir = std::getenv("VELMORA_SETUP_SHOTS")) {
            // The name, locale and width make up the file name, for example
            // sheet_keyboard_en_1280.png, so runs with different parameters do not overwrite each
            // other.
            std::ofstream out(std::string(dir) + "/" + name + "_" + locale + "_" +
                                  std::to_string(size.width) + ".png",
                              std::ios::binary);
            out << image.encode_png();
        }
        // The pixel near the corner serves as the page colour, so the share is only meaningful
        // while no widget covers that spot.
        const auto first = render_test::pixel(image, 2, 2);
        int differing = 0;
        // Every fourth pixel in both directions is enough for a share and keeps the loop short:
        // 1280 by 720 gives 320 * 180 = 57600 samples.
        for (int y = 0; y < size.height; y += 4) {
            for (int x = 0; x < size.width; x += 4) {
                const auto p = render_test::pixel(image, x, y);
                // The three channel differences are summed, so 10 in each channel makes 30 and
                // still counts as page colour, while 31 does not.
                if (std::abs(p.r - first.r) + std::abs(p.g - first.g) + std::abs(p.b - first.b) >
                    30)
                    ++differing;
            }
        }
        // The divisor equals the number of samples because both sizes used here are divisible by
        // four.
        return differing / double((size.width / 4) * (size.height / 4));
    }

    // Called before a screen is built, so that its texts and layout start out in the wanted
    // language and size.
    void prepare() {
        const auto [locale, size] = GetParam();
        engine::TranslationServer::process().set_locale(locale);
        gui->set_size(engine::Vector2(float(size.width), float(size.height)));
    }
};

TEST_P(SetupPictureTest, TheSetupSheetShowsItsChoicesAndTheDevice) {
    prepare();
    for (const char *type : {"keyboard", "controller"}) {
        auto *sheet = new DeviceSetupOverlay();
        gui->add_child(sheet);
        sheet->open(type, true);
        advance(0.2);
        const auto share = picture(std::string("sheet_") + type);
        if (!share) GTEST_SKIP() << "no GL context";
        // A twentieth of the samples must differ, which is more than 720 of the 14400 at the small
        // size. This catches an empty page, not a wrong layout.
        EXPECT_GT(*share, 0.05) << type;
        // Removed before the next round, or the controller sheet would be drawn together with the
        // keyboard one.
        sheet->free();
    }
}

TEST_P(SetupPictureTest, TheSettingsOverlayShowsEachPage) {
    prepare();
    auto *overlay = new ControlSettingsOverlay();
    gui->add_child(overlay);
    step();
    overlay->open();
    advance(0.4);
    // The pages come from the overlay's own list, so a page added there is drawn here without a
    // change to the test.
    for (const std::string &page : ControlSettingsOverlay::PAGE_ORDER) {
        overlay->show_page(page);
        advance(0.1);
        const auto share = picture("settings_" + page);
        if (!share) GTEST_SKIP() << "no GL context";
        EXPECT_GT(*share, 0.05) << page;
    }
    overlay->show_page("keyboard");
    overlay->begin_capture("keyboard", "ball_move_forward");
    advance(0.1);
    // The result is dropped on purpose: the capture state is drawn, and kept if a folder is set,
    // but has no threshold.
    picture("settings_capture");
}

TEST_P(SetupPictureTest, TheTouchWizardShowsEachStep) {
    prepare();
    auto *wizard = new ControlSetupOverlay();
    gui->add_child(wizard);
    step();
    wizard->open(false);
    advance(0.6);
    for (int index = 0; index < ControlSetupOverlay::STEPS; ++index) {
        wizard->show_step(index);
        advance(0.5);
        // Steps count from 0 in the code and from 1 in the picture names.
        const auto share = picture("wizard_" + std::to_string(index + 1));
        if (!share) GTEST_SKIP() << "no GL context";
        EXPECT_GT(*share, 0.05) << index;
    }
}

TEST_P(SetupPictureTest, TheControllerKeyboardSheetShowsTheKeys) {
    prepare();
    auto *field = new engine::LineEdit();
    field->set_text("Oak Valley");
    page->add_child(field);
    auto *entry = new ControllerTextEntryOverlay();
    gui->add_child(entry);
    step();
    // The overlay edits the given field, which sits on the page and is filled beforehand so that
    // the sheet has text to show.
    entry->open_fallback(field);
    advance(0.2);
    const auto share = picture("text_entry");
    if (!share) GTEST_SKIP() << "no GL context";
    EXPECT_GT(*share, 0.05);
    // Ends the entry while the field still exists, before the fixture takes the tree down.
    entry->finish(false);
}

// Two locales and two sizes give four runs of each test.
INSTANTIATE_TEST_SUITE_P(Sizes, SetupPictureTest,
                         ::testing::Combine(::testing::Values("en", "ar"),
                                            ::testing::Values(Size{1280, 720}, Size{640, 360})),
                         [](const auto &info) {
                             // Makes suffixes such as en_1280 and ar_640. The width alone tells
                             // the sizes apart; a second size of equal width would produce a
                             // duplicate name, which GoogleTest rejects.
                             return std::get<0>(info.param) + "_" +
                                    std::to_string(std::get<1>(info.param).width);
                         });

}  // namespace
}  // namespace velmora
