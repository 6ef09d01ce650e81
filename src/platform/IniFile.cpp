#include "platform/IniFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <optional>
#include <utility>
#include <vector>

#include "platform/StrToInt.h"

namespace quarlo {

int IniFileSystem::Open(const char* path, int flags, mode_t mode) {
  return ::open(path, flags, mode);
}
ssize_t IniFileSystem::Read(int fd, void* buffer, std::size_t count) {
  return ::read(fd, buffer, count);
}
ssize_t IniFileSystem::Write(int fd, const void* buffer, std::size_t count) {
  return ::write(fd, buffer, count);
}
int IniFileSystem::Fstat(int fd, struct stat* status) { return ::fstat(fd, status); }
int IniFileSystem::Fchmod(int fd, mode_t mode) { return ::fchmod(fd, mode); }
int IniFileSystem::Fsync(int fd) { return ::fsync(fd); }
int IniFileSystem::Close(int fd) { return ::close(fd); }
int IniFileSystem::Rename(const char* from, const char* to) { return ::rename(from, to); }
int IniFileSystem::Unlink(const char* path) { return ::unlink(path); }

IniFileSystem& DefaultIniFileSystem() {
  static IniFileSystem system;
  return system;
}

namespace {

constexpr std::string_view kBlanks = " \t\v\f\r";
constexpr std::string_view kLineEnd = "\r\n";
constexpr mode_t kNewFileMode = 0600;

std::string_view Trim(std::string_view text) {
  const std::size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool SameName(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) { return AsciiUpper(x) == AsciiUpper(y); });
}

// Windows drops one pair of matching quotes around a value.
std::string_view Unquote(std::string_view value) {
  if (value.size() >= 2 && value.front() == value.back() &&
      (value.front() == '"' || value.front() == '\'')) {
    return value.substr(1, value.size() - 2);
  }
  return value;
}

// One line: [begin, end) is its text without the "\n"; the next line starts at next.
struct Line {
  std::size_t begin;
  std::size_t end;
  std::size_t next;
};

std::vector<Line> SplitLines(std::string_view text) {
  std::vector<Line> lines;
  for (std::size_t begin = 0; begin < text.size();) {
    const std::size_t newline = text.find('\n', begin);
    if (newline == std::string_view::npos) {
      lines.push_back({begin, text.size(), text.size()});
      break;
    }
    lines.push_back({begin, newline, newline + 1});
    begin = newline + 1;
  }
  return lines;
}

enum class LineKind { kOther, kSection, kKey };

struct ParsedLine {
  LineKind kind = LineKind::kOther;
  std::string_view name;
  std::string_view value;
};

// Blank lines, ";" comments and lines without "=" are kOther: never keys, kept as they are.
ParsedLine ParseLine(std::string_view raw) {
  const std::string_view line = Trim(raw);
  if (line.empty() || line.front() == ';') return {};
  if (line.front() == '[') {
    if (const std::size_t close = line.rfind(']'); close != std::string_view::npos) {
      return {LineKind::kSection, Trim(line.substr(1, close - 1)), {}};
    }
  }
  const std::size_t equals = line.find('=');
  if (equals == std::string_view::npos) return {};
  return {LineKind::kKey, Trim(line.substr(0, equals)), Trim(line.substr(equals + 1))};
}

// Where a key stands: its line, or the line a new key goes after (the section's last key line, or
// its header). Only the first section of the name counts, and its first key of the name.
struct KeyPosition {
  std::optional<std::size_t> key_line;
  std::optional<std::size_t> anchor_line;
  ParsedLine key;
};

KeyPosition Locate(std::string_view text, const std::vector<Line>& lines, std::string_view section,
                   std::string_view ident) {
  KeyPosition position;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const ParsedLine parsed = ParseLine(text.substr(lines[i].begin, lines[i].end - lines[i].begin));
    if (parsed.kind == LineKind::kSection) {
      if (position.anchor_line) break;
      if (SameName(parsed.name, section)) position.anchor_line = i;
    } else if (parsed.kind == LineKind::kKey && position.anchor_line) {
      if (SameName(parsed.name, ident)) {
        position.key_line = i;
        position.key = parsed;
        break;
      }
      position.anchor_line = i;
    }
  }
  return position;
}

// Appends text, then a line end unless it already ends one.
void AppendWholeLines(std::string& out, std::string_view text) {
  out += text;
  if (!text.empty() && text.back() != '\n') out += text.back() == '\r' ? "\n" : kLineEnd;
}

std::string KeyLine(std::string_view ident, std::string_view value) {
  std::string line(ident);
  line += '=';
  line += value;
  line += kLineEnd;
  return line;
}

// The file with the key set to value, every other line unchanged.
std::string WithValue(std::string_view text, std::string_view section, std::string_view ident,
                      std::string_view value) {
  const std::vector<Line> lines = SplitLines(text);
  const KeyPosition position = Locate(text, lines, section, ident);
  std::string out;
  if (position.key_line) {
    // The file's own spelling of the name stays.
    const Line& line = lines[*position.key_line];
    out += text.substr(0, line.begin);
    out += KeyLine(position.key.name, value);
    out += text.substr(line.next);
  } else if (position.anchor_line) {
    const std::size_t at = lines[*position.anchor_line].next;
    AppendWholeLines(out, text.substr(0, at));
    out += KeyLine(ident, value);
    out += text.substr(at);
  } else {
    AppendWholeLines(out, text);
    out += '[';
    out += section;
    out += ']';
    out += kLineEnd;
    out += KeyLine(ident, value);
  }
  return out;
}

bool ReadAll(IniFileSystem& file_system, int fd, std::string& text) {
  std::array<char, 65536> buffer{};
  text.clear();
  for (;;) {
    const ssize_t count = file_system.Read(fd, buffer.data(), buffer.size());
    if (count == 0) return true;
    if (count < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    text.append(buffer.data(), static_cast<std::size_t>(count));
  }
}

bool WriteAll(IniFileSystem& file_system, int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t count = file_system.Write(fd, data.data(), data.size());
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return false;
    data.remove_prefix(static_cast<std::size_t>(count));
  }
  return true;
}

// Makes the rename durable. The new file is already in place, so a failure here is not reported.
void SyncDirectory(IniFileSystem& file_system, const std::filesystem::path& path) {
  const std::filesystem::path directory = path.parent_path();
  const int fd = file_system.Open(directory.empty() ? "." : directory.c_str(),
                                  O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (fd < 0) return;
  file_system.Fsync(fd);
  file_system.Close(fd);
}

bool IsSingleLine(std::string_view text) { return text.find_first_of("\r\n") == text.npos; }

// Texts that would not read back as the same section, key and value.
void CheckWritable(std::string_view section, std::string_view ident, std::string_view value) {
  const std::string_view name = Trim(ident);
  if (!IsSingleLine(section) || !IsSingleLine(value) || !IsSingleLine(name) || name.empty() ||
      name.front() == ';' || name.front() == '[' || name.find('=') != name.npos) {
    throw std::invalid_argument("not a writable profile-file key or value");
  }
}

}  // namespace

TIniFile::TIniFile(std::filesystem::path path, std::string display_name, IniFileSystem& file_system)
    : m_path(std::move(path)),
      m_display_name(display_name.empty() ? m_path.filename().string() : std::move(display_name)),
      m_file_system(&file_system) {}

std::string TIniFile::ReadString(std::string_view section, std::string_view ident,
                                 std::string_view default_value) const {
  std::string text;
  mode_t mode = 0;
  if (Load(text, mode) != LoadResult::kLoaded) return std::string(default_value);
  const KeyPosition position = Locate(text, SplitLines(text), Trim(section), Trim(ident));
  if (!position.key_line) return std::string(default_value);
  return std::string(Unquote(position.key.value));
}

std::int32_t TIniFile::ReadInteger(std::string_view section, std::string_view ident,
                                   std::int32_t default_value) const {
  return TryStrToInt(ReadString(section, ident, "")).value_or(default_value);
}

bool TIniFile::ReadBool(std::string_view section, std::string_view ident,
                        bool default_value) const {
  return ReadInteger(section, ident, default_value ? 1 : 0) != 0;
}

void TIniFile::WriteString(std::string_view section, std::string_view ident,
                           std::string_view value) {
  CheckWritable(section, ident, value);
  std::string text;
  mode_t mode = kNewFileMode;
  if (Load(text, mode) == LoadResult::kFailed) ThrowUnableToWrite();
  Replace(WithValue(text, Trim(section), Trim(ident), Trim(value)), mode);
}

void TIniFile::WriteInteger(std::string_view section, std::string_view ident, std::int32_t value) {
  WriteString(section, ident, std::to_string(value));
}

void TIniFile::WriteBool(std::string_view section, std::string_view ident, bool value) {
  WriteString(section, ident, value ? "1" : "0");
}

TIniFile::LoadResult TIniFile::Load(std::string& text, mode_t& mode) const {
  // O_NONBLOCK: a FIFO in the file's place must not hang the saver.
  const int fd = m_file_system->Open(m_path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK, 0);
  if (fd < 0) return errno == ENOENT ? LoadResult::kMissing : LoadResult::kFailed;
  struct stat status {};
  bool loaded = m_file_system->Fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
  if (loaded) {
    mode = status.st_mode & 0777;
    loaded = ReadAll(*m_file_system, fd, text);
  }
  m_file_system->Close(fd);
  return loaded ? LoadResult::kLoaded : LoadResult::kFailed;
}

void TIniFile::Replace(const std::string& text, mode_t mode) const {
  static std::atomic<unsigned> counter{0};
  std::string temp;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temp = m_path.string() + ".tmp." + std::to_string(::getpid()) + "." + std::to_string(counter++);
    fd = m_file_system->Open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) ThrowUnableToWrite();
  // Fchmod because the umask may have narrowed the old file's mode at creation.
  bool written = m_file_system->Fchmod(fd, mode) == 0 && WriteAll(*m_file_system, fd, text) &&
                 m_file_system->Fsync(fd) == 0;
  written = m_file_system->Close(fd) == 0 && written;
  if (!written || m_file_system->Rename(temp.c_str(), m_path.c_str()) != 0) {
    m_file_system->Unlink(temp.c_str());
    ThrowUnableToWrite();
  }
  SyncDirectory(*m_file_system, m_path);
}

void TIniFile::ThrowUnableToWrite() const {
  throw EIniFileException("Unable to write to " + m_display_name);
}

}  // namespace quarlo
