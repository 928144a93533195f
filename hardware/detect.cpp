// SPDX-License-Identifier: Apache-2.0
#include "hardware/detect.h"

#include <string>

#include "hardware/bus_lock.h"
#include "hardware/chip_model.h"
#include "hardware/chipkind.h"
#include "hardware/kernel_route.h"
#include "hardware/portio.h"
#include "hardware/smbus.h"
#include "hardware/update.h"
#include "settings/chiplist.h"
#include "settings/log.h"

bool WinbondSeen = false;

namespace {

constexpr std::uint16_t kWinbondVendor = 0x5CA3;
constexpr std::uint8_t kVendorHighSelect = 0x80;
constexpr std::uint8_t kVendorLowSelect = 0x00;

constexpr std::uint8_t kLm75ValueRegs[] = {0x00, 0x01, 0x02, 0x03};  // any value but 0xFF
constexpr std::uint8_t kLm75ZeroRegs[] = {0x10, 0x11};               // must read 0x00

const ChipModel& Model(std::uint16_t kind) {
  return *FindChipModel(kind);
}

void Bind(std::span<const DefaultBinding> bindings, std::uint8_t chip) {
  for (const DefaultBinding& b : bindings) {
    Param.Slots[b.slot].Chip = chip;
    Param.Slots[b.slot].Sensor = b.sensor;
  }
}

// Appends an entry of the model to ChipList with the given bindings (the
// model's own by default); false when the list is already full, in which case
// nothing is added or bound.
bool AddChip(const ChipModel& model, std::uint8_t bus, std::uint8_t address,
             std::span<const DefaultBinding> bindings) {
  const std::uint8_t n = ChipList.Count;
  if (n >= kMaxChips) return false;
  ChipEntry& e = ChipList.Chips[n];
  e = ChipEntry{};
  e.Name = std::string(model.name.substr(0, kMaxChipName));
  e.Kind = model.kind;
  e.Bus = bus;
  e.SmbAddress = address;
  e.TempCount = model.counts.temps;
  e.VoltCount = model.counts.volts;
  e.FanCount = model.counts.fans;
  e.PwmCount = model.PwmCount();
  Bind(bindings, n);
  ChipList.Count = static_cast<std::uint8_t>(n + 1);
  return true;
}
bool AddChip(const ChipModel& model, std::uint8_t bus, std::uint8_t address) {
  return AddChip(model, bus, address, model.bindings);
}

int IsaRead(std::uint8_t reg) {
  return IndexedRead(IsaIndexPort, reg);
}
void IsaWrite(std::uint8_t reg, std::uint8_t value) {
  IndexedWrite(IsaIndexPort, reg, value);
}

// Reads the vendor byte selected by `select` in 0x4E.
int IsaVendorByte(std::uint8_t select) {
  IsaWrite(kWinbondBankReg, select);
  return IsaRead(kVendorIdReg);
}

// An ASUS model on the ISA pair: its vendor bytes high and low, then its chip id.
bool IsaAsus(const ChipModel& model, const char* searchLine, const char* foundLine) {
  LogWrite(searchLine);
  if (IsaVendorByte(kVendorHighSelect) != model.vendor >> 8) return false;
  if (IsaVendorByte(kVendorLowSelect) != (model.vendor & 0xFF)) return false;
  const int id = IsaRead(kChipIdReg);
  LogWrite(std::string(foundLine) + Hex2(static_cast<unsigned>(id)));
  if (id != model.chipId) return false;
  return AddChip(model, kBusIsa, 0);
}

int SmbRead(std::uint8_t address, std::uint8_t reg) {
  return SmbusReadByte(address, reg);
}

// The LM87 identification test of one address; any failed read fails it.
bool IsLm87(std::uint8_t address) {
  const ChipModel& lm87 = Model(chip_kind::kLm87);
  return SmbRead(address, kLm87CompanyIdReg) == lm87.vendor &&
         SmbRead(address, kLm87RevisionReg) == lm87.chipId;
}

bool IsLm90(std::uint8_t address) {
  const ChipModel& lm90 = Model(chip_kind::kLm90);
  return SmbRead(address, kLm90ManufacturerReg) == lm90.vendor &&
         SmbRead(address, kLm90RevisionReg) == lm90.chipId;
}

// Reads stop at the first register that fails its test (a failed read fails it).
bool IsLm75(std::uint8_t address) {
  for (std::uint8_t reg : kLm75ValueRegs) {
    const int v = SmbRead(address, reg);
    if (v < 0 || v == 0xFF) return false;
  }
  for (std::uint8_t reg : kLm75ZeroRegs) {
    if (SmbRead(address, reg) != 0x00) return false;
  }
  return true;
}

bool Lm87Scan() {
  bool found = false;
  for (unsigned a = kLm87FirstAddress; a <= kLm87LastAddress; ++a) {
    const auto address = static_cast<std::uint8_t>(a);
    if (!IsLm87(address)) continue;
    if (AddChip(Model(chip_kind::kLm87), kBusSmbus, address)) found = true;
  }
  return found;
}

void UnbindChipSlots() {
  for (std::size_t i = 0; i < kSlotCount; ++i) {
    if (KindOfSlot(i) != SlotKind::kDisk) Param.Slots[i].Chip = kNotBound;
  }
  for (FanControlRec& f : Param.FanControl) f.PwmOutput = kNotBound;
}

}  // namespace

bool WinbondModel(std::uint8_t id, std::uint8_t bus, std::uint8_t address) {
  LogWrite("Detect Winbond model...");
  const ChipModel* model = FindWinbondModel(id);
  if (model == nullptr) return false;
  LogWrite("found " + std::string(model->name));
  if (ChipList.Count >= kMaxChips) return false;
  for (std::uint8_t k = 0; k < model->PwmCount() && k < kFanControlCount; ++k)
    Param.FanControl[k].PwmOutput = k;
  AddChip(*model, bus, address);
  return true;
}

bool IsaSearch() {
  LogWrite("ISA search windbond...");
  WinbondSeen = false;
  bool result = false;
  const auto held = static_cast<std::uint8_t>(IsaRead(kWinbondBankReg));

  const int high = IsaVendorByte(kVendorHighSelect);
  LogWrite("ISA reg $4F(l) =" + Hex2(static_cast<unsigned>(high)));
  if (high == 0x5C) {
    const int low = IsaVendorByte(kVendorLowSelect);
    LogWrite("ISA reg $4F(h) =" + Hex2(static_cast<unsigned>(low)));
    if (low == 0xA3) {
      WinbondSeen = true;
      const int id = IsaRead(kChipIdReg);
      LogWrite("ISA winbond found id=" + Hex2(static_cast<unsigned>(id)));
      result = WinbondModel(static_cast<std::uint8_t>(id), kBusIsa, 0);
    }
  }

  if (IsaAsus(Model(chip_kind::kAs99127fRev1), "ISA search asus...", "ISA asus found id=")) result = true;
  if (IsaAsus(Model(chip_kind::kAsb100), "ISA search asb...", "ISA asb found id=")) result = true;

  IsaWrite(kWinbondBankReg, held);
  return result;
}

// ITE's vendor id in 0x58 makes it an ITE chip; 0x5B tells the IT8712F from the
// IT8705, which has no id of its own there.
bool IteSearch() {
  const std::span<const ChipModel> ite = IteModels();
  if (IsaRead(kChipIdReg) != ite.front().vendor) return false;
  const int id = IsaRead(kIteIdReg);
  const ChipModel* found = &ite.back();
  for (const ChipModel& m : ite) {
    if (m.chipId == id) found = &m;
  }
  return AddChip(*found, kBusIsa, 0);
}

bool SmbusChipScan() {
  const std::uint8_t a = kAsusSmbusAddress;
  bool result = false;
  int high = -1;
  int low = -1;
  if (SmbusWriteByte(a, kWinbondBankReg, kVendorHighSelect) == 0) high = SmbRead(a, kVendorIdReg);
  // The vendor bytes must each be one of the ASUS vendors' (0x5CA3 is Winbond's as well).
  const std::span<const ChipModel> asus = AsusModels();
  const auto vendorByte = [&](int value, int shift) {
    for (const ChipModel& m : asus) {
      if (value == ((m.vendor >> shift) & 0xFF)) return true;
    }
    return false;
  };
  if (vendorByte(high, 8)) {
    if (SmbusWriteByte(a, kWinbondBankReg, kVendorLowSelect) == 0) low = SmbRead(a, kVendorIdReg);
  }
  if (vendorByte(low, 0)) {
    const auto vendor = static_cast<std::uint16_t>(high * 256 + low);
    const int id = SmbRead(a, kChipIdReg);
    bool asusId = false;
    for (const ChipModel& m : asus) {
      if (id != m.chipId) continue;
      asusId = true;
      if (m.vendor == vendor) result = AddChip(m, kBusSmbus, a);
    }
    if (id >= 0 && !asusId && vendor == kWinbondVendor) {
      result = WinbondModel(static_cast<std::uint8_t>(id), kBusSmbus, a);
    }
  }
  if (result) return true;
  return Lm87Scan();
}

bool LmScan() {
  bool result = false;
  if (IsLm90(kLm90Address) && AddChip(Model(chip_kind::kLm90), kBusSmbus, kLm90Address)) result = true;
  for (unsigned addr = kLm75FirstAddress; addr <= kLm75LastAddress; ++addr) {
    const auto address = static_cast<std::uint8_t>(addr);
    if (!IsLm75(address)) continue;
    // The row binds Aux; once Aux is bound, the Cpu slot takes the sensor instead.
    const ChipModel& lm75 = Model(chip_kind::kLm75);
    DefaultBinding binding = lm75.bindings.front();
    if (Param.Slots[binding.slot].Chip != kNotBound) binding.slot = kSlotCpu;
    if (AddChip(lm75, kBusSmbus, address, {&binding, 1})) result = true;
  }
  return result;
}

bool DetectChips(bool direct) {
  LogWrite("Search start...");
  UnbindChipSlots();
  ChipList.Count = 0;
  ResetKernelChips();

  bool isaFound = false;
  WinbondSeen = false;
  if (direct && PortRangeFree(IsaIndexPort, IsaIndexPort + 1, "the ISA pair")) {
    BusLock lock(IsaMutex);
    if (lock.owned()) {
      isaFound = IsaSearch();
      if (!isaFound) isaFound = IteSearch();
    }
  }

  if (!isaFound && WinbondSeen) {
    AddChip(WinbondUnknownModel(), kBusIsa, 0);
    isaFound = true;
  }

  bool smbusFound = false;
  if (direct && FindSmbusBase()) {
    BusLock lock(SmbusMutex);
    if (lock.owned()) {
      if (!isaFound) smbusFound = SmbusChipScan();
      if (LmScan()) smbusFound = true;
    }
  }

  const bool kernelFound = KernelSearch();

  UpdateCycle();
  return isaFound || smbusFound || kernelFound;
}
