/*
 * Reads the per-user .reg file for TRegistry. OpenKeyReadOnly fetches the bytes through the
 * reader, and DecodedText turns UTF-16LE or UTF-8 into UTF-8 text. Parser then walks the lines
 * into a map from lower-case key path to that key's values, applying deletions in file order. Only
 * the wanted key's values are kept in m_values. The parser's damage flag and a check on the file's
 * existence decide Faulty.
 */
#include "platform/Registry.h"

#include <iterator>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/AsciiText.h"
#include "platform/Paths.h"
#include "platform/posix/Files.h"

namespace quarlo {
namespace {

using Value = TRegistry::Value;
using ValueMap = std::map<std::string, Value>;
using KeyMap = std::map<std::string, ValueMap>;  // by lower-case path below the root, "" the root

// Windows type codes stored in Value::type; a hex(n) line may carry any other code.
constexpr std::uint32_t kRegSz = 1;
constexpr std::uint32_t kRegBinary = 3;
constexpr std::uint32_t kRegDword = 4;
// A user's registry file is small; a huge one is a mistake, not something to load.
constexpr std::size_t kMaxFileSize = std::size_t{64} << 20U;

constexpr std::string_view kBlanks = " \t";

std::string Lowered(std::string_view text) { return AsciiLowerCase(text); }

std::string_view Trimmed(std::string_view text) { return Trim(text, kBlanks); }

// Nothing but blanks or a comment is left.
bool IsLineEnd(std::string_view rest) {
  rest = Trimmed(rest);
  return rest.empty() || rest.front() == ';';
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// 1 to max_digits hex digits and nothing else.
std::optional<std::uint32_t> ParseHex(std::string_view digits, std::size_t max_digits) {
  // The digit limit keeps the value within 32 bits: eight digits fill it, and two make one byte.
  if (digits.empty() || digits.size() > max_digits) return std::nullopt;
  std::uint32_t value = 0;
  for (const char c : digits) {
    const int digit = HexDigit(c);
    if (digit < 0) return std::nullopt;
    value = (value << 4U) | static_cast<std::uint32_t>(digit);
  }
  return value;
}

void AppendUtf8(std::string& out, char32_t code) {
  // Encodes one code point as 1 to 4 bytes by range; U+00E9 gives 0xC3 0xA9.
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// Version 5 files as regedit exports them are UTF-16LE with a byte-order mark.
std::string Utf16LeToUtf8(std::string_view bytes) {
  const auto unit_at = [&](std::size_t i) {
    return static_cast<char32_t>(static_cast<unsigned char>(bytes[i]) |
                                 (static_cast<unsigned char>(bytes[i + 1]) << 8U));
  };
  std::string out;
  // Two bytes per unit, low byte first; an odd trailing byte is dropped.
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    char32_t code = unit_at(i);
    // A high surrogate followed by a low one joins into one code point: D83D DE00 gives 0x10000 +
    // (0x3D << 10) + 0x200 = 0x1F600.
    if (code >= 0xD800 && code < 0xDC00 && i + 3 < bytes.size()) {
      const char32_t low = unit_at(i + 2);
      if (low >= 0xDC00 && low < 0xE000) {
        code = 0x10000 + ((code - 0xD800) << 10U) + (low - 0xDC00);
        i += 2;
      }
    }
    // An unpaired surrogate of either half becomes U+FFFD, so the output stays valid UTF-8.
    if (code >= 0xD800 && code < 0xE000) code = 0xFFFD;
    AppendUtf8(out, code);
  }
  return out;
}

std::string DecodedText(std::string_view bytes) {
  constexpr std::string_view kUtf16Mark = "\xFF\xFE";
  constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
  if (bytes.starts_with(kUtf16Mark)) return Utf16LeToUtf8(bytes.substr(kUtf16Mark.size()));
  // Any other text is taken as it is, less a UTF-8 mark.
  if (bytes.starts_with(kUtf8Mark)) bytes.remove_prefix(kUtf8Mark.size());
  return std::string(bytes);
}

std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // Dropping the CR lets CRLF and LF files split alike; a final newline adds no empty line.
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

// A key path below the root, lower case; nullopt when a part of it is empty.
std::optional<std::string> NormalizedKeyPath(std::string_view path) {
  std::string result;
  while (!path.empty()) {
    const std::size_t end = path.find('\\');
    const std::string_view part = path.substr(0, end);
    // A leading or doubled backslash gives an empty part, so the path is rejected.
    if (part.empty()) return std::nullopt;
    if (!result.empty()) result += '\\';
    result += Lowered(part);
    if (end == std::string_view::npos) break;
    path.remove_prefix(end + 1);
    if (path.empty()) return std::nullopt;
  }
  return result;
}

// The text between the brackets of a section line; nullopt for a key under another root.
std::optional<std::string> SectionKeyPath(std::string_view inside) {
  constexpr std::string_view kRootName = "HKEY_CURRENT_USER";
  // A path naming a root must name HKEY_CURRENT_USER; one without "HKEY_" is taken as already
  // below the root. "[HKEY_CURRENT_USER]" and "[HKEY_CURRENT_USER\]" both map to "", the root.
  if (StartsWithAscii(inside, "HKEY_")) {
    const std::size_t end = inside.find('\\');
    if (!SameTextAscii(inside.substr(0, end), kRootName)) return std::nullopt;
    if (end == std::string_view::npos) return std::string();
    inside.remove_prefix(end + 1);
    if (inside.empty()) return std::string();
  }
  return NormalizedKeyPath(inside);
}

// A quoted string at text[pos] == '"' with \\ and \" escapes; pos ends past the closing quote.
std::optional<std::string> ReadQuoted(std::string_view text, std::size_t& pos) {
  std::string result;
  for (std::size_t i = pos + 1; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"') {
      pos = i + 1;
      return result;
    }
    if (c == '\\' && i + 1 < text.size() && (text[i + 1] == '\\' || text[i + 1] == '"')) ++i;
    result += text[i];
  }
  // A line with no closing quote is unreadable.
  return std::nullopt;
}

std::optional<std::string> ParseHexBytes(std::string_view list) {
  std::string bytes;
  // An empty list is a valid empty value. Otherwise each comma-separated item must be one or two
  // hex digits, so "01," fails on its empty last item.
  if (Trimmed(list).empty()) return bytes;
  while (true) {
    const std::size_t comma = list.find(',');
    const std::optional<std::uint32_t> byte = ParseHex(Trimmed(list.substr(0, comma)), 2);
    if (!byte) return std::nullopt;
    bytes += static_cast<char>(*byte);
    if (comma == std::string_view::npos) return bytes;
    list.remove_prefix(comma + 1);
  }
}

// Holds the file's lines and a cursor, m_next, that Parse and HexList share, so a value's
// continuation lines are consumed before the main loop reaches them. Parse runs once; Damaged
// reports on that run.
class Parser {
 public:
  explicit Parser(std::string_view text) : m_lines(SplitLines(text)) {}

  KeyMap Parse() {
    KeyMap keys;
    m_damaged = true;  // an empty file is a cut-off write, not a registry
    if (m_lines.empty()) return keys;
    const std::string_view header = Trimmed(m_lines.front());
    // Anything but one of the two export headers leaves the result empty and damaged.
    if (!SameTextAscii(header, "REGEDIT4") &&
        !SameTextAscii(header, "Windows Registry Editor Version 5.00")) {
      return keys;
    }
    m_damaged = false;
    // The root always exists in a parsed file, so opening "" succeeds on any file with a valid
    // header.
    keys.try_emplace("");
    ValueMap* current = nullptr;  // values outside a usable section are skipped
    // m_next moves past a line before it is handled, so HexList can take further lines from the
    // same cursor.
    for (m_next = 1; m_next < m_lines.size();) {
      const std::string_view line = Trimmed(m_lines[m_next++]);
      if (line.empty() || line.front() == ';') continue;
      if (line.front() == '[') {
        // A section that cannot be used yields null, so its values are skipped rather than filed
        // under the previous key.
        current = Section(keys, line);
      } else if (current != nullptr && (line.front() == '"' || line.front() == '@')) {
        // What a line it cannot read held is unknown.
        if (!ValueLine(*current, line)) m_damaged = true;
      }
    }
    return keys;
  }

 private:
  static ValueMap* Section(KeyMap& keys, std::string_view line) {
    if (!line.ends_with(']')) return nullptr;
    std::string_view inside = line.substr(1, line.size() - 2);
    const bool removal = inside.starts_with('-');
    if (removal) inside.remove_prefix(1);
    const std::optional<std::string> path = SectionKeyPath(inside);
    if (!path) return nullptr;
    if (removal) {
      // [-Key] removes the key and everything below it.
      for (auto it = keys.begin(); it != keys.end();) {
        // The backslash test keeps "a\bc" when "a\b" is removed; an empty path, the root, removes
        // every key.
        const bool below = path->empty() || it->first == *path ||
                           (it->first.starts_with(*path) && it->first[path->size()] == '\\');
        it = below ? keys.erase(it) : std::next(it);
      }
      // The root is restored after the sweep, so later lookups of "" still find it.
      keys.try_emplace("");
      // Values under a removal section are ignored.
      return nullptr;
    }
    // A key implies every key above it.
    for (std::size_t end = path->find('\\'); end != std::string::npos;
         end = path->find('\\', end + 1)) {
      // "a\b\c" adds "a" and "a\b", so opening a parent of a listed key succeeds.
      keys.try_emplace(path->substr(0, end));
    }
    // operator[] creates the key when new; a repeated section adds to the values already there.
    return &keys[*path];
  }

  // False for a line it cannot read.
  bool ValueLine(ValueMap& values, std::string_view line) {
    std::size_t pos = 1;
    // "@" is the default value, stored under the empty name; pos 1 is just past the "@".
    std::optional<std::string> name = std::string();
    if (line.front() == '"') {
      pos = 0;
      name = ReadQuoted(line, pos);
      if (!name) return false;
    }
    std::string_view rest = Trimmed(line.substr(pos));
    if (!rest.starts_with('=')) return false;
    rest = Trimmed(rest.substr(1));
    const std::string key = Lowered(*name);
    // Only a bare "-" deletes; a "-" followed by other text goes on to Data and fails there.
    if (rest.starts_with('-') && IsLineEnd(rest.substr(1))) {
      values.erase(key);
    } else if (std::optional<Value> value = Data(rest)) {
      values.insert_or_assign(key, std::move(*value));
    } else {
      return false;
    }
    return true;
  }

  std::optional<Value> Data(std::string_view rest) {
    if (rest.starts_with('"')) {
      std::size_t pos = 0;
      std::optional<std::string> text = ReadQuoted(rest, pos);
      if (!text || !IsLineEnd(rest.substr(pos))) return std::nullopt;
      // Strings are stored with a terminating NUL, as the REG_SZ bytes are held.
      return Value{kRegSz, std::move(*text) + '\0'};
    }
    if (StartsWithAscii(rest, "dword:")) {
      rest.remove_prefix(6);
      // A trailing comment is cut off. "dword:0000000a" gives bytes 0A 00 00 00, which ReadInteger
      // reads back as 10.
      const std::size_t end = rest.find(';');
      const std::optional<std::uint32_t> number = ParseHex(Trimmed(rest.substr(0, end)), 8);
      if (!number) return std::nullopt;
      std::string bytes;
      for (unsigned shift = 0; shift < 32; shift += 8) {
        bytes += static_cast<char>((*number >> shift) & 0xFFU);
      }
      return Value{kRegDword, std::move(bytes)};
    }
    if (!StartsWithAscii(rest, "hex")) return std::nullopt;
    rest.remove_prefix(3);
    std::uint32_t type = kRegBinary;
    if (rest.starts_with('(')) {
      const std::size_t close = rest.find(')');
      if (close == std::string_view::npos) return std::nullopt;
      // The type code sits in hex between the parentheses: "hex(7):" gives type 7, and a plain
      // "hex:" stays binary.
      const std::optional<std::uint32_t> code = ParseHex(rest.substr(1, close - 1), 8);
      if (!code) return std::nullopt;
      type = *code;
      rest.remove_prefix(close + 1);
    }
    if (!rest.starts_with(':')) return std::nullopt;
    std::optional<std::string> bytes = ParseHexBytes(HexList(rest.substr(1)));
    if (!bytes) return std::nullopt;
    return Value{type, std::move(*bytes)};
  }

  // The byte list with its continuation lines ("01,02,\" then "  03"), comments cut off.
  std::string HexList(std::string_view first) {
    std::string list;
    std::string_view part = first;
    while (true) {
      part = Trimmed(part.substr(0, part.find(';')));
      // A part continues only when it ends with a backslash and lines remain; otherwise the list
      // ends here.
      if (!part.ends_with('\\') || m_next >= m_lines.size()) {
        list += part;
        return list;
      }
      list += part.substr(0, part.size() - 1);
      const std::string_view next = Trimmed(m_lines[m_next]);
      // A section or a value is never a continuation, so a stray backslash loses no line.
      if (next.starts_with('[') || next.starts_with('"') || next.starts_with('@')) return list;
      part = next;
      ++m_next;
    }
  }

  std::vector<std::string_view> m_lines;
  std::size_t m_next = 0;
  bool m_damaged = false;

 public:
  // After Parse: the text is no registry file, or has a value line that could not be read.
  [[nodiscard]] bool Damaged() const { return m_damaged; }
};

}  // namespace

std::optional<std::string> ReadRegistryFile(const std::filesystem::path& file) {
  std::string bytes;
  // Missing, unreadable and oversized files all become nullopt; OpenKeyReadOnly tells them apart
  // by checking the path itself.
  if (DefaultPosixFileSystem().ReadFile(file, bytes, kMaxFileSize) !=
      IniFileSystem::ReadResult::kRead) {
    return std::nullopt;
  }
  return bytes;
}

TRegistry::TRegistry() : TRegistry(ConfigDirectory() / "user.reg") {}

TRegistry::TRegistry(std::filesystem::path file, RegistryFileReader reader)
    : m_file(std::move(file)), m_reader(std::move(reader)) {}

bool TRegistry::OpenKeyReadOnly(const std::string& key) {
  // Closing first means a failed open leaves no values from an earlier key.
  CloseKey();
  if (RootKey != kHkeyCurrentUser) return false;
  std::string_view path = key;
  // As with the Windows accessor, a leading backslash names the same key from the root.
  if (path.starts_with('\\')) path.remove_prefix(1);
  // Only one trailing backslash is dropped, so "a\\" still fails on an empty part.
  if (path.ends_with('\\')) path.remove_suffix(1);
  const std::optional<std::string> wanted = NormalizedKeyPath(path);
  if (!wanted) return false;
  // Reset before any read, so Faulty reflects only this open.
  m_faulty = false;
  std::optional<std::string> bytes = m_reader(m_file);
  if (!bytes) {
    // Missing is the usual "no password"; there but unreadable is not.
    std::error_code error;
    // symlink_status makes a dangling link count as present. An error other than not-found, such
    // as a folder that cannot be searched, also counts as faulty.
    m_faulty = std::filesystem::exists(std::filesystem::symlink_status(m_file, error)) ||
               (error && error != std::errc::no_such_file_or_directory);
    return false;
  }
  const std::string text = DecodedText(*bytes);
  Parser parser(text);
  KeyMap keys = parser.Parse();
  // A file with an unreadable value line is faulty even when the wanted key is found.
  m_faulty = parser.Damaged();
  const auto found = keys.find(*wanted);
  if (found == keys.end()) return false;
  // Only the wanted key's values are kept; the rest of the map goes with it.
  m_values = std::move(found->second);
  m_open = true;
  return true;
}

}  // namespace quarlo
