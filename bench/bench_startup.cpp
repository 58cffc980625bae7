// From process start to the main window shown: the real ordilux program started on an X server
// (run this bench under xvfb-run), its splash screen and its main window seen appearing on the
// display. The splash fades, fixed by their alpha sequences and pace, are measured apart with the
// program's own splash screen, and taken out of the start-up figure.
#include "shell/splash_screen.h"

#include "bench/bench_env.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

using namespace ordilux;

// A user of the bench's own: home, temporary folder and settings folder pointing at the server.
struct Setup
{
    QTemporaryDir dir;
    QString host;
    QString port;
    QString program;
    QString psql;
    QProcessEnvironment environment;
    double fadeInMs = 0;
    double fadeOutMs = 0;
};
Setup *setup = nullptr;

struct DisplayCloser
{
    void operator()(Display *display) const { XCloseDisplay(display); }
};

// What the bench looks for among the top-level windows of the display.
class Screen
{
public:
    Screen() : m_display(XOpenDisplay(nullptr))
    {
        if (!m_display)
            return;
        m_netWmName = XInternAtom(m_display.get(), "_NET_WM_NAME", False);
        m_utf8 = XInternAtom(m_display.get(), "UTF8_STRING", False);
        m_windowType = XInternAtom(m_display.get(), "_NET_WM_WINDOW_TYPE", False);
        m_splashType = XInternAtom(m_display.get(), "_NET_WM_WINDOW_TYPE_SPLASH", False);
    }
    bool isOpen() const { return bool(m_display); }

    struct Seen
    {
        bool splash = false;
        bool mainWindow = false;
    };
    Seen look()
    {
        Seen seen;
        Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(m_display.get(), DefaultRootWindow(m_display.get()), &root, &parent, &children,
                        &count))
            return seen;
        for (unsigned int i = 0; i < count; ++i) {
            XWindowAttributes attributes{};
            if (!XGetWindowAttributes(m_display.get(), children[i], &attributes) ||
                attributes.map_state != IsViewable)
                continue;
            seen.splash |= hasAtom(children[i], m_windowType, m_splashType);
            seen.mainWindow |= title(children[i]) == QStringLiteral("Ordilux®2023");
        }
        if (children)
            XFree(children);
        return seen;
    }

private:
    QString title(Window window)
    {
        Atom type = None;
        int format = 0;
        unsigned long items = 0, remaining = 0;
        unsigned char *data = nullptr;
        QString text;
        if (XGetWindowProperty(m_display.get(), window, m_netWmName, 0, 256, False, m_utf8, &type, &format,
                               &items, &remaining, &data) == Success &&
            data) {
            text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(items));
            XFree(data);
        }
        return text;
    }
    bool hasAtom(Window window, Atom property, Atom wanted)
    {
        Atom type = None;
        int format = 0;
        unsigned long items = 0, remaining = 0;
        unsigned char *data = nullptr;
        bool found = false;
        if (XGetWindowProperty(m_display.get(), window, property, 0, 32, False, XA_ATOM, &type, &format,
                               &items, &remaining, &data) == Success &&
            data) {
            const auto *atoms = reinterpret_cast<const unsigned long *>(data);
            for (unsigned long i = 0; i < items; ++i)
                found |= atoms[i] == wanted;
            XFree(data);
        }
        return found;
    }

    std::unique_ptr<Display, DisplayCloser> m_display;
    Atom m_netWmName = None, m_utf8 = None, m_windowType = None, m_splashType = None;
};

// The fades of the program's own splash screen, at the program's pace.
void BM_SplashFadeIn(benchmark::State &state)
{
    for (auto _ : state) {
        SplashScreen splash;
        splash.show();
        QElapsedTimer timer;
        timer.start();
        splash.fadeIn();
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    }
}
BENCHMARK(BM_SplashFadeIn)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_SplashFadeOut(benchmark::State &state)
{
    for (auto _ : state) {
        SplashScreen splash;
        splash.show();
        splash.setStepIntervals(0, 10);
        splash.fadeIn();
        QElapsedTimer timer;
        timer.start();
        splash.fadeOut();
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    }
}
BENCHMARK(BM_SplashFadeOut)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

double medianFadeMs(bool fadeIn)
{
    std::vector<double> times;
    for (int i = 0; i < 5; ++i) {
        SplashScreen splash;
        splash.show();
        if (!fadeIn) {
            splash.setStepIntervals(0, 10);
            splash.fadeIn();
        }
        QElapsedTimer timer;
        timer.start();
        fadeIn ? splash.fadeIn() : splash.fadeOut();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    return bench::median(times);
}

// psql's own start and connection to the same server: the floor of any start-up.
double psqlConnectMs()
{
    QProcess psql;
    psql.setProcessEnvironment(setup->environment);
    QElapsedTimer timer;
    timer.start();
    psql.start(setup->psql, {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-h"), setup->host,
                             QStringLiteral("-p"), setup->port, QStringLiteral("-U"), QStringLiteral("pharm"),
                             QStringLiteral("-d"), QStringLiteral("VAELO_OFFICINE"), QStringLiteral("-c"),
                             QStringLiteral("SELECT 1")});
    psql.waitForFinished(60000);
    return double(timer.nsecsElapsed()) / 1e6;
}

void BM_StartToMainWindow(benchmark::State &state)
{
    Screen screen;
    if (!screen.isOpen()) {
        state.SkipWithError("pas de serveur X : lancez ce bench sous xvfb-run");
        return;
    }
    std::vector<double> splashTimes, mainTimes, psqlTimes;
    for (auto _ : state) {
        QProcess ordilux;
        ordilux.setProcessEnvironment(setup->environment);
        ordilux.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QElapsedTimer timer;
        timer.start();
        ordilux.start(setup->program, {});
        double splashMs = -1;
        double mainMs = -1;
        while (mainMs < 0 && timer.elapsed() < 120000 && ordilux.state() != QProcess::NotRunning) {
            const Screen::Seen seen = screen.look();
            if (seen.splash && splashMs < 0)
                splashMs = double(timer.nsecsElapsed()) / 1e6;
            if (seen.mainWindow)
                mainMs = double(timer.nsecsElapsed()) / 1e6;
            else
                // Every look is a round trip to the X server: at half a millisecond until the
                // splash shows, then every 5 ms, so that the bench and the X server do not take
                // the processors the start-up itself needs (its refresh run waits on the database).
                QThread::usleep(splashMs < 0 ? 500 : 5000);
        }
        ordilux.terminate();
        ordilux.waitForFinished(10000);
        if (mainMs < 0) {
            state.SkipWithError("la fenêtre principale n'est pas apparue");
            return;
        }
        state.SetIterationTime(mainMs / 1000);
        splashTimes.push_back(splashMs);
        mainTimes.push_back(mainMs);
        psqlTimes.push_back(psqlConnectMs());
    }
    const double fades = setup->fadeInMs + setup->fadeOutMs;
    const double withoutFades = bench::median(mainTimes) - fades;
    state.counters["splash_ms"] = bench::median(splashTimes);
    state.counters["main_window_ms"] = bench::median(mainTimes);
    state.counters["fades_ms"] = fades;
    state.counters["without_fades_ms"] = withoutFades;
    state.counters["psql_connect_ms"] = bench::median(psqlTimes);
    state.counters["ratio_to_psql"] = withoutFades / bench::median(psqlTimes);
}
BENCHMARK(BM_StartToMainWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

bool writeFile(const QString &path, const QString &content)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    file.write(content.toUtf8());
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", qEnvironmentVariableIsEmpty("DISPLAY") ? "offscreen" : "xcb");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);

    Setup shared;
    setup = &shared;
    shared.host = bench::requiredEnv("ORDILUX_TEST_PGHOST");
    shared.port = bench::requiredEnv("ORDILUX_TEST_PGPORT");
    const QString password = bench::requiredEnv("ORDILUX_TEST_PHARM_PASSWORD");
    shared.program = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../ordilux"));
    shared.psql = bench::psqlProgram();

    const QString settings = shared.dir.filePath(QStringLiteral("data/Ordilux"));
    QDir().mkpath(settings);
    QDir().mkpath(shared.dir.filePath(QStringLiteral("tmp")));
    const QString pgpass = settings + QStringLiteral("/pgpass.conf");
    // ORDILUX_BENCH_SESSIONS: the sessions of the first refresh run (the program's default without).
    const QString sessions = qEnvironmentVariable("ORDILUX_BENCH_SESSIONS").trimmed();
    const QString sessionsLine =
        sessions.isEmpty() ? QString() : QStringLiteral("SESSIONS_ANALYSE=%1\r\n").arg(sessions);
    if (!writeFile(settings + QStringLiteral("/config.ini"),
                   QStringLiteral("[VAELO_OFFICINE]\r\nSERVER=%1\r\nPORT=%2\r\n[DASHBOARD]\r\nFIRST=0\r\n")
                           .arg(shared.host, shared.port) +
                       sessionsLine) ||
        !bench::writePassFile(pgpass, password))
        return 3;

    shared.environment = QProcessEnvironment::systemEnvironment();
    shared.environment.insert(QStringLiteral("HOME"), shared.dir.path());
    shared.environment.insert(QStringLiteral("TMPDIR"), shared.dir.filePath(QStringLiteral("tmp")));
    shared.environment.insert(QStringLiteral("XDG_DATA_HOME"), shared.dir.filePath(QStringLiteral("data")));
    shared.environment.insert(QStringLiteral("PGPASSFILE"), pgpass);
    shared.environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));

    shared.fadeInMs = medianFadeMs(true);
    shared.fadeOutMs = medianFadeMs(false);

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
