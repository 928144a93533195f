// SPDX-License-Identifier: Apache-2.0
#include "platform/ata_passthrough.h"

#include <algorithm>
#include <string_view>

namespace platform {

namespace {

constexpr std::uint8_t kPassThrough16 = 0x85;
// Byte 2 of the command block.
constexpr std::uint8_t kCheckCondition = 0x20;
constexpr std::uint8_t kDirectionIn = 0x08;
constexpr std::uint8_t kLengthInBlocks = 0x04;
constexpr std::uint8_t kLengthInSectorCount = 0x02;

constexpr std::uint8_t kAtaStatusDescriptor = 0x09;
constexpr std::uint8_t kAtaStatusDescriptorLength = 0x0C;

}  // namespace

std::array<std::uint8_t, 16> MakeAtaPassThrough16(const AtaTaskFile& tf, AtaProtocol protocol,
                                                  bool checkCondition) {
  std::array<std::uint8_t, 16> cdb{};
  cdb[0] = kPassThrough16;
  cdb[1] = static_cast<std::uint8_t>(static_cast<std::uint8_t>(protocol) << 1);
  std::uint8_t flags = checkCondition ? kCheckCondition : 0;
  if (protocol == AtaProtocol::kPioDataIn) flags |= kDirectionIn | kLengthInBlocks | kLengthInSectorCount;
  cdb[2] = flags;
  cdb[4] = tf.features;
  cdb[6] = tf.count;
  cdb[8] = tf.lbaLow;
  cdb[10] = tf.lbaMid;
  cdb[12] = tf.lbaHigh;
  cdb[13] = tf.device;
  cdb[14] = tf.command;
  return cdb;
}

std::optional<AtaReturned> ParseAtaSense(std::span<const std::uint8_t> sense) {
  if (sense.empty()) return std::nullopt;
  const std::uint8_t response = sense[0] & 0x7F;
  if (response == 0x72 || response == 0x73) {
    if (sense.size() < 8) return std::nullopt;
    const std::size_t end = std::min<std::size_t>(sense.size(), 8u + sense[7]);
    std::size_t at = 8;
    while (at + 2 <= end) {
      const std::size_t length = 2u + sense[at + 1];
      if (at + length > end) break;
      if (sense[at] == kAtaStatusDescriptor && sense[at + 1] >= kAtaStatusDescriptorLength) {
        return AtaReturned{sense[at + 3], sense[at + 13], sense[at + 5]};
      }
      at += length;
    }
    return std::nullopt;
  }
  if (response == 0x70 || response == 0x71) {
    // Information field: error, status, device, count.
    if (sense.size() < 7) return std::nullopt;
    return AtaReturned{sense[3], sense[4], sense[6]};
  }
  return std::nullopt;
}

std::optional<AtaTaskFile> AtaPassingRegisters(const AtaCommand& command) {
  const AtaTaskFile& r = command.registers;
  const bool dataIn = command.direction == AtaDirection::kIn;
  if (r.command == kAtaIdentifyDevice && dataIn) {
    return AtaTaskFile{.count = 1, .lbaLow = 1, .command = kAtaIdentifyDevice};
  }
  if (r.command != kAtaSmart || r.lbaMid != kSmartLbaMid || r.lbaHigh != kSmartLbaHigh) return std::nullopt;
  const bool enable = r.features == kSmartEnableFeature && !dataIn;
  const bool readData = r.features == kSmartReadDataFeature && dataIn;
  if (!enable && !readData) return std::nullopt;
  return AtaTaskFile{.features = r.features,
                     .count = 1,
                     .lbaLow = 1,
                     .lbaMid = kSmartLbaMid,
                     .lbaHigh = kSmartLbaHigh,
                     .command = kAtaSmart};
}

WinError ServeAtaCommand(AtaTransport& transport, const AtaCommand& command, AtaReturned& returned) {
  const std::optional<AtaTaskFile> tf = AtaPassingRegisters(command);
  if (!tf) return kErrorInvalidParameter;  // nothing else reaches the disk
  const bool wantsData = command.direction == AtaDirection::kIn;
  if (wantsData && command.data.size() < kAtaBlockSize) return kErrorInsufficientBuffer;

  {
    // Every command asks first: a disk in standby is never woken, by a scan either.
    AtaReturned mode;
    const auto cdb =
        MakeAtaPassThrough16(AtaTaskFile{.command = kAtaCheckPowerMode}, AtaProtocol::kNonData, true);
    if (const WinError err = transport.Send(cdb, {}, mode); err != kErrorSuccess) return err;
    if (IsStandbyPowerMode(mode.count)) return kErrorNotReady;
  }

  const std::span<std::uint8_t> page =
      wantsData ? command.data.first(kAtaBlockSize) : std::span<std::uint8_t>();
  AtaReturned regs;
  const auto cdb =
      MakeAtaPassThrough16(*tf, wantsData ? AtaProtocol::kPioDataIn : AtaProtocol::kNonData, false);
  if (const WinError err = transport.Send(cdb, page, regs); err != kErrorSuccess) return err;
  returned = regs;
  return kErrorSuccess;
}

bool IsStandbyPowerMode(std::uint8_t count) {
  // 00h standby, 01h standby_y, 40h/41h NV cache power mode with the spindle down.
  return count == 0x00 || count == 0x01 || count == 0x40 || count == 0x41;
}

namespace {

// The kind of a disk's block device name, in drive order; -1 for no disk.
int DiskNameKind(const std::string& name) {
  if (name.size() >= 3 && name.starts_with("hd")) return 0;
  if (name.size() >= 3 && name.starts_with("sd")) return 1;
  if (NvmeControllerOf(name)) return 2;
  return -1;
}

bool AllDigits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

std::optional<std::string> NvmeControllerOf(const std::string& blockName) {
  constexpr std::string_view kPrefix = "nvme";
  constexpr std::string_view kNamespace1 = "n1";
  if (!blockName.starts_with(kPrefix) || !blockName.ends_with(kNamespace1)) return std::nullopt;
  if (blockName.size() <= kPrefix.size() + kNamespace1.size()) return std::nullopt;
  const std::string_view number = std::string_view(blockName).substr(
      kPrefix.size(), blockName.size() - kPrefix.size() - kNamespace1.size());
  if (!AllDigits(number)) return std::nullopt;
  return blockName.substr(0, blockName.size() - kNamespace1.size());
}

std::optional<std::string> DiskNameForDrive(std::vector<std::string> blockNames, unsigned n) {
  std::erase_if(blockNames, [](const std::string& name) { return DiskNameKind(name) < 0; });
  std::sort(blockNames.begin(), blockNames.end(), [](const std::string& a, const std::string& b) {
    // hd* before sd*, as the older IDE names, then NVMe; within one kind shorter names first.
    const int kindA = DiskNameKind(a);
    const int kindB = DiskNameKind(b);
    if (kindA != kindB) return kindA < kindB;
    if (a.size() != b.size()) return a.size() < b.size();
    return a < b;
  });
  if (n >= blockNames.size()) return std::nullopt;
  return blockNames[n];
}

}  // namespace platform
