/*
 * Builds a private desktop session for a test: a scratch home, a cleaned environment, a D-Bus
 * session bus, and then either headless Weston or virtual KWin with the portal. The constructor
 * runs these steps in order, and each one needs the one before, since the bus address and the
 * Wayland socket name reach later processes through environment_. A step that fails stores its
 * reason in problem_ and ends the start-up without throwing. Each process goes through spawn,
 * which gives it its own process group, so the destructor can stop whole groups, newest first.
 */
#include "WaylandSession.h"

#include "GroupsEndWithTest.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <csignal>
#include <fstream>
#include <optional>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace desktoptest {

namespace {

// Applies to each wait separately, so a start-up with several slow steps can take a multiple of
// it.
constexpr int startDeadlineMs = 90000;
constexpr const char* kwinProgram = "/usr/bin/kwin_wayland";
// Where a container's bounding set lacks KWin's file capability (which makes
// exec fail), the dynamic loader runs it without them; KWin then needs to be
// told that its own platform plugin is meant for it.
constexpr const char* dynamicLoader = "/lib64/ld-linux-x86-64.so.2";

// The version of a portal interface, if the portal offers it.
std::optional<uint> portalInterfaceVersion(const QDBusConnection& bus, const QString& interface) {
    QDBusMessage get = QDBusMessage::createMethodCall("org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop",
                                                      "org.freedesktop.DBus.Properties", "Get");
    get << interface << QString("version");
    // Blocks for at most 5 seconds. An error reply, such as for an interface the portal lacks,
    // counts as not offered, so callers can simply ask again.
    const QDBusMessage reply = bus.call(get, QDBus::Block, 5000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return std::nullopt;
    bool ok = false;
    // Properties.Get wraps its result in a D-Bus variant, so the value is unwrapped twice before
    // the number is read.
    const uint version = reply.arguments().first().value<QDBusVariant>().variant().toUInt(&ok);
    return ok ? std::optional<uint>(version) : std::nullopt;
}

// /tmp/.X11-unix, world-writable and sticky, as X servers expect it.
bool makeXSocketFolder() {
    constexpr const char* folder = "/tmp/.X11-unix";
    if (::mkdir(folder, 01777) != 0 && errno != EEXIST) return false;
    struct stat status {};
    // lstat does not follow links, so a symbolic link at this path is refused even if it points to
    // a folder.
    if (::lstat(folder, &status) != 0 || !S_ISDIR(status.st_mode)) return false;
    // mkdir's mode passes through the umask; an existing folder is left as it is.
    if ((status.st_mode & 07777) != 01777 && status.st_uid == ::geteuid()) ::chmod(folder, 01777);
    return true;
}

// Stops a process and every process of its group (what it started).
void stopGroup(QProcess& process) {
    const qint64 pid = process.processId();
    // processId is 0 once the process is not running. Going on with 0 would signal the test's own
    // process group, because kill treats -0 as 0.
    if (pid <= 0) return;
    ::kill(-static_cast<pid_t>(pid), SIGTERM);
    // This waits for the group's leader alone. Its children may still run afterwards, hence the
    // last SIGKILL to the group.
    if (!process.waitForFinished(10000)) {
        ::kill(-static_cast<pid_t>(pid), SIGKILL);
        process.waitForFinished(10000);
    }
    ::kill(-static_cast<pid_t>(pid), SIGKILL);  // what is left of the group
    tvtest::releaseGroup(static_cast<pid_t>(pid));
}

}  // namespace

// The process id keeps parallel test processes apart: process 4242 gets "tv-wayland-4242". The
// same string names the Wayland socket and the Qt D-Bus connection, so sessions within one process
// must not overlap.
WaylandSession::WaylandSession(Options options) : socket_(QString("tv-wayland-%1").arg(::getpid())) {
    const QString root = QString::fromStdString(scratch_.path().string());
    for (const char* folder : {"run", "config", "data", "cache"}) QDir(root).mkpath(folder);
    // The XDG runtime folder has to be accessible to its owner alone.
    QFile::setPermissions(root + "/run", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The temporary stream closes at the end of this statement, so the layout file is complete
    // before KWin starts.
    std::ofstream(scratch_ / "config" / "kxkbrc") << "[Layout]\nLayoutList=" << options.layouts << "\nUse=true\n";

    environment_ = QProcessEnvironment::systemEnvironment();
    // Inherited values would lead the session's programs to the desktop or bus the test itself
    // runs under.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "QT_QPA_PLATFORM",
                             "XDG_SESSION_TYPE", "XDG_CURRENT_DESKTOP", "XKB_DEFAULT_LAYOUT"}) {
        environment_.remove(name);
    }
    environment_.insert("HOME", root);
    environment_.insert("XDG_RUNTIME_DIR", root + "/run");
    environment_.insert("XDG_CONFIG_HOME", root + "/config");
    environment_.insert("XDG_DATA_HOME", root + "/data");
    // A folder of the data search path that shareApplications fills.
    QDir(root).mkpath("shared");
    environment_.insert("XDG_DATA_DIRS", root + "/shared:" +
                                             environment_.value("XDG_DATA_DIRS", "/usr/local/share:/usr/share"));
    environment_.insert("XDG_CACHE_HOME", root + "/cache");
    environment_.insert("XDG_CURRENT_DESKTOP", "KDE");
    environment_.insert("XDG_SESSION_TYPE", "wayland");
    environment_.insert("KDE_FULL_SESSION", "true");
    environment_.insert("WAYLAND_DISPLAY", socket_);
    environment_.insert("QT_QPA_PLATFORM", "wayland");
    // Activation is needed with KWin because the portal is started by the bus on demand; Weston
    // gets a bus that starts nothing.
    if (!startBus(options.compositor == Compositor::kwin)) return;
    if (options.compositor == Compositor::weston) {
        startWeston();
    } else if (startKWin(options.xwayland)) {
        startPortal();
    }
}

WaylandSession::~WaylandSession() {
    // Goes before the bus daemon is stopped, and frees the connection name for a later session in
    // this process.
    QDBusConnection::disconnectFromBus(socket_);
    for (auto it = processes_.rbegin(); it != processes_.rend(); ++it) stopGroup(**it);
}

QProcess& WaylandSession::spawn(const QString& program, const QStringList& arguments,
                             const QProcessEnvironment& environment) {
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(environment);
    // Standard error of all processes is collected in one log. Standard output stays a pipe, from
    // which startBus reads the bus address.
    process->setStandardErrorFile(QString::fromStdString((scratch_ / "log").string()), QIODevice::Append);
    // A group of its own, so that stopping it also stops what it started.
    process->setChildProcessModifier([] { ::setpgid(0, 0); });
    process->start(program, arguments);
    tvtest::endGroupWithTest(static_cast<pid_t>(process->processId()));
    processes_.push_back(std::move(process));
    // The reference stays valid when processes_ grows, since the vector moves the owning pointers
    // and not the QProcess objects. Starting is not awaited here; that is up to the caller.
    return *processes_.back();
}

void WaylandSession::shareApplications(const QString& folder) {
    QDir().mkpath(folder);
    const QString shared = QString::fromStdString((scratch_ / "shared" / "applications").string());
    // QFile::link does not replace an existing file, so the earlier link goes first. Removing it
    // leaves the folder it pointed to untouched.
    QFile::remove(shared);
    QFile::link(folder, shared);
}

QString WaylandSession::waylandSocketPath() const { return environment_.value("XDG_RUNTIME_DIR") + "/" + socket_; }

QProcess& WaylandSession::startClient(const QString& program, const QStringList& arguments) {
    return spawn(program, arguments, environment_);
}

bool WaylandSession::startBus(bool activation) {
    // --nofork keeps the daemon as the process that QProcess tracks, and --print-address=1 writes
    // the address to its standard output.
    QStringList arguments = {"--session", "--nofork", "--print-address=1"};
    if (!activation) {
        // The session configuration without its service folders: nothing is started on demand.
        const auto config = scratch_ / "bus.conf";
        std::ofstream(config) << "<busconfig><type>session</type><listen>unix:tmpdir=/tmp</listen>"
                                 "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                                 "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n";
        arguments = {"--config-file=" + QString::fromStdString(config.string()), "--nofork", "--print-address=1"};
    }
    QProcess& bus = spawn("dbus-daemon", arguments, environment_);
    if (!bus.waitForStarted(startDeadlineMs) ||
        !QTest::qWaitFor([&] { return bus.canReadLine() || bus.waitForReadyRead(100); }, startDeadlineMs)) {
        problem_ = "dbus-daemon did not start";
        return false;
    }
    busAddress_ = QString::fromUtf8(bus.readLine()).trimmed();
    environment_.insert("DBUS_SESSION_BUS_ADDRESS", busAddress_);
    // Registers the connection under the name socket_; startKWin and startPortal later get it back
    // by that name.
    if (!QDBusConnection::connectToBus(busAddress_, socket_).isConnected()) {
        problem_ = "the private session bus does not answer";
        return false;
    }
    return true;
}

bool WaylandSession::waitForSocket(const char* what) {
    const bool up = QTest::qWaitFor([&] { return QFileInfo::exists(waylandSocketPath()); }, startDeadlineMs);
    if (!up) problem_ = std::string(what) + " made no Wayland socket";
    return up;
}

bool WaylandSession::startWeston() {
    // The headless backend needs no display, and an idle time of 0 keeps Weston from going idle
    // during a test.
    QProcess& weston = spawn("weston", {"--backend=headless-backend.so", "--socket=" + socket_, "--idle-time=0"},
                             environment_);
    if (!weston.waitForStarted(startDeadlineMs)) {
        problem_ = "weston did not start (is weston installed?)";
        return false;
    }
    return waitForSocket("weston");
}

bool WaylandSession::startKWin(bool xwayland) {
    QStringList arguments = {"--virtual", "--no-lockscreen", "--socket", socket_, "--width", "1024", "--height", "768"};
    if (xwayland) {
        arguments << "--xwayland";
        // KWin makes XWayland's sockets in the X socket folder, which a login
        // session (or an X server started before) provides; a fresh machine has none.
        if (!makeXSocketFolder()) {
            problem_ = "/tmp/.X11-unix, where XWayland's sockets go, could not be made";
            return false;
        }
    }
    QProcess* kwin = &spawn(kwinProgram, arguments, environment_);
    if (!kwin->waitForStarted(startDeadlineMs)) {
        // A copy, so the extra variable does not reach clients through environment_.
        QProcessEnvironment loaded = environment_;
        loaded.insert("KWIN_FORCE_OWN_QPA", "1");
        // The loader takes the program as its first argument. The failed first attempt stays in
        // processes_, where stopGroup skips it for having no process id.
        kwin = &spawn(dynamicLoader, QStringList{kwinProgram} + arguments, loaded);
        if (!kwin->waitForStarted(startDeadlineMs)) {
            problem_ = "kwin_wayland did not start (is kwin-wayland installed?)";
            return false;
        }
    }
    if (!waitForSocket("KWin")) return false;
    // spawn makes KWin the leader of its group, so its process id is also the group id to search
    // for.
    if (xwayland && !findXDisplay(kwin->processId())) return false;
    // KWin serves the global shortcuts itself.
    const QDBusConnection bus(socket_);
    const bool up = QTest::qWaitFor(
        [&] { return bus.interface()->isServiceRegistered("org.kde.kglobalaccel").value(); }, startDeadlineMs);
    if (!up) problem_ = "KWin did not offer its global shortcuts on the bus";
    return up;
}

bool WaylandSession::findXDisplay(qint64 kwin) {
    // KWin starts "Xwayland :<n> ..." in its own process group.
    const bool found = QTest::qWaitFor(
        [&] {
            for (const QString& entry : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
                QFile stat("/proc/" + entry + "/stat");
                if (!stat.open(QIODevice::ReadOnly)) continue;
                // pid (comm) state ppid pgrp ...: the fields after the command's closing parenthesis.
                const QByteArray line = stat.readAll();
                // The command may itself contain spaces or parentheses, so the split starts after
                // the last one. From "4321 (Xwayland) S 4300 4300 ..." this leaves "S 4300 4300
                // ...", and fields[2] is the process group, 4300.
                const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
                if (fields.size() < 3 || fields[2].toLongLong() != kwin) continue;
                QFile command("/proc/" + entry + "/cmdline");
                if (!command.open(QIODevice::ReadOnly)) continue;
                const QList<QByteArray> arguments = command.readAll().split('\0');
                // KWin and its other children share the group, so the program name decides. A
                // child that has not yet become Xwayland is passed over and found in a later
                // round.
                if (arguments.isEmpty() || !arguments.first().endsWith("Xwayland")) continue;
                for (const QByteArray& argument : arguments) {
                    if (argument.startsWith(':')) xDisplay_ = QString::fromLatin1(argument);
                }
                if (!xDisplay_.isEmpty()) return true;
            }
            return false;
        },
        startDeadlineMs);
    if (!found) problem_ = "KWin started no XWayland (is xwayland installed?)";
    return found;
}

bool WaylandSession::startPortal() {
    // The bus starts the portal when it is first asked, as on a desktop, and
    // the portal starts KDE's backend.
    const QDBusConnection bus(socket_);
    const bool up = QTest::qWaitFor(
        [&] {
            // The optionals are tested for presence, so any version will do. The second interface
            // is asked for once the first has answered.
            return portalInterfaceVersion(bus, "org.freedesktop.portal.GlobalShortcuts") &&
                   portalInterfaceVersion(bus, "org.freedesktop.portal.RemoteDesktop");
        },
        startDeadlineMs);
    if (!up) problem_ = "the portal offers no GlobalShortcuts and RemoteDesktop (is xdg-desktop-portal-kde installed?)";
    return up;
}

}  // namespace desktoptest
