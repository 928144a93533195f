// SPDX-License-Identifier: Apache-2.0
#include "tests/hardware/hardware_fixture.h"

#include "hardware/fancontrol.h"
#include "hardware/portio.h"
#include "hardware/smbus.h"
#include "hardware/update.h"
#include "settings/param.h"

namespace {

constexpr const char* kMachine = R"({
  "description": "Intel chipset with an SMBus host and nothing on it",
  "chipset": {"lpc_device": 9424, "smbus": {"io_base": 1024}}
})";

}  // namespace

void HardwareTest::SetUp() {
  TempRootTest::SetUp();
  CreateBusMutexes();
  ResetMachine();
}

void HardwareTest::ResetMachine() {
  Param = ParamRecord{};
  ChipList = ChipListRecord{};
  ResetFanControlState();
  SetUpdateCycleDisplayHook({});
  std::string error;
  board_ = emulator::LoadBoardText(kMachine, "test machine", error);
  ASSERT_TRUE(board_) << error;
  emulator::InstallBoardBackends(board_);
  SmbusBase = 0;
}

void HardwareTest::TearDown() {
  ResetFanControlState();
  CloseBusMutexes();
  emulator::InstallRealBackends();
  SmbusBase = 0;
  board_.reset();
  TempRootTest::TearDown();
}

std::shared_ptr<FakeChip> HardwareTest::PlugIsa() {
  auto chip = std::make_shared<FakeChip>();
  board_->isa = chip;
  return chip;
}

std::shared_ptr<FakeChip> HardwareTest::PlugSmbus(std::uint8_t address) {
  auto chip = std::make_shared<FakeChip>();
  board_->smbus[address] = chip;
  if (SmbusBase == 0) FindSmbusBase();
  return chip;
}

std::size_t HardwareTest::ListChip(std::uint16_t kind, std::uint8_t bus, std::uint8_t address) {
  const std::size_t n = ChipList.Count;
  ChipEntry& e = ChipList.Chips[n];
  e.Kind = kind;
  e.Bus = bus;
  e.SmbAddress = address;
  ChipList.Count = static_cast<std::uint8_t>(n + 1);
  return n;
}
