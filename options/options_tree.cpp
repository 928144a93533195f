// SPDX-License-Identifier: Apache-2.0
#include "options/options_tree.h"

#include <algorithm>
#include <array>

#include "settings/chiplist.h"

namespace {

constexpr std::array<const char*, kTreeRootCount> kRootTexts = {"General", "Temperatures", "Voltages",
                                                                "Fans"};
constexpr std::array<int, kTreeRootCount> kRootImages = {kImageGeneral, kImageTemperatures, kImageVoltages,
                                                         kImageFans};
// Images of the Cpu, Sys and Aux nodes.
constexpr std::array<int, 3> kBoardTempImages = {kImageCpu, kImageSys, kImageAux};

constexpr int kMaxDiskNodes = static_cast<int>(kDiskSlotCount);

bool Bound(const ParamRecord& p, std::size_t slot) {
  return p.Slots[slot].Chip != kNotBound;
}

}  // namespace

const char* RootText(TreeRoot root) {
  return kRootTexts[static_cast<std::size_t>(root)];
}

int RootImage(TreeRoot root) {
  return kRootImages[static_cast<std::size_t>(root)];
}

std::size_t ValidChipCount() {
  return std::min<std::size_t>(ChipList.Count, kMaxChips);
}

KindCounts ComputeKindCounts(int diskCount) {
  KindCounts c;
  for (std::size_t i = 0; i < ValidChipCount(); ++i) {
    const ChipEntry& e = ChipList.Chips[i];
    c.temps += e.TempCount;
    c.volts += e.VoltCount;
    c.fans += e.FanCount;
  }
  c.temps += std::clamp(diskCount, 0, kMaxDiskNodes);
  return c;
}

TreeChildren BuildTreeChildren(const ParamRecord& p, int diskCount) {
  TreeChildren t;
  for (std::size_t slot = kFirstFanSlot; slot < kSlotCount; ++slot) {
    if (Bound(p, slot)) t.fans.push_back({kSlotNames[slot], kImageFans});
  }
  for (std::size_t slot = kFirstVoltSlot; slot < kFirstFanSlot; ++slot) {
    if (Bound(p, slot)) t.voltages.push_back({kSlotNames[slot], kImageVoltages});
  }
  for (std::size_t slot = kSlotCpu; slot <= kSlotAux; ++slot) {
    if (Bound(p, slot)) t.temperatures.push_back({kSlotNames[slot], kBoardTempImages[slot]});
  }
  const std::vector<TreeNode> disks = DiskNodes(diskCount);
  t.temperatures.insert(t.temperatures.end(), disks.begin(), disks.end());
  return t;
}

std::vector<TreeNode> DiskNodes(int diskCount) {
  std::vector<TreeNode> nodes;
  const int disks = std::clamp(diskCount, 0, kMaxDiskNodes);
  for (int k = 0; k < disks; ++k) nodes.push_back({"HD" + std::to_string(k), kImageDisk});
  return nodes;
}

std::optional<std::size_t> SlotOfNodeText(std::string_view text) {
  for (std::size_t slot = 0; slot < kSlotCount; ++slot) {
    if (text == kSlotNames[slot]) return slot;
  }
  return std::nullopt;
}

std::optional<std::size_t> FanRecordOfSlot(std::size_t slot) {
  if (slot < kFirstFanSlot || slot >= kSlotCount) return std::nullopt;
  return slot - kFirstFanSlot;
}

PageKind PageKindOfNode(TreeRoot root, std::string_view text) {
  switch (root) {
    case TreeRoot::kVoltages:
      return PageKind::kVolt;
    case TreeRoot::kFans:
      return PageKind::kFan;
    default:
      return text.starts_with("HD") ? PageKind::kDisk : PageKind::kTemp;
  }
}

std::string GroupPageLabel(TreeRoot root, const KindCounts& counts) {
  int count = 0;
  switch (root) {
    case TreeRoot::kTemperatures:
      count = counts.temps;
      break;
    case TreeRoot::kVoltages:
      count = counts.volts;
      break;
    case TreeRoot::kFans:
      count = counts.fans;
      break;
    case TreeRoot::kGeneral:
      return {};
  }
  return count != 0 ? std::string() : std::string("Sensors not found");
}
