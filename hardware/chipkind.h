// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>

// Kind codes of ChipEntry: which readout applies to a listed chip. Kinds below
// 0x00FF are the Winbond chip ids themselves (the id read from register 0x58).
namespace chip_kind {
inline constexpr std::uint16_t kW83781D = 0x0010;
inline constexpr std::uint16_t kW83627HF = 0x0021;
inline constexpr std::uint16_t kW83782D = 0x0030;
inline constexpr std::uint16_t kAs99127fIsa = 0x0031;  // "AS99127F rev2" seen on the ISA pair
inline constexpr std::uint16_t kW83783S = 0x0040;
inline constexpr std::uint16_t kW83697HF = 0x0060;
inline constexpr std::uint16_t kW83637HF = 0x0080;
inline constexpr std::uint16_t kW83627THF = 0x0090;
inline constexpr std::uint16_t kW83627EHF = 0x00A1;
inline constexpr std::uint16_t kWinbondUnknown = 0x00FF;
inline constexpr std::uint16_t kAs99127fRev1 = 0x4000;
inline constexpr std::uint16_t kAsb100 = 0x4001;
inline constexpr std::uint16_t kLm87 = 0x4002;
inline constexpr std::uint16_t kAs99127fRev2 = 0x4003;  // the SMBus one at 0x2D
inline constexpr std::uint16_t kIte8712F = 0x4080;
inline constexpr std::uint16_t kIte8705 = 0x4090;
inline constexpr std::uint16_t kLm90 = 0x8002;
inline constexpr std::uint16_t kLm75 = 0x8003;

// 0xC000..0xC0FF: devices of the kernel's hwmon drivers (Bus 3), one kind per
// row of the driver table (kernel_drivers.cpp); a driver without a row is
// kKernelOther.
inline constexpr std::uint16_t kKernelFirst = 0xC000;
inline constexpr std::uint16_t kKernelK10temp = 0xC001;
inline constexpr std::uint16_t kKernelCoretemp = 0xC002;
inline constexpr std::uint16_t kKernelNct67 = 0xC003;
inline constexpr std::uint16_t kKernelIt87 = 0xC004;
inline constexpr std::uint16_t kKernelW83627ehf = 0xC005;
inline constexpr std::uint16_t kKernelW83627hf = 0xC006;
inline constexpr std::uint16_t kKernelW83781d = 0xC007;
inline constexpr std::uint16_t kKernelAsb100 = 0xC008;
inline constexpr std::uint16_t kKernelLm87 = 0xC009;
inline constexpr std::uint16_t kKernelLm90 = 0xC00A;
inline constexpr std::uint16_t kKernelLm75 = 0xC00B;
inline constexpr std::uint16_t kKernelLm85 = 0xC00C;
inline constexpr std::uint16_t kKernelDisk = 0xC0FE;  // drivetemp, nvme: never listed as chips
inline constexpr std::uint16_t kKernelOther = 0xC0FF;
inline constexpr std::uint16_t kKernelLast = 0xC0FF;
}  // namespace chip_kind

// Register 0x4E of the Winbond family: bank select for 0x50..0x5F, and the
// byte select of the vendor id in 0x4F (0x80 high byte, 0x00 low byte).
inline constexpr std::uint8_t kWinbondBankReg = 0x4E;
inline constexpr std::uint8_t kVendorIdReg = 0x4F;
inline constexpr std::uint8_t kChipIdReg = 0x58;
