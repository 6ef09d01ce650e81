/*
 * Runs the programs under test as child processes with captured output, and drives private X
 * servers for them. Spawn forks and execs with a merged environment. Process wraps Spawn with its
 * own temporary directory holding stdout and stderr, reaps the child once and caches the status,
 * and RunCommand builds on Process for short commands. XServer starts Xvfb, or Xorg with the dummy
 * driver, and learns its display number through a pipe. It then opens short-lived xcb connections
 * through ConnectX to grab pixels, read the pointer and list windows, and Image holds grabbed
 * pixels as 0xRRGGBB with counts over them.
 */
#include "Harness.h"

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

#include "PngWriter.h"
#include "platform/x11/XcbOwned.h"
#include "raster/Canvas.h"

// The process's own environment, which Spawn walks as the base that the caller's entries override.
extern char** environ;

namespace quarlo::e2e {
namespace {

// Reads the whole file through its stream buffer, so a file that cannot be opened yields an empty
// string.
std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs argv in a child with the caller's environment plus env; fds 1 and 2 to the given files.
pid_t Spawn(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
            const std::filesystem::path& out, const std::filesystem::path& err, int keep_fd = -1) {
  // Entries without '=' are dropped, and on a duplicate key the caller's value wins: an env of
  // {"DISPLAY": ":5"} replaces any inherited DISPLAY. All strings are built before fork, so the
  // child only turns them into pointers.
  std::map<std::string, std::string> merged;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    const auto eq = entry.find('=');
    if (eq != std::string::npos) merged[entry.substr(0, eq)] = entry.substr(eq + 1);
  }
  for (const auto& [key, value] : env) merged[key] = value;
  std::vector<std::string> env_text;
  for (const auto& [key, value] : merged) env_text.push_back(key + "=" + value);

  // The parent gets the child's pid, or -1 when fork failed, handed back as is; only the child
  // goes past this line.
  const pid_t pid = fork();
  if (pid != 0) return pid;
  // Stdin comes from /dev/null, so a program that reads input sees end of file instead of the
  // test's terminal.
  const int null_in = open("/dev/null", O_RDONLY);
  dup2(null_in, 0);
  const int out_fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const int err_fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  dup2(out_fd, 1);
  dup2(err_fd, 2);
  // Closes descriptors 3 to 1023 except keep_fd, so the child keeps only 0, 1 and 2 and the one
  // descriptor the caller shares, such as the write end of a display pipe; this also closes the
  // originals of the three just duplicated.
  for (int fd = 3; fd < 1024; ++fd) {
    if (fd != keep_fd) close(fd);
  }
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::vector<char*> envp;
  for (const auto& e : env_text) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  // execvpe searches PATH for argv[0] but passes the merged envp; if it returns, exec failed and
  // the child exits with 127, which Wait then reports as code 127.
  execvpe(args[0], args.data(), envp.data());
  _exit(127);
}

// Folds a waitpid status into one int: a normal exit gives its code (exit(3) gives 3), death by a
// signal gives the negative signal (SIGKILL gives -9), anything else gives -1000.
int DecodeStatus(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return -WTERMSIG(status);
  return -1000;
}

// Asks for up to 1024 32-bit units of a property of any type and returns them as bytes. NULs
// become spaces, so a multi-string property like WM_CLASS reads as one searchable text. A missing
// reply gives an empty string.
std::string Property(xcb_connection_t* c, xcb_window_t window, xcb_atom_t atom) {
  auto cookie = xcb_get_property(c, 0, window, atom, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024);
  XcbOwned<xcb_get_property_reply_t> reply(xcb_get_property_reply(c, cookie, nullptr));
  if (!reply) return {};
  const auto length = static_cast<std::size_t>(xcb_get_property_value_length(reply.get()));
  std::string text(static_cast<const char*>(xcb_get_property_value(reply.get())), length);
  for (char& ch : text) {
    if (ch == '\0') ch = ' ';
  }
  return text;
}

}  // namespace

void XcbDisconnect::operator()(xcb_connection_t* connection) const { xcb_disconnect(connection); }

// xcb_connect reports the screen number from the display string, and the roots iterator is
// advanced that many times. On a connection error the connection is still returned so its deleter
// frees it, while root stays 0 as the failure sign.
XConnection ConnectX(const std::string& display, std::uint32_t& root) {
  int screen_number = 0;
  XConnection c(xcb_connect(display.c_str(), &screen_number));
  root = 0;
  if (xcb_connection_has_error(c.get()) != 0) return c;
  xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c.get()));
  for (int i = 0; i < screen_number; ++i) xcb_screen_next(&it);
  root = it.data->root;
  return c;
}

std::filesystem::path BinDir() { return QUARLO_E2E_BIN_DIR; }
std::filesystem::path BuildDir() { return QUARLO_E2E_BUILD_DIR; }

// m_out, the temporary directory, is constructed before this body runs, so Spawn can create the
// two files inside it.
Process::Process(std::vector<std::string> argv, std::map<std::string, std::string> env,
                 int keep_fd) {
  m_pid = Spawn(argv, env, m_out.Path() / "stdout", m_out.Path() / "stderr", keep_fd);
}

// A child still running is killed and reaped, waiting at most 5s, so a test leaves behind neither
// a running program nor a zombie.
Process::~Process() {
  if (Running()) {
    Kill(SIGKILL);
    Wait(5s);
  }
}

// A pid can be reaped only once, so the first decoded status is kept in m_status and returned by
// every later call. Polls with WNOHANG every 10ms; the do-while makes a zero timeout still poll
// once, which Running relies on.
std::optional<int> Process::Wait(std::chrono::milliseconds timeout) {
  if (m_status) return m_status;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  do {
    int status = 0;
    const pid_t done = waitpid(m_pid, &status, WNOHANG);
    if (done == m_pid) {
      m_status = DecodeStatus(status);
      return m_status;
    }
    std::this_thread::sleep_for(10ms);
  } while (std::chrono::steady_clock::now() < deadline);
  return std::nullopt;
}

// One nonblocking poll; a child that has finished is reaped and its status cached as a side
// effect.
bool Process::Running() { return !Wait(0ms).has_value(); }

void Process::Kill(int signal_number) {
  // Sends nothing once the child is reaped, since its pid may then belong to another process, and
  // nothing when fork failed.
  if (!m_status && m_pid > 0) kill(m_pid, signal_number);
}

std::string Process::Stdout() const { return ReadFile(m_out.Path() / "stdout"); }
std::string Process::Stderr() const { return ReadFile(m_out.Path() / "stderr"); }

double Process::CpuSeconds() const {
  std::istringstream stat(ReadFile("/proc/" + std::to_string(m_pid) + "/stat"));
  std::string field;
  // Skip "pid (comm) state" and fields 4..13; the comm may hold spaces, so find its ')'.
  std::string all = stat.str();
  // The comm field sits in parentheses and may itself hold spaces or ')', so the last ')' marks
  // its end. When /proc has no entry, for example after reaping, the text is empty and the result
  // is 0.
  const auto close = all.rfind(')');
  if (close == std::string::npos) return 0;
  // Skipping ") " starts at the state field (3); eleven reads consume fields 3 to 13, leaving
  // utime (14) and stime (15), both in clock ticks.
  std::istringstream rest(all.substr(close + 2));
  for (int i = 3; i <= 13; ++i) rest >> field;
  double utime = 0;
  double stime = 0;
  rest >> utime >> stime;
  // Ticks to seconds: utime 150 plus stime 50 at 100 ticks per second gives 2.0.
  return (utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

CommandResult RunCommand(const std::vector<std::string>& argv,
                         const std::map<std::string, std::string>& env,
                         std::chrono::milliseconds timeout) {
  // If the timeout passes, code stays -1, out holds whatever was written so far, and the Process
  // destructor kills the command.
  Process process(argv, env);
  CommandResult result;
  if (auto code = process.Wait(timeout)) result.code = *code;
  result.out = process.Stdout();
  return result;
}

// Clamps the rectangle to the image, so bounds outside it are allowed; the mask drops the top byte
// so only RGB counts. Example: (-5, 0, 3, 2) on a 10x10 image scans columns 0 to 2 of rows 0 and
// 1, at most 6 pixels.
std::int64_t Image::Lit(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1) const {
  std::int64_t count = 0;
  for (std::int32_t y = std::max(y0, 0); y < std::min(y1, height); ++y) {
    for (std::int32_t x = std::max(x0, 0); x < std::min(x1, width); ++x) {
      if ((At(x, y) & 0xFFFFFFu) != 0) ++count;
    }
  }
  return count;
}

// One single-column Lit per column: first is set at the first lit column, second moves to each
// later one, so dark columns may lie between them. Lit columns 4 and 9 give {4, 9}.
std::pair<std::int32_t, std::int32_t> Image::LitColumns() const {
  std::pair<std::int32_t, std::int32_t> columns = {-1, -1};
  for (std::int32_t x = 0; x < width; ++x) {
    if (Lit(x, 0, x + 1, height) == 0) continue;
    if (columns.first < 0) columns.first = x;
    columns.second = x;
  }
  return columns;
}

// Compares whole 32-bit values; only zero is left out.
std::size_t Image::DistinctColours() const {
  std::set<std::uint32_t> colours;
  for (const std::uint32_t pixel : pixels) {
    if (pixel != 0) colours.insert(pixel);
  }
  return colours.size();
}

std::optional<FrameColumns> RenderedFrameColumns(const std::vector<std::string>& render_args) {
  // --scene goes first, then the caller's arguments. Both numbers are taken from the output by
  // regex, so each key must appear with exactly ": " after it. ImageLeft -8 with FrameWidth 640
  // gives {-8, 632}.
  std::vector<std::string> command = {(BinDir() / "quarlo-render").string(), "--scene"};
  command.insert(command.end(), render_args.begin(), render_args.end());
  const CommandResult result = RunCommand(command);
  std::smatch left;
  std::smatch width;
  if (!std::regex_search(result.out, left, std::regex("\"ImageLeft\": (-?\\d+)")) ||
      !std::regex_search(result.out, width, std::regex("\"FrameWidth\": (\\d+)"))) {
    return std::nullopt;
  }
  const std::int32_t image_left = std::stoi(left[1]);
  return FrameColumns{image_left, image_left + std::stoi(width[1])};
}

void WriteText(const std::filesystem::path& file, const std::string& text) {
  std::filesystem::create_directories(file.parent_path());
  // The stream is a temporary, so it is flushed and closed at the end of this statement.
  std::ofstream(file, std::ios::binary) << text;
}

std::string UserName() {
  // Looks up the real uid; an empty name when it has no passwd entry.
  const passwd* entry = getpwuid(getuid());
  return entry != nullptr ? entry->pw_name : "";
}

std::string ReadText(const std::filesystem::path& file) {
  std::ostringstream text;
  text << std::ifstream(file, std::ios::binary).rdbuf();
  return text.str();
}

// Each 0xRRGGBB pixel gets an opaque alpha byte; an empty string back from WritePng counts as
// success.
bool Image::SavePng(const std::filesystem::path& path) const {
  TBitmap bitmap(width, height);
  for (std::int32_t y = 0; y < height; ++y) {
    for (std::int32_t x = 0; x < width; ++x) bitmap.Scanline(y)[x] = 0xFF000000u | At(x, y);
  }
  return WritePng(bitmap, path.string()).empty();
}

XServer::XServer(std::int32_t width, std::int32_t height, int depth,
                 const std::vector<std::string>& extra_args) {
  int fds[2];
  // A failed pipe returns before anything starts, leaving the display empty so Ok() is false.
  // -displayfd makes the server pick a free display and write its number to fds[1].
  if (pipe(fds) != 0) return;
  std::vector<std::string> argv = {
      "Xvfb",
      "-displayfd",
      std::to_string(fds[1]),
      "-screen",
      "0",
      std::to_string(width) + "x" + std::to_string(height) + "x" + std::to_string(depth),
      "-nolisten",
      "tcp",
      "-noreset"};
  argv.insert(argv.end(), extra_args.begin(), extra_args.end());
  // A single static directory holds the logs of every Xvfb of the test process and outlives each
  // server; the files are named after argv[0] and truncated at each start, so only the latest
  // server's logs remain.
  static TempDir logs;
  Start(std::move(argv), fds, logs.Path());
}

std::unique_ptr<XServer> XServer::WithMonitors() {
  // Begins unstarted, so without root the empty display makes Ok() false.
  std::unique_ptr<XServer> server(new XServer(Unstarted{}));
  if (geteuid() != 0) return server;
  server->m_files = std::make_unique<TempDir>();
  const std::filesystem::path& files = server->m_files->Path();
  std::filesystem::create_directory(files / "xorg.conf.d");  // none of the machine's
  // The Virtual size bounds the screen area over which outputs can be laid out.
  std::ofstream(files / "xorg.conf") << R"(Section "Device"
  Identifier "dummy"
  Driver "dummy"
  VideoRam 65536
EndSection
Section "Monitor"
  Identifier "monitor"
  HorizSync 5.0-1000.0
  VertRefresh 5.0-200.0
EndSection
Section "Screen"
  Identifier "screen"
  Device "dummy"
  Monitor "monitor"
  DefaultDepth 24
  DefaultFbBpp 32
  SubSection "Display"
    Depth 24
    Virtual 4096 2048
  EndSubSection
EndSection
Section "ServerFlags"
  Option "AutoAddDevices" "false"
  Option "AutoAddGPU" "false"
  Option "DontVTSwitch" "true"
EndSection
)";
  int fds[2];
  if (pipe(fds) != 0) return server;
  // Output and the server log go into the same temporary directory as the configuration.
  server->Start(
      {"Xorg", "-displayfd", std::to_string(fds[1]), "-config", (files / "xorg.conf").string(),
       "-configdir", (files / "xorg.conf.d").string(), "-logfile", (files / "xorg.log").string(),
       "-nolisten", "tcp", "-noreset", "-novtswitch", "-sharevts"},
      fds, files);
  return server;
}

void XServer::Start(std::vector<std::string> argv, int fds[2], const std::filesystem::path& logs) {
  // The child keeps fds[1] through Spawn's closing loop. The parent closes its copy, so if the
  // server dies before writing, read returns 0 and does not block.
  m_pid = Spawn(argv, {}, logs / (argv[0] + ".out"), logs / (argv[0] + ".err"), fds[1]);
  close(fds[1]);
  std::string number;
  char ch = 0;
  while (read(fds[0], &ch, 1) == 1 && ch != '\n') number += ch;
  close(fds[0]);
  if (!number.empty()) m_display = ":" + number;
}

XServer::~XServer() {
  if (m_pid > 0) {
    // Waits with no timeout for the server to exit.
    kill(m_pid, SIGTERM);
    int status = 0;
    waitpid(m_pid, &status, 0);
  }
}

std::map<std::string, std::string> XServer::Env(std::map<std::string, std::string> more) const {
  // DISPLAY always overrides the caller's; the next two are set only when the caller gave none.
  more["DISPLAY"] = m_display;
  // Whatever platform the test runner was given, programs here talk to this server.
  more.try_emplace("QT_QPA_PLATFORM", "xcb");
  // A full-screen run would go to the runner's Wayland compositor instead.
  more.try_emplace("WAYLAND_DISPLAY", "");
  return more;
}

// Opens its own connection for each grab, closed on return; window 0 means the root.
Image XServer::Grab(std::uint32_t window) const {
  Image image;
  xcb_window_t root = 0;
  XConnection c = ConnectX(m_display, root);
  if (root == 0) return image;
  const xcb_window_t target = window != 0 ? window : root;
  XcbOwned<xcb_get_geometry_reply_t> geometry(
      xcb_get_geometry_reply(c.get(), xcb_get_geometry(c.get(), target), nullptr));
  if (!geometry) return image;
  auto cookie = xcb_get_image(c.get(), XCB_IMAGE_FORMAT_Z_PIXMAP, target, 0, 0, geometry->width,
                              geometry->height, ~0u);
  XcbOwned<xcb_get_image_reply_t> reply(xcb_get_image_reply(c.get(), cookie, nullptr));
  if (!reply) return image;
  image.width = geometry->width;
  image.height = geometry->height;
  const auto* data = reinterpret_cast<const std::uint32_t*>(xcb_get_image_data(reply.get()));
  const auto count = static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height);
  // Assumes 4 bytes a pixel (depth 24 stored in 32 bits): 1024x768 needs 3145728 bytes, and a
  // shorter reply gives an empty image instead of a read past the data.
  if (static_cast<std::size_t>(xcb_get_image_data_length(reply.get())) < count * 4) return {};
  image.pixels.assign(data, data + count);
  // Clears the top byte, leaving 0xRRGGBB.
  for (auto& p : image.pixels) p &= 0xFFFFFFu;
  return image;
}

bool XServer::XDoTool(const std::vector<std::string>& args) const {
  std::vector<std::string> argv = {"xdotool"};
  argv.insert(argv.end(), args.begin(), args.end());
  // Env() points xdotool at this display; true only for exit code 0 within RunCommand's default
  // timeout.
  return RunCommand(argv, Env()).code == 0;
}

std::pair<int, int> XServer::Pointer() const {
  xcb_window_t root = 0;
  XConnection c = ConnectX(m_display, root);
  // When the connection failed, root is 0, no reply comes, and the result is {-1, -1}.
  XcbOwned<xcb_query_pointer_reply_t> reply(
      xcb_query_pointer_reply(c.get(), xcb_query_pointer(c.get(), root), nullptr));
  if (!reply) return {-1, -1};
  return {reply->root_x, reply->root_y};
}

// Goes down two levels only: each viewable grandchild follows its parent, and children of an
// unviewable top window are skipped. The order is the query tree's, bottom to top in stacking.
std::vector<std::uint32_t> ViewableWindows(xcb_connection_t* connection, std::uint32_t root) {
  std::vector<std::uint32_t> found;
  const auto viewable = [&](xcb_window_t w) {
    const XcbOwned<xcb_get_window_attributes_reply_t> attributes(xcb_get_window_attributes_reply(
        connection, xcb_get_window_attributes(connection, w), nullptr));
    return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
  };
  const auto children = [&](xcb_window_t parent) {
    XcbOwned<xcb_query_tree_reply_t> tree(
        xcb_query_tree_reply(connection, xcb_query_tree(connection, parent), nullptr));
    if (!tree) return std::vector<xcb_window_t>();
    const xcb_window_t* first = xcb_query_tree_children(tree.get());
    return std::vector<xcb_window_t>(first, first + xcb_query_tree_children_length(tree.get()));
  };
  for (const xcb_window_t top : children(root)) {
    if (!viewable(top)) continue;
    found.push_back(top);
    for (const xcb_window_t inner : children(top)) {
      if (viewable(inner)) found.push_back(inner);
    }
  }
  return found;
}

std::vector<std::uint32_t> XServer::Windows(const std::string& text) const {
  std::vector<std::uint32_t> found;
  xcb_window_t root = 0;
  XConnection c = ConnectX(m_display, root);
  if (root == 0) return found;
  for (const xcb_window_t w : ViewableWindows(c.get(), root)) {
    const std::string name =
        Property(c.get(), w, XCB_ATOM_WM_NAME) + " " + Property(c.get(), w, XCB_ATOM_WM_CLASS);
    // Matches against WM_NAME, a space and WM_CLASS, so text that names only a window's class
    // still finds it; grandchildren from ViewableWindows are searched too.
    if (text.empty() || name.find(text) != std::string::npos) found.push_back(w);
  }
  return found;
}

// The condition is evaluated before the deadline check, so it runs at least once even with a zero
// timeout.
bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

}  // namespace quarlo::e2e
