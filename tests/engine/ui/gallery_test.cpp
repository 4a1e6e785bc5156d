// The widget gallery: every control in its states, in English and in Arabic, drawn off-screen.
// Set VELMORA_GALLERY_DIR to keep the pictures (gallery_en.png, gallery_ar.png) for a look.

#include <cstdlib>
#include <fstream>

#include "engine/io/image.h"
#include "engine/io/translation.h"
#include "engine/io/translation_server.h"
#include "engine/render/canvas_frame.h"
#include "engine/render/render_context.h"
#include "engine/render/render_target.h"
#include "engine/ui/box_container.h"
#include "engine/ui/button.h"
#include "engine/ui/check_box.h"
#include "engine/ui/color_picker_button.h"
#include "engine/ui/color_rect.h"
#include "engine/ui/grid_container.h"
#include "engine/ui/item_list.h"
#include "engine/ui/label.h"
#include "engine/ui/line_edit.h"
#include "engine/ui/margin_container.h"
#include "engine/ui/option_button.h"
#include "engine/ui/panel_container.h"
#include "engine/ui/progress_bar.h"
#include "engine/ui/scroll_container.h"
#include "engine/ui/separator.h"
#include "engine/ui/slider.h"
#include "engine/ui/spin_box.h"
#include "engine/ui/tab_container.h"
#include "engine/ui/text_edit.h"
#include "engine/ui/texture_rect.h"
#include "gl_test_context.h"
#include "gui_fixture.h"

using namespace engine;

namespace {

// English captions with their Arabic forms; the gallery shows whichever the locale picks.
const std::pair<const char *, const char *> CAPTIONS[] = {
    {"Play", "العب"},
    {"Settings", "الإعدادات"},
    {"Disabled", "معطل"},
    {"Pressed", "مضغوط"},
    {"Focused", "مركّز"},
    {"Sound effects", "المؤثرات الصوتية"},
    {"Vibration", "الاهتزاز"},
    {"Music volume", "مستوى الموسيقى"},
    {"Player name", "اسم اللاعب"},
    {"Low", "منخفض"},
    {"Medium", "متوسط"},
    {"High", "مرتفع"},
    {"Audio", "الصوت"},
    {"Video", "الفيديو"},
    {"Controls", "التحكم"},
    {"A long caption that is cut with an ellipsis at the edge",
     "عنوان طويل يُقطع بعلامة حذف عند الحافة"},
    {"Wrapped text breaks between words and fills several lines of the box.",
     "النص الملفوف ينكسر بين الكلمات ويملأ عدة أسطر من الصندوق."},
    {"Seconds", "ثوان"},
    {"Notes", "ملاحظات"},
    {"Level 3 of 10", "المستوى 3 من 10"},
};

// Builds one titled cell of the gallery: a vertical box whose first child is the title label. The
// box comes back so that the caller can add its widgets under that title. The titles have no entry
// in CAPTIONS, so the Arabic table built from it holds no form for them.
Control *cell(Node *parent, const char *title) {
    auto *box = new VBoxContainer();
    box->set_separation(6);
    parent->add_child(box);
    auto *label = new Label(title);
    label->add_theme_color_override("font_color", Color(0.6f, 0.75f, 0.9f));
    label->add_theme_font_size_override("font_size", 13);
    box->add_child(label);
    return box;
}

// Every widget in its states, in a grid of cells on a panel.
void build_gallery(GuiViewport *viewport) {
    auto *panel = new PanelContainer();
    viewport->add_child(panel);
    panel->set_anchors_and_offsets_preset(Control::PRESET_FULL_RECT);
    auto *margin = new MarginContainer();
    // The 16 px margin keeps the widgets off the panel's corner. busy() reads pixel (2, 2) as the
    // background colour, so nothing but the panel may be drawn there.
    margin->set_margin_all(16);
    panel->add_child(margin);
    auto *grid = new GridContainer();
    // Eight cells follow, so four columns give two rows. The order in which cells are made is
    // their order in the grid, and the Arabic test counts on the button cell being child 0.
    grid->set_columns(4);
    grid->add_theme_constant_override("h_separation", 24);
    grid->add_theme_constant_override("v_separation", 18);
    margin->add_child(grid);

    auto *buttons = cell(grid, "Button");
    auto *normal = new Button("Play");
    buttons->add_child(normal);
    // A flat 32 x 32 icon: four bytes a pixel make 4096 bytes, each 200, so the alpha is 200 too
    // and the icon is slightly see-through.
    auto icon = Texture::from_rgba(32, 32, std::vector<uint8_t>(32 * 32 * 4, 200));
    auto *with_icon = new Button("Settings");
    with_icon->set_icon(icon);
    // The limit of 22 is below the texture's 32 px, so this button shows an icon that has to be
    // scaled down.
    with_icon->add_theme_constant_override("icon_max_width", 22);
    buttons->add_child(with_icon);
    auto *disabled = new Button("Disabled");
    disabled->set_disabled(true);
    buttons->add_child(disabled);
    auto *pressed = new Button("Pressed");
    // Toggle mode gives the button a pressed state that lasts with no pointer holding it down,
    // which is what the still picture needs.
    pressed->set_toggle_mode(true);
    pressed->set_pressed_no_signal(true);
    buttons->add_child(pressed);
    // Looks like the first button for now; it takes the focus at the end of the build, once the
    // whole tree stands.
    auto *focused = new Button("Focused");
    buttons->add_child(focused);

    auto *checks = cell(grid, "CheckBox / CheckButton");
    auto *on = new CheckBox("Sound effects");
    on->set_pressed_no_signal(true);
    checks->add_child(on);
    checks->add_child(new CheckBox("Vibration"));
    auto *sw = new CheckButton("Sound effects");
    sw->set_pressed_no_signal(true);
    checks->add_child(sw);
    auto *sw_off = new CheckButton("Disabled");
    sw_off->set_disabled(true);
    checks->add_child(sw_off);

    auto *ranges = cell(grid, "HSlider / ProgressBar / SpinBox");
    auto *label = new Label("Music volume");
    ranges->add_child(label);
    auto *slider = new HSlider();
    slider->set_value(68);
    slider->set_custom_minimum_size(Vector2(220, 0));
    ranges->add_child(slider);
    auto *progress = new ProgressBar();
    progress->set_value(40);
    ranges->add_child(progress);
    auto *bare = new ProgressBar();
    bare->set_show_percentage(false);
    bare->set_value(75);
    // The zero width leaves the bar's width to its column; just the height of 8 px is asked for.
    bare->set_custom_minimum_size(Vector2(0, 8));
    ranges->add_child(bare);
    auto *spin = new SpinBox();
    // The maximum goes in before the value, so that 45 is set against a limit of 60.
    spin->set_max(60);
    spin->set_value(45);
    spin->set_suffix("Seconds");
    ranges->add_child(spin);

    auto *fields = cell(grid, "LineEdit / OptionButton");
    auto *empty = new LineEdit();
    // The field gets no text, so the placeholder is what there is to see in it.
    empty->set_placeholder("Player name");
    fields->add_child(empty);
    auto *filled = new LineEdit();
    filled->set_text("Aurora 42");
    filled->set_clear_button_enabled(true);
    fields->add_child(filled);
    auto *options = new OptionButton();
    options->add_item("Low");
    options->add_item("Medium");
    options->add_item("High");
    // Items count from zero, so 1 picks "Medium".
    options->select(1);
    fields->add_child(options);
    auto *picker = new ColorPickerButton();
    picker->set_pick_color(Color(0.9f, 0.5f, 0.1f));
    picker->set_custom_minimum_size(Vector2(60, 30));
    fields->add_child(picker);

    auto *labels = cell(grid, "Label");
    auto *cut = new Label("A long caption that is cut with an ellipsis at the edge");
    cut->set_text_overrun_behavior(TextOverrun::Ellipsis);
    // A label that cuts its text asks for no width of its own (label_test.cpp checks this), so
    // without this minimum nothing in the label itself would keep it wide enough to read.
    cut->set_custom_minimum_size(Vector2(240, 0));
    labels->add_child(cut);
    auto *wrapped =
        new Label("Wrapped text breaks between words and fills several lines of the box.");
    wrapped->set_autowrap_mode(TextBreakMode::WordSmart);
    // Gives the wrapping a width to work with: lines break at 240 px or wider, and the height
    // follows from their number.
    wrapped->set_custom_minimum_size(Vector2(240, 0));
    labels->add_child(wrapped);
    auto *outlined = new Label("Level 3 of 10");
    outlined->add_theme_font_size_override("font_size", 28);
    outlined->add_theme_constant_override("outline_size", 4);
    outlined->add_theme_color_override("font_shadow_color", Color(0, 0, 0, 0.6f));
    labels->add_child(outlined);

    auto *tabs_cell = cell(grid, "TabContainer");
    auto *tabs = new TabContainer();
    tabs->set_custom_minimum_size(Vector2(260, 110));
    tabs_cell->add_child(tabs);
    for (const char *name : {"Audio", "Video", "Controls"}) {
        auto *page = new Label(std::string(name));
        page->set_name(name);
        tabs->add_child(page);
        // The page just added is the last tab, so its index is tab_count() - 1: 0 for "Audio", 1
        // for "Video", 2 for "Controls". The title must be set after add_child, when that tab
        // exists.
        tabs->set_tab_title(tabs->tab_count() - 1, name);
    }

    auto *scroll_cell = cell(grid, "ScrollContainer / TextEdit");
    auto *scroll = new ScrollContainer();
    scroll->set_custom_minimum_size(Vector2(220, 90));
    scroll_cell->add_child(scroll);
    auto *list = new VBoxContainer();
    // Lets the column fill the width of the scroll area, so the buttons are as wide as the view
    // and not as narrow as their caption.
    list->set_h_size_flags(Control::SIZE_EXPAND_FILL);
    scroll->add_child(list);
    // Eight buttons overfill the 90 px view: to fit, each would have to be at most 90 / 8 = 11.25
    // px high, even with no gaps. The cell therefore shows a list with something to scroll.
    for (int i = 0; i < 8; ++i) list->add_child(new Button("Play"));
    auto *notes = new TextEdit();
    notes->set_text("Notes\nsecond line");
    notes->set_custom_minimum_size(Vector2(220, 60));
    scroll_cell->add_child(notes);

    auto *misc = cell(grid, "ColorRect / TextureRect / ItemList");
    auto *row = new HBoxContainer();
    misc->add_child(row);
    auto *swatch = new ColorRect(Color(0.2f, 0.7f, 0.4f));
    swatch->set_custom_minimum_size(Vector2(40, 40));
    row->add_child(swatch);
    row->add_child(new VSeparator());
    std::vector<uint8_t> checker(16 * 16 * 4);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            // Squares of 4 px in two greys. Pixel (5, 0) gives 1 + 0 = 1, odd, so 230; pixel (5,
            // 5) gives 1 + 1 = 2, even, so 60.
            uint8_t v = ((x / 4 + y / 4) % 2) ? 230 : 60;
            // Rows lie one after another at four bytes a pixel: pixel (3, 2) is number 2 * 16 + 3
            // = 35 and starts at byte 140.
            uint8_t *p = &checker[size_t(y * 16 + x) * 4];
            p[0] = v, p[1] = v, p[2] = v, p[3] = 255;
        }
    auto *picture = new TextureRect();
    picture->set_texture(Texture::from_rgba(16, 16, checker));
    // The texture's own 16 x 16 size is left out of the minimum, so the 60 x 40 set below decides.
    // Keeping the aspect, the square picture is drawn 40 x 40 with 10 px free on either side.
    picture->set_expand_mode(TextureRect::ExpandMode::IgnoreSize);
    picture->set_stretch_mode(TextureRect::StretchMode::KeepAspectCentered);
    picture->set_custom_minimum_size(Vector2(60, 40));
    row->add_child(picture);
    misc->add_child(new HSeparator());
    auto *items = new ItemList();
    items->set_custom_minimum_size(Vector2(220, 80));
    for (const char *name : {"Low", "Medium", "High", "Audio", "Video"}) items->add_item(name);
    items->select(1);
    misc->add_child(items);

    // Containers place their children here, so the widgets have their final rectangles before the
    // focus moves. The viewport has one focus owner, so a later grab_focus() on another widget
    // would take the focused look away from this button.
    viewport->update_layout();
    focused->grab_focus();
}

// Adds the drawing and the locale clean-up to the shared fixture. A test that needs a translation
// must store it in the member, since TearDown() finds it there.
struct GalleryTest : ui_test::GuiTest {
    std::shared_ptr<Translation> arabic;
    // The translation server outlives a single test, so its state has to be put back here.
    // GoogleTest runs this after a skip or a failed ASSERT as well, which a reset at the end of
    // the test body would miss.
    void TearDown() override {
        // Stays null in the English test, which registers nothing.
        if (arabic) TranslationServer::process().remove_translation(arabic);
        TranslationServer::process().set_locale("en");
    }
    // Builds the gallery in the current locale, runs one frame, draws it into an off-screen target
    // and reads the pixels back. An empty result means there was no context or no usable target;
    // both tests turn that into a skip. Call it once per test, as every call adds another gallery
    // to the viewport.
    std::optional<Image> render(const std::string &name) {
        RenderContext *ctx = render_test::context(render_test::GlKind::Desktop);
        if (!ctx) return std::nullopt;
        const int w = 1280, h = 720;
        // Replaces the 800 x 600 of the fixture's SetUp(). It comes before the build so that the
        // first layout already has the size of the picture.
        viewport->set_size(Vector2(float(w), float(h)));
        build_gallery(viewport);
        // Lets the tree run a frame between the build and the drawing, so that work put off to the
        // next frame is done before the items are collected.
        t.step();
        RenderTarget target;
        if (!target.configure(w, h, 0, false)) return std::nullopt;
        // The viewport's canvas items are collected, turned into render items and drawn over
        // opaque black. The panel covers the viewport, so black at the edges would mean that it
        // was not drawn.
        ctx->canvas().render(CanvasFrame::render_items(CanvasFrame::collect(viewport)), target,
                             Color(0, 0, 0, 1));
        // Has the same width and height as the target, so the read below fills it exactly.
        Image image(w, h);
        target.read_rgba(image.pixels());
        // With the variable unset, getenv() returns null and no file is written. The directory has
        // to exist already, since opening a stream does not create one.
        if (const char *dir = std::getenv("VELMORA_GALLERY_DIR")) {
            std::ofstream out(std::string(dir) + "/gallery_" + name + ".png", std::ios::binary);
            out << image.encode_png();
        }
        return image;
    }
};

// Fraction of pixels that differ from the panel's flat colour: a blank or broken gallery has
// next to none.
double busy(const Image &image) {
    const uint32_t panel = image.pixel(2, 2);
    size_t different = 0;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2) different += image.pixel(x, y) != panel;
    return double(different) / double((image.width() / 2) * (image.height() / 2));
}

}  // namespace

TEST_F(GalleryTest, EveryWidgetDrawsInEnglish) {
    auto image = render("en");
    if (!image) GTEST_SKIP() << "no GL context";
    // Of the 230400 samples, more than 11520 must differ from the panel.
    EXPECT_GT(busy(*image), 0.05);
    // Nothing of the gallery passes the window's edge: the grid fits the 1280 x 720 screen.
    EXPECT_LE(viewport->find_child_of_type<GridContainer>()->global_rect().end().x, 1280);
    // A control does not shrink below its minimum, so a gallery with too much in it pushes the
    // grid's end past 720 instead of being squeezed into the screen. A new widget or cell has to
    // keep within this limit.
    EXPECT_LE(viewport->find_child_of_type<GridContainer>()->global_rect().end().y, 720);
}

// The table and the locale are in place before render() builds anything, so the widgets are
// created, measured and laid out under Arabic from the start.
TEST_F(GalleryTest, EveryWidgetDrawsMirroredInArabic) {
    arabic = std::make_shared<Translation>("ar");
    // The English text is the lookup key. A caption in build_gallery() must match its CAPTIONS
    // entry letter for letter to have an Arabic form here.
    for (auto [en, ar] : CAPTIONS) arabic->add_message(en, ar);
    TranslationServer::process().add_translation(arabic);
    TranslationServer::process().set_locale("ar");
    auto image = render("ar");
    if (!image) GTEST_SKIP() << "no GL context";
    EXPECT_GT(busy(*image), 0.05);
    // The first column of the grid sits at the right.
    auto *grid = viewport->find_child_of_type<GridContainer>();
    // The button cell, first to be added. The cast gives null for a node that is not a Control,
    // and the ASSERT below ends the test before the pointer is used.
    auto *first = dynamic_cast<Control *>(grid->child(0));
    ASSERT_TRUE(first);
    // Half of 1280. Laid out from the left, the first of four columns would start near the 16 px
    // margin; mirrored, even its left edge lies beyond the middle.
    EXPECT_GT(first->global_rect().position.x, 640);
}
