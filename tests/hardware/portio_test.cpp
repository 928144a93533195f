// SPDX-License-Identifier: Apache-2.0
#include "hardware/portio.h"

#include <gmock/gmock.h>

#include "tests/hardware/board_fixture.h"

namespace {

using emulator::PortAccess;
using ::testing::ElementsAre;

class PortIoTest : public BoardTest {
 protected:
  // Records every port operation of the installed board.
  void Record(emulator::Board& board) {
    board.ports.trace = [this](const PortAccess& a) { trace_.push_back(a); };
  }
  std::vector<PortAccess> trace_;
};

MATCHER_P3(Op, write, port, value, "") {
  return arg.write == write && arg.port == port && arg.value == value;
}

TEST_F(PortIoTest, IndexedAccessKeepsTheIndexPortAndFollowsItsOrder) {
  auto board = InstallFile("intel-raw.json");
  ASSERT_TRUE(board);
  PortOutByte(IsaIndexPort, 0x40);
  Record(*board);

  EXPECT_EQ(IndexedRead(IsaIndexPort, 0x4F), 0xA3);
  EXPECT_THAT(trace_, ElementsAre(Op(false, 0x295, 0x40u), Op(true, 0x295, 0x4Fu), Op(false, 0x296, 0xA3u),
                                  Op(true, 0x295, 0x40u)));
  trace_.clear();

  // Bank 1 through the bank-select register, then a banked register of bank 1.
  IndexedWrite(IsaIndexPort, 0x4E, 0x01);
  EXPECT_THAT(trace_, ElementsAre(Op(false, 0x295, 0x40u), Op(true, 0x295, 0x4Eu), Op(true, 0x296, 0x01u),
                                  Op(true, 0x295, 0x40u)));
  EXPECT_EQ(IndexedRead(IsaIndexPort, 0x50), 0x2A);
  EXPECT_EQ(IndexedRead(IsaIndexPort, 0x4F), 0xA3);  // shared by all banks
  EXPECT_EQ(PortInByte(IsaIndexPort), 0x40);
}

TEST_F(PortIoTest, PciConfigAccessKeepsTheAddressPort) {
  auto board = InstallFile("intel-raw.json");
  ASSERT_TRUE(board);
  constexpr std::uint32_t kHeld = 0x8000F840;
  PortOutDword(kPciAddressPort, kHeld);
  Record(*board);

  EXPECT_EQ(PciConfigRead(PciAddress(0, 0, 0, 0x00)), 0x25708086u);
  EXPECT_EQ(PortInDword(kPciAddressPort), kHeld);
  EXPECT_THAT(trace_,
              ElementsAre(Op(false, 0xCF8, kHeld), Op(true, 0xCF8, 0x80000000u),
                          Op(false, 0xCFC, 0x25708086u), Op(true, 0xCF8, kHeld), Op(false, 0xCF8, kHeld)));

  const std::uint32_t command = PciAddress(0, 31, 3, 0x04);
  PciConfigWrite(command, 0);
  EXPECT_EQ(PortInDword(kPciAddressPort), kHeld);
  EXPECT_EQ(PciConfigRead(command) & 1u, 0u);
  EXPECT_EQ(PciConfigRead(PciAddress(0, 5, 0, 0x00)), 0xFFFFFFFFu);  // no such function
}

TEST(PciAddressTest, FieldsLandInTheirBits) {
  EXPECT_EQ(PciAddress(0, 31, 3, 0x20), 0x8000FB20u);
  EXPECT_EQ(PciAddress(0, 0, 0, 0x00), 0x80000000u);
  EXPECT_EQ(PciAddress(0xAB, 1, 7, 0x43), 0x80AB0F40u);  // the offset is dword aligned
}

// A backend that has no port access and notes whether the driver was asked.
class CountingNoAccess final : public platform::PortBackend {
 public:
  explicit CountingNoAccess(int& opens) : opens_(opens) {}
  std::uint8_t InByte(std::uint16_t) override { return 0xFF; }
  void OutByte(std::uint16_t, std::uint8_t) override {}
  std::uint32_t InDword(std::uint16_t) override { return 0xFFFFFFFFu; }
  void OutDword(std::uint16_t, std::uint32_t) override {}
  bool OpenGiveio() override {
    ++opens_;
    return false;
  }
  std::vector<std::string> PortRangeOwners(std::uint16_t, std::uint16_t) override { return {}; }

 private:
  int& opens_;
};

TEST_F(PortIoTest, InitPortAccessOnNtWithABoard) {
  ASSERT_TRUE(InstallFile("intel-raw.json"));
  ChipList.Count = 3;
  StartLog();
  EXPECT_TRUE(InitPortAccess());
  EXPECT_EQ(ChipList.Count, 0);
  EXPECT_THAT(LoggedMessages(), ElementsAre("Sensors I/O init", "Sensors I/O init successful (giveio)"));
}

TEST_F(PortIoTest, InitPortAccessOnNtWithoutAccessFails) {
  int opens = 0;
  platform::SetPortBackend(std::make_unique<CountingNoAccess>(opens));
  ChipList.Count = 3;
  StartLog();
  EXPECT_FALSE(InitPortAccess());
  EXPECT_EQ(opens, 1);
  EXPECT_EQ(ChipList.Count, 0);
  EXPECT_THAT(LoggedMessages(), ElementsAre("Sensors I/O init", "Sensors I/O init failed!"));
}

TEST_F(PortIoTest, InitPortAccessOn9xOpensNoDevice) {
  int opens = 0;
  platform::SetPortBackend(std::make_unique<CountingNoAccess>(opens));
  platform::SetEmulatedPlatformId(platform::kPlatformWin32Windows);
  StartLog();
  EXPECT_TRUE(InitPortAccess());
  EXPECT_EQ(opens, 0);
  EXPECT_THAT(LoggedMessages(), ElementsAre("Sensors I/O init", "Sensors I/O init successful (98)"));
}

TEST_F(PortIoTest, BusMutexesAreSharedByName) {
  CreateBusMutexes();
  ASSERT_TRUE(IsaMutex.IsOpen());
  ASSERT_TRUE(SmbusMutex.IsOpen());
  platform::NamedMutex other;
  ASSERT_TRUE(other.Create(kIsaMutexName));
  ASSERT_TRUE(IsaMutex.Wait(kBusMutexTimeoutMs));
  EXPECT_FALSE(other.Wait(0));
  EXPECT_TRUE(SmbusMutex.Wait(0));  // the other bus is free
  CloseBusMutexes();
  EXPECT_FALSE(IsaMutex.IsOpen());
  EXPECT_TRUE(other.Wait(0));  // closing released it
}

}  // namespace
