// Interface frame cost: a 300-control settings-like screen (rows of label, slider, check box and
// option button in a scroll area, under a tab bar) laid out, recorded and drawn off-screen
// through the GL canvas pass, as time per frame.
#include <benchmark/benchmark.h>

#include "engine/core/clock.h"
#include "engine/core/scene_tree.h"
#include "engine/render/canvas_frame.h"
#include "engine/render/render_context.h"
#include "engine/render/render_target.h"
#include "engine/ui/box_container.h"
#include "engine/ui/button.h"
#include "engine/ui/check_box.h"
#include "engine/ui/gui_viewport.h"
#include "engine/ui/label.h"
#include "engine/ui/option_button.h"
#include "engine/ui/scroll_container.h"
#include "engine/ui/slider.h"
#include "engine/ui/tab_container.h"

using namespace engine;

namespace {

constexpr int WIDTH = 1280, HEIGHT = 720;

// The control tree both benchmarks drive, built in the constructor so that neither times the
// building. The clock is declared before the tree because members are initialised in declaration
// order and the tree is constructed from it.
struct Screen {
    ManualClock clock;
    SceneTree tree{clock};
    GuiViewport *viewport = nullptr;
    // One value label per row. The benchmarks pick one by frame number modulo the size, so with 50
    // rows frame 50 is back at the first label; the screen needs at least one row.
    std::vector<Label *> values;
    int controls = 0;

    explicit Screen(int rows) {
        viewport = new GuiViewport();
        tree.root()->add_child(viewport);
        viewport->set_size(Vector2(WIDTH, HEIGHT));
        auto *tabs = new TabContainer();
        viewport->add_child(tabs);
        tabs->set_anchors_and_offsets_preset(Control::PRESET_FULL_RECT);
        auto *scroll = new ScrollContainer();
        scroll->set_name("Settings");
        tabs->add_child(scroll);
        auto *column = new VBoxContainer();
        column->set_h_size_flags(Control::SIZE_EXPAND_FILL);
        scroll->add_child(column);
        // Tabs, scroll area and column make 3, and a row adds 6 (the row box and its five
        // children), so 50 rows report 303. The viewport is not counted.
        controls = 3;
        for (int i = 0; i < rows; ++i) {
            auto *row = new HBoxContainer();
            column->add_child(row);
            auto *name = new Label("Music volume");
            name->set_h_size_flags(Control::SIZE_EXPAND_FILL);
            row->add_child(name);
            auto *slider = new HSlider();
            slider->set_custom_minimum_size(Vector2(200, 0));
            slider->set_value(i % 100);
            row->add_child(slider);
            auto *value = new Label(std::to_string(i % 100));
            row->add_child(value);
            values.push_back(value);
            auto *check = new CheckBox("On");
            row->add_child(check);
            auto *options = new OptionButton();
            options->add_item("Low");
            options->add_item("High");
            row->add_child(options);
            controls += 6;
        }
        // Laying out here keeps the first full layout out of the timed loop.
        viewport->update_layout();
    }
};

// Times a whole frame: label change, tree step, canvas collection and drawing. The context is
// created before the screen and the target, so on return it is destroyed after them.
void BM_ScreenFrame(benchmark::State &state) {
    RenderContextOptions options;
    // The window stays hidden and small because drawing goes to the 1280 by 720 target. With vsync
    // off, the frame time is not tied to the display's refresh.
    options.hidden = true;
    options.vsync = false;
    options.width = 64;
    options.height = 64;
    std::string error;
    auto ctx = RenderContext::create(options, &error);
    if (!ctx) {
        state.SkipWithError(error.c_str());
        return;
    }
    // 50 rows of six controls: 300 controls with the tabs and scroll area.
    Screen screen(int(state.range(0)));
    RenderTarget target;
    target.configure(WIDTH, HEIGHT, 0, false);
    int frame = 0;
    for (auto _ : state) {
        // Something changes each frame, as on a live screen: one value label and the scroll.
        screen.values[size_t(frame) % screen.values.size()]->set_text(std::to_string(frame));
        // A fixed step, so the simulated time per frame does not depend on how fast the machine
        // runs the loop.
        screen.tree.iterate(1.0 / 60.0);
        auto items = CanvasFrame::render_items(CanvasFrame::collect(screen.viewport));
        ctx->canvas().render(items, target, Color(0, 0, 0, 1));
        ++frame;
    }
    std::vector<uint8_t> pixels;
    target.read_rgba(pixels);  // waits for the last frame to finish
    state.counters["controls"] = screen.controls;
}

// The same frame without a render context, item building or drawing, so comparing it with the full
// frame shows what those add.
void BM_ScreenLayoutOnly(benchmark::State &state) {
    Screen screen(int(state.range(0)));
    int frame = 0;
    for (auto _ : state) {
        screen.values[size_t(frame) % screen.values.size()]->set_text(std::to_string(frame));
        screen.tree.iterate(1.0 / 60.0);
        // The result is not used otherwise, so this keeps the compiler from dropping the work.
        benchmark::DoNotOptimize(CanvasFrame::collect(screen.viewport));
        ++frame;
    }
    state.counters["controls"] = screen.controls;
}

}  // namespace

// Measured in wall-clock time, since waiting on the graphics driver would not show up in this
// thread's CPU time.
BENCHMARK(BM_ScreenFrame)->Arg(50)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ScreenLayoutOnly)->Arg(50)->Unit(benchmark::kMillisecond);
