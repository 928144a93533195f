// SPDX-License-Identifier: Apache-2.0
#include "platform/registry.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <optional>

#include "platform/file_replace.h"
#include "platform/paths.h"
#include "platform/trust.h"

namespace platform {

namespace {

constexpr std::size_t kTypeBytes = 4;
// Temporary files of a write, in the key's folder.
constexpr std::string_view kTempPrefix = ".tmp-";

char LowerAscii(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  }
  return true;
}

// File names: '/', '%' and a leading '.' are written as %XX, so that every name
// is a plain file name and never clashes with the temporary files (".tmp-…").
// An empty name (a key's default value) becomes "%00".
std::string EncodeName(std::string_view name) {
  if (name.empty()) return "%00";
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const auto c = static_cast<unsigned char>(name[i]);
    if (c == '/' || c == '%' || (i == 0 && c == '.')) {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::string DecodeName(std::string_view file) {
  if (file == "%00") return {};
  std::string out;
  for (std::size_t i = 0; i < file.size(); ++i) {
    if (file[i] == '%' && i + 2 < file.size()) {
      const int hi = HexDigit(file[i + 1]);
      const int lo = HexDigit(file[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
        continue;
      }
    }
    out += file[i];
  }
  return out;
}

// Finds the entry of folder whose decoded name equals name without regard to
// case; wantDir selects keys (folders) or values (files).
std::optional<std::string> FindEntry(const std::string& folder, std::string_view name, bool wantDir) {
  const std::string encoded = EncodeName(name);
  struct stat st {};
  const std::string exact = folder + "/" + encoded;
  if (::stat(exact.c_str(), &st) == 0 && S_ISDIR(st.st_mode) == wantDir) return exact;

  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return std::nullopt;
  std::optional<std::string> found;
  while (const dirent* ent = ::readdir(dir)) {
    const std::string_view entry = ent->d_name;
    if (entry.empty() || entry[0] == '.') continue;
    if (!EqualNoCase(DecodeName(entry), name)) continue;
    const std::string full = folder + "/" + std::string(entry);
    if (::stat(full.c_str(), &st) == 0 && S_ISDIR(st.st_mode) == wantDir) {
      found = full;
      break;
    }
  }
  ::closedir(dir);
  return found;
}

std::vector<std::string> SplitKeyPath(std::string_view path) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= path.size()) {
    const std::size_t end = path.find('\\', start);
    const std::size_t stop = end == std::string_view::npos ? path.size() : end;
    if (stop > start) parts.emplace_back(path.substr(start, stop - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return parts;
}

bool MakeFolder(const std::string& path, WinError& err) {
  if (::mkdir(path.c_str(), 0755) == 0) {
    ::chmod(path.c_str(), 0755);  // every user reads the registry, whatever the umask
    return true;
  }
  if (errno == EEXIST) return true;
  err = WinErrorFromErrno(errno);
  return false;
}

// Resolves a key path to its folder, creating missing keys when asked.
WinError ResolveKey(std::string_view path, bool create, std::string& folder) {
  std::string current = RegistryFolder();
  WinError err = kErrorSuccess;
  if (create) {
    // The hive itself is made on demand, so a fresh root works.
    if (!MakeSharedFolder(current)) return WinErrorFromErrno(errno);
  }
  for (const std::string& part : SplitKeyPath(path)) {
    if (auto found = FindEntry(current, part, true)) {
      current = *found;
      continue;
    }
    if (!create) return kErrorFileNotFound;
    const std::string next = current + "/" + EncodeName(part);
    if (!MakeFolder(next, err)) return err;
    current = next;
  }
  struct stat st {};
  if (::stat(current.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return kErrorFileNotFound;
  folder = current;
  return kErrorSuccess;
}

// Opens a value's file for reading: no link followed, no wait on a FIFO or a
// device, and nothing but a regular file accepted.
WinError OpenValueFile(const std::string& path, int& fd) {
  fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return errno == ELOOP ? kErrorInvalidData : WinErrorFromErrno(errno);
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    fd = -1;
    return kErrorInvalidData;
  }
  return kErrorSuccess;
}

// Reads up to size bytes from offset; fewer only at the end of the file.
bool ReadAt(int fd, std::uint8_t* out, std::size_t size, off_t offset, std::size_t& got) {
  got = 0;
  while (got < size) {
    const ssize_t n = ::pread(fd, out + got, size - got, offset + static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return true;
}

std::uint32_t TypeOf(const std::uint8_t* header) {
  return header[0] | (header[1] << 8) | (header[2] << 16) | (static_cast<std::uint32_t>(header[3]) << 24);
}

// The type and at most maxData + 1 bytes of data, so that a caller sees that
// a value is longer than it takes without the rest being read.
WinError ReadValueFile(const std::string& path, std::uint32_t& type, std::size_t maxData,
                       std::vector<std::uint8_t>& data) {
  int fd = -1;
  if (const WinError err = OpenValueFile(path, fd); err != kErrorSuccess) return err;
  std::uint8_t header[kTypeBytes];
  std::size_t got = 0;
  WinError err = kErrorSuccess;
  if (!ReadAt(fd, header, kTypeBytes, 0, got)) {
    err = WinErrorFromErrno(errno);
  } else if (got < kTypeBytes) {
    err = kErrorInvalidData;
  } else {
    type = TypeOf(header);
    struct stat st {};
    const std::size_t stored = ::fstat(fd, &st) == 0 ? static_cast<std::size_t>(st.st_size) - kTypeBytes : 0;
    data.resize(std::min(stored, maxData) + 1);
    if (!ReadAt(fd, data.data(), data.size(), kTypeBytes, got)) err = WinErrorFromErrno(errno);
    data.resize(got);
  }
  ::close(fd);
  return err;
}

}  // namespace

std::string RegistryFolder() {
  return Root() + "/registry";
}

WinError RegistryKey::Open(std::string_view path, bool forWrite, bool create) {
  Close();
  std::string folder;
  if (const WinError err = ResolveKey(path, create, folder); err != kErrorSuccess) return err;
  if (!RootMayTrust(folder)) return kErrorAccessDenied;
  if (forWrite && ::access(folder.c_str(), W_OK) != 0) return kErrorAccessDenied;
  folder_ = folder;
  writable_ = forWrite;
  return kErrorSuccess;
}

void RegistryKey::Close() {
  folder_.clear();
  writable_ = false;
}

bool RegistryKey::ValueExists(std::string_view name) const {
  return IsOpen() && FindEntry(folder_, name, false).has_value();
}

WinError RegistryKey::ReadRaw(std::string_view name, RegType want, std::size_t maxData,
                              std::vector<std::uint8_t>& data) const {
  if (!IsOpen()) return kErrorInvalidHandle;
  const auto file = FindEntry(folder_, name, false);
  if (!file) return kErrorFileNotFound;
  if (!RootMayTrust(*file)) return kErrorAccessDenied;
  std::uint32_t type = 0;
  if (const WinError err = ReadValueFile(*file, type, std::min(maxData, kMaxValueSize), data);
      err != kErrorSuccess)
    return err;
  if (type != static_cast<std::uint32_t>(want)) return kErrorInvalidDatatype;
  if (data.size() > maxData || data.size() > kMaxValueSize) return kErrorMoreData;
  return kErrorSuccess;
}

WinError RegistryKey::QueryValue(std::string_view name, RegType* type, std::size_t* size) const {
  if (!IsOpen()) return kErrorInvalidHandle;
  const auto file = FindEntry(folder_, name, false);
  if (!file) return kErrorFileNotFound;
  int fd = -1;
  if (const WinError err = OpenValueFile(*file, fd); err != kErrorSuccess) return err;
  std::uint8_t header[kTypeBytes];
  std::size_t got = 0;
  struct stat st {};
  WinError err = kErrorSuccess;
  if (!ReadAt(fd, header, kTypeBytes, 0, got) || ::fstat(fd, &st) != 0) {
    err = WinErrorFromErrno(errno);
  } else if (got < kTypeBytes) {
    err = kErrorInvalidData;
  } else {
    const auto t = static_cast<RegType>(TypeOf(header));
    auto stored = static_cast<std::size_t>(st.st_size) - kTypeBytes;
    // A string's size counts one terminating NUL, stored or not.
    std::uint8_t last = 1;
    if (t == RegType::kString && (stored == 0 || !ReadAt(fd, &last, 1, st.st_size - 1, got) || last != 0)) {
      ++stored;
    }
    if (type != nullptr) *type = t;
    if (size != nullptr) *size = stored;
  }
  ::close(fd);
  return err;
}

WinError RegistryKey::ReadString(std::string_view name, std::string& out, std::size_t capacity) const {
  // Room for the text and one stored terminating NUL.
  std::vector<std::uint8_t> data;
  if (const WinError err = ReadRaw(name, RegType::kString, capacity, data); err != kErrorSuccess) return err;
  // Terminating NULs (a string value as Windows stores it) are not part of the text.
  while (!data.empty() && data.back() == 0) data.pop_back();
  if (data.size() + 1 > capacity) return kErrorMoreData;
  out.assign(data.begin(), data.end());
  return kErrorSuccess;
}

WinError RegistryKey::ReadBinary(std::string_view name, std::vector<std::uint8_t>& out,
                                 std::size_t capacity) const {
  std::vector<std::uint8_t> data;
  if (const WinError err = ReadRaw(name, RegType::kBinary, capacity, data); err != kErrorSuccess) return err;
  out = std::move(data);
  return kErrorSuccess;
}

WinError RegistryKey::ReadDword(std::string_view name, std::uint32_t& out) const {
  std::vector<std::uint8_t> data;
  if (const WinError err = ReadRaw(name, RegType::kDword, 4, data); err != kErrorSuccess) {
    return err == kErrorMoreData ? kErrorInvalidData : err;
  }
  if (data.size() != 4) return kErrorInvalidData;
  out = data[0] | (data[1] << 8) | (data[2] << 16) | (static_cast<std::uint32_t>(data[3]) << 24);
  return kErrorSuccess;
}

WinError RegistryKey::WriteRaw(std::string_view name, RegType type, std::span<const std::uint8_t> data) {
  if (!IsOpen()) return kErrorInvalidHandle;
  if (!writable_) return kErrorAccessDenied;
  // An existing value keeps the spelling it was created with.
  const std::string target = FindEntry(folder_, name, false).value_or(folder_ + "/" + EncodeName(name));

  const auto t = static_cast<std::uint32_t>(type);
  std::vector<std::uint8_t> bytes = {static_cast<std::uint8_t>(t), static_cast<std::uint8_t>(t >> 8),
                                     static_cast<std::uint8_t>(t >> 16), static_cast<std::uint8_t>(t >> 24)};
  bytes.insert(bytes.end(), data.begin(), data.end());
  const int err = ReplaceFile(folder_, kTempPrefix, target, bytes, 0644, FileAttributes::kNew);
  return WinErrorFromErrno(err);
}

WinError RegistryKey::WriteString(std::string_view name, std::string_view value) {
  return WriteRaw(name, RegType::kString,
                  std::span(reinterpret_cast<const std::uint8_t*>(value.data()), value.size()));
}

WinError RegistryKey::WriteBinary(std::string_view name, std::span<const std::uint8_t> data) {
  return WriteRaw(name, RegType::kBinary, data);
}

WinError RegistryKey::WriteDword(std::string_view name, std::uint32_t value) {
  const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
                                 static_cast<std::uint8_t>(value >> 16),
                                 static_cast<std::uint8_t>(value >> 24)};
  return WriteRaw(name, RegType::kDword, bytes);
}

WinError RegistryKey::DeleteValue(std::string_view name) {
  if (!IsOpen()) return kErrorInvalidHandle;
  if (!writable_) return kErrorAccessDenied;
  const auto file = FindEntry(folder_, name, false);
  if (!file) return kErrorFileNotFound;
  if (::unlink(file->c_str()) != 0) return WinErrorFromErrno(errno);
  return kErrorSuccess;
}

std::vector<std::string> RegistryKey::SubkeyNames() const {
  std::vector<std::string> names;
  if (!IsOpen()) return names;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder_, ec)) {
    const std::string file = entry.path().filename().string();
    if (!file.empty() && file[0] != '.' && entry.is_directory(ec)) names.push_back(DecodeName(file));
  }
  return names;
}

WinError DeleteKeyTree(std::string_view path) {
  if (SplitKeyPath(path).empty()) return kErrorAccessDenied;  // never the hive itself
  std::string folder;
  if (const WinError err = ResolveKey(path, false, folder); err != kErrorSuccess) return err;
  const std::string parent = std::filesystem::path(folder).parent_path().string();
  if (::access(parent.c_str(), W_OK) != 0) return kErrorAccessDenied;
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
  return ec ? WinErrorFromErrno(ec.value()) : kErrorSuccess;
}

}  // namespace platform
