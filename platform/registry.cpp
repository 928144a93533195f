#include "platform/registry.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <optional>

#include "platform/paths.h"
#include "platform/trust.h"

namespace platform {

namespace {

constexpr std::size_t kTypeBytes = 4;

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

bool ReadWholeFile(const std::string& path, std::vector<std::uint8_t>& out) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  out.clear();
  std::uint8_t buf[4096];
  bool ok = true;
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    out.insert(out.end(), buf, buf + n);
  }
  ::close(fd);
  return ok;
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

WinError RegistryKey::ReadRaw(std::string_view name, RegType want, std::vector<std::uint8_t>& data) const {
  if (!IsOpen()) return kErrorInvalidHandle;
  const auto file = FindEntry(folder_, name, false);
  if (!file) return kErrorFileNotFound;
  if (!RootMayTrust(*file)) return kErrorAccessDenied;
  std::vector<std::uint8_t> raw;
  if (!ReadWholeFile(*file, raw)) return WinErrorFromErrno(errno);
  if (raw.size() < kTypeBytes) return kErrorInvalidData;
  const std::uint32_t type =
      raw[0] | (raw[1] << 8) | (raw[2] << 16) | (static_cast<std::uint32_t>(raw[3]) << 24);
  if (type != static_cast<std::uint32_t>(want)) return kErrorInvalidDatatype;
  data.assign(raw.begin() + kTypeBytes, raw.end());
  return kErrorSuccess;
}

WinError RegistryKey::QueryValue(std::string_view name, RegType* type, std::size_t* size) const {
  if (!IsOpen()) return kErrorInvalidHandle;
  const auto file = FindEntry(folder_, name, false);
  if (!file) return kErrorFileNotFound;
  std::vector<std::uint8_t> raw;
  if (!ReadWholeFile(*file, raw)) return WinErrorFromErrno(errno);
  if (raw.size() < kTypeBytes) return kErrorInvalidData;
  const auto t = static_cast<RegType>(raw[0] | (raw[1] << 8) | (raw[2] << 16) |
                                      (static_cast<std::uint32_t>(raw[3]) << 24));
  if (type != nullptr) *type = t;
  if (size != nullptr) *size = raw.size() - kTypeBytes + (t == RegType::kString ? 1 : 0);
  return kErrorSuccess;
}

WinError RegistryKey::ReadString(std::string_view name, std::string& out, std::size_t capacity) const {
  std::vector<std::uint8_t> data;
  if (const WinError err = ReadRaw(name, RegType::kString, data); err != kErrorSuccess) return err;
  if (data.size() + 1 > capacity) return kErrorMoreData;
  out.assign(data.begin(), data.end());
  return kErrorSuccess;
}

WinError RegistryKey::ReadBinary(std::string_view name, std::vector<std::uint8_t>& out,
                                 std::size_t capacity) const {
  std::vector<std::uint8_t> data;
  if (const WinError err = ReadRaw(name, RegType::kBinary, data); err != kErrorSuccess) return err;
  if (data.size() > capacity) return kErrorMoreData;
  out = std::move(data);
  return kErrorSuccess;
}

WinError RegistryKey::ReadDword(std::string_view name, std::uint32_t& out) const {
  std::vector<std::uint8_t> data;
  if (const WinError err = ReadRaw(name, RegType::kDword, data); err != kErrorSuccess) return err;
  if (data.size() != 4) return kErrorInvalidData;
  out = data[0] | (data[1] << 8) | (data[2] << 16) | (static_cast<std::uint32_t>(data[3]) << 24);
  return kErrorSuccess;
}

WinError RegistryKey::WriteRaw(std::string_view name, RegType type, std::span<const std::uint8_t> data) {
  if (!IsOpen()) return kErrorInvalidHandle;
  if (!writable_) return kErrorAccessDenied;
  // An existing value keeps the spelling it was created with.
  const std::string target = FindEntry(folder_, name, false).value_or(folder_ + "/" + EncodeName(name));

  std::string temp = folder_ + "/.tmp-XXXXXX";
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) return WinErrorFromErrno(errno);
  const auto t = static_cast<std::uint32_t>(type);
  std::vector<std::uint8_t> bytes = {static_cast<std::uint8_t>(t), static_cast<std::uint8_t>(t >> 8),
                                     static_cast<std::uint8_t>(t >> 16), static_cast<std::uint8_t>(t >> 24)};
  bytes.insert(bytes.end(), data.begin(), data.end());
  std::size_t done = 0;
  int err = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      err = errno;
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  if (err == 0 && ::fchmod(fd, 0644) != 0) err = errno;
  if (err == 0 && ::fsync(fd) != 0) err = errno;
  if (::close(fd) != 0 && err == 0) err = errno;
  if (err == 0 && ::rename(temp.c_str(), target.c_str()) != 0) err = errno;
  if (err != 0) {
    ::unlink(temp.c_str());
    return WinErrorFromErrno(err);
  }
  return kErrorSuccess;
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
