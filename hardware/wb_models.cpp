// The Winbond model table and the default binding groups of detection.
#include <array>

#include "hardware/chipkind.h"
#include "hardware/detect.h"

namespace {

// Group W9; its last two bindings (+5VSB, +VBAT) are left out for the W83781D.
constexpr DefaultBinding kW9[] = {
    {kSlotCpu, 2},    {kSlotSys, 1},    {kSlotAux, 3},    {kSlotVCoreA, 1},   {kSlotVCoreB, 2},
    {kSlot3V3, 3},    {kSlot5V, 4},     {kSlot12V, 5},    {kSlotMinus12V, 6}, {kSlotMinus5V, 7},
    {kSlotCpuFan, 1}, {kSlotSysFan, 2}, {kSlotAuxFan, 3}, {kSlot5VSB, 8},     {kSlotVBat, 9},
};
constexpr std::span<const DefaultBinding> kW9NoStandby = std::span<const DefaultBinding>(kW9).first(13);

// Group AS99127F: Cpu and Aux stay unbound.
constexpr DefaultBinding kAs99127f[] = {
    {kSlotSys, 1},    {kSlotVCoreA, 1}, {kSlotVCoreB, 2},   {kSlot3V3, 3},
    {kSlot5V, 4},     {kSlot12V, 5},    {kSlotMinus12V, 6}, {kSlotMinus5V, 7},
    {kSlotCpuFan, 1}, {kSlotSysFan, 2}, {kSlotAuxFan, 3},
};

constexpr DefaultBinding kW83783S[] = {
    {kSlotCpu, 2},    {kSlotSys, 1},    {kSlotVCoreA, 1},   {kSlot3V3, 2},
    {kSlot5V, 3},     {kSlot12V, 4},    {kSlotMinus12V, 5}, {kSlotMinus5V, 6},
    {kSlotCpuFan, 1}, {kSlotSysFan, 2}, {kSlotAuxFan, 3},
};
constexpr DefaultBinding kW83697HF[] = {
    {kSlotCpu, 2},  {kSlotSys, 1},  {kSlotVCoreA, 1},   {kSlot3V3, 2},
    {kSlot5V, 3},   {kSlot12V, 4},  {kSlotMinus12V, 5}, {kSlotMinus5V, 6},
    {kSlot5VSB, 7}, {kSlotVBat, 8}, {kSlotCpuFan, 1},   {kSlotSysFan, 2},
};
constexpr DefaultBinding kW83627THF[] = {
    {kSlotCpu, 2},      {kSlotSys, 1},  {kSlotAux, 3},  {kSlotVCoreA, 1}, {kSlot3V3, 2},    {kSlot5V, 3},
    {kSlotMinus12V, 4}, {kSlot5VSB, 5}, {kSlotVBat, 6}, {kSlotCpuFan, 1}, {kSlotSysFan, 2}, {kSlotAuxFan, 3},
};
constexpr DefaultBinding kW83627EHF[] = {
    {kSlotCpu, 2},    {kSlotSys, 1},     {kSlotAux, 3},     {kSlotVCoreA, 1}, {kSlot12V, 2},
    {kSlot3V3, 3},    {kSlot5VSB, 4},    {kSlotVBat, 5},    {kSlotCpuFan, 1}, {kSlotSysFan, 2},
    {kSlotAuxFan, 3}, {kSlotCpuFan2, 4}, {kSlotSysFan2, 5},
};
constexpr DefaultBinding kW83637HF[] = {
    {kSlotCpu, 2},    {kSlotSys, 1},    {kSlotAux, 3},      {kSlotVCoreA, 1}, {kSlot12V, 2},
    {kSlot3V3, 3},    {kSlot5V, 4},     {kSlotMinus12V, 5}, {kSlot5VSB, 6},   {kSlotVBat, 7},
    {kSlotCpuFan, 1}, {kSlotSysFan, 2}, {kSlotAuxFan, 3},
};

constexpr WinbondModelInfo kModels[] = {
    {0x21, "W83627HF", 3, 9, 3, 2, kW9},
    {0x10, "W83781D", 3, 7, 3, 0, kW9NoStandby},
    {0x30, "W83782D", 3, 9, 3, 3, kW9},
    {0x40, "W83783S", 2, 6, 3, 2, kW83783S},
    {0x60, "W83697HF", 2, 8, 2, 2, kW83697HF},
    {0x90, "W83627THF", 3, 6, 3, 3, kW83627THF},
    {0xA1, "W83627EHF", 3, 5, 5, 4, kW83627EHF},
    {0x80, "W83637HF", 3, 7, 3, 3, kW83637HF},
    {0x31, "AS99127F rev2", 1, 7, 3, 0, kAs99127f},
};

}  // namespace

const WinbondModelInfo* FindWinbondModel(std::uint8_t id) {
  for (const WinbondModelInfo& m : kModels) {
    if (m.id == id) return &m;
  }
  return nullptr;
}

std::span<const DefaultBinding> As99127fBindings() {
  return kAs99127f;
}
