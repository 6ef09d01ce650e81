// `quarlo /p <window id>` as a program that shows a preview runs it: into windows made here over
// xcb (as such a program would make them) and into xeyes, a client nobody here wrote.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>

#include "Harness.h"
#include "XClient.h"

namespace quarlo::e2e {
namespace {

// Resolves the saver binary next to the test build, so every test runs the program that was just
// built and not one found on PATH.
std::string Quarlo() { return (BinDir() / "quarlo").string(); }

// Where our windows stand: away from the edges, so that stray drawing would show on the root.
constexpr Box kPreviewBox{300, 200, 152, 112};

// One test's X server (black root, so that stray drawing shows) and XDG directories.
class Session {
 public:
  // A failed server start is recorded here but does not stop the test; later grabs or window
  // lookups then fail on their own.
  Session() { EXPECT_TRUE(server.Ok()); }

  // Layers the two private XDG directories over the server's own environment, so each run gets its
  // own runtime and config folders and nothing leaks between tests.
  [[nodiscard]] std::map<std::string, std::string> Env() const {
    return server.Env({{"XDG_RUNTIME_DIR", m_runtime.Path().string()},
                       {"XDG_CONFIG_HOME", m_config.Path().string()}});
  }
  // Prepends the binary path to the given arguments; the returned Process is owned by the caller
  // and lives as long as that pointer.
  [[nodiscard]] std::unique_ptr<Process> Start(const std::vector<std::string>& args) const {
    std::vector<std::string> argv = {Quarlo()};
    argv.insert(argv.end(), args.begin(), args.end());
    return std::make_unique<Process>(argv, Env());
  }
  [[nodiscard]] std::unique_ptr<Process> Preview(std::uint32_t id) const {
    return Start({"/p", std::to_string(id)});
  }
  // True once any entry exists in the config directory; the tests expect a preview to leave that
  // directory empty.
  [[nodiscard]] bool ConfigTouched() const { return !std::filesystem::is_empty(m_config.Path()); }

  // The "-br" option asks for a black root, so any pixel drawn outside a test window shows up as
  // lit in a full-screen grab.
  XServer server{1024, 768, 24, {"-br"}};

 private:
  TempDir m_runtime;
  TempDir m_config;
};

// Pixels with colour in them: the cubes, never the windows' black, white or greys.
std::int64_t Coloured(const Image& image) {
  std::int64_t count = 0;
  for (const std::uint32_t p : image.pixels) {
    // A pixel counts when its top byte or middle byte differs from its low byte, so greys never
    // count: 0x808080 is skipped, while 0xFF0000 is counted.
    if (((p >> 16) & 0xFF) != (p & 0xFF) || ((p >> 8) & 0xFF) != (p & 0xFF)) ++count;
  }
  return count;
}

bool CubesShow(const XServer& server, std::uint32_t window) {
  return WaitUntil([&] { return Coloured(server.Grab(window)) > 0; });
}

std::string Hex(std::uint32_t id, const char* format) {
  // Sixteen bytes hold the longest output, "0x" plus eight hex digits and the terminator, for any
  // 32-bit id.
  char text[16];
  std::snprintf(text, sizeof text, format, id);
  return text;
}

// CPU seconds of the children reaped so far.
double ChildrenCpuSeconds() {
  rusage usage{};
  // RUSAGE_CHILDREN covers only children that have ended and been waited for, so a child's time
  // shows up here only after it is reaped.
  getrusage(RUSAGE_CHILDREN, &usage);
  auto seconds = [](const timeval& t) {
    // Adds the microsecond part as a fraction: tv_sec 1 with tv_usec 500000 gives 1.5.
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
  };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

struct HandleCase {
  const char* name;
  WindowKind kind;
  // Turns a window id into the text passed after /p, so one test can check several spellings of
  // the same handle.
  std::string (*handle)(std::uint32_t id);
};

// Lets gtest print a case by its name instead of dumping the struct's bytes.
void PrintTo(const HandleCase& c, std::ostream* os) { *os << c.name; }

class DrawsIntoTheWindow : public testing::TestWithParam<HandleCase> {};

TEST_P(DrawsIntoTheWindow, CubesInsideNothingOutsideAndEndsWhenHidden) {
  const HandleCase& c = GetParam();
  Session session;
  XClient client(session.server.Display());
  const std::uint32_t window = client.Create(kPreviewBox, c.kind);
  client.Map(window);
  auto preview = session.Start({"/p", c.handle(window)});

  ASSERT_TRUE(CubesShow(session.server, window)) << preview->Stderr();
  const Image screen = session.server.Grab();
  const Box& b = kPreviewBox;
  const std::int64_t inside = screen.Lit(b.x, b.y, b.x + b.width, b.y + b.height);
  // Lit pixels on the whole screen minus those inside the preview box must be zero: the black root
  // shows any drawing outside the window.
  EXPECT_EQ(screen.Lit(0, 0, screen.width, screen.height) - inside, 0);
  screen.SavePng(BuildDir() / "tests" / (std::string("preview-") + c.name + ".png"));

  // Hiding the window is what ends the run; a clean end means exit code 0, empty stderr and no
  // config written.
  client.Unmap(window);
  EXPECT_EQ(preview->Wait(), 0);
  EXPECT_EQ(preview->Stderr(), "");
  EXPECT_FALSE(session.ConfigTouched());
}

INSTANTIATE_TEST_SUITE_P(
    Table, DrawsIntoTheWindow,
    testing::Values(HandleCase{"Decimal", WindowKind::TrueColor24,
                               [](std::uint32_t id) { return std::to_string(id); }},
                    HandleCase{"DollarHex", WindowKind::TrueColor24,
                               [](std::uint32_t id) { return Hex(id, "$%X"); }},
                    HandleCase{"ZeroXHex", WindowKind::TrueColor24,
                               [](std::uint32_t id) { return Hex(id, "0x%x"); }},
                    HandleCase{"Depth32", WindowKind::TrueColor32,
                               [](std::uint32_t id) { return std::to_string(id); }}));

struct EndCase {
  const char* name;
  void (*act)(XClient& client, std::uint32_t parent, std::uint32_t child);
};

void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

class EndsWhenNoLongerViewable : public testing::TestWithParam<EndCase> {};

TEST_P(EndsWhenNoLongerViewable, WithExitCodeZero) {
  Session session;
  XClient client(session.server.Display());
  const std::uint32_t parent = client.Create(kPreviewBox, WindowKind::TrueColor24);
  // The child sits at 10,10 inside the parent, so it is viewable only while both windows are
  // mapped.
  const std::uint32_t child = client.Create({10, 10, 120, 90}, WindowKind::TrueColor24, parent);
  // Mapping the child first keeps it hidden until the parent appears, so the preview starts on a
  // window that is already viewable.
  client.Map(child);
  client.Map(parent);
  auto preview = session.Preview(child);
  ASSERT_TRUE(CubesShow(session.server, child)) << preview->Stderr();

  // Each action hides the child, either directly or by taking its parent away, and the preview
  // must notice either one.
  GetParam().act(client, parent, child);
  EXPECT_EQ(preview->Wait(), 0);
  EXPECT_EQ(preview->Stderr(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Table, EndsWhenNoLongerViewable,
    testing::Values(
        EndCase{"WindowUnmapped", [](XClient& c, std::uint32_t, std::uint32_t w) { c.Unmap(w); }},
        EndCase{"WindowDestroyed",
                [](XClient& c, std::uint32_t, std::uint32_t w) { c.Destroy(w); }},
        EndCase{"ParentUnmapped", [](XClient& c, std::uint32_t p, std::uint32_t) { c.Unmap(p); }},
        EndCase{"ParentDestroyed",
                [](XClient& c, std::uint32_t p, std::uint32_t) { c.Destroy(p); }}));

struct WaitCase {
  const char* name;
  bool parent_mapped;  // else the window itself is unmapped
};

void PrintTo(const WaitCase& c, std::ostream* os) { *os << c.name; }

class WaitsUntilViewable : public testing::TestWithParam<WaitCase> {};

TEST_P(WaitsUntilViewable, WithoutBurningCpuThenDraws) {
  const WaitCase& c = GetParam();
  Session session;
  XClient client(session.server.Display());
  const std::uint32_t parent = client.Create(kPreviewBox, WindowKind::TrueColor24);
  const std::uint32_t child = client.Create({10, 10, 120, 90}, WindowKind::TrueColor24, parent);
  // Maps just one of the two windows, so the child stays unviewable and the preview has to wait.
  client.Map(c.parent_mapped ? parent : child);
  auto preview = session.Preview(child);

  std::this_thread::sleep_for(1s);  // start-up done, then waiting
  // Measured after a first second, so start-up costs stay out of the sample; under 0.3 s over the
  // next second rules out a busy wait.
  const double before = preview->CpuSeconds();
  std::this_thread::sleep_for(1s);
  ASSERT_TRUE(preview->Running()) << preview->Stderr();
  EXPECT_LT(preview->CpuSeconds() - before, 0.3);  // a busy wait would take the whole second

  // Maps whichever window was left unmapped, making the child viewable; the cubes must then
  // appear.
  client.Map(c.parent_mapped ? child : parent);
  EXPECT_TRUE(CubesShow(session.server, child));
  client.Destroy(parent);
  EXPECT_EQ(preview->Wait(), 0);
}

INSTANTIATE_TEST_SUITE_P(Table, WaitsUntilViewable,
                         testing::Values(WaitCase{"WindowUnmapped", true},
                                         WaitCase{"ParentUnmapped", false}));

TEST(Preview, HoldsTheSingleInstanceGuard) {
  Session session;
  XClient client(session.server.Display());
  const std::uint32_t window = client.Create(kPreviewBox, WindowKind::TrueColor24);
  client.Map(window);
  auto preview = session.Preview(window);
  ASSERT_TRUE(CubesShow(session.server, window));

  // A full-screen run started while the preview lives ends at once with 0, and the preview keeps
  // running.
  auto run = session.Start({"/s"});
  EXPECT_EQ(run->Wait(), 0);
  EXPECT_TRUE(preview->Running());
  client.Destroy(window);
  EXPECT_EQ(preview->Wait(), 0);
}

TEST(Preview, HandleThatIsNoWindowEndsAtOnce) {
  Session session;
  XClient client(session.server.Display());
  const std::uint32_t destroyed = client.Create(kPreviewBox, WindowKind::TrueColor24);
  client.Destroy(destroyed);
  // None of these names a live window: zero, the largest 32-bit signed value, a negative number
  // and a window id that was just destroyed.
  for (const std::string& handle :
       std::vector<std::string>{"0", "2147483647", "-1", std::to_string(destroyed)}) {
    const double cpu_before = ChildrenCpuSeconds();
    auto preview = session.Start({"/p", handle});
    EXPECT_EQ(preview->Wait(), 0) << handle;
    EXPECT_EQ(preview->Stderr(), "") << handle;
    // The gap in reaped-children time covers this one run, so staying under two seconds shows it
    // did not spin before ending.
    EXPECT_LT(ChildrenCpuSeconds() - cpu_before, 2.0) << handle;  // start-up only, no busy wait
  }
}

TEST(Preview, HandleThatIsNoNumberShowsTheApplicationError) {
  Session session;
  for (const auto& [handle, message] : std::vector<std::pair<std::string, std::string>>{
           {"12ab", "'12AB' is not a valid integer value"},
           {"", "'' is not a valid integer value"}}) {
    SCOPED_TRACE(message);
    // An empty handle means /p with no argument at all, not an empty string argument.
    auto preview = session.Start(handle.empty() ? std::vector<std::string>{"/p"}
                                                : std::vector<std::string>{"/p", handle});
    ASSERT_TRUE(WaitUntil([&] { return !session.server.Windows("Application Error").empty(); }))
        << preview->Stderr();
    // Return closes the box once it has the keyboard; it may not be ready for the first key.
    std::optional<int> exit_code;
    WaitUntil([&] {
      session.server.XDoTool(
          {"search", "--name", "Application Error", "windowfocus", "--sync", "key", "Return"});
      // Each try sends Return and then waits 200 ms for an exit; the loop stops once an exit code
      // comes back, which must be 1.
      return (exit_code = preview->Wait(200ms)).has_value();
    });
    EXPECT_EQ(exit_code, 1);
    EXPECT_NE(preview->Stderr().find(message), std::string::npos) << preview->Stderr();
  }
}

TEST(Preview, UnsupportedWindowEndsWithOneLine) {
  Session session;
  XClient client(session.server.Display());
  // Neither kind can be drawn into as a preview: one is DirectColor and the other is input-only.
  for (const WindowKind kind : {WindowKind::DirectColor24, WindowKind::InputOnly}) {
    const std::uint32_t window = client.Create(kPreviewBox, kind);
    client.Map(window);
    auto preview = session.Preview(window);
    EXPECT_EQ(preview->Wait(), 0);
    const std::string err = preview->Stderr();
    // Exactly one newline, so the refusal is a single stderr line that mentions "no preview".
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_NE(err.find("no preview"), std::string::npos) << err;
    client.Destroy(window);
  }
}

TEST(Preview, WindowNarrowerThanNinePixelsStaysBlack) {
  Session session;
  XClient client(session.server.Display());
  const std::uint32_t window = client.Create({300, 200, 8, 112}, WindowKind::TrueColor24);
  client.Map(window);
  auto preview = session.Preview(window);
  EXPECT_TRUE(WaitUntil([&] {
    const Image image = session.server.Grab(window);
    // An empty grab does not count as black; the test waits until the 8-pixel-wide window can be
    // grabbed and shows no lit pixel.
    return !image.pixels.empty() && image.Lit(0, 0, image.width, image.height) == 0;
  }));
  client.Destroy(window);
  EXPECT_EQ(preview->Wait(), 0);
}

TEST(Preview, DrawsIntoXeyes) {
  Session session;
  // Unshaped, so that the whole window shows what is drawn into it.
  Process xeyes({"xeyes", "+shape", "-geometry", "200x150+300+200"}, session.Env());
  std::vector<std::uint32_t> windows;
  // Polls until a window named xeyes appears; the first one found becomes the preview target.
  ASSERT_TRUE(WaitUntil([&] { return !(windows = session.server.Windows("xeyes")).empty(); }));
  auto preview = session.Preview(windows.front());

  ASSERT_TRUE(CubesShow(session.server, windows.front())) << preview->Stderr();
  session.server.Grab().SavePng(BuildDir() / "tests" / "preview-xeyes.png");
  // Ending xeyes destroys its window, which must end the preview cleanly.
  xeyes.Kill(SIGTERM);
  EXPECT_EQ(preview->Wait(), 0);
  EXPECT_EQ(preview->Stderr(), "");
}

}  // namespace
}  // namespace quarlo::e2e
