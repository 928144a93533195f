// SPDX-License-Identifier: Apache-2.0
#include "settings/log.h"

#include <fcntl.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <string>

#include "settings/installdir.h"
#include "settings/switches.h"

namespace {

std::FILE* g_log = nullptr;

// Date or time in the regional format that was in force when the program
// started (LC_TIME of the environment); "C" when none is set.
std::string FormatNow(const char* format) {
  static const locale_t loc = [] {
    locale_t l = ::newlocale(LC_TIME_MASK, "", static_cast<locale_t>(nullptr));
    if (l == static_cast<locale_t>(nullptr)) {
      l = ::newlocale(LC_TIME_MASK, "C", static_cast<locale_t>(nullptr));
    }
    return l;
  }();
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  ::localtime_r(&now, &tm);
  char buf[128];
  const std::size_t n = ::strftime_l(buf, sizeof buf, format, &tm, loc);
  return std::string(buf, n);
}

void Fail() {
  if (g_log != nullptr) std::fclose(g_log);
  g_log = nullptr;
}

// Date and time come from two readings of the clock.
std::string LogLine(std::string_view message) {
  std::string line = FormatNow("%x");
  line += "   ";
  line += FormatNow("%X");
  line += "     ";
  line += message;
  line += "\r\n";
  return line;
}

// The trace file, emptied (or appended to): never through a link, never over
// another owner's file (the data folder may be the current one, and
// someone else's).
std::FILE* OpenTraceFile(const std::string& path, bool append) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
  if (fd < 0) return nullptr;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() ||
      (!append && ::ftruncate(fd, 0) != 0) || (append && ::lseek(fd, 0, SEEK_END) < 0)) {
    ::close(fd);
    return nullptr;
  }
  std::FILE* file = ::fdopen(fd, append ? "ab" : "wb");
  if (file == nullptr) ::close(fd);
  return file;
}

}  // namespace

void LogOpen() {
  if (!DebugMode) return;
  Fail();
  g_log = OpenTraceFile(DataPath("debug.txt"), false);
  LogWrite("Log opened");
}

void LogWrite(std::string_view message) {
  if (!DebugMode || g_log == nullptr) return;
  const std::string line = LogLine(message);
  if (std::fwrite(line.data(), 1, line.size(), g_log) != line.size()) Fail();
}

void LogAppend(std::string_view message) {
  if (!DebugMode) return;
  if (g_log != nullptr) {
    LogWrite(message);
    return;
  }
  std::FILE* f = OpenTraceFile(DataPath("debug.txt"), true);
  if (f == nullptr) return;
  const std::string line = LogLine(message);
  [[maybe_unused]] const std::size_t written = std::fwrite(line.data(), 1, line.size(), f);
  std::fclose(f);
}

void LogClose() {
  if (!DebugMode || g_log == nullptr) return;
  LogWrite("Log closed");
  if (g_log != nullptr) std::fclose(g_log);
  g_log = nullptr;
}

std::string Hex2(unsigned value) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02X", value & 0xFFu);
  return buf;
}
