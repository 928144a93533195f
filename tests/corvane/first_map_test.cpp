// SPDX-License-Identifier: Apache-2.0
// The real monitor on an X server without a window manager, where a window is
// mapped the moment the program asks: every window it shows must already have
// its own size then, not take it in a second step the user sees.

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "settings/defaults.h"
#include "settings/param.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_root.h"
#include "tests/support/x_display.h"

namespace {

struct Disconnect {
  void operator()(xcb_connection_t* c) const { xcb_disconnect(c); }
};

struct Size {
  int width = 0, height = 0;
  bool operator==(const Size&) const = default;
};

struct Place {
  int x = 0, y = 0;
  bool operator==(const Place&) const = default;
};

// Follows the top-level windows of a display through the root's substructure
// events: their sizes as created and configured, and the size each had when
// it was mapped.
class RootWatch {
 public:
  explicit RootWatch(const std::string& display) : c_(xcb_connect(display.c_str(), nullptr)) {}
  bool Connected() const { return xcb_connection_has_error(c_.get()) == 0; }

  void Start() {
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c_.get())).data->root;
    const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c_.get(), root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(c_.get());
  }

  // Takes in the events that have come; the number of mappings seen so far.
  std::size_t Drain() {
    while (xcb_generic_event_t* event = xcb_poll_for_event(c_.get())) {
      Take(event);
      std::free(event);
    }
    return mapped_.size();
  }

  const std::vector<std::pair<xcb_window_t, Size>>& Mapped() const { return mapped_; }
  Place PlaceAtMap(std::size_t i) const { return mappedAt_[i]; }
  Place PlaceNow(xcb_window_t window) const {
    const auto it = places_.find(window);
    return it != places_.end() ? it->second : Place{};
  }
  Size Now(xcb_window_t window) const {
    const auto it = sizes_.find(window);
    return it != sizes_.end() ? it->second : Size{};
  }

 private:
  void Take(const xcb_generic_event_t* event) {
    switch (event->response_type & 0x7F) {
      case XCB_CREATE_NOTIFY: {
        const auto* e = reinterpret_cast<const xcb_create_notify_event_t*>(event);
        sizes_[e->window] = {e->width, e->height};
        places_[e->window] = {e->x, e->y};
        break;
      }
      case XCB_CONFIGURE_NOTIFY: {
        const auto* e = reinterpret_cast<const xcb_configure_notify_event_t*>(event);
        sizes_[e->window] = {e->width, e->height};
        places_[e->window] = {e->x, e->y};
        break;
      }
      case XCB_MAP_NOTIFY: {
        const auto* e = reinterpret_cast<const xcb_map_notify_event_t*>(event);
        mapped_.emplace_back(e->window, sizes_[e->window]);
        mappedAt_.push_back(places_[e->window]);
        break;
      }
      default:
        break;
    }
  }

  std::unique_ptr<xcb_connection_t, Disconnect> c_;
  std::map<xcb_window_t, Size> sizes_;
  std::map<xcb_window_t, Place> places_;
  std::vector<std::pair<xcb_window_t, Size>> mapped_;
  std::vector<Place> mappedAt_;
};

TEST(FirstMapTest, TheMainWindowIsMappedAtItsOwnSizeWithoutAWindowManager) {
  if (InstalledProgram("Xvfb").empty()) GTEST_SKIP() << "needs Xvfb";
  TempDir home;
  TempDir root;
  XvfbDisplay display;
  ASSERT_TRUE(display.Start(home.path()));
  RootWatch watch(display.name());
  ASSERT_TRUE(watch.Connected());
  watch.Start();

  std::vector<std::string> env = QtProgramEnvironment(display.name(), home.path());
  env.push_back("CORVANE_BOARD=" CORVANE_DEMO_BOARD);
  env.push_back("CORVANE_ROOT=" + root.path());
  ChildProcess monitor({CORVANE_MONITOR_PROGRAM}, env, root.path());
  // Without a notification area the window is restored from its minimized start.
  ASSERT_TRUE(WaitFor(20000, [&] { return watch.Drain() > 0; })) << "no window was mapped";
  // Whatever follows the first mapping closely (a resize, a second window).
  WaitFor(1500, [&] { return watch.Drain() > 1; });
  watch.Drain();

  const auto& [window, atMap] = watch.Mapped().front();
  EXPECT_EQ(atMap, watch.Now(window))
      << "mapped at " << atMap.width << "x" << atMap.height << ", then resized to " << watch.Now(window).width
      << "x" << watch.Now(window).height;
  EXPECT_EQ(atMap.width, 170) << "the main window is the first one shown";
  EXPECT_TRUE(monitor.Running());
}

// An alarm at start (the CPU's 36 °C above a limit of 20 °C): the alarm
// window is mapped at the screen's lower right corner, where it stays. A
// compositor places a window once, when it is mapped, so a window shown first
// and moved afterwards would stay where the compositor put it.
TEST(FirstMapTest, TheAlarmWindowIsMappedAtItsCorner) {
  if (InstalledProgram("Xvfb").empty()) GTEST_SKIP() << "needs Xvfb";
  TempDir home;
  TempDir root;
  SetDefaults();
  Param.Slots[kSlotCpu].AlarmOn = 1;
  Param.Slots[kSlotCpu].AlarmMin = 0;
  Param.Slots[kSlotCpu].AlarmMax = 20;
  const ParamBytes bytes = SerializeParam(Param);
  WriteFileBytes(root.File("settings.dat"), std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
  XvfbDisplay display;
  ASSERT_TRUE(display.Start(home.path()));
  RootWatch watch(display.name());
  ASSERT_TRUE(watch.Connected());
  watch.Start();

  std::vector<std::string> env = QtProgramEnvironment(display.name(), home.path());
  env.push_back("CORVANE_BOARD=" CORVANE_DEMO_BOARD);
  env.push_back("CORVANE_ROOT=" + root.path());
  ChildProcess monitor({CORVANE_MONITOR_PROGRAM}, env, root.path());
  constexpr int kAlarmWidth = 200;
  std::size_t alarm = 0;
  ASSERT_TRUE(WaitFor(20000, [&] {
    watch.Drain();
    for (std::size_t i = 0; i < watch.Mapped().size(); ++i) {
      if (watch.Mapped()[i].second.width == kAlarmWidth) {
        alarm = i + 1;
        return true;
      }
    }
    return false;
  })) << "no alarm window was mapped";
  WaitFor(1500, [] { return false; });
  watch.Drain();
  const auto& [window, sizeAtMap] = watch.Mapped()[alarm - 1];
  const Place atMap = watch.PlaceAtMap(alarm - 1);
  EXPECT_EQ(atMap, watch.PlaceNow(window)) << "mapped at " << atMap.x << "," << atMap.y << ", then moved to "
                                           << watch.PlaceNow(window).x << "," << watch.PlaceNow(window).y;
  EXPECT_EQ(sizeAtMap, watch.Now(window));
  // 16 pixels from the right edge of the 1024 x 768 screen, 56 from its foot.
  EXPECT_EQ(atMap.x, 1024 - kAlarmWidth - 16);
  EXPECT_EQ(atMap.y + sizeAtMap.height, 768 - 56);
  EXPECT_TRUE(monitor.Running());
}

}  // namespace
