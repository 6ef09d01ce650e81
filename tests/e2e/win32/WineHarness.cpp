/*
 * Helpers for the Wine end-to-end tests, run from the Windows side. ChildProcess starts Windows
 * programs and reports their exit, and RunUnix uses it to run Unix tools through Wine's /bin/sh.
 * Because Wine gives such a shell no usable pipe or exit handle, RunUnix has the shell write
 * output and exit code to /tmp files, then reads them back through drive Z:. XWindowOf, XDoTool
 * and Grab are all built on RunUnix. Grab decodes xwd's dump into an Image. Every wait goes
 * through WaitUntil, which keeps the test's own windows answering messages while it polls.
 */
#include "WineHarness.h"

#include <cctype>
#include <fstream>
#include <set>
#include <sstream>
#include <string_view>

namespace quarlo::wine {
namespace {

// Where Wine finds the Unix programs: drive Z: is the Unix root.
const char* const kUnixRoot = "Z:";
const char* const kUnixShell = "Z:\\bin\\sh";

// The XWD header: big-endian 32-bit fields, of which these matter here.
enum XwdField : std::size_t {
  kHeaderSize = 0,
  kPixmapWidth = 4,
  kPixmapHeight = 5,
  kByteOrder = 7,
  kBitsPerPixel = 11,
  kBytesPerLine = 12,
  kRedMask = 14,
  kGreenMask = 15,
  kBlueMask = 16,
  kNumColors = 19,
  kFieldCount = 25
};
// Size in bytes of one colour-map entry; the pixels follow the header and kNumColors such entries.
constexpr std::size_t kXColorSize = 12;

// Reads four bytes most significant first, e.g. bytes 00 00 01 02 give 0x102. The caller has
// already checked that offset + 4 lies inside data.
std::uint32_t BigEndian(const std::string& data, std::size_t offset) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    value = (value << 8) | static_cast<unsigned char>(data[offset + i]);
  }
  return value;
}

// The colour of a pixel value under a mask, as 8 bits.
std::uint32_t Channel(std::uint32_t pixel, std::uint32_t mask) {
  // A zero mask means the channel is absent; it also keeps the shift loop below from running
  // forever.
  if (mask == 0) return 0;
  int shift = 0;
  while (((mask >> shift) & 1u) == 0) ++shift;
  const std::uint32_t value = (pixel & mask) >> shift;
  const std::uint32_t max = mask >> shift;
  // Shifts the masked bits down to bit 0 and stretches them to 0..255. With mask 0xFF0000 and
  // pixel 0x123456: shift 16, value 0x12, max 255, result 0x12. With a 5-bit mask 0xF800 and pixel
  // 0xF800: value 31, max 31, result 255.
  return value * 255u / max;
}

}  // namespace

// "/tmp/x.out" becomes "Z:\tmp\x.out". The path is expected to start with '/', since the drive
// letter is put straight in front of it.
std::string ToWindowsPath(const std::string& unix_path) {
  std::string path = kUnixRoot + unix_path;
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
}

std::string Env(const char* name) {
  char buffer[4096];
  const DWORD length = GetEnvironmentVariableA(name, buffer, sizeof(buffer));
  // GetEnvironmentVariableA returns the needed size when the buffer is too small, so a value of
  // 4096 characters or more comes back empty, as an unset one does.
  return length > 0 && length < sizeof(buffer) ? std::string(buffer, length) : std::string();
}

std::string CommandLine(const std::vector<std::string>& args) {
  std::string line;
  for (const std::string& arg : args) {
    if (!line.empty()) line += ' ';
    // An argument with no space, tab or quote goes in bare. An empty argument is quoted as "" so
    // that it still counts as one.
    if (!arg.empty() && arg.find_first_of(" \t\"") == std::string::npos) {
      line += arg;
      continue;
    }
    line += '"';
    std::size_t backslashes = 0;
    for (const char c : arg) {
      if (c == '\\') {
        ++backslashes;
        continue;
      }
      // Backslashes before a quote are doubled, and the quote escaped.
      line.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
      backslashes = 0;
      line += c;
    }
    line.append(2 * backslashes, '\\');
    line += '"';
  }
  return line;
}

ChildProcess::ChildProcess(const std::string& command_line,
                           const std::vector<std::string>& extra_env) {
  std::string environment;
  if (!extra_env.empty()) {
    // Ours, but for the variables that extra_env sets anew.
    const auto name_of = [](std::string_view entry) {
      // Searching for '=' from index 1 keeps the name of entries that themselves begin with '='.
      // Names are upper-cased because Windows compares variable names without case, so "path="
      // replaces "PATH".
      std::string name(entry.substr(0, entry.find('=', 1)));
      for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      return name;
    };
    std::set<std::string> replaced;
    for (const std::string& entry : extra_env) replaced.insert(name_of(entry));
    LPCH block = GetEnvironmentStringsA();
    for (const char* entry = block; *entry != '\0';
         entry += std::char_traits<char>::length(entry) + 1) {
      if (replaced.contains(name_of(entry))) continue;
      environment += entry;
      environment += '\0';
    }
    FreeEnvironmentStringsA(block);
    for (const std::string& entry : extra_env) {
      environment += entry;
      environment += '\0';
    }
    // The block ends with an empty string, i.e. two NULs in a row.
    environment += '\0';
  }
  STARTUPINFOA startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION info{};
  // CreateProcessA may write into the command line, so it gets a copy it can modify.
  std::string line = command_line;
  // A null environment makes the child inherit ours. That happens whenever extra_env is empty.
  if (CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0,
                     environment.empty() ? nullptr : environment.data(), nullptr, &startup,
                     &info)) {
    m_started = true;
    if (info.hThread != nullptr) CloseHandle(info.hThread);
    m_process = info.hProcess;
    m_id = info.dwProcessId;
  }
}

ChildProcess::~ChildProcess() {
  if (m_process == nullptr) return;
  // Still running: it is killed with exit code 255 and given up to 5 s to go before its handle is
  // closed.
  if (WaitForSingleObject(m_process, 0) == WAIT_TIMEOUT) {
    TerminateProcess(m_process, 255);
    WaitForSingleObject(m_process, 5000);
  }
  CloseHandle(m_process);
}

std::optional<DWORD> ChildProcess::Wait(std::chrono::milliseconds timeout) {
  if (m_process == nullptr) return std::nullopt;
  // Polls through WaitUntil rather than blocking, so messages keep being handled. With a zero
  // timeout the state is still checked once.
  const bool ended =
      WaitUntil([this] { return WaitForSingleObject(m_process, 0) == WAIT_OBJECT_0; }, timeout);
  if (!ended) return std::nullopt;
  DWORD code = 0;
  GetExitCodeProcess(m_process, &code);
  return code;
}

UnixResult RunUnix(const std::vector<std::string>& args) {
  // Wine gives a Unix program neither a pipe of ours for its output nor a process handle that
  // tells when it ends: the shell writes the output and then the exit code to files, which drive
  // Z: reads back.
  // Wine counts its process ids afresh in every prefix session: the clock makes the name unique.
  static int counter = 0;
  // The process id, the tick count and a per-process counter together name each run's files. Two
  // runs in the same millisecond therefore still differ.
  const std::string base = "/tmp/quarlo-wine-" + std::to_string(GetCurrentProcessId()) + "-" +
                           std::to_string(GetTickCount64()) + "-" + std::to_string(++counter);
  std::string script;
  for (const std::string& arg : args) {
    script += '\'';
    // Each argument is single-quoted for sh, and an embedded quote becomes '\'' . For example,
    // it's becomes 'it'\''s'.
    for (const char c : arg) script += c == '\'' ? std::string("'\\''") : std::string(1, c);
    script += "' ";
  }
  // The code goes to a .tmp file first and is moved into place. The .code file therefore appears
  // only with its content written, and reading it does not race the echo.
  script += "> " + base + ".out; echo $? > " + base + ".tmp; mv " + base + ".tmp " + base + ".code";

  UnixResult result;
  ChildProcess shell(CommandLine({kUnixShell, "-c", script}));
  const std::string out_file = ToWindowsPath(base + ".out");
  const std::string code_file = ToWindowsPath(base + ".code");
  std::optional<std::string> code;
  if (shell.Started() &&
      WaitUntil([&] { return (code = ReadFileText(code_file)).has_value(); }, 60s)) {
    // stoul stops at the newline that echo writes.
    result.code = static_cast<DWORD>(std::stoul(*code));
    result.out = ReadFileText(out_file).value_or("");
  }
  DeleteFileA(out_file.c_str());
  DeleteFileA(code_file.c_str());
  return result;
}

bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // The condition is tested before the deadline. A zero timeout therefore still gets one check,
  // and a condition that already holds returns at once.
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    // Windows of the test's own answer what the program sends them (a dialog that it owns
    // disables them) while the test waits.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
  }
  return true;
}

HWND WaitForWindow(const char* window_class, const char* caption,
                   std::chrono::milliseconds timeout) {
  HWND found = nullptr;
  WaitUntil(
      [&] {
        found = FindWindowA(window_class, caption);
        return found != nullptr && IsWindowVisible(found);
      },
      timeout);
  // Checked again after the wait, so on timeout a window that exists but is hidden gives nullptr.
  return found != nullptr && IsWindowVisible(found) ? found : nullptr;
}

std::string XWindowOf(const std::string& caption) {
  // Wine maps the X window a little after Windows calls the window visible.
  std::string first;
  WaitUntil([&] {
    const UnixResult result =
        RunUnix({"/usr/bin/xdotool", "search", "--onlyvisible", "--name", "^" + caption + "$"});
    std::istringstream lines(result.out);
    std::getline(lines, first);
    return result.code == 0 && !first.empty();
  });
  return first;
}

bool XDoTool(const std::vector<std::string>& args) {
  std::vector<std::string> command = {"/usr/bin/xdotool"};
  command.insert(command.end(), args.begin(), args.end());
  // Fails when RunUnix timed out, since the result's default code is 1.
  return RunUnix(command).code == 0;
}

Image Grab(const std::string& x_window) {
  const UnixResult result = RunUnix({"/usr/bin/xwd", "-silent", "-id", x_window});
  const std::string& data = result.out;
  Image image;
  // An empty Image, with width and height 0, marks every failure. Any dump that is short or not 32
  // bits per pixel is rejected.
  if (result.code != 0 || data.size() < 4 * kFieldCount) return image;
  std::uint32_t field[kFieldCount];
  for (std::size_t i = 0; i < kFieldCount; ++i) field[i] = BigEndian(data, 4 * i);
  if (field[kBitsPerPixel] != 32) return image;
  const std::size_t pixels_at = field[kHeaderSize] + kXColorSize * field[kNumColors];
  const auto width = static_cast<int>(field[kPixmapWidth]);
  const auto height = static_cast<int>(field[kPixmapHeight]);
  const std::size_t stride = field[kBytesPerLine];
  // The dump must hold every row, at bytes-per-line each, past the header and colour map, before
  // any pixel is read.
  if (data.size() < pixels_at + stride * static_cast<std::size_t>(height)) return image;
  const bool big_endian = field[kByteOrder] == 1;

  image.width = width;
  image.height = height;
  image.pixels.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const std::size_t at =
          pixels_at + static_cast<std::size_t>(y) * stride + 4 * static_cast<std::size_t>(x);
      std::uint32_t pixel = 0;
      for (std::size_t i = 0; i < 4; ++i) {
        const auto byte = static_cast<std::uint32_t>(static_cast<unsigned char>(data[at + i]));
        // Byte order 1 puts the first byte in the top bits. Otherwise the first byte is the
        // lowest.
        pixel |= big_endian ? byte << (8 * (3 - i)) : byte << (8 * i);
      }
      // Each channel is reduced through its mask to 8 bits and packed as 0xRRGGBB, whatever the
      // server's own layout is.
      image.pixels.push_back(Channel(pixel, field[kRedMask]) << 16 |
                             Channel(pixel, field[kGreenMask]) << 8 |
                             Channel(pixel, field[kBlueMask]));
    }
  }
  return image;
}

std::optional<std::string> ReadFileText(const std::string& path) {
  // Binary mode keeps "\r\n" as written, which the tests compare byte for byte.
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace quarlo::wine
