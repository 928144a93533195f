// SPDX-License-Identifier: Apache-2.0
#include "tests/smart/smart_fixture.h"

#include <unistd.h>

#include <filesystem>
#include <sstream>

#include <nlohmann/json.hpp>

#include "emulator/board.h"
#include "emulator/disks.h"
#include "platform/message_box.h"
#include "platform/ports.h"
#include "platform/system.h"
#include "settings/defaults.h"
#include "settings/installdir.h"
#include "settings/log.h"
#include "settings/param.h"
#include "settings/switches.h"
#include "smart/service_notice.h"
#include "smart/smart_access.h"

namespace {

class RecordingFile final : public platform::DeviceFile {
 public:
  RecordingFile(std::unique_ptr<platform::DeviceFile> inner, std::string name,
                std::shared_ptr<DeviceRecord> record)
      : inner_(std::move(inner)), name_(std::move(name)), record_(std::move(record)) {}
  platform::DiskBus Bus() const override { return inner_->Bus(); }
  platform::WinError Ata(const platform::AtaCommand& command, platform::AtaReturned& returned) override {
    record_->requests.push_back({name_, command.registers.command, command.registers.features, command.drive,
                                 command.direction == platform::AtaDirection::kIn ? command.data.size() : 0});
    return inner_->Ata(command, returned);
  }
  platform::WinError NvmeAdmin(const platform::NvmeAdminCommand& command,
                               platform::NvmeCompletion& completion) override {
    return inner_->NvmeAdmin(command, completion);
  }

 private:
  std::unique_ptr<platform::DeviceFile> inner_;
  std::string name_;
  std::shared_ptr<DeviceRecord> record_;
};

class RecordingBackend final : public platform::DeviceBackend {
 public:
  RecordingBackend(std::unique_ptr<platform::DeviceBackend> inner, std::shared_ptr<DeviceRecord> record)
      : inner_(std::move(inner)), record_(std::move(record)) {}
  std::unique_ptr<platform::DeviceFile> Open(std::string_view name, platform::WinError& err) override {
    record_->opens.emplace_back(name);
    auto file = inner_->Open(name, err);
    if (!file) return nullptr;
    return std::make_unique<RecordingFile>(std::move(file), std::string(name), record_);
  }

 private:
  std::unique_ptr<platform::DeviceBackend> inner_;
  std::shared_ptr<DeviceRecord> record_;
};

}  // namespace

bool RunningAsRoot() {
  return ::geteuid() == 0;
}

void SmartTest::SetUp() {
  TempRootTest::SetUp();
  std::filesystem::permissions(install_.path(), std::filesystem::perms::all);
  InstallDir = install_.path();
  Param = {};
  SetDefaults();
  DiskList = {};
  CloseSmart();
  messageBoxes_.clear();
  notices_ = 0;
  platform::SetMessageBoxPresenter(
      [this](std::string_view caption, std::string_view text, platform::MessageBoxIcon icon) {
        messageBoxes_.push_back(std::string(caption) + "|" + std::string(text) + "|" +
                                std::to_string(static_cast<int>(icon)));
      });
  SetServiceNoticePresenter([this] { ++notices_; });
  // No disk of the machine is touched unless a test asks for a board.
  UseBoard("nt", "[]");
  DebugMode = true;
  LogOpen();
}

void SmartTest::TearDown() {
  LogClose();
  DebugMode = false;
  CloseSmart();
  platform::SetMessageBoxPresenter(nullptr);
  SetServiceNoticePresenter(nullptr);
  platform::SetDeviceBackend(nullptr);
  platform::SetPortBackend(nullptr);
  platform::ClearEmulatedPlatformId();
  TempRootTest::TearDown();
}

void SmartTest::UseBoard(const std::string& os, const std::string& disksJson) {
  std::string error;
  auto board =
      emulator::LoadBoardText(R"({"os": ")" + os + R"(", "disks": )" + disksJson + "}", "test board", error);
  ASSERT_TRUE(board) << error;
  emulator::InstallBoardBackends(board);
  // The same disks again, with a recorder between them and the program.
  std::vector<emulator::DiskConfig> disks;
  ASSERT_TRUE(emulator::ParseDisks(nlohmann::json::parse(disksJson), disks, error)) << error;
  devices_ = std::make_shared<DeviceRecord>();
  platform::SetDeviceBackend(
      std::make_unique<RecordingBackend>(emulator::MakeDiskBackend(std::move(disks), os == "9x"), devices_));
}

std::vector<std::string> SmartTest::LogLines() {
  LogClose();
  std::vector<std::string> lines;
  std::istringstream in(ReadFileText(install_.File("debug.txt")));
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::size_t at = line.find("     ");
    line = at == std::string::npos ? line : line.substr(at + 5);
    if (line != "Log opened" && line != "Log closed") lines.push_back(line);
  }
  return lines;
}
