// The screen for privacy matters: connecting or changing the Play Games account, Google's
// advertising consent form, the privacy notice and the request to delete Community data. While
// a privacy choice waits for a restart it shows only the restart notice, whose one button closes
// the game. Holds no switches of its own. Each opening makes a fresh panel that frees itself
// when closed. Registered as "Menu/privacy_panel"; joins the group "privacy_panel".
#pragma once

#include <string>
#include <vector>

#include "engine/core/signal.h"
#include "engine/core/task.h"
#include "engine/ui/control.h"
#include "game/core/privacy_settings.h"

namespace engine {
class Button;
class Label;
class PanelContainer;
class ScrollContainer;
class TextureRect;
class VBoxContainer;
}  // namespace engine

namespace velmora {

class AndroidServices;

class PrivacyPanel final : public engine::Control, public PrivacySettings::Panel {
public:
    static constexpr const char *PATH = "Menu/privacy_panel";
    static constexpr const char *GROUP = "privacy_panel";
    static constexpr int DRAW_ORDER = 400;

    enum class View { None, Main, Restart, Notice, Deletion };

    engine::Signal<> confirmed;
    engine::Signal<> closed;

    PrivacyPanel();
    const char *class_name() const override { return "PrivacyPanel"; }

    void open(bool first_launch = false) override;
    void close();
    void _refresh() override;

    // A deletion reference is exactly 32 hexadecimal digits.
    static bool is_valid_reference(const std::string &reference);
    // The mail links, to `address`: without a reference, and with the verified one in the body.
    static std::string deletion_mail_link(const std::string &address);
    static std::string verified_mail_link(const std::string &address, const std::string &reference);

    // Read-only views for tests.
    View view() const { return _view; }
    bool is_leaving() const { return _leaving; }
    std::string notice_text() const;
    // The captions of the buttons on screen, in order, and the one with a caption.
    std::vector<std::string> button_captions() const;
    engine::Button *button(const std::string &caption) const;
    // Every text of the view on screen, in order (labels and buttons).
    std::vector<std::string> texts() const;
    const std::vector<engine::Control *> &focus_ring() const { return _ring; }
    const std::string &reference() const { return _reference; }

    void _show_notice();
    void _show_deletion();
    engine::Task<void> _request_deletion();

protected:
    void _enter_tree() override;
    void _exit_tree() override;
    void _notification(int what) override;
    void _gui_input(const engine::InputEvent &event) override;

private:
    AndroidServices *_bridge() const;
    PrivacySettings *_privacy() const;
    void _build();
    void _layout();
    void _clear();
    void _caption();
    engine::Label *_paragraph(const std::string &text, bool translate = true);
    engine::Button *_button(const std::string &caption, bool primary = false);
    void _set_notice(const std::string &message);
    void _focus_first();
    void _identity_update();
    void _on_sign_in_result(bool success, const std::string &message);
    void _on_close_game();
    bool _restart_pending() const;

    bool _first_launch = false;
    bool _leaving = false;
    bool _showing_identity = false;
    View _view = View::None;
    std::string _reference;
    std::vector<engine::Control *> _ring;
    engine::Label *_notice = nullptr;
    engine::Button *_connect = nullptr;
    engine::Button *_change_account = nullptr;

    engine::TextureRect *_picture = nullptr;
    engine::PanelContainer *_panel = nullptr;
    engine::ScrollContainer *_scroll = nullptr;
    engine::VBoxContainer *_column = nullptr;
};

}  // namespace velmora
