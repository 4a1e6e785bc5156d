/*
 * Shows a full-screen privacy panel that switches one column of controls between main options,
 * notice, data deletion and a request to restart. A view change empties the column, adds the new
 * controls and moves the focus in a deferred call, so pointers to view controls hold only until
 * the next clearing. Bridge signals either rebuild the view or update its status line, and a
 * language change rebuilds views that contain joined translations. A pending restart replaces the
 * main view and keeps the panel from closing. The panel is hidden until opened, and closing it
 * emits its signals and queues it for deletion.
 */
#include "game/services/privacy_panel.h"

#include <algorithm>
#include <cctype>

#include "engine/core/scene_tree.h"
#include "engine/io/translation_server.h"
#include "engine/platform/platform.h"
#include "engine/render/texture.h"
#include "engine/resource/resource_loader.h"
#include "engine/ui/box_container.h"
#include "engine/ui/button.h"
#include "engine/ui/color_rect.h"
#include "engine/ui/gui_viewport.h"
#include "engine/ui/label.h"
#include "engine/ui/panel_container.h"
#include "engine/ui/scroll_container.h"
#include "engine/ui/texture_rect.h"
#include "game/core/community_data_requests.h"
#include "game/core/level_manager.h"
#include "game/services/android_services.h"
#include "game/services/screen_style.h"

namespace velmora {

namespace {

constexpr const char *BRAND = "VELMORA · KORVANE";
constexpr const char *CONNECT = "CONNECT GOOGLE PLAY GAMES";
constexpr const char *CHANGE_ACCOUNT = "CHANGE PLAY GAMES ACCOUNT";
constexpr const char *CONNECTING =
    "Connecting to Google Play Games… Your best times are saved on this device.";
constexpr const char *CONNECTED = "Google Play Games connected. Lower times rank higher.";
constexpr const char *DELETE = "REQUEST DATA DELETION";
constexpr const char *CREATE_VERIFIED = "CREATE VERIFIED DELETION REQUEST";
constexpr const char *EMAIL_REQUEST = "EMAIL DELETION REQUEST";
constexpr const char *COPY_REFERENCE = "COPY REQUEST REFERENCE";
constexpr const char *EMAIL_VERIFIED = "EMAIL VERIFIED REQUEST";
constexpr const char *BACK = "BACK";
// Already percent-encoded, because deletion_mail_link inserts it as it stands.
constexpr const char *MAIL_SUBJECT = "Velmora%20-%20data%20deletion";

// Encodes text for a link byte by byte: letters, digits and - . _ ~ stay, other bytes become a
// percent sign and two hex digits. A line break, byte 10, becomes %0A, and a two-byte UTF-8
// character becomes two such groups.
std::string percent_encoded(const std::string &text) {
    static const char *digits = "0123456789ABCDEF";
    std::string out;
    // The unsigned type keeps bytes from 128 upward positive, which both isalnum and the index
    // into digits need.
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += char(c);
        } else {
            out += '%';
            // High half first, then low: a space is 0x20, so digits[2] and digits[0] give %20.
            out += digits[c >> 4];
            out += digits[c & 15];
        }
    }
    return out;
}

}  // namespace

PrivacyPanel::PrivacyPanel() = default;

// Accepts exactly 32 hexadecimal digits in either case, so an empty or shortened reference fails.
// _request_deletion relies on this before it shows the reference and offers it for copying and
// mailing.
bool PrivacyPanel::is_valid_reference(const std::string &reference) {
    return reference.size() == 32 &&
           std::all_of(reference.begin(), reference.end(),
                       [](unsigned char c) { return std::isxdigit(c) != 0; });
}

// The link already contains a question mark and one field, so verified_mail_link can append its
// body with an ampersand.
std::string PrivacyPanel::deletion_mail_link(const std::string &address) {
    return "mailto:" + address + "?subject=" + MAIL_SUBJECT;
}

std::string PrivacyPanel::verified_mail_link(const std::string &address,
                                             const std::string &reference) {
    // Written as plain text and encoded as a whole below; raw spaces and line breaks do not belong
    // in a link.
    const std::string body = "Velmora - Community data deletion\nVerified request: " + reference +
                             "\nPlease remove my Community data.";
    return deletion_mail_link(address) + "&body=" + percent_encoded(body);
}

// Looked up for each use instead of being stored. The result is null outside the tree or when the
// service is not registered, so callers test it.
AndroidServices *PrivacyPanel::_bridge() const {
    return tree() ? tree()->services().find<AndroidServices>()
                  : nullptr;
}

PrivacySettings *PrivacyPanel::_privacy() const {
    return tree() ? tree()->services().find<PrivacySettings>() : nullptr;
}

// Without a bridge no restart counts as pending, and the panel can be closed normally.
bool PrivacyPanel::_restart_pending() const {
    AndroidServices *bridge = _bridge();
    return bridge && bridge->is_privacy_restart_required();
}

void PrivacyPanel::_enter_tree() {
    set_name("PrivacyPanel");
    add_to_group(GROUP);
    // The panel stays usable while the tree is paused.
    set_process_mode(ProcessMode::ALWAYS);
    set_mouse_filter(MouseFilter::Stop);
    set_as_top_level(true);
    set_z_index(DRAW_ORDER);
    set_theme(screen_style::theme());
    screen_style::fit_to_view(this);
    // The frame is built once; views replace only what is inside _column.
    if (!_panel) _build();
    if (AndroidServices *bridge = _bridge()) {
        bridge->sign_in_result.connect(this, &PrivacyPanel::_on_sign_in_result);
        // A changed identity affects button states and the status line, so the view is updated in
        // place and not rebuilt.
        bridge->identity_changed.connect(this, [this] { _identity_update(); });
        // The message is shown whatever the success flag says.
        bridge->account_settings_result.connect(
            this, [this](bool, const std::string &message) { _set_notice(message); });
        bridge->privacy_restart_required.connect(this, [this] { _refresh(); });
        // The advertising choices button exists only while the bridge requires it, so a change of
        // that requirement needs a rebuild. It waits until the privacy settings are configured.
        bridge->privacy_options_changed.connect(this, [this] {
            if (PrivacySettings *privacy = _privacy(); privacy && privacy->is_configured())
                _refresh();
        });
    }
    resized.connect(this, [this] { _layout(); });
    _layout();
    // No view has been chosen yet, so the panel stays hidden until open() sets the mode and fills
    // it.
    if (_view == View::None) hide();
}

void PrivacyPanel::_exit_tree() {
    // Releases the hold taken in open(). Doing it here covers removal from the tree as well as
    // close().
    screen_style::hold_setup_sheets(*this, GROUP, false);
}

// Layers are added from back to front: plain colour, darkened picture, half-transparent shade,
// then the panel. The full-screen layers ignore the mouse, so clicks beside the panel stop at its
// root.
void PrivacyPanel::_build() {
    auto *backdrop = new engine::ColorRect();
    backdrop->set_color(screen_style::backdrop());
    backdrop->set_anchors_and_offsets_preset(PRESET_FULL_RECT);
    backdrop->set_mouse_filter(MouseFilter::Ignore);
    add_child(backdrop);
    _picture = new engine::TextureRect();
    _picture->set_anchors_and_offsets_preset(PRESET_FULL_RECT);
    _picture->set_expand_mode(engine::TextureRect::ExpandMode::IgnoreSize);
    _picture->set_stretch_mode(engine::TextureRect::StretchMode::KeepAspectCovered);
    _picture->set_mouse_filter(MouseFilter::Ignore);
    _picture->set_modulate(engine::Color(0.45f, 0.5f, 0.58f, 1));
    // The picture is optional; without it the plain backdrop shows through.
    if (engine::ResourceLoader::instance().exists(LevelManager::SKY_PICTURE))
        _picture->set_texture(engine::ResourceLoader::instance()
                                  .load(LevelManager::SKY_PICTURE)
                                  .get<engine::Texture>());
    add_child(_picture);
    auto *shade = new engine::ColorRect();
    shade->set_color(screen_style::backdrop().with_alpha(0.55f));
    shade->set_anchors_and_offsets_preset(PRESET_FULL_RECT);
    shade->set_mouse_filter(MouseFilter::Ignore);
    add_child(shade);

    _panel = new engine::PanelContainer();
    _panel->add_theme_stylebox_override("panel", screen_style::panel_box());
    add_child(_panel);
    _scroll = new engine::ScrollContainer();
    _scroll->set_horizontal_scroll_mode(engine::ScrollContainer::ScrollMode::Disabled);
    // Keeps the focused button in view when a long text makes the column scroll.
    _scroll->set_follow_focus(true);
    _panel->add_child(_scroll);
    _column = new engine::VBoxContainer();
    _column->set_h_size_flags(SIZE_EXPAND_FILL);
    _scroll->add_child(_column);
}

// Centres the panel with a size that depends on the mode, not on the content, which scrolls
// instead. In a 1280 by 720 view it is 760 by 620 at (260, 50); at first launch the limits drop to
// 640 by 410, placed at (320, 155).
void PrivacyPanel::_layout() {
    if (!_panel) return;
    const engine::Vector2 view = size();
    float width = std::min(760.0f, view.x - 32);
    float height = std::min(620.0f, std::max(180.0f, view.y - 48));
    if (_first_launch) {
        width = std::min(width, 640.0f);
        height = std::min(height, 410.0f);
    }
    // A view narrower than 32 would otherwise give a negative width.
    width = std::max(0.0f, width);
    _panel->set_rect(
        engine::Rect2((view.x - width) * 0.5f, (view.y - height) * 0.5f, width, height));
    _column->set_separation(_first_launch ? 8 : 14);
}

void PrivacyPanel::open(bool first_launch) {
    // Set before _layout and _refresh, because both read it: size, spacing, button height, the
    // brand line and the last button's caption depend on it.
    _first_launch = first_launch;
    _layout();
    show();
    screen_style::hold_setup_sheets(*this, GROUP, true);
    _refresh();
    screen_style::fade_and_scale_in(_panel, 0.2);
}

// Ends the panel once. At first launch confirmed goes out before closed, so a listener to both
// hears the confirmation first.
void PrivacyPanel::close() {
    // While a restart is pending the player stays on the restart view, whose button ends the game.
    // The leaving flag stops a second press, arriving before the queued deletion, from emitting
    // the signals again.
    if (_leaving || _restart_pending()) return;
    _leaving = true;
    if (_first_launch) confirmed.emit();
    closed.emit();
    queue_free();
}

// Has to run before a view adds its controls. The old ones remain children of the column until
// they are freed, which is why the loops that collect buttons and texts skip queued nodes.
void PrivacyPanel::_clear() {
    for (engine::Node *child : _column->children()) {
        // Freed at the end of the frame (a pressed button of the view may be emitting); hidden
        // now, so the new view lays out at once.
        if (auto *item = dynamic_cast<engine::CanvasItem *>(child)) item->hide();
        child->queue_free();
    }
    // These point into the view that is going away. Null tells _set_notice and _identity_update
    // that the current view has no such control.
    _notice = nullptr;
    _connect = nullptr;
    _change_account = nullptr;
    _showing_identity = false;
    _ring.clear();
}

// The brand line is left out at first launch, where the panel is smaller.
void PrivacyPanel::_caption() {
    if (!_first_launch) screen_style::add_label(_column, BRAND, 14, screen_style::accent(), false);
}

// Pass false for text that is already translated or joined with an address, so that the label does
// not look it up again.
engine::Label *PrivacyPanel::_paragraph(const std::string &text, bool translate) {
    auto *label = screen_style::add_label(_column, text, 17, screen_style::text_colour());
    label->set_auto_translate(translate);
    return label;
}

// Appends to the end of the column, so the order of calls is the order on screen and in the focus
// ring. First-launch buttons are 46 high instead of 54.
engine::Button *PrivacyPanel::_button(const std::string &caption, bool primary) {
    engine::Button *button = screen_style::add_button(_column, caption, 54, primary);
    if (_first_launch) {
        button->set_custom_minimum_size(engine::Vector2(0, 46));
    }
    return button;
}

// Shows the restart view if a restart is pending and the main view otherwise, whichever view was
// open before. The BACK buttons of the other views use it for that reason.
void PrivacyPanel::_refresh() {
    if (!_panel || _leaving) return;
    _clear();
    _caption();
    // This view has no BACK button, since close() refuses while the restart is pending.
    if (_restart_pending()) {
        _view = View::Restart;
        screen_style::add_label(_column, "Close the game to finish disconnecting", 24,
                                screen_style::text_colour());
        _paragraph("Your choice is saved. Reopen Velmora to apply it.");
        _button("CLOSE GAME", true)->pressed.connect(this, &PrivacyPanel::_on_close_game);
        call_deferred([this] { _focus_first(); });
        return;
    }
    _view = View::Main;
    AndroidServices *bridge = _bridge();
    PrivacySettings *privacy = _privacy();
    const bool restricted = privacy && privacy->is_restricted();
    screen_style::add_label(_column, "PRIVACY OPTIONS", 26, screen_style::text_colour(), false);
    // The line starts hidden and is filled through _set_notice, which translates the text itself,
    // so automatic translation is switched off.
    _notice = screen_style::add_label(_column, "", 16, screen_style::accent_green());
    _notice->set_auto_translate(false);
    _notice->hide();
    if (restricted) _paragraph("Solo, level creation and your personal best times work offline.");
    // A restricted player, or a game without the bridge, gets no sign-in controls. _connect and
    // _change_account then stay null, as _clear left them.
    if (!restricted && bridge) {
        _connect = _button(CONNECT, true);
        _connect->pressed.connect(this, [this] {
            // The message and the disabled state are set before the request, so a result that
            // arrives during the call replaces them and is not overwritten.
            _set_notice(CONNECTING);
            _connect->set_disabled(true);
            if (AndroidServices *b = _bridge()) b->request_sign_in();
        });
        if (bridge->can_open_play_games_account_settings()) {
            _change_account = _button(CHANGE_ACCOUNT);
            _change_account->pressed.connect(this, [this] {
                // The bridge is fetched again at the press instead of being captured, because the
                // one seen while building may be gone by then.
                AndroidServices *b = _bridge();
                if (!b || b->is_sign_in_in_progress()) return;
                b->open_play_games_account_settings();
            });
            _paragraph(
                "In Play Games: Settings → Change account for games → Velmora. Choose a "
                "profile or Ask every time, then return to the game.")
                ->add_theme_color_override("font_color", screen_style::muted_colour());
        }
    }
    // Depends on the bridge alone, so restricted players see this button too when it is required.
    if (bridge && bridge->is_privacy_options_required())
        _button("ADVERTISING PRIVACY CHOICES")->pressed.connect(this, [this] {
            if (AndroidServices *b = _bridge()) b->show_privacy_options();
        });
    _button("PRIVACY NOTICE")->pressed.connect(this, &PrivacyPanel::_show_notice);
    if (!restricted) _button(DELETE)->pressed.connect(this, &PrivacyPanel::_show_deletion);
    _button(_first_launch ? "CONTINUE" : BACK)->pressed.connect(this, [this] { close(); });
    // Needs the buttons and the status line to exist, and must come before the deferred focus
    // step, which passes over disabled buttons.
    _identity_update();
    call_deferred([this] { _focus_first(); });
}

// This view has no status line, so bridge messages that arrive while it is open are dropped by
// _set_notice.
void PrivacyPanel::_show_notice() {
    if (_leaving) return;
    _clear();
    _view = View::Notice;
    PrivacySettings *privacy = _privacy();
    const bool restricted = privacy && privacy->is_restricted();
    screen_style::add_label(_column, "PRIVACY NOTICE", 26, screen_style::text_colour(), false);
    _paragraph(
        "Velmora keeps your settings, best times and local creations on your device. The "
        "game does not ask for your age.");
    _paragraph(
        "If you choose Google Play Games, Google processes your player profile, submitted "
        "Solo times and service diagnostics. You can manage your Play Games data in your "
        "Google account.");
    _paragraph(
        "Velmora contains advertising. AdMob may process identifiers, approximate location "
        "from your IP address, interactions and diagnostics for advertising, analytics and "
        "fraud prevention. Google's consent form manages the applicable advertising "
        "choices.");
    auto *community =
        tree()->services().find<CommunityDataRequests>();
    // A service that is absent and one that is not configured are treated alike: a single
    // paragraph says that uploads are unavailable.
    if (!community || !community->api_configured()) {
        _paragraph(
            "Community uploads are unavailable until the online service is configured. "
            "Your local creations stay on your device.");
    } else {
        _paragraph(
            "Community uses your Play Games identity to publish levels, send reports and "
            "show world times. Voting does not require signing in: one vote per "
            "installation, after finishing a level. An existing Play Games connection can "
            "also help prevent duplicate votes. Published levels, thumbnails and your "
            "player name are public.");
        _paragraph(
            "Community receives your Play Games player name and game-specific identifier "
            "from the game. Level publishing and Community times use this profile without "
            "a Google authorization exchange on the website. Solo leaderboards stay on "
            "Google Play Games.");
        _paragraph(
            "Community keeps published levels and moderation records until removal. Each "
            "account's best time per map is kept, including outside the Top 10. The public "
            "Top 10 shows ten distinct player names without merging accounts. "
            "Disconnecting does not erase data already sent. You can request deletion in "
            "Privacy Options.");
    }
    // Only the lead text is looked up in the catalog; the address is joined on afterwards, hence
    // the false.
    _paragraph(engine::tr("Privacy and deletion requests: ") + screen_style::support_address(*this),
               false)
        ->add_theme_color_override("font_color", screen_style::accent());
    // Restricted players do not get the button that opens a web page.
    if (!restricted)
        _button("OPEN PRIVACY POLICY")->pressed.connect(this, [this] {
            engine::platform().open_url(screen_style::privacy_page_url(*this));
        });
    _button(BACK)->pressed.connect(this, [this] { _refresh(); });
    call_deferred([this] { _focus_first(); });
}

// Offers deletion by mail in either case, and a verified request only while the service is
// configured and a player is signed in. _request_deletion calls it again to bring the view back
// after the answer.
void PrivacyPanel::_show_deletion() {
    if (_leaving) return;
    _clear();
    _view = View::Deletion;
    const std::string address = screen_style::support_address(*this);
    screen_style::add_label(_column, DELETE, 26, screen_style::text_colour(), false);
    _paragraph(
        "Request removal of your Community profile data, published levels, thumbnails, "
        "votes, reports and world times. This does not delete your Google account or local "
        "game progress. Google Play Games data is managed separately in your Google "
        "account.");
    // The sentence is one text in the catalogs, address included.
    _paragraph("Email " + address +
               " to request deletion, even without this app. If connected, create a verified "
               "request below and include its reference in your email. We never ask for your "
               "password.");
    _notice = screen_style::add_label(_column, "", 16, screen_style::accent_green());
    _notice->set_auto_translate(false);
    _notice->hide();
    auto *community =
        tree()->services().find<CommunityDataRequests>();
    AndroidServices *bridge = _bridge();
    if (community && community->api_configured() && bridge && bridge->is_player_authenticated())
        _button(CREATE_VERIFIED, true)->pressed.connect(this, [this] { _request_deletion(); });
    // The address is copied into the handler, since the local variable is gone when the button is
    // pressed.
    _button(EMAIL_REQUEST)->pressed.connect(this, [this, address] {
        engine::platform().open_url(deletion_mail_link(address));
    });
    _button(BACK)->pressed.connect(this, [this] { _refresh(); });
    call_deferred([this] { _focus_first(); });
}

// Asks the service for a deletion reference and shows it together with buttons for copying and
// mailing it. An error answer or a malformed reference points to deletion by mail or shows the
// service's own error.
engine::Task<void> PrivacyPanel::_request_deletion() {
    auto *community =
        tree()->services().find<CommunityDataRequests>();
    if (!community) co_return;
    // Disabling the buttons, BACK included, keeps the request from being sent twice while the
    // answer is awaited.
    for (engine::Node *child : _column->children())
        if (auto *button = dynamic_cast<engine::Button *>(child)) button->set_disabled(true);
    _ring.clear();
    const CommunityResult answer = co_await community->request_data_deletion();
    if (!is_inside_tree() || _leaving) co_return;
    // Comes before the messages below, because it brings back enabled buttons and creates the new,
    // empty status line they are written to.
    _show_deletion();
    const std::string address = screen_style::support_address(*this);
    if (!answer.ok) {
        // The service's own error text is preferred; the general sentence with the address covers
        // an answer without one.
        _set_notice(answer.error.empty()
                        ? "Could not send the request. Email " + address + " instead."
                        : answer.error);
        co_return;
    }
    const std::string reference = engine::json_text(answer.data, "reference");
    // An answer marked as successful still needs a usable reference. A missing or malformed one is
    // not stored, and the player is sent to mail instead.
    if (!is_valid_reference(reference)) {
        _set_notice("Could not confirm the request. Email " + address + " instead.");
        co_return;
    }
    // Kept in a member because the two buttons below read it later, when they are pressed.
    _reference = reference;
    _set_notice(engine::tr("Verified deletion request:") + "\n" + reference);
    // These buttons go below BACK. The focus step deferred by _show_deletion has not run yet, so
    // it still finds them and includes them in the ring.
    _button(COPY_REFERENCE)->pressed.connect(this, [this] {
        engine::platform().set_clipboard(_reference);
    });
    _button(EMAIL_VERIFIED)->pressed.connect(this, [this, address] {
        engine::platform().open_url(verified_mail_link(address, _reference));
    });
}

// Shows a message in the current view's status line, or hides the line when the message is empty.
// The text is translated here, so callers may pass a catalog text.
void PrivacyPanel::_set_notice(const std::string &message) {
    if (!_notice) return;  // the notice and restart views have no line for it
    // A new message replaces the connected text, so the mark is cleared; _identity_update sets it
    // again after its own message.
    _showing_identity = false;
    _notice->set_text(engine::tr(message));
    _notice->set_visible(!message.empty());
    // Scrolling waits for a deferred call, so that the changed text can be laid out first. The
    // view may have changed by then, which is why the line is tested again.
    call_deferred([this] {
        if (_notice) _scroll->ensure_control_visible(_notice);
    });
}

// Brings the sign-in buttons and the status line in step with the bridge. It does nothing in views
// without a status line, and the buttons are tested separately because the deletion view has the
// line but not them.
void PrivacyPanel::_identity_update() {
    AndroidServices *bridge = _bridge();
    if (!bridge || !_notice) return;
    const bool signed_in = bridge->is_player_authenticated();
    const bool running = bridge->is_sign_in_in_progress();
    if (_connect)
        _connect->set_disabled(!bridge->is_play_games_configured() || signed_in || running);
    if (_change_account) _change_account->set_disabled(running);
    if (signed_in) {
        _set_notice(CONNECTED);
        // Has to follow _set_notice, which clears this mark.
        _showing_identity = true;
    } else if (_showing_identity) {
        _notice->set_text("");
        _notice->hide();
        _showing_identity = false;
    }
}

void PrivacyPanel::_on_sign_in_result(bool success, const std::string &message) {
    if (!_notice) return;
    // Updates the buttons first, so CONNECT can be pressed again after a failure. The failure text
    // comes last and replaces the connected text if a player is still signed in.
    _identity_update();
    if (!success) _set_notice(message);
}

void PrivacyPanel::_on_close_game() {
    AndroidServices *bridge = _bridge();
    // A plugin that asks for the restart but cannot close the game itself would leave the
    // player on a panel that can never be closed; the game then ends the ordinary way.
    if (!bridge || !bridge->close_for_privacy_change()) engine::platform().quit();
}

// Collects the usable buttons from the column as it is now and focuses the first. Deferred calls
// lead here, so it tests whether the panel is leaving. When CONNECT is disabled because a player
// is signed in, the focus goes to the next enabled button.
void PrivacyPanel::_focus_first() {
    if (_leaving || !_column) return;
    std::vector<engine::Control *> ring;
    for (engine::Node *child : _column->children())
        if (auto *button = dynamic_cast<engine::Button *>(child);
            button && !button->is_disabled() && !button->is_queued_for_deletion())
            ring.push_back(button);
    _ring = screen_style::link_focus_ring(ring);
    if (!_ring.empty()) _ring.front()->grab_focus();
}

// Empty in views without a status line. A line that is hidden but still holds text would return
// that text.
std::string PrivacyPanel::notice_text() const {
    return _notice ? _notice->text() : "";
}

// Lists the current view's buttons in screen order, disabled ones included, and leaves out those
// of the previous view that wait to be freed.
std::vector<std::string> PrivacyPanel::button_captions() const {
    std::vector<std::string> captions;
    for (engine::Node *child : _column->children())
        if (auto *button = dynamic_cast<engine::Button *>(child);
            button && !button->is_queued_for_deletion())
            captions.push_back(button->text());
    return captions;
}

// Returns the first button of the current view whose stored text equals the caption, or null.
// After a view change the previous view's BACK may still exist, so the queued check keeps it from
// being returned.
engine::Button *PrivacyPanel::button(const std::string &caption) const {
    for (engine::Node *child : _column->children())
        if (auto *button = dynamic_cast<engine::Button *>(child);
            button && !button->is_queued_for_deletion() && button->text() == caption)
            return button;
    return nullptr;
}

// Collects label and button texts from top to bottom. Hidden labels count too, so an unused status
// line appears as an empty entry.
std::vector<std::string> PrivacyPanel::texts() const {
    std::vector<std::string> out;
    for (engine::Node *child : _column->children()) {
        if (child->is_queued_for_deletion()) continue;
        if (auto *label = dynamic_cast<engine::Label *>(child))
            out.push_back(label->text());
        else if (auto *button = dynamic_cast<engine::Button *>(child))
            out.push_back(button->text());
    }
    return out;
}

void PrivacyPanel::_notification(int what) {
    engine::Control::_notification(what);
    // The notification can arrive before the frame is built or after closing has begun; there is
    // nothing to rebuild in either case.
    if (what != engine::NOTIFICATION_TRANSLATION_CHANGED || !_panel || _leaving) return;
    // Lines built from translated parts are built again in the new language; a finished
    // deletion request keeps its reference on screen.
    if (_view == View::Main || _view == View::Restart)
        _refresh();
    else if (_view == View::Notice)
        _show_notice();
}

// Cancel closes the whole panel from whichever view is open instead of going back one view. It
// takes the same path as the main view's last button, so at first launch it also emits confirmed,
// and close() ignores it while a restart is pending.
void PrivacyPanel::_gui_input(const engine::InputEvent &event) {
    if (!is_visible() || !screen_style::is_cancel(*this, event)) return;
    accept_event();
    close();
}

}  // namespace velmora
