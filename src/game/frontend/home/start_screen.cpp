/*
 * Runs the home page: it builds its controls in code, places them from HomeLayout, and opens the
 * course pages, settings, rankings, guide and website. Every opening action first asks is_blocked,
 * then sets a flag or stores an overlay that keeps further actions out, and the matching closed
 * handler clears it and gives focus back. DeviceSetup is told separately, through a block reason,
 * when it must hold back its own sheets. Work that has to wait for a signal to finish is deferred
 * with a weak reference, since the page may be gone by then. Services are looked up when needed
 * and may be absent.
 */
#include "game/frontend/home/start_screen.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/audio/audio_server.h"
#include "engine/audio/audio_stream.h"
#include "engine/audio/audio_stream_player.h"
#include "engine/core/input_event.h"
#include "engine/core/project_settings.h"
#include "engine/core/scene_tree.h"
#include "engine/core/tween.h"
#include "engine/input/input_map.h"
#include "engine/io/translation_server.h"
#include "engine/platform/platform.h"
#include "engine/resource/class_db.h"
#include "engine/resource/packed_scene.h"
#include "engine/resource/resource_loader.h"
#include "engine/ui/button.h"
#include "engine/ui/color_rect.h"
#include "engine/ui/gui_viewport.h"
#include "engine/ui/label.h"
#include "engine/ui/style_box_flat.h"
#include "game/core/audio_manager.h"
#include "game/core/game_settings.h"
#include "game/core/level_manager.h"
#include "game/core/privacy_settings.h"
#include "game/core/project_keys.h"
#include "game/core/scene_transition.h"
#include "game/frontend/home/adventure_card.h"
#include "game/frontend/sky_backdrop.h"
#include "game/services/leaderboard_service.h"
#include "game/services/leaderboard_overlay.h"
#include "game/setup/control_settings_overlay.h"
#include "game/setup/control_setup_overlay.h"
#include "game/setup/device_setup.h"

namespace velmora {

namespace {

using engine::Color;
using engine::Rect2;
using engine::Side;
using engine::Vector2;

const Color ACCENT = Color::from_rgb24(0x41e9ff);
const Color COMMUNITY_ACCENT = Color::from_rgb24(0x63f0be);
const Color PAGE = Color::from_rgb24(0x06131a);
const Color TEXT = Color::from_rgb24(0xeef7fb);
const Color MUTED = Color::from_rgb24(0xa9c2cf);
const Color FOCUS_RING = Color::from_rgb24(0xffe6a4);

// One margin serves left and right and the other top and bottom, and each call returns a box of
// its own.
std::shared_ptr<engine::StyleBoxFlat> box(Color fill, Color edge, float edge_width, float radius,
                                          float margin_x = 14, float margin_y = 6) {
    auto style = std::make_shared<engine::StyleBoxFlat>();
    style->bg_color = fill;
    style->border_color = edge;
    style->set_border_width_all(edge_width);
    style->set_corner_radius_all(radius);
    style->set_content_margin(Side::Left, margin_x);
    style->set_content_margin(Side::Right, margin_x);
    style->set_content_margin(Side::Top, margin_y);
    style->set_content_margin(Side::Bottom, margin_y);
    return style;
}

// Gives a button the page's rounded look for every state. It replaces all the state boxes, so a
// caller wanting a different one must override it afterwards, as the website link does.
void style_pill(engine::Button &button, Color text, float radius) {
    button.add_theme_stylebox_override(
        "normal", box(Color::from_rgb24(0x0a1f2b, 0.78f), Color::from_rgb24(0x2f5566), 1, radius));
    button.add_theme_stylebox_override("hover",
                                       box(Color::from_rgb24(0x12303f, 0.9f), TEXT, 1, radius));
    button.add_theme_stylebox_override("pressed",
                                       box(Color::from_rgb24(0x0f3a48, 0.95f), ACCENT, 2, radius));
    button.add_theme_stylebox_override("hover_pressed",
                                       box(Color::from_rgb24(0x0f3a48, 0.95f), ACCENT, 2, radius));
    button.add_theme_stylebox_override(
        "disabled", box(Color::from_rgb24(0x0a1f2b, 0.5f), Color::from_rgb24(0x26404c), 1, radius));
    // The ring has no centre and is expanded by 3, so it surrounds the button instead of covering
    // its fill. Its radius is 2 larger to follow the button's corners at that distance.
    auto ring = box(Color(0, 0, 0, 0), FOCUS_RING, 3, radius + 2);
    ring->draw_center = false;
    ring->set_expand_margin_all(3);
    button.add_theme_stylebox_override("focus", ring);
    // One text colour serves all enabled states, as the boxes alone show hover and press; only the
    // disabled state gets its own colour.
    for (const char *name : {"font_color", "font_hover_color", "font_pressed_color",
                             "font_hover_pressed_color", "font_focus_color"})
        button.add_theme_color_override(name, text);
    button.add_theme_color_override("font_disabled_color", Color::from_rgb24(0x6b8592));
}

// Translation is left as the label has it. Callers whose text is a name or has already been
// translated turn it off themselves.
engine::Label *make_label(const std::string &text, Color colour) {
    auto *label = new engine::Label(text);
    label->add_theme_color_override("font_color", colour);
    label->set_mouse_filter(engine::Control::MouseFilter::Ignore);
    return label;
}

// The panorama's shading: darker from the left edge, where the texts stand, and toward the
// bottom, where the cards and the strip stand.
class PanoramaShade final : public engine::Control {
public:
    // The shade covers the whole page, so it must let the mouse through.
    PanoramaShade() { set_mouse_filter(MouseFilter::Ignore); }
    const char *class_name() const override { return "PanoramaShade"; }

protected:
    void _draw() override {
        const Vector2 s = size();
        // The clear end keeps the page's colour and drops only the alpha, so the blend fades out
        // without shifting in tint.
        const Color left(PAGE.r, PAGE.g, PAGE.b, 0.82f), clear(PAGE.r, PAGE.g, PAGE.b, 0.0f);
        draw_polygon({Vector2(0, 0), Vector2(s.x * 0.62f, 0), Vector2(s.x * 0.62f, s.y),
                      Vector2(0, s.y)},
                     {left, clear, clear, left});
        const Color bottom(PAGE.r, PAGE.g, PAGE.b, 0.9f);
        draw_polygon({Vector2(0, s.y * 0.45f), Vector2(s.x, s.y * 0.45f), Vector2(s.x, s.y),
                      Vector2(0, s.y)},
                     {clear, clear, bottom, bottom});
    }
};

// Returns the node with its own type, so that creating, naming and storing fit in one expression.
template <class T>
T *named(T *node, const char *name) {
    node->set_name(name);
    return node;
}

}  // namespace

// No child exists yet after construction. They are built in _ready, which is why methods that may
// run earlier test _content or _panorama first.
StartScreen::StartScreen() {
    set_name("StartScreen");
    set_anchors_preset(PRESET_FULL_RECT);
    // The page's own arrangement reads left to right in every language.
    set_layout_direction(LayoutDirection::LeftToRight);
}

void StartScreen::_enter_tree() {}

// A successful start in go leaves the block reason held, so the page releases it when it leaves
// the tree.
void StartScreen::_exit_tree() { _set_block_reason(false); }

void StartScreen::_ready() {
    if (auto *host = services().find<DeviceSetup>())
        host->closed.connect(this, [this](const std::string &device) {
            _home_guide_device_closed(device);
        });
    if (auto *audio = services().find<AudioManager>()) audio->enter_menu();
    // The controls must exist before the layout, the progress text and the signal handlers below
    // touch them.
    _build();
    if (auto *transition = services().find<SceneTransition>()) {
        transition->transition_failed.connect(
            this, [this](const std::string &, const std::string &message) {
                _transition_failed(message);
            });
        // While a transition runs is_blocked is true and focus is refused, so focus is asked for
        // again when it has finished.
        transition->transition_finished.connect(this, [this](const std::string &) { _focus_home(); });
    }
    resized.connect(this, [this] { _layout(); });
    if (auto *leaderboards = services().find<LeaderboardService>())
        leaderboards->changed.connect(this, [this] { _refresh_progress(); });
    // The layout comes before the progress, because _refresh_progress sizes the bar from the
    // metrics stored here.
    _layout();
    _refresh_progress();
    _maybe_open_control_setup();
    // Only _content fades in. The page colour, panorama and shading are its siblings and show at
    // once.
    _content->set_modulate(Color(1, 1, 1, 0));
    if (auto tween = create_tween()) {
        tween->tween_method<float>(
                 _content, [this](const float &a) { _content->set_modulate(Color(1, 1, 1, a)); },
                 0.0f, 1.0f, FADE_SECONDS)
            ->set_trans(engine::Tween::TRANS_CUBIC)
            ->set_ease(engine::Tween::EASE_OUT);
    }
    // If the control setup was opened above, the deferred call finds the page blocked and leaves
    // the focus alone.
    _focus_after_frame();
    set_process(true);
    set_process_input(true);
    set_process_unhandled_input(true);
}

// ---- building ----

void StartScreen::_build() {
    // Children are added from back to front: page colour, panorama, shading, top line, content,
    // and then the overlays.
    auto *page = named(new engine::ColorRect(PAGE), "PageColour");
    page->set_anchors_preset(PRESET_FULL_RECT);
    page->set_mouse_filter(MouseFilter::Ignore);
    add_child(page);
    _build_panorama();
    _build_controls();
    // The settings overlay is built once and kept hidden, unlike the rankings and the guide, which
    // are instanced anew each time they open.
    if (engine::Control *overlay = _instance(SETTINGS_SCENE)) {
        overlay->hide();
        add_child(overlay);
        _settings_overlay = overlay;
        if (auto *sheet = dynamic_cast<ControlSettingsOverlay *>(overlay))
            sheet->closed.connect(this, [this] { _settings_closed(); });
    }
    _click = named(new engine::AudioStreamPlayer(), "ClickSound");
    auto &loader = engine::ResourceLoader::instance();
    // Without the sound file the player still exists but has no stream.
    if (loader.exists(CLICK_SOUND)) {
        engine::Error error = engine::OK;
        _click->set_stream(
            loader.load(CLICK_SOUND, engine::CacheMode::REUSE, &error).get<engine::AudioStream>());
    }
    _click->set_volume_db(-8.0f);
    engine::AudioServer *audio = engine::AudioServer::get();
    // The "SFX" bus is used unless an audio server is present and does not know it, in which case
    // the click goes to "Master".
    _click->set_bus(audio && audio->get_bus_index("SFX") < 0 ? "Master" : "SFX");
    add_child(_click);
    // The links need the pointers to all six buttons, so this follows _build_controls.
    _link_focus();
}

void StartScreen::_build_panorama() {
    _panorama = named(new SkyBackdrop(SOLO_ART), "Panorama");
    add_child(_panorama);
    _shading = named(new PanoramaShade(), "PanoramaShade");
    _shading->set_anchors_preset(PRESET_FULL_RECT);
    add_child(_shading);
    _top_line = named(new engine::ColorRect(Color(ACCENT.r, ACCENT.g, ACCENT.b, 0.85f)), "TopLine");
    _top_line->set_mouse_filter(MouseFilter::Ignore);
    add_child(_top_line);
}

void StartScreen::_build_controls() {
    // All texts and buttons hang under one node, so the opening fade needs to change only its
    // alpha.
    _content = named(new engine::Control(), "Content");
    _content->set_anchors_preset(PRESET_FULL_RECT);
    _content->set_mouse_filter(MouseFilter::Ignore);
    add_child(_content);

    _brand = named(make_label("VELMORA", TEXT), "Brand");
    _brand->set_auto_translate(false);  // the game's name
    _tagline = named(make_label("ROLL. EXPLORE. CREATE.", ACCENT), "Tagline");
    _section_hint = named(make_label("CHOOSE YOUR ADVENTURE", ACCENT), "SectionHint");
    _hero_title = named(make_label("YOUR NEXT\nGREAT RUN.", TEXT), "HeroTitle");
    _hero_copy = named(
        make_label("Follow the original courses.\nOr discover a path made by players.", MUTED),
        "HeroCopy");
    // The brand, the tagline and the hero texts are direct children of _content, so the page
    // coordinates from HomeLayout apply to them unchanged.
    for (engine::Label *label : {_brand, _tagline, _section_hint, _hero_title, _hero_copy})
        _content->add_child(label);

    _leaderboards = named(new engine::Button("TIMES & RANKINGS"), "LeaderboardsButton");
    style_pill(*_leaderboards, ACCENT, 22);
    _leaderboards->pressed.connect(this, [this] { open_rankings(); });
    _settings_button = named(new engine::Button("SETTINGS"), "SettingsButton");
    style_pill(*_settings_button, TEXT, 22);
    _settings_button->pressed.connect(this, [this] { open_settings(); });

    // Both cards pass through go, which tells them apart by the scene path they hand over.
    _solo = new AdventureCard("SoloButton", ACCENT, SOLO_PREVIEW,
                              {"01   /   THE ORIGINAL ADVENTURE", "SOLO",
                               "36 levels + a bonus. Make every second count.",
                               "CHOOSE A LEVEL     →"});
    _solo->pressed.connect(this, [this] { go(SOLO_SCENE); });
    _community = new AdventureCard("CommunityButton", COMMUNITY_ACCENT, COMMUNITY_PREVIEW,
                                   {"02   /   MAPS MADE BY PLAYERS", "COMMUNITY",
                                    "Explore player maps. Build and share your own.",
                                    "EXPLORE PLAYER MAPS     →"});
    _community->pressed.connect(this, [this] { go(COMMUNITY_SCENE); });

    _progress_strip = named(new engine::Control(), "ProgressStrip");
    _progress_strip->set_mouse_filter(MouseFilter::Ignore);
    _progress_title = named(make_label("YOUR PERSONAL BESTS", ACCENT), "ProgressTitle");
    _progress_text = named(make_label("", TEXT), "ProgressText");
    _progress_text->set_auto_translate(false);  // filled in after translation
    // Unlike the labels placed at their natural size, this one is held to the strip's width, so a
    // long translation ends in an ellipsis.
    _progress_text->set_text_overrun_behavior(engine::TextOverrun::Ellipsis);
    _progress_text->set_clip_text(true);
    _progress_text->set_text_direction(engine::TextDirection::LeftToRight);
    _progress_track = named(new engine::ColorRect(Color(1, 1, 1, 0.14f)), "ProgressTrack");
    _progress_fill = named(new engine::ColorRect(ACCENT), "ProgressBar");
    // The parts are children of the strip, so their places are measured from its corner and not
    // from the page's.
    for (engine::Control *part : std::initializer_list<engine::Control *>{
             _progress_title, _progress_text, _progress_track, _progress_fill}) {
        part->set_mouse_filter(MouseFilter::Ignore);
        _progress_strip->add_child(part);
    }

    _guide = named(new engine::Button("HOW TO PLAY    ↗"), "GuideButton");
    style_pill(*_guide, TEXT, 23);
    _guide->pressed.connect(this, [this] { open_guide("contents"); });
    _footer = named(
        make_label("TOUCH  /  CONTROLLER  /  KEYBOARD     •     YOUR CONTROLS. YOUR WAY.", MUTED),
        "Footer");
    _footer->set_clip_text(true);
    _footer->set_text_overrun_behavior(engine::TextOverrun::Ellipsis);
    // The project setting can be read here because _build runs from _ready, inside the tree.
    const std::string url = website_url();
    _website = named(new engine::Button(domain_of(url) + " ↗"), "WebsiteLink");
    _website->set_auto_translate(false);  // an address
    _website->set_tooltip_text(url);
    _website->set_flat(true);
    style_pill(*_website, MUTED, 10);
    // This must come after style_pill, whose filled normal box it replaces with an invisible one:
    // at rest the link shows only its text.
    _website->add_theme_stylebox_override("normal", box(Color(0, 0, 0, 0), Color(0, 0, 0, 0), 0, 10));
    auto *privacy = services().find<PrivacySettings>();
    // The restriction is read once for the button's look; open_website asks again when the link is
    // pressed.
    _website_restricted = privacy && privacy->is_restricted();
    _website->set_disabled(_website_restricted);
    _website->pressed.connect(this, [this] { open_website(); });

    for (engine::Control *control : std::initializer_list<engine::Control *>{
             _leaderboards, _settings_button, _solo, _community, _progress_strip, _guide, _footer,
             _website})
        _content->add_child(control);
    // The buttons take focus so that a keyboard or controller can reach them, following the chain
    // set in _link_focus.
    for (engine::Button *button :
         {(engine::Button *)_leaderboards, (engine::Button *)_settings_button,
          (engine::Button *)_solo, (engine::Button *)_community, _guide, _website})
        button->set_focus_mode(FocusMode::All);
}

void StartScreen::_link_focus() {
    // The fields are in the order the rows below fill them: the control, next, previous, then
    // left, right, up and down.
    struct Links {
        engine::Control *from, *next, *previous, *left, *right, *up, *down;
    };
    // Next forms one closed ring: solo, community, leaderboards, settings, guide, website and back
    // to solo. Previous runs the same ring backwards, so a control added to one direction must be
    // added to the other as well.
    for (const Links &l : std::initializer_list<Links>{
             {_solo, _community, _website, nullptr, _community, _leaderboards, _guide},
             {_community, _leaderboards, _solo, _solo, nullptr, _settings_button, _guide},
             {_leaderboards, _settings_button, _community, nullptr, nullptr, nullptr, _solo},
             {_settings_button, _guide, _leaderboards, nullptr, nullptr, nullptr, _community},
             {_guide, _website, _settings_button, nullptr, nullptr, _community, _website},
             {_website, _solo, _guide, nullptr, nullptr, _guide, nullptr},
         }) {
        l.from->set_focus_next(l.next);
        l.from->set_focus_previous(l.previous);
        // A missing link leaves that direction to the search by position.
        l.from->set_focus_neighbor(Side::Left, l.left);
        l.from->set_focus_neighbor(Side::Right, l.right);
        l.from->set_focus_neighbor(Side::Top, l.up);
        l.from->set_focus_neighbor(Side::Bottom, l.down);
    }
}

// Returns null if the path is unknown, the scene does not load, or its root is not a Control; in
// the last case the node is deleted here. A returned control has no parent yet, so the caller must
// add it to the tree.
engine::Control *StartScreen::_instance(const char *path) const {
    auto &loader = engine::ResourceLoader::instance();
    if (!loader.exists(path)) return nullptr;
    auto scene = loader.load_scene(path);
    if (!scene) return nullptr;
    engine::Node *node = scene->instantiate();
    if (auto *control = dynamic_cast<engine::Control *>(node)) return control;
    delete node;
    return nullptr;
}

// ---- layout ----

void StartScreen::_layout() {
    // Runs from _ready, on every resize and after a language change. It sets places and sizes from
    // scratch, so repeating it does no harm.
    const Vector2 s = size();
    // Before _build there is nothing to place, and a page without area has no meaningful scale.
    if (s.x <= 0 || s.y <= 0 || !_content) return;
    // The metrics are stored because _process, _fit_hero_title and _refresh_progress read them
    // between layouts.
    _metrics = HomeLayout::compute(s);
    const HomeLayout &l = _metrics;
    const float k = l.s;

    _panorama->set_size(l.panorama_size);
    _panorama->set_position(l.panorama_position(_parallax, _time));
    _top_line->set_position(Vector2());
    _top_line->set_size(Vector2(s.x, 2));

    const auto place = [](engine::Label *label, Vector2 at, int font) {
        // The font goes first, since the minimum size that becomes the label's size depends on it.
        label->add_theme_font_size_override("font_size", font);
        label->set_position(at);
        label->set_size(label->combined_minimum_size());
    };
    place(_brand, l.brand, l.brand_font);
    place(_tagline, l.tagline, l.tagline_font);
    place(_section_hint, l.section_hint, l.section_hint_font);
    place(_hero_copy, l.hero_copy, l.hero_copy_font);
    // The line spacing changes the title's height, so it is set before the title is fitted.
    _hero_title->add_theme_constant_override("line_spacing", int(-8 * k));
    _hero_title->set_position(l.hero_title);
    _fit_hero_title();
    // In a window much wider than tall the cards, placed from the bottom, rise into the hero
    // block placed from the top: what would run into them gives way, the copy first.
    const float limit = l.solo_card.position.y - 8 * k;
    // At 1280 x 720 the cards start at 420 and the limit is 412, so the copy at 320 may be 92
    // high. At 1280 x 400 the scale is 0.7 and the limit about 184, so the copy, which starts at
    // 224, is hidden while a title starting at 109 can stay if it is at most 75 high.
    _hero_copy->set_visible(_hero_copy->position().y + _hero_copy->size().y <= limit);
    _hero_title->set_visible(_hero_title->position().y + _hero_title->size().y <= limit);
    _section_hint->set_visible(_section_hint->position().y + _section_hint->size().y <= limit);

    for (engine::Button *button : {_leaderboards, _settings_button})
        button->add_theme_font_size_override("font_size", l.top_button_font);
    Rect2 settings_rect, leaderboards_rect;
    // The natural widths are read after the font override above, so that the buttons grow with the
    // text as it will be shown.
    l.place_top_buttons(_settings_button->combined_minimum_size().x,
                        _leaderboards->combined_minimum_size().x, settings_rect,
                        leaderboards_rect);
    _settings_button->set_rect(settings_rect);
    _leaderboards->set_rect(leaderboards_rect);

    _solo->set_rect(l.solo_card);
    _community->set_rect(l.community_card);
    // layout_card reads the card's own size, so the rectangles must be set before it.
    _solo->layout_card(k);
    _community->layout_card(k);

    _progress_strip->set_rect(l.progress_strip);
    const float strip_width = l.progress_strip.size.x;
    _progress_title->add_theme_font_size_override("font_size", l.progress_title_font);
    _progress_title->set_position(Vector2());
    _progress_title->set_size(_progress_title->combined_minimum_size());
    _progress_text->add_theme_font_size_override("font_size", l.progress_text_font);
    _progress_text->set_position(Vector2(0, l.progress_text_top));
    _progress_text->set_size(Vector2(strip_width, _progress_text->combined_minimum_size().y));
    _progress_track->set_rect(
        Rect2(Vector2(0, l.progress_bar_top), Vector2(strip_width, l.progress_bar_height)));
    // The fill starts where the track starts and covers the finished share of its width.
    _progress_fill->set_rect(Rect2(Vector2(0, l.progress_bar_top),
                                   Vector2(strip_width * progress_fraction(), l.progress_bar_height)));

    _website->add_theme_font_size_override("font_size", l.website_font);
    _website->set_rect(l.website_link);
    _guide->add_theme_font_size_override("font_size", l.guide_font);
    _guide->set_rect(l.guide_button);
    _footer->add_theme_font_size_override("font_size", l.footer_font);
    _footer->set_position(l.footer.position);
    // The height comes from the font and not from the layout's rectangle, which supplies only the
    // place and the width.
    _footer->set_size(Vector2(l.footer.size.x, _footer->combined_minimum_size().y));
}

// Tries whole sizes downward until both width and height fit. At scale 1 the box is 850 x 152 and
// the search runs from 64; if 31 is still too large the loop ends at 30, which is taken without
// being measured.
void StartScreen::_fit_hero_title() {
    const HomeLayout &l = _metrics;
    int size = l.hero_title_largest;
    for (; size > l.hero_title_smallest; --size) {
        const Vector2 natural = _hero_title->measure(size, -1);
        if (natural.x <= l.hero_title_box.x && natural.y <= l.hero_title_box.y) break;
    }
    _hero_title->add_theme_font_size_override("font_size", size);
    // The label takes the measured size, which _layout then compares with the top of the cards.
    _hero_title->set_size(_hero_title->measure(size, -1));
}

// ---- progress ----

float StartScreen::progress_fraction() const {
    // The count is converted to float before dividing, as an integer division would give 0 for
    // every unfinished set.
    return std::clamp(float(_progress_count) / float(COURSE_COUNT), 0.0f, 1.0f);
}

void StartScreen::_refresh_progress() {
    auto *leaderboards = services().find<LeaderboardService>();
    // The count is held between 0 and COURSE_COUNT, so the text and the bar stay in range; without
    // the service it is 0.
    _progress_count = leaderboards ? std::clamp(leaderboards->completed_count(), 0, COURSE_COUNT) : 0;
    std::string text;
    if (_progress_count == COURSE_COUNT && leaderboards) {
        text = engine::tr("ALL COURSES COMPLETE  •  Combined best: ") +
               LevelManager::format_time(leaderboards->full_game_seconds());
    } else {
        // The translated text keeps its number placeholder, which is filled afterwards.
        const std::string pattern = engine::tr("%02d / 37 courses with a personal best");
        // The placeholder is replaced by hand, so a translation is never used as a format string.
        // A count of 7 becomes "07" in place of the four characters "%02d", and a translation
        // without the placeholder is shown as it is.
        const std::size_t at = pattern.find("%02d");
        char digits[8];
        std::snprintf(digits, sizeof digits, "%02d", _progress_count);
        text = at == std::string::npos ? pattern : pattern.substr(0, at) + digits + pattern.substr(at + 4);
    }
    _progress_text->set_text(text);
    _leaderboards->set_text(leaderboards && leaderboards->connected() ? "LEADERBOARDS"
                                                                       : "TIMES & RANKINGS");
    // Only the fill is resized here, from the metrics of the last layout, so a changed count does
    // not need a whole layout.
    if (size().x > 0) {
        const HomeLayout &l = _metrics;
        _progress_fill->set_size(
            Vector2(l.progress_strip.size.x * progress_fraction(), l.progress_bar_height));
    }
}

// ---- the blocked rule ----

bool StartScreen::is_blocked() const {
    // A requested device counts as blocking by itself: it covers the gap after the guide has
    // closed and before the setup has opened, when no overlay is there to show it.
    if (_launching || _setup_open || _settings_open || _guide_overlay ||
        !_guide_setup_device.empty() || _rank_overlay)
        return true;
    // The setup host and the scene transition can become busy without the page's doing, so their
    // state is asked for each time and not mirrored in a flag.
    if (auto *host = services().find<DeviceSetup>(); host && host->is_open()) return true;
    if (auto *transition = services().find<SceneTransition>(); transition && transition->is_busy())
        return true;
    return false;
}

// Concerns DeviceSetup alone and has no part in is_blocked. Outside the tree or without the
// service it does nothing.
void StartScreen::_set_block_reason(bool held) {
    if (!is_inside_tree()) return;
    if (auto *host = services().find<DeviceSetup>())
        host->set_blocked(DeviceSetup::REASON_START_SCREEN, held);
}

// ---- the cards ----

void StartScreen::go(const std::string &scene) {
    if (is_blocked()) return;
    // Set before the transition is asked for, so a second press is refused at once. Only
    // _transition_failed clears it; after a successful start the page stays blocked.
    _launching = true;
    _set_block_reason(true);
    _play_click();
    auto *transition = services().find<SceneTransition>();
    if (!transition) {
        _transition_failed(OPEN_FAILED);
        return;
    }
    // Any path other than SOLO_SCENE gets the community title and text.
    const bool solo = scene == SOLO_SCENE;
    const engine::Error error =
        transition->change_scene(scene, solo ? "SOLO" : "COMMUNITY",
                                 solo ? "Your next personal best is waiting."
                                      : "Discover maps made by players.");
    // This handles a start refused on the spot. A failure that comes later arrives through the
    // transition_failed signal connected in _ready, and both end in the same method.
    if (error != engine::OK) _transition_failed(OPEN_FAILED);
}

void StartScreen::_play_click() {
    auto *settings = services().find<GameSettings>();
    // Without settings the click stays silent, just as when effects are turned off.
    if (settings && settings->sfx_enabled() && _click) _click->play();
}

void StartScreen::_transition_failed(const std::string &message) {
    // The flag is cleared first, because _focus_home does nothing while the page counts as
    // blocked.
    _launching = false;
    _set_block_reason(false);
    // The message stays in place of the tagline for the rest of the page's life.
    _tagline->set_text(message);
    // The label was sized for its old text, so it is measured again for the message.
    _tagline->set_size(_tagline->combined_minimum_size());
    _focus_home();
}

// ---- the overlays ----

void StartScreen::open_settings() {
    if (is_blocked()) return;
    // The overlay may have been missing when the page was built; the button then does nothing and
    // no flag is set.
    engine::Control *overlay = _settings_overlay.get();
    if (!overlay) return;
    // No block reason of the page's own: the setup sheets the settings ask for must open.
    _settings_open = true;
    engine::ClassDB::instance().call(*overlay, "open");
}

void StartScreen::_settings_closed() {
    // Until this runs _settings_open keeps every other action out, so it is cleared before focus
    // is asked for.
    _settings_open = false;
    _set_block_reason(false);
    _focus_home();
}

void StartScreen::open_rankings() {
    if (is_blocked()) return;
    // The overlay is created before any state changes, so a failure here leaves the page usable
    // and unblocked.
    engine::Control *overlay = _instance(LEADERBOARD_SCENE);
    if (!overlay) return;
    _set_block_reason(true);
    add_child(overlay);
    _rank_overlay = overlay;
    // The handler is connected before "open" is called, so that a close during opening is heard.
    if (auto *rankings = dynamic_cast<LeaderboardOverlay *>(overlay))
        rankings->closed.connect(this, [this] { _rankings_closed(); });
    engine::ClassDB::instance().call(*overlay, "open");
}

void StartScreen::_rankings_closed() {
    // This reference alone keeps is_blocked true for the rankings, so it is dropped before the
    // focus returns.
    _rank_overlay = nullptr;
    _set_block_reason(false);
    _focus_home();
}

void StartScreen::open_guide(const std::string &topic) {
    if (is_blocked()) return;
    engine::Control *guide = _instance(GUIDE_SCENE);
    if (!guide) return;
    add_child(guide);
    // Stored before "open", because the guide may close during that call. home_guide_closed then
    // clears the reference; storing it afterwards would leave the page blocked.
    _guide_overlay = guide;
    auto &classes = engine::ClassDB::instance();
    // The guide is a screen of its own subsystem, reached by name.
    classes.connect_signal(*guide, "closed", *this, "home_guide_closed");
    classes.connect_signal(*guide, "setup_requested", *this, "home_guide_setup_requested");
    // Passes the topic and "HOME" as the guide's two arguments.
    classes.call(*guide, "open", {engine::Variant(topic), engine::Variant("HOME")});
}

// Only notes what was asked for and opens nothing, since the guide is still on screen. The setup
// follows from home_guide_closed, and _restore_home_guide later uses the topic saved here. If the
// guide gives no topic, the one saved before is kept.
void StartScreen::home_guide_setup_requested(const std::string &device) {
    if (engine::Control *guide = _guide_overlay.get()) {
        if (auto topic = engine::ClassDB::instance().call(*guide, "current_topic"))
            _guide_return_topic = topic->as_string("contents");
    }
    _guide_setup_device = device;
}

void StartScreen::home_guide_closed() {
    _guide_overlay = nullptr;
    engine::WeakRef<StartScreen> self(this);
    // There are two ways on: with a device noted its setup opens next, otherwise the focus returns
    // to the guide button the player came from. Both are deferred so that the guide's closed
    // signal is finished first.
    if (!_guide_setup_device.empty()) {
        call_deferred([self] {
            if (self) self->_home_guide_open_setup();
        });
    } else {
        call_deferred([self] {
            if (self && !self->is_blocked()) self->_guide->grab_focus();
        });
    }
}

void StartScreen::_home_guide_open_setup() {
    // Touch has its own wizard, run by this page; every other device goes to DeviceSetup. If
    // either cannot open, the guide comes back at once, so the player is not left on a page
    // blocked by the noted device.
    if (_guide_setup_device == "touch") {
        auto *wizard = dynamic_cast<ControlSetupOverlay *>(_instance(TOUCH_SETUP_SCENE));
        if (!wizard) {
            _restore_home_guide();
            return;
        }
        _setup_open = true;
        // The page runs this wizard itself, so DeviceSetup is held back for as long as it is open.
        _set_block_reason(true);
        add_child(wizard);
        _control_setup_overlay = wizard;
        engine::WeakRef<StartScreen> self(this);
        wizard->closed.connect(this, [this, self] {
            _setup_open = false;
            _control_setup_overlay = nullptr;
            _set_block_reason(false);
            // The guide returns only after the wizard's signal has been handled. The weak
            // reference covers a page removed in the meantime.
            call_deferred([self] {
                if (self) self->_restore_home_guide();
            });
        });
        wizard->open(true);
        return;
    }
    auto *host = services().find<DeviceSetup>();
    // No block reason is set on this path, as it would be held against the very service asked to
    // open the setup. The way back is _home_guide_device_closed.
    if (!host || !host->request_setup(_guide_setup_device, true)) _restore_home_guide();
}

void StartScreen::_home_guide_device_closed(const std::string &device) {
    // DeviceSetup also closes for setups the guide did not ask for, so only the noted device leads
    // back to it.
    if (_guide_setup_device.empty() || device != _guide_setup_device) return;
    engine::WeakRef<StartScreen> self(this);
    call_deferred([self] {
        if (self) self->_restore_home_guide();
    });
}

void StartScreen::_restore_home_guide() {
    // The device must be cleared first: open_guide asks is_blocked, which is true while one is
    // noted, and the guide would not open.
    _guide_setup_device.clear();
    open_guide(_guide_return_topic);
}

void StartScreen::open_website() {
    if (is_blocked()) return;
    auto *privacy = services().find<PrivacySettings>();
    // The restriction is checked again because it may have been switched on since the button was
    // built. A link restricted at building stays closed for the life of the page.
    if (_website_restricted || (privacy && privacy->is_restricted())) return;
    engine::platform().open_url(website_url());
}

// The default address is used when the page is outside the tree, when the setting is absent and
// when it is empty.
std::string StartScreen::website_url() const {
    std::string url = DEFAULT_WEBSITE_URL;
    if (tree())
        url = tree()->settings()
                  .get_setting(project_keys::WEBSITE_URL, engine::Variant(url))
                  .as_string(url);
    return url.empty() ? DEFAULT_WEBSITE_URL : url;
}

std::string StartScreen::domain_of(const std::string &url) {
    std::string rest = url;
    if (const std::size_t scheme = rest.find("://"); scheme != std::string::npos)
        rest = rest.substr(scheme + 3);
    rest = rest.substr(0, rest.find_first_of("/?#"));
    if (rest.starts_with("www.")) rest = rest.substr(4);
    return rest;
}

void StartScreen::_maybe_open_control_setup() {
    auto *settings = services().find<GameSettings>();
    // The setup opens by itself only if the argument was given, the settings exist and the
    // onboarding has not been completed.
    if (!engine::platform().has_user_argument("--control-setup") || !settings ||
        settings->controls_onboarding_completed())
        return;
    auto *wizard = dynamic_cast<ControlSetupOverlay *>(_instance(TOUCH_SETUP_SCENE));
    if (!wizard) return;
    _setup_open = true;
    _set_block_reason(true);
    add_child(wizard);
    _control_setup_overlay = wizard;
    // Unlike the wizard opened from the guide, this one returns to the solo card, as there is no
    // guide to restore.
    wizard->closed.connect(this, [this] {
        _setup_open = false;
        _control_setup_overlay = nullptr;
        _set_block_reason(false);
        _focus_home();
    });
    wizard->open(false);
}

// ---- focus ----

void StartScreen::_focus_home() {
    // While an overlay or a transition is active the focus belongs there, so the request is
    // dropped and not remembered. The handler that ends the blocking has to ask again.
    if (!is_inside_tree() || is_blocked()) return;
    _solo->grab_focus();
}

void StartScreen::_focus_after_frame() {
    // Waits until the current call has finished, so that the new controls are in place before one
    // takes the focus.
    engine::WeakRef<StartScreen> self(this);
    call_deferred([self] {
        if (self) self->_focus_home();
    });
}

// ---- every frame and input ----

void StartScreen::_process(double delta) {
    _time += delta;
    // The exponential makes the easing independent of the frame rate: two steps of 8 ms leave the
    // same remaining distance as one of 16 ms. The factor stays below 1, so a long frame does not
    // overshoot the target.
    const float f = 1.0f - std::exp(-PARALLAX_RATE * float(delta));
    _parallax = _parallax + (_parallax_target - _parallax) * f;
    // The panorama is moved even while the page is blocked; only the target stops following the
    // pointer then.
    if (_panorama) _panorama->set_position(_metrics.panorama_position(_parallax, _time));
}

void StartScreen::_input(const engine::InputEvent &event) {
    Vector2 pointer;
    // Mouse movement and finger drags steer the panorama alike. The event is only read and not
    // marked as handled, so the controls still receive it.
    if (const auto *mouse = dynamic_cast<const engine::InputEventMouseMotion *>(&event))
        pointer = mouse->position;
    else if (const auto *drag = dynamic_cast<const engine::InputEventScreenDrag *>(&event))
        pointer = drag->position;
    else
        return;
    const Vector2 s = size();
    // While blocked the last target is kept, so the panorama does not follow a pointer used in an
    // overlay.
    if (is_blocked() || s.x <= 0 || s.y <= 0) return;
    const Vector2 at = pointer - global_position();
    // Maps the page to -1..1 with the centre at 0: a pointer at three quarters of the width and
    // half the height gives (0.5, 0).
    _parallax_target = (Vector2(at.x / s.x, at.y / s.y) - Vector2(0.5f, 0.5f)) * 2.0f;
}

void StartScreen::_unhandled_input(const engine::InputEvent &event) {
    // Only a fresh press without a position can quit, which leaves out mouse and touch events and
    // the repeats of a held key. While an overlay is open the page is blocked, so cancelling there
    // does not end the game.
    if (is_blocked() || event.has_position() || !event.is_pressed() || event.is_echo()) return;
    engine::GuiViewport *viewport = gui_viewport();
    if (!viewport || !viewport->input_map().is_action_pressed(event, engine::InputMap::UI_CANCEL))
        return;
    // Marked as handled before quitting, so nothing further acts on the same press.
    tree()->set_input_as_handled();
    engine::platform().quit(0);
}

void StartScreen::_notification(int what) {
    engine::Control::_notification(what);
    // The notification can arrive before _build, when there are no labels to fit.
    if (what == engine::NOTIFICATION_TRANSLATION_CHANGED && _content) {
        // Every text is fitted again in the new language once the labels have its words.
        engine::WeakRef<StartScreen> self(this);
        call_deferred([self] {
            if (!self) return;
            // The progress text is filled in by code, so it must be translated again before the
            // layout measures it.
            self->_refresh_progress();
            self->_layout();
        });
    }
}

engine::Control *StartScreen::panorama() const { return _panorama; }

}  // namespace velmora
