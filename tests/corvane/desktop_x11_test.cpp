// SPDX-License-Identifier: Apache-2.0
// The monitor's windows on a real X server with a window manager (Xvfb and
// openbox): what the window manager and a panel read from them, their taskbar
// state, stacking, dialogs and first mapping.

#include <QtGui/qguiapplication_platform.h>
#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QElapsedTimer>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "corvane/alarmform.h"
#include "corvane/mainform.h"
#include "corvane/svcform.h"
#include "display/alarms.h"
#include "options/optionsform.h"
#include "settings/param.h"
#include "tests/corvane/monitor_fixture.h"
#include "tests/support/x_display.h"

namespace {

struct FreeReply {
  void operator()(void* reply) const { std::free(reply); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeReply>;

xcb_connection_t* Connection() {
  return qApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
}

xcb_atom_t Atom(const char* name) {
  xcb_connection_t* c = Connection();
  Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
      c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr));
  return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

std::vector<std::uint32_t> Property(xcb_window_t window, const char* name, xcb_atom_t type) {
  xcb_connection_t* c = Connection();
  Reply<xcb_get_property_reply_t> reply(
      xcb_get_property_reply(c, xcb_get_property(c, 0, window, Atom(name), type, 0, 1024), nullptr));
  if (!reply || reply->format != 32) return {};
  const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
  return {data, data + xcb_get_property_value_length(reply.get()) / 4};
}

xcb_window_t Root() {
  return xcb_setup_roots_iterator(xcb_get_setup(Connection())).data->root;
}

bool HasState(const QWidget& w, const char* state) {
  const auto states = Property(static_cast<xcb_window_t>(w.winId()), "_NET_WM_STATE", XCB_ATOM_ATOM);
  const xcb_atom_t wanted = Atom(state);
  for (std::uint32_t s : states) {
    if (s == wanted) return true;
  }
  return false;
}

// Runs the event loop until the predicate holds (or 10 s pass).
bool Settle(const std::function<bool()>& predicate) {
  QElapsedTimer clock;
  clock.start();
  while (!predicate()) {
    if (clock.elapsed() > 10000) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

// Bottom to top, the managed windows as the window manager stacks them.
std::vector<std::uint32_t> Stacking() {
  return Property(Root(), "_NET_CLIENT_LIST_STACKING", XCB_ATOM_WINDOW);
}

int StackIndex(const QWidget& w) {
  const auto stack = Stacking();
  for (std::size_t i = 0; i < stack.size(); ++i) {
    if (stack[i] == w.winId()) return static_cast<int>(i);
  }
  return -1;
}

// The sizes a window had when the X server mapped it and after, in order.
class MapRecorder : public QAbstractNativeEventFilter {
 public:
  struct Event {
    bool map;
    int width, height;
  };
  std::vector<std::pair<xcb_window_t, Event>> events;

  std::vector<Event> Of(WId window) const {
    std::vector<Event> out;
    for (const auto& [id, e] : events) {
      if (id == window) out.push_back(e);
    }
    return out;
  }

  bool nativeEventFilter(const QByteArray&, void* message, qintptr*) override {
    auto* event = static_cast<xcb_generic_event_t*>(message);
    const int type = event->response_type & 0x7F;
    if (type == XCB_MAP_NOTIFY) {
      auto* map = reinterpret_cast<xcb_map_notify_event_t*>(event);
      events.push_back({map->window, {true, 0, 0}});
    } else if (type == XCB_CONFIGURE_NOTIFY) {
      auto* conf = reinterpret_cast<xcb_configure_notify_event_t*>(event);
      events.push_back({conf->window, {false, conf->width, conf->height}});
    }
    return false;
  }
};

class DesktopTest : public MonitorTest {
 protected:
  static void SetUpTestSuite() {
    // One display for the whole run: the toolkit connects to it once.
    if (display_ != nullptr || InstalledProgram("Xvfb").empty() || InstalledProgram("openbox").empty())
      return;
    home_ = new TempDir;
    display_ = new XvfbDisplay;
    if (!display_->Start(home_->path())) return;
    wm_ = StartWindowManager(display_->name(), home_->path()).release();
    for (const std::string& setting : QtProgramEnvironment(display_->name(), home_->path())) {
      const auto eq = setting.find('=');
      ::setenv(setting.substr(0, eq).c_str(), setting.substr(eq + 1).c_str(), 1);
    }
    MonitorTest::SetUpTestSuite();
    started_ = wm_ != nullptr && qApp->nativeInterface<QNativeInterface::QX11Application>() != nullptr;
  }

  void SetUp() override {
    if (display_ == nullptr) GTEST_SKIP() << "needs Xvfb and openbox";
    ASSERT_TRUE(started_) << "Xvfb with openbox did not start";
    MonitorTest::SetUp();
    TMainForm::SetTrayAvailableOverride(1);
  }

  // The main window restored from the tray, as 1.5 s after start.
  TMainForm& ShownMain() {
    TMainForm& m = *windows_.main;
    m.Timer4Timer();
    EXPECT_TRUE(Settle([&] { return m.windowHandle()->isExposed(); }));
    return m;
  }

  static inline TempDir* home_ = nullptr;
  static inline XvfbDisplay* display_ = nullptr;
  static inline ChildProcess* wm_ = nullptr;
  static inline bool started_ = false;
};

TEST_F(DesktopTest, WithoutATaskbarButtonTheWindowSaysSoToThePanel) {
  UseBoard(kTestBoard);
  Start();
  TMainForm& m = ShownMain();
  EXPECT_TRUE(Settle([&] { return HasState(m, "_NET_WM_STATE_SKIP_TASKBAR"); }));
  EXPECT_EQ(m.windowHandle()->type(), Qt::Window) << "an ordinary window, not a utility window";

  // Hidden to the tray and back: the state is set again on the new mapping.
  m.N21Click();
  ASSERT_TRUE(Settle([&] { return !m.windowHandle()->isExposed(); }));
  m.N11Click();
  EXPECT_TRUE(
      Settle([&] { return m.windowHandle()->isExposed() && HasState(m, "_NET_WM_STATE_SKIP_TASKBAR"); }));

  // The display mode with a taskbar button.
  m.N21Click();
  Param.DisplayMode = 1;
  m.N11Click();
  EXPECT_TRUE(Settle([&] { return m.windowHandle()->isExposed(); }));
  EXPECT_TRUE(Settle([&] { return !HasState(m, "_NET_WM_STATE_SKIP_TASKBAR"); }));
}

TEST_F(DesktopTest, WindowModesChangeTheStackingOfTheSameWindow) {
  UseBoard(kTestBoard);
  Start();
  TMainForm& m = ShownMain();
  const WId id = m.winId();
  QWidget other;
  other.setGeometry(m.geometry());
  other.show();
  struct Case {
    std::uint8_t mode;
    bool above, below;
  };
  for (const Case& c : {Case{1, true, false}, Case{0, false, true}, Case{1, true, false},
                        Case{2, false, false}, Case{0, false, true}, Case{2, false, false}}) {
    windows_.options->Open();
    TempParam.WindowMode = c.mode;
    windows_.options->glSpeedButton1Click();
    EXPECT_TRUE(Settle([&] {
      return HasState(m, "_NET_WM_STATE_ABOVE") == c.above && HasState(m, "_NET_WM_STATE_BELOW") == c.below;
    })) << "mode "
        << int{c.mode};
    EXPECT_EQ(m.winId(), id) << "mode " << int{c.mode} << ": the same native window";
    // What it asks of any window manager (openbox keeps one layer of its own accord).
    EXPECT_EQ(m.windowFlags().testFlag(Qt::WindowStaysOnTopHint), c.above) << "mode " << int{c.mode};
    EXPECT_EQ(m.windowFlags().testFlag(Qt::WindowStaysOnBottomHint), c.below) << "mode " << int{c.mode};
    // What the window manager does with it: an ordinary window raised over it
    // stays below it, or one it is raised over stays above it.
    if (c.above) {
      other.raise();
      EXPECT_TRUE(Settle([&] { return StackIndex(m) > StackIndex(other) && StackIndex(other) >= 0; }));
    }
    if (c.below) {
      m.raise();
      EXPECT_TRUE(Settle([&] { return StackIndex(m) < StackIndex(other) && StackIndex(m) >= 0; }));
    }
    EXPECT_TRUE(m.isVisible());
    EXPECT_TRUE(HasState(m, "_NET_WM_STATE_SKIP_TASKBAR"));
  }
}

TEST_F(DesktopTest, EachWindowSaysWhatItIsAndTheDialogBelongsToTheMainWindow) {
  UseBoard(kTestBoard);
  Start();
  TMainForm& m = ShownMain();
  TOptionsForm& options = *windows_.options;
  options.Open();
  ASSERT_TRUE(Settle([&] { return options.windowHandle()->isExposed(); }));
  const auto transient =
      Property(static_cast<xcb_window_t>(options.winId()), "WM_TRANSIENT_FOR", XCB_ATOM_WINDOW);
  ASSERT_EQ(transient.size(), 1u);
  EXPECT_EQ(transient[0], m.winId());
  std::set<QString> titles;
  for (QWidget* w : {static_cast<QWidget*>(&m), static_cast<QWidget*>(&options),
                     static_cast<QWidget*>(windows_.alarm.get()), static_cast<QWidget*>(SvcForm)}) {
    EXPECT_TRUE(w->windowTitle().startsWith("Corvane")) << w->windowTitle().toStdString();
    titles.insert(w->windowTitle());
  }
  EXPECT_EQ(titles.size(), 4u) << "no two windows share a title";
}

TEST_F(DesktopTest, TheAlarmWindowGoesBackOnTopWhenPainted) {
  UseBoard(kTestBoard);  // the Cpu at 75 °C is over its limit of 70
  Start();
  windows_.main->UpdateSensorLabels();  // the pass after start-up raises the alarm
  TAlarmForm& alarm = *windows_.alarm;
  ASSERT_TRUE(alarm.isVisible());
  ASSERT_TRUE(Settle([&] { return StackIndex(alarm) >= 0; }));
  // Its first paintings and raises are over.
  QElapsedTimer quiet;
  quiet.start();
  while (quiet.elapsed() < 500) QApplication::processEvents(QEventLoop::AllEvents, 20);

  // Another window that stays on top covers it, without taking the focus
  // (which would paint the alarm window's frame anew).
  QWidget other(nullptr, Qt::Window | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus);
  other.setAttribute(Qt::WA_ShowWithoutActivating);
  other.setGeometry(alarm.geometry());
  other.show();
  other.raise();
  ASSERT_TRUE(Settle([&] { return StackIndex(other) > StackIndex(alarm); }));

  const int raises = alarm.Raises();
  alarm.update();
  EXPECT_TRUE(Settle([&] { return alarm.Raises() > raises; }));
  EXPECT_TRUE(Settle([&] { return StackIndex(alarm) > StackIndex(other); }))
      << alarm.Raises() << " " << StackIndex(alarm) << " " << StackIndex(other);
}

TEST_F(DesktopTest, TheMainWindowIsFirstMappedAtItsOwnSize) {
  MapRecorder recorder;
  qApp->installNativeEventFilter(&recorder);
  UseBoard(kTestBoard);
  Start();
  TMainForm& m = ShownMain();
  ASSERT_TRUE(Settle([&] { return !recorder.Of(m.winId()).empty(); }));
  qApp->removeNativeEventFilter(&recorder);
  bool mapped = false;
  for (const MapRecorder::Event& e : recorder.Of(m.winId())) {
    mapped = mapped || e.map;
    if (!e.map && mapped) {
      EXPECT_EQ(QSize(e.width, e.height), m.size()) << "resized after it was mapped";
    }
  }
  EXPECT_TRUE(mapped);
  EXPECT_EQ(m.size().width(), 170);
}

}  // namespace
