// SPDX-License-Identifier: Apache-2.0
// Reading the kernel's sysfs tree: the values' text, rounding, and the
// devices' stable order whatever the hwmonN numbers.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "hardware/hwmon_tree.h"
#include "tests/support/temp_root.h"

namespace {

namespace fs = std::filesystem;

TEST(HwmonTreeTest, SysfsNumbersAndWholeDegrees) {
  struct Case {
    const char* text;
    std::optional<long long> value;
  };
  const Case cases[] = {
      {"45000\n", 45000},
      {"-62000\n", -62000},
      {"0", 0},
      {"", std::nullopt},
      {"\n", std::nullopt},
      {"12a\n", std::nullopt},
      {" 5\n", std::nullopt},
      {"99999999999999999999\n", std::nullopt},
      // A pwm file whose shorter value overwrote a longer one keeps the tail on the next line.
      {"0\n5\n", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseSysfsNumber(c.text), c.value) << '"' << c.text << '"';
  const long long milli[] = {45000, 45001, 44999, -500, -1500, -2000, 0};
  const long long whole[] = {45, 46, 45, 0, -1, -2, 0};
  for (std::size_t i = 0; i < std::size(milli); ++i) EXPECT_EQ(WholeCelsius(milli[i]), whole[i]) << milli[i];
}

// Devices as the kernel lays them out: class/hwmon/hwmonN links to the device's
// folder; an older driver keeps its files in the device folder itself.
TEST(HwmonTreeTest, DevicesComeInTheOrderOfTheirPathsWithTheirInputs) {
  TempDir root;
  const auto add = [&](const std::string& device, unsigned n, bool filesInDevice,
                       const std::vector<std::pair<std::string, std::string>>& files) {
    const fs::path hwmon =
        fs::path(root.path()) / "devices" / device / "hwmon" / ("hwmon" + std::to_string(n));
    fs::create_directories(hwmon);
    fs::create_directories(fs::path(root.path()) / "class" / "hwmon");
    fs::create_directory_symlink(hwmon,
                                 fs::path(root.path()) / "class" / "hwmon" / ("hwmon" + std::to_string(n)));
    fs::create_directory_symlink("../..", hwmon / "device");
    const fs::path dir = filesInDevice ? hwmon / "device" : hwmon;
    for (const auto& [file, text] : files) std::ofstream(dir / file) << text;
  };
  add("platform/zzz.0", 0, false, {{"name", "zeta\n"}, {"temp1_input", "1\n"}});
  add("platform/old.0", 1, true, {{"name", "old\n"}, {"in2_input", "1\n"}, {"in10_input", "1\n"}});
  add("platform/aaa.0", 2, false,
      {{"name", "alpha\n"},
       {"temp3_input", "1\n"},
       {"temp3_label", "CPU\x01\n"},
       {"temp1_input", "1\n"},
       {"fan1_input", "1\n"},
       {"pwm2", "255\n"},
       {"pwm2_enable", "2\n"},
       {"pwm1", "9\n"},
       {"temp2_max", "1\n"}});
  add("platform/noname.0", 3, false, {{"temp1_input", "1\n"}});

  const std::vector<HwmonDevice> devices = ScanHwmon(root.path());
  ASSERT_EQ(devices.size(), 3u) << "a device without a name is none";
  EXPECT_EQ(devices[0].name, "alpha");
  EXPECT_EQ(devices[0].devicePath, "devices/platform/aaa.0");
  ASSERT_EQ(devices[0].temps.size(), 2u);
  EXPECT_EQ(devices[0].temps[0].number, 1u);
  EXPECT_EQ(devices[0].temps[1].number, 3u);
  EXPECT_EQ(devices[0].temps[1].label, "CPU?");
  EXPECT_EQ(devices[0].pwms, (std::vector<unsigned>{1, 2}));
  EXPECT_EQ(devices[1].name, "old");
  ASSERT_EQ(devices[1].volts.size(), 2u);
  EXPECT_EQ(devices[1].volts[1].number, 10u);
  EXPECT_EQ(devices[2].name, "zeta");
  EXPECT_TRUE(ScanHwmon(root.path() + "/missing").empty());
}

}  // namespace
