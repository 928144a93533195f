// SPDX-License-Identifier: Apache-2.0
#include "hardware/smbus.h"

#include <gmock/gmock.h>

#include "emulator/register_chip.h"
#include "hardware/portio.h"
#include "tests/hardware/board_fixture.h"

namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// An ICH5 with one register file at 0x2D; extra is spliced into the SMBus
// function's object.
std::string IntelBoard(const std::string& extra = "") {
  return R"({"chipset": {"lpc_device": "0x24D0", "smbus": {"io_base": "0x0400")" + extra +
         R"(}}, "smbus": [{"address": "0x2D", "model": "registers",
             "banks": {"0": {"0x20": "0x7F"}}, "dumps": {"0": [)" +
         [] {
           // Register 0x13 cannot be read.
           std::string rows;
           for (int row = 0; row < 16; ++row) {
             char line[80];
             std::snprintf(line, sizeof line, "\"%x0: %s\"%s", row,
                           row == 1 ? "00 00 00 XX 00 00 00 00 00 00 00 00 00 00 00 00"
                                    : "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00",
                           row == 15 ? "" : ",");
             rows += line;
           }
           return rows;
         }() +
         "]}}]}";
}

class SmbusTest : public BoardTest {
 protected:
  std::shared_ptr<emulator::Board> Intel(const std::string& extra = "") {
    auto board = InstallText(IntelBoard(extra));
    if (board) SmbusBase = 0x0400;
    return board;
  }
  // Values written to the host control register while recording.
  void RecordControl(emulator::Board& board) {
    board.ports.trace = [this](const emulator::PortAccess& a) {
      if (a.write && a.port == 0x0402) controlWrites_.push_back(static_cast<std::uint8_t>(a.value));
    };
  }
  std::vector<std::uint8_t> controlWrites_;
};

TEST_F(SmbusTest, FindsTheBaseOfAnIntelHost) {
  auto board = InstallFile("intel-raw.json");
  ASSERT_TRUE(board);
  StartLog();
  ASSERT_TRUE(FindSmbusBase());
  EXPECT_EQ(SmbusBase, 0x0400);
  EXPECT_THAT(LoggedMessages(),
              ElementsAre("Get SMB base address..", "Intel chipset detected", "SMB address=0400"));
}

struct DiscoveryCase {
  const char* name;
  const char* board;
  bool found;
  std::uint16_t base;
  std::vector<std::string> log;
};

TEST_F(SmbusTest, DiscoveryCases) {
  const std::vector<std::string> all3 = {"Get SMB base address..", "Intel chipset detected"};
  const DiscoveryCase cases[] = {
      {"non-Intel host bridge",
       R"({"chipset": {"host_vendor": "0x1106"}})",
       false,
       0,
       {"Get SMB base address.."}},
      {"no PCI at all", R"({})", false, 0, {"Get SMB base address.."}},
      {"unlisted device id", R"({"chipset": {"lpc_device": "0x7110", "smbus": {"io_base": "0x400"}}})", false,
       0, all3},
      {"I/O decoding off for good",
       R"({"chipset": {"lpc_device": "0x24C0", "smbus": {"io_base": "0x400", "io_enabled": false,
           "io_can_enable": false}}})",
       false, 0, all3},
      {"host off for good",
       R"({"chipset": {"lpc_device": "0x24C0", "smbus": {"io_base": "0x400", "host_enabled": false,
           "host_can_enable": false}}})",
       false, 0, all3},
      {"base register all ones", R"({"chipset": {"lpc_device": "0x1A30", "smbus": {"io_base": "0xFFFF"}}})",
       false, 0, all3},
      {"no SMBus function", R"({"chipset": {"lpc_device": "0x2640"}})", false, 0, all3},
      {"both enabled by the monitor, low bits masked",
       R"({"chipset": {"lpc_device": "0x1B00", "smbus": {"io_base": "0xE8A7", "io_enabled": false,
           "host_enabled": false}}})",
       true,
       0xE8A0,
       {"Get SMB base address..", "Intel chipset detected", "SMB address=E8A0"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SmbusBase = 0;
    auto board = InstallText(c.board);
    ASSERT_TRUE(board);
    StartLog();
    EXPECT_EQ(FindSmbusBase(), c.found);
    EXPECT_EQ(SmbusBase, c.base);
    EXPECT_THAT(LoggedMessages(), ElementsAreArray(c.log));
    if (c.found) {
      // The enables stay set in the chipset.
      EXPECT_EQ(PciConfigRead(PciAddress(0, 31, 3, 0x04)) & 1u, 1u);
      EXPECT_EQ(PciConfigRead(PciAddress(0, 31, 3, 0x40)) & 1u, 1u);
    }
  }
}

TEST_F(SmbusTest, ReadsAndWritesADevice) {
  auto board = Intel();
  ASSERT_TRUE(board);
  EXPECT_EQ(SmbusReadByte(0x2D, 0x20), 0x7F);
  EXPECT_EQ(SmbusWriteByte(0x2D, 0x21, 0x99), 0);
  EXPECT_EQ(SmbusReadByte(0x2D, 0x21), 0x99);
  auto* chip = dynamic_cast<emulator::RegisterChip*>(board->smbus.at(0x2D).get());
  ASSERT_NE(chip, nullptr);
  EXPECT_EQ(chip->Get(0, 0x21), 0x99);
  EXPECT_EQ(board->host.Transactions(), 3u);
}

TEST_F(SmbusTest, AbsentAddressOrRefusedRegisterFailsAndClearsTheStatus) {
  auto board = Intel();
  ASSERT_TRUE(board);
  EXPECT_EQ(SmbusReadByte(0x48, 0x00), -1);
  EXPECT_EQ(PortInByte(0x0400), 0x00);
  EXPECT_EQ(SmbusWriteByte(0x48, 0x01, 0x00), -1);
  EXPECT_EQ(PortInByte(0x0400), 0x00);
  EXPECT_EQ(SmbusReadByte(0x2D, 0x13), -1);  // the device does not answer this register
  EXPECT_EQ(PortInByte(0x0400), 0x00);
  EXPECT_EQ(SmbusReadByte(0x2D, 0x20), 0x7F);  // the next transaction is unaffected
}

TEST_F(SmbusTest, WriteSetsData1ToZeroBeforeTheStart) {
  auto board = Intel();
  ASSERT_TRUE(board);
  PortOutByte(0x0406, 0x55);
  ASSERT_EQ(SmbusWriteByte(0x2D, 0x30, 0xAB), 0);
  const auto& t = board->host.LastTransaction();
  ASSERT_TRUE(t.has_value());
  EXPECT_EQ(t->data1, 0x00);
  EXPECT_EQ(t->data0, 0xAB);
  EXPECT_EQ(t->slaveAddress, 0x5A);
  EXPECT_EQ(t->command, 0x30);
  EXPECT_EQ(t->control & 0x1C, 0x08);  // byte data
}

TEST_F(SmbusTest, ReadAddressesTheSlaveForReading) {
  auto board = Intel();
  ASSERT_TRUE(board);
  ASSERT_EQ(SmbusReadByte(0x2D, 0x20), 0x7F);
  ASSERT_TRUE(board->host.LastTransaction().has_value());
  EXPECT_EQ(board->host.LastTransaction()->slaveAddress, 0x5B);
}

TEST_F(SmbusTest, InterruptEnableKeptInEveryControlWrite) {
  for (const bool ie : {false, true}) {
    SCOPED_TRACE(ie ? "interrupt enabled" : "interrupt disabled");
    controlWrites_.clear();
    // Busy for 60 polls: two kills, then a read; a write; a failed read.
    auto board = Intel(std::string(R"(, "busy_polls": 60, "interrupt_enable": )") + (ie ? "true" : "false"));
    ASSERT_TRUE(board);
    RecordControl(*board);
    EXPECT_EQ(SmbusReadByte(0x2D, 0x20), 0x7F);
    EXPECT_EQ(SmbusWriteByte(0x2D, 0x20, 0x01), 0);
    EXPECT_EQ(SmbusReadByte(0x50, 0x00), -1);
    ASSERT_GE(controlWrites_.size(), 10u);
    for (std::uint8_t v : controlWrites_) EXPECT_EQ(v & 0x01, ie ? 1 : 0) << "control write " << int(v);
  }
}

struct BusyCase {
  const char* name;
  const char* extra;
  int result;
  unsigned kills;
};

TEST_F(SmbusTest, HostLeftBusy) {
  const BusyCase cases[] = {
      {"idle within the first polls", R"(, "busy_polls": 49)", 0x7F, 1},
      {"idle within the second series", R"(, "busy_polls": 99)", 0x7F, 2},
      {"never idle before the start", R"(, "busy_polls": 100)", -1, 2},
      {"busy too long after the start", R"(, "transaction_polls": 50)", -1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    controlWrites_.clear();
    auto board = Intel(c.extra);
    ASSERT_TRUE(board);
    RecordControl(*board);
    EXPECT_EQ(SmbusReadByte(0x2D, 0x20), c.result);
    unsigned kills = 0;
    for (std::uint8_t v : controlWrites_) kills += (v & 0x02) != 0 ? 1 : 0;
    EXPECT_EQ(kills, c.kills);
  }
}

TEST_F(SmbusTest, WaitIdleGivesUpAfterFiftyBusyPolls) {
  auto board = Intel(R"(, "busy_polls": 50)");
  ASSERT_TRUE(board);
  EXPECT_FALSE(SmbusWaitIdle());
  EXPECT_TRUE(SmbusWaitIdle());
}

}  // namespace
