#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

// NVMe admin commands as records, serialized field by field little-endian: the
// request the programs send under the request code kNvmeAdminCommand
// (platform/device.h) and the answer a drive gives. Every backend that stands
// for an NVMe drive (the machine's own, the emulated ones) reads requests with
// DecodeNvmeRequest and answers with WriteNvmeAnswer; nothing else passes.

// The three admin commands the programs send.
enum class NvmeOp : std::uint8_t {
  kIdentifyController,  // IDENTIFY, CNS 01h: 4096 bytes
  kGetPowerState,       // GET FEATURES, Power Management (02h), current value: no data
  kReadHealthLog,       // GET LOG PAGE, SMART / Health Information (02h), global: 512 bytes
};

inline constexpr std::uint8_t kNvmeAdminGetLogPage = 0x02;
inline constexpr std::uint8_t kNvmeAdminIdentify = 0x06;
inline constexpr std::uint8_t kNvmeAdminGetFeatures = 0x0A;
inline constexpr std::uint32_t kNvmeCnsController = 0x01;
inline constexpr std::uint32_t kNvmeFeaturePowerManagement = 0x02;
inline constexpr std::uint32_t kNvmeLogHealth = 0x02;
inline constexpr std::uint32_t kNvmeGlobalNamespace = 0xFFFFFFFF;

inline constexpr std::size_t kNvmeIdentifySize = 4096;
inline constexpr std::size_t kNvmeHealthLogSize = 512;

// The request, 20 bytes:
//   0 opcode (1), 1 flags (1, 0), 2 reserved (2), 4 nsid (4), 8 cdw10 (4),
//   12 cdw11 (4), 16 data length (4).
struct NvmeAdminRequest {
  std::uint8_t opcode = 0;
  std::uint32_t nsid = 0;
  std::uint32_t cdw10 = 0;
  std::uint32_t cdw11 = 0;
  std::uint32_t dataLength = 0;
};
inline constexpr std::size_t kNvmeRequestSize = 20;

// The answer: 0 result (4, dword 0 of the completion), 4 the data (its length).
inline constexpr std::size_t kNvmeAnswerHeaderSize = 4;
inline constexpr std::size_t kNvmeAnswerMaxSize = kNvmeAnswerHeaderSize + kNvmeIdentifySize;

NvmeAdminRequest MakeNvmeRequest(NvmeOp op);
void SerializeNvmeRequest(const NvmeAdminRequest& request, std::span<std::uint8_t, kNvmeRequestSize> out);
NvmeAdminRequest ParseNvmeRequest(std::span<const std::uint8_t> bytes);

// The command a request sent under a request code asks for: the code must be
// kNvmeAdminCommand and every field the one of the command (an exact match).
// Nothing for a short request or any other command.
std::optional<NvmeOp> DecodeNvmeRequest(std::uint32_t code, std::span<const std::uint8_t> in);

// The data length of a command and the size of its answer.
std::size_t NvmeDataSize(NvmeOp op);
std::size_t NvmeAnswerSize(NvmeOp op);

// Writes the answer into out (at least NvmeAnswerSize bytes): the result, then the data.
void WriteNvmeAnswer(std::span<std::uint8_t> out, std::uint32_t result, std::span<const std::uint8_t> data);
