#include "hardware/detect.h"

#include <string>

#include "hardware/bus_lock.h"
#include "hardware/chipkind.h"
#include "hardware/portio.h"
#include "hardware/smbus.h"
#include "hardware/update.h"
#include "settings/chiplist.h"
#include "settings/log.h"

bool WinbondSeen = false;

namespace {

// Counts offered to the user: temperatures, voltages, fans, PWM outputs.
struct Counts {
  std::uint8_t temps, volts, fans, pwms;
};
constexpr Counts kAsusCounts = {1, 7, 3, 0};
constexpr Counts kIteCounts = {3, 1, 3, 0};
constexpr Counts kUnknownCounts = {3, 0, 2, 0};
constexpr Counts kLm87Counts = {2, 3, 2, 0};
constexpr Counts kLm90Counts = {2, 0, 0, 0};
constexpr Counts kLm75Counts = {1, 0, 0, 0};

constexpr DefaultBinding kUnknownBindings[] = {
    {kSlotCpu, 2}, {kSlotSys, 1}, {kSlotAux, 3}, {kSlotCpuFan, 1}, {kSlotSysFan, 2}};
constexpr DefaultBinding kIteBindings[] = {{kSlotCpu, 2},   {kSlotSys, 1},    {kSlotAux, 3},
                                           {kSlotVBat, 1},  {kSlotCpuFan, 1}, {kSlotSysFan, 2},
                                           {kSlotAuxFan, 3}};
constexpr DefaultBinding kLm87Bindings[] = {{kSlotCpu, 1}, {kSlotSys, 2},    {kSlot2V5, 1},   {kSlot5V, 2},
                                            {kSlot12V, 3}, {kSlotCpuFan, 1}, {kSlotSysFan, 2}};
constexpr DefaultBinding kLm90Bindings[] = {{kSlotCpu, 2}, {kSlotSys, 1}};

// The chips at SMBus address 0x2D that answer with chip id 0x31: vendor word,
// name and kind.
struct AsusVendor {
  std::uint16_t vendor;
  const char* name;
  std::uint16_t kind;
};
constexpr std::uint8_t kAsusChipId = 0x31;
constexpr AsusVendor kSmbusAsus[] = {
    {0x5CA3, "AS99127F rev2", chip_kind::kAs99127fRev2},
    {0x12C3, "AS99127F rev1", chip_kind::kAs99127fRev1},
    {0x0694, "ASB100", chip_kind::kAsb100},
};
constexpr std::uint16_t kWinbondVendor = 0x5CA3;
constexpr std::uint8_t kVendorHighSelect = 0x80;
constexpr std::uint8_t kVendorLowSelect = 0x00;

constexpr std::uint8_t kIteIdReg = 0x5B;
constexpr std::uint8_t kIteVendor = 0x12;

constexpr std::uint8_t kLm90IdRegs[] = {0xFE, 0xFF};
constexpr std::uint8_t kLm90Ids[] = {0x01, 0x21};
constexpr std::uint8_t kLm75ValueRegs[] = {0x00, 0x01, 0x02, 0x03};  // any value but 0xFF
constexpr std::uint8_t kLm75ZeroRegs[] = {0x10, 0x11};               // must read 0x00

void Bind(std::span<const DefaultBinding> bindings, std::uint8_t chip) {
  for (const DefaultBinding& b : bindings) {
    Param.Slots[b.slot].Chip = chip;
    Param.Slots[b.slot].Sensor = b.sensor;
  }
}

// Appends an entry to ChipList with its default bindings; null when the list is
// already full, in which case nothing is added or bound.
ChipEntry* AddChip(const std::string& name, std::uint16_t kind, std::uint8_t bus, std::uint8_t address,
                   const Counts& counts, std::span<const DefaultBinding> bindings) {
  const std::uint8_t n = ChipList.Count;
  if (n >= kMaxChips) return nullptr;
  ChipEntry& e = ChipList.Chips[n];
  e = ChipEntry{};
  e.Name = name.substr(0, kMaxChipName);
  e.Kind = kind;
  e.Bus = bus;
  e.SmbAddress = address;
  e.TempCount = counts.temps;
  e.VoltCount = counts.volts;
  e.FanCount = counts.fans;
  e.PwmCount = counts.pwms;
  Bind(bindings, n);
  ChipList.Count = static_cast<std::uint8_t>(n + 1);
  return &e;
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

// ASUS on the ISA pair: vendor bytes high/low, then chip id 0x31.
bool IsaAsus(std::uint8_t high, std::uint8_t low, const char* searchLine, const char* foundLine,
             const char* name, std::uint16_t kind) {
  LogWrite(searchLine);
  if (IsaVendorByte(kVendorHighSelect) != high) return false;
  if (IsaVendorByte(kVendorLowSelect) != low) return false;
  const int id = IsaRead(kChipIdReg);
  LogWrite(std::string(foundLine) + Hex2(static_cast<unsigned>(id)));
  if (id != kAsusChipId) return false;
  return AddChip(name, kind, kBusIsa, 0, kAsusCounts, As99127fBindings()) != nullptr;
}

int SmbRead(std::uint8_t address, std::uint8_t reg) {
  return SmbusReadByte(address, reg);
}

// The LM87 identification test of one address; any failed read fails it.
bool IsLm87(std::uint8_t address) {
  return SmbRead(address, kLm87CompanyIdReg) == kLm87CompanyId &&
         SmbRead(address, kLm87RevisionReg) == kLm87Revision;
}

bool IsLm90(std::uint8_t address) {
  for (std::size_t i = 0; i < std::size(kLm90IdRegs); ++i) {
    if (SmbRead(address, kLm90IdRegs[i]) != kLm90Ids[i]) return false;
  }
  return true;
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
    if (AddChip("LM87", chip_kind::kLm87, kBusSmbus, address, kLm87Counts, kLm87Bindings) != nullptr) {
      found = true;
    }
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
  const WinbondModelInfo* model = FindWinbondModel(id);
  if (model == nullptr) return false;
  LogWrite("found " + std::string(model->name));
  const std::uint8_t n = ChipList.Count;
  if (n >= kMaxChips) return false;
  for (std::uint8_t k = 0; k < model->pwms && k < kFanControlCount; ++k) Param.FanControl[k].PwmOutput = k;
  AddChip(std::string(model->name), id, bus, address, {model->temps, model->volts, model->fans, model->pwms},
          model->bindings);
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

  if (IsaAsus(0x12, 0xC3, "ISA search asus...", "ISA asus found id=", "AS99127F rev1",
              chip_kind::kAs99127fRev1)) {
    result = true;
  }
  if (IsaAsus(0x06, 0x94, "ISA search asb...", "ISA asb found id=", "ASB100", chip_kind::kAsb100)) {
    result = true;
  }

  IsaWrite(kWinbondBankReg, held);
  return result;
}

bool IteSearch() {
  if (IsaRead(kIteIdReg) != kIteVendor) return false;
  const int id = IsaRead(kChipIdReg);
  const char* name = id == 0x80 ? "ITE8712F" : id == 0x90 ? "ITE8705" : nullptr;
  if (name == nullptr) return false;
  return AddChip(name, static_cast<std::uint16_t>(0x4000 | id), kBusIsa, 0, kIteCounts, kIteBindings) !=
         nullptr;
}

bool SmbusChipScan() {
  const std::uint8_t a = kAsusSmbusAddress;
  bool result = false;
  int high = -1;
  int low = -1;
  if (SmbusWriteByte(a, kWinbondBankReg, kVendorHighSelect) == 0) high = SmbRead(a, kVendorIdReg);
  if (high == 0x5C || high == 0x12 || high == 0x06) {
    if (SmbusWriteByte(a, kWinbondBankReg, kVendorLowSelect) == 0) low = SmbRead(a, kVendorIdReg);
  }
  if (low == 0xA3 || low == 0xC3 || low == 0x94) {
    const auto vendor = static_cast<std::uint16_t>(high * 256 + low);
    const int id = SmbRead(a, kChipIdReg);
    if (id >= 0) {
      if (vendor == kWinbondVendor && id != kAsusChipId) {
        result = WinbondModel(static_cast<std::uint8_t>(id), kBusSmbus, a);
      } else if (id == kAsusChipId) {
        for (const AsusVendor& v : kSmbusAsus) {
          if (v.vendor != vendor) continue;
          result = AddChip(v.name, v.kind, kBusSmbus, a, kAsusCounts, As99127fBindings()) != nullptr;
        }
      }
    }
  }
  if (result) return true;
  return Lm87Scan();
}

bool LmScan() {
  bool result = false;
  if (IsLm90(kLm90Address) &&
      AddChip("LM90", chip_kind::kLm90, kBusSmbus, kLm90Address, kLm90Counts, kLm90Bindings) != nullptr) {
    result = true;
  }
  for (unsigned addr = kLm75FirstAddress; addr <= kLm75LastAddress; ++addr) {
    const auto address = static_cast<std::uint8_t>(addr);
    if (!IsLm75(address)) continue;
    const SlotIndex slot = Param.Slots[kSlotAux].Chip == kNotBound ? kSlotAux : kSlotCpu;
    const DefaultBinding binding[] = {{slot, 1}};
    if (AddChip("LM75", chip_kind::kLm75, kBusSmbus, address, kLm75Counts, binding) != nullptr) result = true;
  }
  return result;
}

bool DetectChips() {
  LogWrite("Search start...");
  UnbindChipSlots();
  ChipList.Count = 0;

  bool isaFound = false;
  WinbondSeen = false;
  {
    BusLock lock(IsaMutex);
    if (lock.owned()) {
      isaFound = IsaSearch();
      if (!isaFound) isaFound = IteSearch();
    }
  }

  if (!isaFound && WinbondSeen) {
    AddChip("Winbond Unknown", chip_kind::kWinbondUnknown, kBusIsa, 0, kUnknownCounts, kUnknownBindings);
    isaFound = true;
  }

  bool smbusFound = false;
  if (FindSmbusBase()) {
    BusLock lock(SmbusMutex);
    if (lock.owned()) {
      if (!isaFound) smbusFound = SmbusChipScan();
      if (LmScan()) smbusFound = true;
    }
  }

  UpdateCycle();
  return isaFound || smbusFound;
}
