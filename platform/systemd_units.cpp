// SPDX-License-Identifier: Apache-2.0
#include "platform/systemd_units.h"

#include <systemd/sd-bus.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

namespace platform {

namespace {

constexpr const char* kDestination = "org.freedesktop.systemd1";
constexpr const char* kManagerPath = "/org/freedesktop/systemd1";
constexpr const char* kManager = "org.freedesktop.systemd1.Manager";
// How long a start or stop job may take before it counts as failed.
constexpr auto kJobTime = std::chrono::seconds(30);

// One connection to the system bus per call: the manager's calls are rare.
class Bus {
 public:
  Bus() {
    if (::sd_bus_open_system(&bus_) < 0) bus_ = nullptr;
  }
  ~Bus() { ::sd_bus_flush_close_unref(bus_); }
  Bus(const Bus&) = delete;
  Bus& operator=(const Bus&) = delete;
  sd_bus* get() const { return bus_; }

 private:
  sd_bus* bus_ = nullptr;
};

std::string UnitPath(std::string_view unit) {
  char* path = nullptr;
  if (::sd_bus_path_encode("/org/freedesktop/systemd1/unit", std::string(unit).c_str(), &path) < 0) return {};
  std::string out(path);
  ::free(path);
  return out;
}

std::string StringProperty(std::string_view unit, const char* iface, const char* property) {
  Bus bus;
  if (bus.get() == nullptr) return {};
  char* value = nullptr;
  sd_bus_error error{};  // all null, as SD_BUS_ERROR_NULL (a C compound literal)
  const int r =
      ::sd_bus_get_property_string(bus.get(), kDestination, UnitPath(unit).c_str(), iface, property, &error, &value);
  ::sd_bus_error_free(&error);
  if (r < 0) return {};
  std::string out(value);
  ::free(value);
  return out;
}

// A manager method whose reply the caller does not need.
bool Call(const char* method, const char* types, auto... args) {
  Bus bus;
  if (bus.get() == nullptr) return false;
  sd_bus_error error{};  // all null, as SD_BUS_ERROR_NULL (a C compound literal)
  sd_bus_message* reply = nullptr;
  const int r = ::sd_bus_call_method(bus.get(), kDestination, kManagerPath, kManager, method, &error, &reply, types,
                                     args...);
  ::sd_bus_error_free(&error);
  ::sd_bus_message_unref(reply);
  return r >= 0;
}

// Waits until the unit's job has ended in one of two states; true when it is `wanted`.
bool Settle(std::string_view unit, std::string_view wanted, std::string_view otherEnd) {
  const auto deadline = std::chrono::steady_clock::now() + kJobTime;
  for (;;) {
    const std::string state = StringProperty(unit, "org.freedesktop.systemd1.Unit", "ActiveState");
    if (state == wanted) return true;
    if (state == otherEnd || state.empty() || std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

class BusUnits final : public SystemdUnits {
 public:
  bool Runs() override { return ::access("/run/systemd/system", F_OK) == 0; }

  std::string UnitFileState(std::string_view unit) override {
    Bus bus;
    if (bus.get() == nullptr) return {};
    sd_bus_error error{};  // all null, as SD_BUS_ERROR_NULL (a C compound literal)
    sd_bus_message* reply = nullptr;
    std::string out;
    if (::sd_bus_call_method(bus.get(), kDestination, kManagerPath, kManager, "GetUnitFileState", &error, &reply,
                             "s", std::string(unit).c_str()) >= 0) {
      const char* state = nullptr;
      if (::sd_bus_message_read(reply, "s", &state) >= 0 && state != nullptr) out = state;
    }
    ::sd_bus_error_free(&error);
    ::sd_bus_message_unref(reply);
    return out;
  }

  std::string ActiveState(std::string_view unit) override {
    return StringProperty(unit, "org.freedesktop.systemd1.Unit", "ActiveState");
  }

  std::string Description(std::string_view unit) override {
    return StringProperty(unit, "org.freedesktop.systemd1.Unit", "Description");
  }

  std::uint32_t MainPid(std::string_view unit) override {
    Bus bus;
    if (bus.get() == nullptr) return 0;
    sd_bus_error error{};  // all null, as SD_BUS_ERROR_NULL (a C compound literal)
    std::uint32_t pid = 0;
    const int r = ::sd_bus_get_property_trivial(bus.get(), kDestination, UnitPath(unit).c_str(),
                                                "org.freedesktop.systemd1.Service", "MainPID", &error, 'u', &pid);
    ::sd_bus_error_free(&error);
    return r < 0 ? 0 : pid;
  }

  bool Enable(std::string_view unit) override {
    const std::string name(unit);
    return Call("EnableUnitFiles", "asbb", 1, name.c_str(), 0, 0) && Call("Reload", "");
  }

  bool Disable(std::string_view unit) override {
    const std::string name(unit);
    return Call("DisableUnitFiles", "asb", 1, name.c_str(), 0) && Call("Reload", "");
  }

  bool Start(std::string_view unit) override {
    const std::string name(unit);
    return Call("StartUnit", "ss", name.c_str(), "replace") && Settle(unit, "active", "failed");
  }

  bool Stop(std::string_view unit) override {
    const std::string name(unit);
    return Call("StopUnit", "ss", name.c_str(), "replace") &&
           (Settle(unit, "inactive", "failed") || ActiveState(unit) == "failed");
  }
};

std::unique_ptr<SystemdUnits>& Current() {
  static std::unique_ptr<SystemdUnits> units = std::make_unique<BusUnits>();
  return units;
}

}  // namespace

SystemdUnits& Systemd() {
  return *Current();
}

void SetSystemdUnits(std::unique_ptr<SystemdUnits> units) {
  Current() = units ? std::move(units) : std::make_unique<BusUnits>();
}

}  // namespace platform
