#include "WaylandDesktop.h"

#include "KWinScreenshot.h"

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto StartTimeout = 30s;

std::string Slurp(const fs::path& path)
{
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// weston's configuration file with our lines and the test's: weston reads only the first section
// of a name, so each of the test's lines goes under its heading among ours.
void WriteWestonIni(const fs::path& path, const std::vector<std::string>& config)
{
    // No panel and no launcher: a stray click must start nothing. No animation: a window is where
    // it goes, and takes input there, from the moment it is shown; it is gone the moment it closes;
    // and the screen shows what the windows hold from the start, where weston would otherwise fade
    // it in from black over its first second.
    std::vector<std::pair<std::string, std::vector<std::string>>> sections{
        {"[core]", {"idle-time=0"}},
        {"[shell]",
         {"panel-position=none", "locking=false", "animation=none", "close-animation=none",
          "startup-animation=none"}}};
    auto* section = &sections.front();
    for (const std::string& line : config) {
        if (!line.empty() && line.front() == '[') {
            auto found = std::find_if(sections.begin(), sections.end(), [&](const auto& s) { return s.first == line; });
            section = found != sections.end() ? &*found : &sections.emplace_back(line, std::vector<std::string>{});
        } else {
            section->second.push_back(line);
        }
    }
    std::ofstream ini(path);
    for (const auto& [heading, lines] : sections) {
        ini << heading << "\n";
        for (const std::string& line : lines)
            ini << line << "\n";
    }
}

} // namespace

const char* CompositorName(TCompositor kind)
{
    switch (kind) {
    case TCompositor::WestonHeadless:
        return "WestonHeadless";
    case TCompositor::WestonX11:
        return "WestonX11";
    case TCompositor::Mutter:
        return "Mutter";
    case TCompositor::Sway:
        return "Sway";
    case TCompositor::Cage:
        return "Cage";
    case TCompositor::KWin:
        return "KWin";
    }
    return "?";
}

TProcessGroup::TProcessGroup(const std::vector<std::string>& command, const fs::path& folder,
                             const std::vector<std::string>& environment, const fs::path& log)
{
    pid_ = fork();
    if (pid_ < 0)
        throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        setpgid(0, 0);
        if (chdir(folder.c_str()) != 0)
            _exit(126);
        const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (out >= 0) {
            dup2(out, STDOUT_FILENO);
            dup2(out, STDERR_FILENO);
        }
        for (const std::string& entry : environment) {
            const std::size_t equals = entry.find('=');
            const std::string name = entry.substr(0, equals), value = entry.substr(equals + 1);
            if (value.empty())
                unsetenv(name.c_str());
            else
                setenv(name.c_str(), value.c_str(), 1);
        }
        std::vector<char*> argv;
        for (const std::string& arg : command)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    setpgid(pid_, pid_);
}

TProcessGroup::~TProcessGroup()
{
    if (!exitCode_) {
        kill(-pid_, SIGTERM);
        if (!WaitForExit(3s)) {
            kill(-pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    // What the leader started and left behind goes too.
    kill(-pid_, SIGKILL);
}

void TProcessGroup::Kill()
{
    kill(-pid_, SIGKILL);
}

std::optional<int> TProcessGroup::WaitForExit(std::chrono::milliseconds timeout)
{
    const Clock::time_point deadline = Clock::now() + timeout;
    while (!exitCode_) {
        int status = 0;
        const pid_t done = waitpid(pid_, &status, WNOHANG);
        if (done == pid_)
            exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        else if (Clock::now() >= deadline)
            return std::nullopt;
        else
            std::this_thread::sleep_for(5ms);
    }
    return exitCode_;
}

bool TProcessGroup::Running()
{
    return !WaitForExit(0ms).has_value();
}

TWaylandDesktop::TWaylandDesktop(TCompositor kind, const fs::path& scratch, int scale,
                                 const std::vector<std::string>& config, int outputs)
    : kind_(kind), scale_(scale), scratch_(scratch)
{
    fs::create_directories(scratch_);
    runtime_ = scratch_ / "runtime";
    fs::create_directories(runtime_);
    fs::permissions(runtime_, fs::perms::owner_all, fs::perm_options::replace);
    // A name of its own each time: a compositor of the same kind that was just ended may still
    // hold the last one's socket for a moment, and a client that connects there is reset.
    static int made = 0;
    socket_ = "torvani-wl-" + std::to_string(getpid()) + "-" + std::to_string(++made) + "-" + CompositorName(kind);
    const fs::path log = scratch_ / "compositor.log";

    std::vector<std::string> environment{"XDG_RUNTIME_DIR=" + runtime_.string(), "WAYLAND_DISPLAY=", "DISPLAY="};
    std::vector<std::string> command;
    if (kind_ == TCompositor::Sway || kind_ == TCompositor::Cage) {
        StartWlroots(config, outputs, environment, command);
    } else if (kind_ == TCompositor::KWin) {
        const fs::path copy = scratch_ / "kwin_wayland";
        // The same binary for each KWin in the folder: one still ending keeps its copy busy.
        fs::copy_file("/usr/bin/kwin_wayland", copy, fs::copy_options::skip_existing);
        // The session bus's address is left where the screenshots can find it.
        command = {"dbus-run-session", "--", "sh", "-c",
                   "echo \"$DBUS_SESSION_BUS_ADDRESS\" >\"$0\" && exec \"$@\"", (scratch_ / "bus").string(),
                   copy.string(), "--virtual", "--width", "1280", "--height", "1024", "--socket", socket_};
        command.insert(command.end(), config.begin(), config.end());
        environment.push_back("KWIN_SCREENSHOT_NO_PERMISSION_CHECKS=1");
    } else if (kind_ == TCompositor::Mutter) {
        command = {"dbus-run-session", "--", "mutter", "--headless", "--virtual-monitor", "1280x1024",
                   "--wayland", "--no-x11", "--wayland-display", socket_};
    } else {
        WriteWestonIni(scratch_ / "weston.ini", config);
        command = {"weston", "--use-pixman", "--debug", "--socket=" + socket_,
                   "--config=" + (scratch_ / "weston.ini").string(), "--scale=" + std::to_string(scale)};
        if (kind_ == TCompositor::WestonX11) {
            const std::vector<std::string> larger{"-screen", "0", "2000x1400x24"};
            xServer_ = scale == 1 ? std::make_unique<TXServer>() : std::make_unique<TXServer>(larger);
            xDisplay_ = xServer_->Display();
            environment.back() = "DISPLAY=" + xDisplay_;
            command.push_back("--backend=x11-backend.so");
            command.push_back("--width=" + std::to_string(OutputWidth() / scale));
            command.push_back("--height=" + std::to_string(OutputHeight() / scale));
        } else {
            command.push_back("--backend=headless-backend.so");
            command.push_back("--width=1280");
            command.push_back("--height=1024");
        }
    }
    compositor_ = std::make_unique<TProcessGroup>(command, scratch_, environment, log);
    WaitForSocket(log);
}

TWaylandDesktop::~TWaylandDesktop() = default;

// sway runs only as a user: where we are root, as `nobody`, with a runtime folder of its own and
// a configuration it can read; cage likewise. Each names its socket itself, in that folder.
void TWaylandDesktop::StartWlroots(const std::vector<std::string>& config, int outputs,
                                   std::vector<std::string>& environment, std::vector<std::string>& command)
{
    const fs::path file = scratch_ / "sway.config";
    if (kind_ == TCompositor::Sway) {
        std::ofstream out(file);
        // No bar, no X server; the window where it is mapped, and the keyboard with it.
        out << "xwayland disable\nfocus_follows_mouse no\ndefault_border normal\n";
        for (int i = 1; i <= outputs; ++i)
            out << "output HEADLESS-" << i << " mode 1280x1024 position " << (i - 1) * 1280 << " 0"
                << (i == 1 ? " scale " + std::to_string(scale_) : std::string()) << "\n";
        for (const std::string& line : config)
            out << line << "\n";
        out.close();
        fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                  fs::perms::others_read, fs::perm_options::replace);
    }
    environment.insert(environment.end(), {"WLR_BACKENDS=headless", "WLR_LIBINPUT_NO_DEVICES=1", "WLR_RENDERER=pixman",
                                           "WLR_HEADLESS_OUTPUTS=" + std::to_string(outputs),
                                           "HOME=" + runtime_.string()});
    command = {"sway", "-c", file.string()};
    // Server-side title bars, as sway draws them; the child holds cage open.
    if (kind_ == TCompositor::Cage)
        command = {"cage", "-d", "--", "sleep", "1000000"};
    if (geteuid() == 0) {
        const passwd* nobody = getpwnam("nobody");
        if (nobody == nullptr)
            throw std::runtime_error("sway refuses root, and there is no user nobody to run it as");
        if (chown(runtime_.c_str(), nobody->pw_uid, nobody->pw_gid) != 0)
            throw std::runtime_error("cannot give sway its runtime folder");
        for (fs::path folder = scratch_; !folder.empty() && folder != folder.root_path(); folder = folder.parent_path())
            fs::permissions(folder, fs::perms::others_exec, fs::perm_options::add);
        const std::string uid = std::to_string(nobody->pw_uid), gid = std::to_string(nobody->pw_gid);
        command.insert(command.begin(), {"setpriv", "--reuid=" + uid, "--regid=" + gid, "--clear-groups"});
    }
}

namespace {

// Whether something accepts connections there: a socket's file is made before its owner listens
// on it, and a loaded machine can hold the compositor between the two.
bool Accepts(const fs::path& socket)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = socket.string();
    if (path.size() >= sizeof address.sun_path)
        return false;
    path.copy(address.sun_path, path.size());
    const int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (probe < 0)
        return false;
    const bool accepted = connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    close(probe);
    return accepted;
}

} // namespace

// The socket takes connections once the compositor listens; weston's shell, which maps windows,
// comes a moment later, and mutter's monitor too, so a client's first window may wait a little.
void TWaylandDesktop::WaitForSocket(const fs::path& log)
{
    const Clock::time_point deadline = Clock::now() + StartTimeout;
    const auto listening = [&] {
        if (kind_ != TCompositor::Sway && kind_ != TCompositor::Cage)
            return Accepts(runtime_ / socket_);
        // sway's socket, then its IPC socket, which comes once its outputs are set up.
        std::string wayland, ipc;
        for (const fs::directory_entry& entry : fs::directory_iterator(runtime_)) {
            const std::string name = entry.path().filename().string();
            if (name.rfind("wayland-", 0) == 0 && name.find(".lock") == std::string::npos)
                wayland = name;
            if (name.rfind("sway-ipc.", 0) == 0)
                ipc = entry.path().string();
        }
        if (wayland.empty() || (ipc.empty() && kind_ == TCompositor::Sway) || !Accepts(runtime_ / wayland))
            return false;
        socket_ = wayland;
        swaySocket_ = ipc;
        return true;
    };
    while (!listening()) {
        if (!compositor_->Running() || Clock::now() >= deadline)
            throw std::runtime_error(std::string(CompositorName(kind_)) + " did not start:\n" + Slurp(log));
        std::this_thread::sleep_for(10ms);
    }
    std::this_thread::sleep_for(kind_ == TCompositor::Mutter || kind_ == TCompositor::KWin ? 1s : 300ms);
}

std::vector<std::string> TWaylandDesktop::Environment() const
{
    return {"XDG_RUNTIME_DIR=" + runtime_.string(), "WAYLAND_DISPLAY=" + socket_, "DISPLAY="};
}

std::string TWaylandDesktop::Shell(const std::string& command) const
{
    return "env XDG_RUNTIME_DIR='" + runtime_.string() + "' WAYLAND_DISPLAY='" + socket_ + "' SWAYSOCK='" +
           swaySocket_ + "' " + command;
}

namespace {

std::string Read(const std::string& command)
{
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        throw std::runtime_error("cannot run " + command);
    std::string text;
    char chunk[65536];
    for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;)
        text.append(chunk, got);
    if (pclose(pipe) != 0)
        throw std::runtime_error(command + " failed");
    return text;
}

// A binary PPM (P6, maxval 255), as grim writes it.
TBitmap ParsePpm(const std::string& bytes)
{
    int width = 0, height = 0, maxval = 0, consumed = 0;
    if (std::sscanf(bytes.c_str(), "P6 %d %d %d%n", &width, &height, &maxval, &consumed) != 3 || maxval != 255 ||
        width <= 0 || height <= 0)
        throw std::runtime_error("not a PPM picture");
    const std::size_t start = static_cast<std::size_t>(consumed) + 1;
    if (bytes.size() < start + static_cast<std::size_t>(width) * height * 3)
        throw std::runtime_error("a PPM picture cut short");
    TBitmap bitmap(width, height);
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + start);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x, p += 3)
            bitmap.Row(y)[x] = (TColor{p[0]} << 16) | (TColor{p[1]} << 8) | p[2];
    return bitmap;
}

} // namespace

TBitmap TWaylandDesktop::Screenshot(const std::optional<TRect>& rect, bool native) const
{
    if (kind_ == TCompositor::KWin) {
        std::string address = Slurp(scratch_ / "bus");
        address.erase(address.find_last_not_of('\n') + 1);
        return KWinScreenshot(address, rect.value_or(TRect{0, 0, 1280, 1024}), native);
    }
    if (kind_ != TCompositor::Sway && kind_ != TCompositor::Cage)
        throw std::logic_error("only wlroots' screens are read back through grim");
    std::string region;
    if (rect.has_value())
        region = "-g '" + std::to_string(rect->Left) + "," + std::to_string(rect->Top) + " " +
                 std::to_string(rect->Width()) + "x" + std::to_string(rect->Height()) + "' ";
    return ParsePpm(Read(Shell("grim -t ppm " + region + "- 2>/dev/null")));
}

std::string TWaylandDesktop::SwayMessage(const std::string& arguments) const
{
    if (kind_ != TCompositor::Sway)
        throw std::logic_error("only sway answers swaymsg");
    return Read(Shell("swaymsg " + arguments + " 2>&1"));
}

void TWaylandDesktop::Type(const std::vector<std::string>& arguments) const
{
    std::string command = "wtype";
    for (const std::string& argument : arguments)
        command += " '" + argument + "'";
    if (std::system(Shell(command + " >/dev/null 2>&1").c_str()) != 0)
        throw std::runtime_error(command + " failed");
}

// weston's X11 output is the X server's first window, at the root's origin.
TBitmap TWaylandDesktop::Screen(TXClient& client) const
{
    if (kind_ != TCompositor::WestonX11)
        throw std::logic_error("only weston's X11 output can be read back exactly");
    return client.Screenshot(client.Root(), {0, 0, OutputWidth(), OutputHeight()});
}

void TWaylandDesktop::WakePointer(TXClient& client) const
{
    client.MovePointer(OutputWidth() + 40, OutputHeight() + 40);
    std::this_thread::sleep_for(50ms);
    client.MovePointer(OutputWidth() / 2, OutputHeight() / 2);
    std::this_thread::sleep_for(50ms);
}

// weston started with --debug answers weston-debug; its scene graph names each toplevel's view
// ("View 3 (role xdg_toplevel, PID 9744, surface ID 15, top-level window 'title' of app_id, ...") and
// gives the next line its place.
std::vector<TToplevelView> TWaylandDesktop::Toplevels() const
{
    if (kind_ == TCompositor::Mutter)
        throw std::logic_error("only weston tells where it shows a window");
    const std::string command = "env XDG_RUNTIME_DIR='" + runtime_.string() + "' WAYLAND_DISPLAY='" + socket_ +
                                "' weston-debug scene-graph 2>/dev/null";
    FILE* graph = popen(command.c_str(), "r");
    if (graph == nullptr)
        throw std::runtime_error("weston-debug cannot be started");
    std::string text;
    char chunk[4096];
    for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, graph)) > 0;)
        text.append(chunk, got);
    pclose(graph);
    const std::string view = "role xdg_toplevel, ";
    const std::string named = "top-level window '";
    std::vector<TToplevelView> shown;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        const std::size_t role = line.find(view), title = line.find(named);
        if (role == std::string::npos || title == std::string::npos)
            continue;
        unsigned long pid = 0, surface = 0;
        if (std::sscanf(line.c_str() + role + view.size(), "PID %lu, surface ID %lu", &pid, &surface) != 2)
            continue;
        const std::size_t begin = title + named.size(), end = line.rfind("' of ");
        if (end == std::string::npos || end < begin)
            continue;
        std::string position;
        std::getline(lines, position);
        int left = 0, top = 0, right = 0, bottom = 0;
        if (std::sscanf(position.c_str(), " position: (%d, %d) -> (%d, %d)", &left, &top, &right, &bottom) == 4)
            shown.push_back({(static_cast<std::uint64_t>(pid) << 32) | surface, line.substr(begin, end - begin),
                             TRect{left, top, right, bottom}});
    }
    return shown;
}

std::optional<TRect> TWaylandDesktop::Toplevel(const std::string& title) const
{
    for (const TToplevelView& view : Toplevels())
        if (view.Title == title)
            return view.Area;
    return std::nullopt;
}

std::optional<TRect> FindClientArea(const TBitmap& screen, int width, int height, int bandTop, TColor color)
{
    for (int y = 0; y < screen.Height(); ++y) {
        int run = 0;
        for (int x = 0; x < screen.Width(); ++x) {
            run = screen.Row(y)[x] == color ? run + 1 : 0;
            if (run == width) {
                const int left = x + 1 - width, top = y - bandTop;
                return TRect{left, top, left + width, top + height};
            }
        }
    }
    return std::nullopt;
}
