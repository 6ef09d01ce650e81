#include "platform/IniFile.h"

#include <optional>
#include <utility>
#include <vector>

#include "platform/AsciiText.h"
#include "platform/StrToInt.h"

namespace quarlo {
namespace {

constexpr std::string_view kBlanks = " \t\v\f\r";
constexpr std::string_view kLineEnd = "\r\n";
// An editor's UTF-8 mark at the start: Windows reads past it and keeps it.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

std::string_view WithoutByteOrderMark(std::string_view text) {
  return text.starts_with(kByteOrderMark) ? text.substr(kByteOrderMark.size()) : text;
}

std::string_view Trim(std::string_view text) { return quarlo::Trim(text, kBlanks); }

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

// Blank lines and ";" comments are kOther: never keys, kept as they are. A name without "=" is a
// key with an empty value, as Windows reads it.
ParsedLine ParseLine(std::string_view raw) {
  const std::string_view line = Trim(raw);
  if (line.empty() || line.front() == ';') return {};
  const std::size_t equals = line.find('=');
  if (line.front() == '[') {
    if (const std::size_t close = line.rfind(']'); close != std::string_view::npos) {
      return {LineKind::kSection, Trim(line.substr(1, close - 1)), {}};
    }
    if (equals == std::string_view::npos) return {};  // half a section header
  }
  if (equals == std::string_view::npos) return {LineKind::kKey, line, {}};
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
      if (SameTextAscii(parsed.name, section)) position.anchor_line = i;
    } else if (parsed.kind == LineKind::kKey && position.anchor_line) {
      if (SameTextAscii(parsed.name, ident)) {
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
  if (m_file_system->ReadFile(m_path, text) != IniFileSystem::ReadResult::kRead) {
    return std::string(default_value);
  }
  const std::string_view body = WithoutByteOrderMark(text);
  const KeyPosition position = Locate(body, SplitLines(body), Trim(section), Trim(ident));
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
  if (m_file_system->ReadFile(m_path, text) == IniFileSystem::ReadResult::kFailed) {
    ThrowUnableToWrite();
  }
  const std::string_view body = WithoutByteOrderMark(text);
  std::string bytes(text.substr(0, text.size() - body.size()));
  bytes += WithValue(body, Trim(section), Trim(ident), Trim(value));
  if (!m_file_system->ReplaceFile(m_path, bytes)) ThrowUnableToWrite();
}

void TIniFile::WriteInteger(std::string_view section, std::string_view ident, std::int32_t value) {
  WriteString(section, ident, std::to_string(value));
}

void TIniFile::WriteBool(std::string_view section, std::string_view ident, bool value) {
  WriteString(section, ident, value ? "1" : "0");
}

void TIniFile::ThrowUnableToWrite() const {
  throw EIniFileException("Unable to write to " + m_display_name);
}

}  // namespace quarlo
