// From process start to the main window shown, to its login panel taking input and to the end of
// the first refresh run: the real ordilux program started on an X server (run this bench under
// xvfb-run), its splash screen and its main window seen appearing on the display, a wrong password
// typed into the login panel as soon as the window is there, and the answer and the run's duration
// text seen in the window's pixels. The splash fades, fixed by their alpha sequences and pace, are
// measured apart with the program's own splash screen, and taken out of the start-up figure.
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
#include <dlfcn.h>
#include <memory>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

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
        Window mainWindow = 0;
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
            if (title(children[i]) == QStringLiteral("Ordilux®2023"))
                seen.mainWindow = children[i];
        }
        if (children)
            XFree(children);
        return seen;
    }

    // A key typed into the window (press and release) through the XTest extension, as the
    // keyboard sends it (a program may ignore keys sent to it by another client). False without
    // libXtst (a dependency of xdotool).
    bool type(Window window, KeySym symbol)
    {
        using FakeKeyEvent = int (*)(Display *, unsigned int, int, unsigned long);
        static const auto fakeKeyEvent = [] {
            void *library = dlopen("libXtst.so.6", RTLD_NOW);
            return library ? reinterpret_cast<FakeKeyEvent>(dlsym(library, "XTestFakeKeyEvent")) : nullptr;
        }();
        if (!fakeKeyEvent)
            return false;
        XSetInputFocus(m_display.get(), window, RevertToParent, CurrentTime);
        const unsigned int keycode = XKeysymToKeycode(m_display.get(), symbol);
        fakeKeyEvent(m_display.get(), keycode, True, CurrentTime);
        fakeKeyEvent(m_display.get(), keycode, False, CurrentTime);
        XFlush(m_display.get());
        return true;
    }

    // The login panel's answer to a wrong password: its panel with the strip RGB(255,128,128),
    // crossed by the window's vertical centre line.
    bool showsWrongPasswordPanel(Window window)
    {
        XWindowAttributes attributes{};
        if (!XGetWindowAttributes(m_display.get(), window, &attributes) || attributes.width < 2)
            return false;
        bool seen = false;
        countPixels(window, attributes.width / 2, 0, 1, attributes.height,
                    [&seen](unsigned long rgb) { seen |= rgb == 0xFF8080; });
        return seen;
    }

    // The run's end: the duration text written into the status bar's second pane (the pane begins
    // 904 pixels from the left, its text after its icon): dark text on the painted pane, which is
    // empty until then (and black all over before the window's first paint).
    bool showsRunDuration(Window window)
    {
        XWindowAttributes attributes{};
        if (!XGetWindowAttributes(m_display.get(), window, &attributes) || attributes.width < 1160 ||
            attributes.height < 30)
            return false;
        int dark = 0, light = 0;
        countPixels(window, 950, attributes.height - 16, 200, 12, [&](unsigned long rgb) {
            const unsigned long sum = ((rgb >> 16) & 0xFF) + ((rgb >> 8) & 0xFF) + (rgb & 0xFF);
            dark += sum < 300 ? 1 : 0;
            light += sum > 600 ? 1 : 0;
        });
        return dark > 0 && light > 200 * 12 / 2;
    }

private:
    template <class Visit>
    void countPixels(Window window, int x, int y, int width, int height, const Visit &visit)
    {
        XImage *image =
            XGetImage(m_display.get(), window, x, y, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
        if (!image)
            return;
        for (int row = 0; row < height; ++row)
            for (int column = 0; column < width; ++column)
                visit(XGetPixel(image, column, row) & 0xFFFFFF);
        XDestroyImage(image);
    }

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

// The login's own pause before it shows the wrong-password panel (fixed by its behaviour).
constexpr double wrongPasswordPauseMs = 100;

void BM_StartToMainWindow(benchmark::State &state)
{
    Screen screen;
    if (!screen.isOpen()) {
        state.SkipWithError("pas de serveur X : lancez ce bench sous xvfb-run");
        return;
    }
    XSetErrorHandler([](Display *, XErrorEvent *) { return 0; }); // a window gone while looked at
    std::vector<double> splashTimes, mainTimes, inputTimes, runEndTimes, psqlTimes;
    for (auto _ : state) {
        QProcess ordilux;
        ordilux.setProcessEnvironment(setup->environment);
        ordilux.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QElapsedTimer timer;
        timer.start();
        ordilux.start(setup->program, {});
        double splashMs = -1, mainMs = -1, inputMs = -1, runEndMs = -1;
        Window window = 0;
        while ((runEndMs < 0 || inputMs < 0) && timer.elapsed() < 300000 &&
               ordilux.state() != QProcess::NotRunning) {
            const double now = double(timer.nsecsElapsed()) / 1e6;
            if (!window) {
                const Screen::Seen seen = screen.look();
                if (seen.splash && splashMs < 0)
                    splashMs = now;
                if (seen.mainWindow) {
                    window = seen.mainWindow;
                    mainMs = now;
                    // Typed at once: the keys wait in the program's queue until it takes input.
                    if (!screen.type(window, XK_x) || !screen.type(window, XK_Return)) {
                        state.SkipWithError("libXtst.so.6 introuvable (paquet libxtst6)");
                        return;
                    }
                }
            } else {
                if (inputMs < 0 && screen.showsWrongPasswordPanel(window))
                    inputMs = now - wrongPasswordPauseMs;
                if (runEndMs < 0 && screen.showsRunDuration(window))
                    runEndMs = now;
            }
            if (runEndMs < 0 || inputMs < 0)
                // Every look is a round trip to the X server: at half a millisecond until the
                // splash shows, then every 5 ms, so that the bench and the X server do not take
                // the processors the start-up itself needs (its refresh run waits on the database).
                QThread::usleep(splashMs < 0 ? 500 : 5000);
        }
        ordilux.terminate();
        ordilux.waitForFinished(10000);
        if (mainMs < 0 || inputMs < 0 || runEndMs < 0) {
            state.SkipWithError(mainMs < 0    ? "la fenêtre principale n'est pas apparue"
                                : inputMs < 0 ? "le panneau de connexion n'a pas répondu"
                                              : "la fin de l'analyse n'a pas été vue");
            return;
        }
        state.SetIterationTime(inputMs / 1000);
        splashTimes.push_back(splashMs);
        mainTimes.push_back(mainMs);
        inputTimes.push_back(inputMs);
        runEndTimes.push_back(runEndMs);
        psqlTimes.push_back(psqlConnectMs());
    }
    const double fades = setup->fadeInMs + setup->fadeOutMs;
    const double withoutFades = bench::median(inputTimes) - fades;
    state.counters["splash_ms"] = bench::median(splashTimes);
    state.counters["main_window_ms"] = bench::median(mainTimes);
    state.counters["login_input_ms"] = bench::median(inputTimes);
    state.counters["run_end_ms"] = bench::median(runEndTimes);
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
