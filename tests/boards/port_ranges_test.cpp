// SPDX-License-Identifier: Apache-2.0
// The direct route on boards where a kernel driver holds some of its ports,
// and on the ICH chipsets whose SMBus host it drives.

#include <cctype>
#include <string>
#include <vector>

#include "hardware/detect.h"
#include "hardware/smbus.h"
#include "tests/boards/board_fixture.h"

namespace {

using nlohmann::json;

class PortRanges : public BoardTest {
 protected:
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (std::size_t i = 0; i < ChipList.Count; ++i) names.push_back(ChipList.Chips[i].Name);
    return names;
  }
};

// Each range is refused on its own: the SMBus driver (loaded by udev on every
// Intel board) leaves the ISA pair to the monitor, and a hwmon driver on the
// ISA pair leaves the SMBus host.
TEST_F(PortRanges, ADriverOnOneRangeLeavesTheOtherToTheDirectRoute) {
  json smbusDriven = BoardJson("winbond-lm75-lm90.json");
  smbusDriven["chipset"]["smbus"]["driver"] = "i801_smbus";
  ASSERT_NO_FATAL_FAILURE(LoadText(smbusDriven.dump()));
  testing::internal::CaptureStderr();
  ASSERT_TRUE(DetectChips());
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(Names(), std::vector<std::string>{"W83697HF"});
  EXPECT_NE(said.find("the SMBus host (0400-041f : i801_smbus)"), std::string::npos) << said;
  EXPECT_EQ(said.find("ISA pair"), std::string::npos) << said;

  json isaDriven = BoardJson("winbond-lm75-lm90.json");
  isaDriven["hwmon"] = json::array({{{"name", "w83697hf"},
                                     {"device", "platform/w83627hf.656"},
                                     {"owns_ports", true},
                                     {"temps", {{{"input", 1}, {"value", 37}}}}}});
  ASSERT_NO_FATAL_FAILURE(LoadText(isaDriven.dump()));
  testing::internal::CaptureStderr();
  ASSERT_TRUE(DetectChips());
  const std::string saidIsa = testing::internal::GetCapturedStderr();
  EXPECT_EQ(Names(), (std::vector<std::string>{"LM90", "LM75", "LM75", "w83697hf"}));
  EXPECT_NE(saidIsa.find("the ISA pair (0295-0296 : w83697hf)"), std::string::npos) << saidIsa;
}

// ICH6 to ICH10 have the early chipsets' SMBus host at 0/31/3; the route finds
// an LM75 behind each of them by its LPC bridge's id, and says when it does
// not know the chipset.
TEST_F(PortRanges, TheSmbusOfEveryIchWithTheSameHostIsSearched) {
  const struct {
    const char* lpc;
    bool known;
  } cases[] = {
      {"0x24D0", true},   // ICH5
      {"0x2640", true},   // ICH6
      {"0x27B8", true},   // ICH7
      {"0x27BC", true},   // NM10
      {"0x2810", true},   // ICH8
      {"0x2918", true},   // ICH9, as QEMU's q35 machine has it
      {"0x2916", true},   // ICH9R
      {"0x2919", true},   // ICH9M
      {"0x3A18", true},   // ICH10
      {"0x3A16", true},   // ICH10R
      {"0x2930", false},  // the ICH9's SMBus function, not an LPC bridge
      {"0x1C44", false},  // a later PCH
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lpc);
    const json board = {
        {"description", "an LM75 on an Intel chipset's SMBus"},
        {"chipset", {{"lpc_device", c.lpc}, {"smbus", {{"device", "0x2930"}, {"io_base", "0x0700"}}}}},
        {"smbus", {{{"address", "0x48"}, {"model", "LM75"}, {"temps", {29}}}}}};
    ASSERT_NO_FATAL_FAILURE(LoadText(board.dump()));
    testing::internal::CaptureStderr();
    DetectChips();
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(ChipList.Count, c.known ? 1u : 0u);
    std::string id = std::string(c.lpc).substr(2);
    for (char& ch : id) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    const bool toldUnknown = said.find("(LPC bridge 8086:" + id + ") is unknown") != std::string::npos;
    EXPECT_EQ(toldUnknown, !c.known) << said;
  }
}

}  // namespace
