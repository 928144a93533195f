// SPDX-License-Identifier: Apache-2.0
#include "emulator/board.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>

#include <cerrno>
#include <cstdlib>

#include "platform/ports.h"
#include "platform/system.h"
#include "tests/support/temp_root.h"

namespace {

using emulator::LoadBoardText;
using ::testing::HasSubstr;

struct BadBoard {
  const char* name;
  const char* json;
  const char* message;  // expected after "<file>: "
};

TEST(BoardLoaderTest, BadFilesSayWhereAndWhat) {
  const BadBoard cases[] = {
      {"malformed", "{\n  \"os\": \"nt\",,\n}", "line 2, column 14: "},
      {"top level not an object", "[1, 2]", "/: expected an object"},
      {"unknown top-level key", R"({"colour": "red"})", "/colour: unknown key"},
      {"unknown os", R"({"os": "xp"})", "/os: unknown value \"xp\" (\"nt\" or \"9x\")"},
      {"address above 0x77", R"({"smbus": [{"address": "0x78", "model": "registers"}]})",
       "/smbus/0/address: 0x78 is out of range 0x03..0x77"},
      {"address below 0x03", R"({"smbus": [{"address": 2, "model": "registers"}]})",
       "/smbus/0/address: 0x02 is out of range 0x03..0x77"},
      {"address missing", R"({"smbus": [{"model": "registers"}]})", "/smbus/0/address: missing"},
      {"two devices at one address",
       R"({"smbus": [{"address": "0x2D", "model": "registers"}, {"address": 45, "model": "registers"}]})",
       "/smbus/1/address: a second device at 0x2D"},
      {"unknown model", R"({"isa": {"model": "w99999"}})", "/isa/model: unknown model \"w99999\" (known: "},
      {"unknown chip key", R"({"isa": {"model": "registers", "volts": 3}})", "/isa/volts: unknown key"},
      {"number as text", R"({"chipset": {"smbus": {"io_base": "0x4G0"}}})",
       "/chipset/smbus/io_base: expected a number (e.g. 45 or \"0x2D\"), found \"0x4G0\""},
      {"negative number", R"({"chipset": {"host_vendor": -1}})", "/chipset/host_vendor: expected a number"},
      {"unknown SMBus host key", R"({"chipset": {"smbus": {"io_base": 1024, "speed": 100}}})",
       "/chipset/smbus/speed: unknown key"},
      {"count too big", R"({"chipset": {"smbus": {"io_base": 1024, "busy_polls": 1000001}}})",
       "/chipset/smbus/busy_polls: 1000001 is out of range 0..1000000"},
      {"boolean expected", R"({"chipset": {"smbus": {"io_base": 1024, "io_enabled": "yes"}}})",
       "/chipset/smbus/io_enabled: expected true or false, found \"yes\""},
      {"register value too big", R"({"isa": {"model": "registers", "banks": {"0": {"0x20": 256}}}})",
       "/isa/banks/0/0x20: 0x100 is out of range 0x00..0xFF"},
      {"register number too big", R"({"isa": {"model": "registers", "banks": {"0": {"0x120": 1}}}})",
       "/isa/banks/0/0x120: not a register number 0x00..0xFF"},
      {"bank beyond the chip", R"({"isa": {"model": "registers", "banks": {"1": {"0x20": 1}}}})",
       "/isa/banks/1: no bank \"1\" on this chip (banks 0..0)"},
      {"bad dump", R"({"isa": {"model": "registers", "dumps": {"0": "00: 12"}}})",
       "/isa/dumps/0: bad register dump, line 1: row 00: has fewer than 16 bytes"},
      {"smbus not an array", R"({"smbus": {"address": 45}})", "/smbus: expected an array of devices"},
      {"hwmon device leaving devices/", R"({"hwmon": [{"name": "x", "device": "platform/../../etc"}]})",
       "/hwmon/0/device: expected a folder below devices/"},
      {"hwmon input with two values",
       R"({"hwmon": [{"name": "x", "device": "a", "temps": [{"input": 1, "value": 40, "error": "EIO"}]}]})",
       "/hwmon/0/temps/0: give one of \"value\", \"text\", \"error\" or \"unreadable\""},
      {"hwmon unknown error",
       R"({"hwmon": [{"name": "x", "device": "a", "fans": [{"input": 1, "error": "EBUSY"}]}]})",
       "/hwmon/0/fans/0/error: expected \"EIO\" or \"ENODATA\""},
      {"two devices as one hwmonN",
       R"({"hwmon": [{"name": "x", "device": "a", "hwmon": 2}, {"name": "y", "device": "b", "hwmon": 2}]})",
       "/hwmon/1/hwmon: a second hwmon2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    EXPECT_EQ(LoadBoardText(c.json, "b.json", error), nullptr);
    EXPECT_THAT(error, ::testing::StartsWith(std::string("b.json: ") + c.message));
  }
}

TEST(BoardLoaderTest, NumbersAsJsonNumbersOrText) {
  std::string error;
  auto board = LoadBoardText(
      R"({"smbus": [{"address": 45, "model": "registers"}, {"address": "0x4e", "model": "registers"},
                    {"address": "0X4F", "model": "registers"}]})",
      "b.json", error);
  ASSERT_TRUE(board) << error;
  EXPECT_TRUE(board->smbus.contains(0x2D));
  EXPECT_TRUE(board->smbus.contains(0x4E));
  EXPECT_TRUE(board->smbus.contains(0x4F));
}

TEST(BoardLoaderTest, DisksAreKeptAsWrittenAndCheckedByTheDiskEmulation) {
  std::string error;
  auto board = LoadBoardText(R"({"disks": [{"drive": 0, "model": "M"}]})", "b", error);
  ASSERT_TRUE(board) << error;
  const nlohmann::json* disks = board->Section("disks");
  ASSERT_NE(disks, nullptr);
  EXPECT_EQ((*disks)[0]["model"], "M");
  EXPECT_FALSE(LoadBoardText(R"({"disks": [{"drive": 0}, {"drive": 1, "anything": 1}]})", "b", error));
  EXPECT_EQ(error, "b: /disks/1/anything: unknown key");
  EXPECT_EQ(board->Section("smbus"), nullptr);
  board = LoadBoardText("{}", "b", error);
  ASSERT_TRUE(board);
  EXPECT_EQ(board->Section("disks"), nullptr);
}

TEST(BoardLoaderTest, MissingFileAndShippedBoards) {
  std::string error;
  EXPECT_EQ(emulator::LoadBoard("/nonexistent/board.json", error), nullptr);
  EXPECT_EQ(error, "/nonexistent/board.json: cannot open the file");
  for (const char* name : {"intel-raw.json", "intel-9x.json", "non-intel.json"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(emulator::LoadBoard(std::string(CORVANE_BOARDS_DIR) + "/" + name, error)) << error;
  }
}

TEST(PortSpaceTest, UnclaimedPortsFloatHighAndEveryOperationCounts) {
  std::string error;
  auto board = LoadBoardText(
      R"({"chipset": {"lpc_device": "0x24D0", "smbus": {"io_base": "0x0500", "io_enabled": false}}})", "b",
      error);
  ASSERT_TRUE(board) << error;
  auto& ports = board->ports;
  EXPECT_EQ(ports.InByte(0x80), 0xFF);
  EXPECT_EQ(ports.InByte(0x295), 0xFF);  // no chip on the ISA pair
  ports.OutByte(0x295, 0x20);
  EXPECT_EQ(ports.InByte(0x295), 0xFF);
  EXPECT_EQ(ports.InDword(0x500), 0xFFFFFFFFu);
  EXPECT_EQ(ports.InByte(0x502), 0xFF);  // the host decodes nothing while I/O is off
  // Enable I/O decoding through configuration space: the host answers.
  ports.OutDword(0xCF8, emulator::PciConfigAddress(0, 31, 3, 0x04));
  ports.OutDword(0xCFC, 1);
  EXPECT_EQ(ports.InByte(0x502), 0x00);
  EXPECT_EQ(ports.InByte(0x500 + 32), 0xFF);  // just past the host's range
  EXPECT_EQ(ports.counters.byteReads, 6u);
  EXPECT_EQ(ports.counters.byteWrites, 1u);
  EXPECT_EQ(ports.counters.dwordReads, 1u);
  EXPECT_EQ(ports.counters.dwordWrites, 2u);
  EXPECT_EQ(ports.counters.Total(), 10u);
}

// Runs InstallBackendsFromEnvironment in a child with CORVANE_BOARD set;
// returns its exit code (1 when a board was installed) and what it printed on stderr.
int InstallInChild(const std::string& board, std::string& stderrText) {
  TempDir dir;
  const std::string errFile = dir.File("stderr");
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int fd = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(fd, 2);
    ::setenv("CORVANE_BOARD", board.c_str(), 1);
    const bool installed = emulator::InstallBackendsFromEnvironment();
    platform::OsVersionInfo v{};
    v.dwOSVersionInfoSize = sizeof v;
    platform::GetOsVersion(v);
    // Not a board: the installed backend must be the machine's own, never called here.
    if (installed != (emulator::InstalledBoard() != nullptr)) ::_exit(10);
    ::_exit(installed ? (v.dwPlatformId == 1 ? 9 : 1) : 0);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  stderrText = ReadFileText(errFile);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(BackendsTest, EnvironmentSelectsTheBoardOrReportsABadOne) {
  std::string err;
  EXPECT_EQ(InstallInChild(std::string(CORVANE_BOARDS_DIR) + "/intel-9x.json", err), 9);
  EXPECT_EQ(err, "");
  EXPECT_EQ(InstallInChild(std::string(CORVANE_BOARDS_DIR) + "/intel-raw.json", err), 1);

  TempDir dir;
  const std::string bad = dir.File("bad.json");
  WriteFileBytes(bad, {'{', '"', 'o', 's', '"', ':', '"', 'x', '"', '}'});
  EXPECT_EQ(InstallInChild(bad, err), 0);
  EXPECT_EQ(err, std::string(program_invocation_short_name) + ": board file not used: " + bad +
                     ": /os: unknown value \"x\" (\"nt\" or \"9x\")\n");
}

}  // namespace
