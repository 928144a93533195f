// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "settings/param.h"

// The options dialog's tree as data: which nodes it holds, what a node stands
// for and which page a click on it opens. The dialog copies this into its tree
// widget; nothing here touches a widget.

enum class PageKind { kTemp, kDisk, kVolt, kFan };

// The four roots, in tree order, and their texts.
enum class TreeRoot { kGeneral, kTemperatures, kVoltages, kFans };
inline constexpr std::size_t kTreeRootCount = 4;
const char* RootText(TreeRoot root);

// Image indexes of the nine icons (index 4 belongs to no node).
inline constexpr int kImageGeneral = 0;
inline constexpr int kImageTemperatures = 1;
inline constexpr int kImageVoltages = 2;
inline constexpr int kImageFans = 3;
inline constexpr int kImageUnused = 4;
inline constexpr int kImageCpu = 5;
inline constexpr int kImageSys = 6;
inline constexpr int kImageAux = 7;
inline constexpr int kImageDisk = 8;
inline constexpr int kImageCount = 9;
int RootImage(TreeRoot root);

// Sensors offered per kind, counted when the dialog is created and again when
// the disks come later: the temperatures of the listed chips plus the disks,
// their voltages, their fans.
struct KindCounts {
  int temps = 0;
  int volts = 0;
  int fans = 0;
};
KindCounts ComputeKindCounts(int diskCount);

struct TreeNode {
  std::string text;
  int image = 0;
};

// The children of each root, in tree order: Cpu, Sys and Aux when bound, then
// HD0 .. HD(diskCount-1); each voltage and fan slot that is bound.
struct TreeChildren {
  std::vector<TreeNode> temperatures;
  std::vector<TreeNode> voltages;
  std::vector<TreeNode> fans;
};
TreeChildren BuildTreeChildren(const ParamRecord& p, int diskCount);
// HD0 .. HD(diskCount-1), the temperatures' last children.
std::vector<TreeNode> DiskNodes(int diskCount);

// The slot a sensor node's text names, and the fan-control record of a fan node.
std::optional<std::size_t> SlotOfNodeText(std::string_view text);
std::optional<std::size_t> FanRecordOfSlot(std::size_t slot);

// The page kind of a child of `root` with this text.
PageKind PageKindOfNode(TreeRoot root, std::string_view text);

// The group page's label for a root: "Sensors not found" when its kind has no
// sensor, else empty.
std::string GroupPageLabel(TreeRoot root, const KindCounts& counts);

// The number of listed chips, never more than the list holds.
std::size_t ValidChipCount();
