/*
 * Starts a headless sway compositor for Wayland tests and wraps the tools that grab its outputs,
 * type, move the pointer and send commands. The sway comes either from the system or from the tree
 * under kTrixieTree. The constructor writes a configuration that puts the outputs side by side and
 * launches sway, as kSwayUser when the tests run as root. It sets m_ok once sway reports the
 * outputs. Every other method reaches sway through Env, which points XDG_RUNTIME_DIR,
 * WAYLAND_DISPLAY and SWAYSOCK at that runtime folder.
 */
#include "SwayHarness.h"

#include <pwd.h>
#include <signal.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

namespace quarlo::e2e {
namespace {

namespace fs = std::filesystem;

constexpr const char* kTrixieTree = "/var/cache/quarlo-sway-trixie";
// sway refuses root; CI runs as root, so sway runs as this user (made by scripts/setup.sh).
constexpr const char* kSwayUser = "quarlo-test";

// Accepts only binary P6 with a maximum of 255. Any other header or a short read returns a
// default-constructed Image.
Image ReadPpm(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::string magic;
  int width = 0;
  int height = 0;
  int max_value = 0;
  in >> magic >> width >> height >> max_value;
  // Skips the single whitespace byte that ends the header, so the read starts at the pixel data.
  in.get();
  Image image;
  if (magic != "P6" || width <= 0 || height <= 0 || max_value != 255) return image;
  std::vector<unsigned char> bytes(static_cast<std::size_t>(width) *
                                   static_cast<std::size_t>(height) * 3);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!in) return image;
  image.width = width;
  image.height = height;
  image.pixels.resize(bytes.size() / 3);
  for (std::size_t i = 0; i < image.pixels.size(); ++i) {
    // Packs each RGB triple as 0xRRGGBB, so the bytes 0x12, 0x34, 0x56 become 0x123456.
    image.pixels[i] = (std::uint32_t{bytes[3 * i]} << 16) | (std::uint32_t{bytes[3 * i + 1]} << 8) |
                      std::uint32_t{bytes[3 * i + 2]};
  }
  return image;
}

}  // namespace

bool Sway::Available(Release release) {
  if (release == Release::Bookworm) return fs::exists("/usr/bin/sway");
  // The tree counts only once its completion marker exists.
  return fs::exists(fs::path(kTrixieTree) / ".quarlo-complete");
}

Sway::Sway(Release release, int outputs, int scale) : m_layout_outputs(outputs), m_scale(scale) {
  if (!Available(release)) return;
  const bool root = getuid() == 0;
  const passwd* user = root ? getpwnam(kSwayUser) : nullptr;
  // As root without the sway user, the constructor returns before starting sway.
  if (root && user == nullptr) return;
  // The user that sway runs as reads the configuration and owns the runtime directory.
  fs::permissions(m_files.Path(), fs::perms::owner_all | fs::perms::group_exec |
                                      fs::perms::others_exec | fs::perms::group_read |
                                      fs::perms::others_read);
  // The runtime folder must be owner-only, and as root it is handed to the sway user.
  m_runtime = m_files.Path() / "runtime";
  fs::create_directory(m_runtime);
  fs::permissions(m_runtime, fs::perms::owner_all);
  if (root && chown(m_runtime.c_str(), user->pw_uid, user->pw_gid) != 0) return;
  const fs::path config = m_files.Path() / "config";
  {
    std::ofstream out(config);
    for (int i = 0; i < outputs; ++i) {
      // Positions are in logical pixels, so with scale 2 the second output starts at
      // kSwayOutputWidth / 2.
      out << "output HEADLESS-" << i + 1 << " mode " << kSwayOutputWidth << "x" << kSwayOutputHeight
          << " scale " << scale << " position " << i * kSwayOutputWidth / scale << " 0\n";
    }
  }
  m_socket = (m_runtime / "sway.sock").string();
  std::vector<std::string> argv;
  if (root)
    argv = {"setpriv", "--reuid=" + std::to_string(user->pw_uid),
            "--regid=" + std::to_string(user->pw_gid), "--init-groups"};
  // env -i clears the environment, so sway sees only the variables listed here.
  argv.insert(
      argv.end(),
      {"env", "-i", "XDG_RUNTIME_DIR=" + m_runtime.string(), "HOME=" + m_files.Path().string(),
       "WLR_BACKENDS=headless", "WLR_RENDERER=pixman", "WLR_LIBINPUT_NO_DEVICES=1",
       "WLR_HEADLESS_OUTPUTS=" + std::to_string(outputs), "SWAYSOCK=" + m_socket});
  if (release == Release::Trixie) {
    // The tree's sway through the tree's own loader and libraries: no chroot needed.
    const fs::path libs = fs::path(kTrixieTree) / "usr/lib/x86_64-linux-gnu";
    argv.insert(argv.end(), {(libs / "ld-linux-x86-64.so.2").string(), "--library-path",
                             libs.string(), std::string(kTrixieTree) + "/usr/bin/sway"});
  } else {
    argv.emplace_back("sway");
  }
  argv.insert(argv.end(), {"-c", config.string()});
  // m_ok is true only if sway still runs and, within 20 s, Outputs(m_scale) reaches
  // m_layout_outputs. If sway exits first, the wait ends early.
  m_sway = std::make_unique<Process>(argv);
  // Up once every output is there with the configuration's scale.
  m_ok = WaitUntil([this] { return !m_sway->Running() || Outputs(m_scale) >= m_layout_outputs; },
                   20s) &&
         m_sway->Running();
}

Sway::~Sway() {
  if (m_sway != nullptr) {
    m_sway->Kill(SIGTERM);
    // Sway gets 5 s to end after SIGTERM before it is killed.
    if (!m_sway->Wait(5s)) m_sway->Kill(SIGKILL);
  }
}

std::map<std::string, std::string> Sway::Env(std::map<std::string, std::string> more) const {
  std::string display = "wayland-1";
  // Takes a wayland-* socket name and skips the lock files. If there are several, the last one
  // iterated wins; if there are none yet, wayland-1 is used.
  for (const auto& entry : fs::directory_iterator(m_runtime)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("wayland-", 0) == 0 && name.find(".lock") == std::string::npos) display = name;
  }
  // map::insert keeps any value the caller already gave for these keys.
  more.insert({{"XDG_RUNTIME_DIR", m_runtime.string()},
               {"WAYLAND_DISPLAY", display},
               {"SWAYSOCK", m_socket}});
  // Dropping DISPLAY means no X display reaches the launched tool.
  more.erase("DISPLAY");
  return more;
}

Image Sway::Grab(const std::string& output) const {
  const fs::path file = m_files.Path() / "grab.ppm";
  std::error_code ignored;
  // Errors are ignored here, since there may be no earlier grab to remove.
  fs::remove(file, ignored);
  if (RunCommand({"grim", "-t", "ppm", "-o", output, file.string()}, Env()).code != 0) return {};
  return ReadPpm(file);
}

bool Sway::Type(const std::string& text) const {
  return RunCommand({"wtype", "-s", "50", text}, Env()).code == 0;
}

bool Sway::Key(const std::string& key_name) const {
  return RunCommand({"wtype", "-s", "50", "-k", key_name}, Env()).code == 0;
}

bool Sway::Move(const std::vector<std::pair<int, int>>& points) const {
  // The pointer tool gets the layout's logical size: the output count times kSwayOutputWidth
  // divided by the scale, by kSwayOutputHeight divided by the scale.
  std::vector<std::string> argv = {(BuildDir() / "tests" / "quarlo_virtual_pointer").string(),
                                   std::to_string(Outputs() * kSwayOutputWidth / m_scale),
                                   std::to_string(kSwayOutputHeight / m_scale)};
  for (const auto& [x, y] : points) argv.push_back(std::to_string(x) + "," + std::to_string(y));
  return RunCommand(argv, Env()).code == 0;
}

bool Sway::Command(const std::string& command) const {
  return RunCommand({"swaymsg", "-s", m_socket, command}, Env()).code == 0;
}

// Counts substring matches in the reply with all spaces removed. A positive scale such as 2 looks
// for "scale":2.0; otherwise each "name":"HEADLESS- is counted. Any failed swaymsg call gives 0.
int Sway::Outputs(int scale) const {
  const CommandResult result = RunCommand({"swaymsg", "-s", m_socket, "-t", "get_outputs"}, Env());
  if (result.code != 0) return 0;
  std::string json = result.out;
  std::erase(json, ' ');
  const std::string wanted =
      scale > 0 ? "\"scale\":" + std::to_string(scale) + ".0" : "\"name\":\"HEADLESS-";
  int count = 0;
  for (std::size_t at = json.find(wanted); at != std::string::npos;
       at = json.find(wanted, at + 1)) {
    ++count;
  }
  return count;
}

}  // namespace quarlo::e2e
