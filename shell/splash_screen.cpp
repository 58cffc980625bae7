/*
 * Shows a frameless splash window holding the splash picture, centred on its screen, and fades it
 * by stepping the window opacity through the alpha tables of fadeInAlphas and fadeOutAlphas.
 * fadeIn always restarts from alpha 0, while fadeOut steps down from wherever the alpha stands.
 * Both go through runFade, which blocks its caller and paces each step against an elapsed timer,
 * while letting non-input events through so the window keeps repainting. Without its picture, the
 * window takes a fixed fallback size and paints a blue panel with the application title.
 */
#include "shell/splash_screen.h"

#include "core/desktop_services.h"
#include "ui/frame_widgets.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QScreen>
#include <QThread>

namespace ordilux {

std::vector<int> fadeInAlphas()
{
    std::vector<int> alphas;
    // The step shrinks as alpha rises: from 0 it is 255 / 32 + 1 = 8, then 8 → 16, and at 32 it is
    // 223 / 32 + 1 = 7, giving 39. From 224 up the step is 1, so the loop lands exactly on 255 and
    // that is the last value pushed.
    for (int alpha = 0; alpha < 255;) {
        alpha += (255 - alpha) / 32 + 1;
        alphas.push_back(alpha);
    }
    return alphas;
}

std::vector<int> fadeOutAlphas()
{
    std::vector<int> alphas;
    // Only odd values come out: 253, 251 … 3, 1. The loop stops once alpha reaches 1, so the fade
    // never sets opacity 0.
    for (int alpha = 255; alpha > 1;) {
        alpha -= 2;
        alphas.push_back(alpha);
    }
    return alphas;
}

namespace {
// Used when the picture could not be loaded, so the window still gets a visible size.
constexpr QSize fallbackSize(400, 240);
}

SplashScreen::SplashScreen(QWidget *parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint),
      m_picture(loadPicture(QStringLiteral("splash_png")))
{
    setObjectName(QStringLiteral("TSplashScreen"));
    // Per-pixel transparency of the picture, scaled overall by the window's opacity.
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    // deviceIndependentSize keeps a high-density picture at its logical size rather than its pixel
    // count.
    setFixedSize(m_picture.isNull() ? fallbackSize : m_picture.deviceIndependentSize().toSize());
    // Starts transparent, so showing the window before fadeIn does not flash it at full opacity.
    setAlpha(0);
}

void SplashScreen::setStepIntervals(int fadeInMs, int fadeOutMs)
{
    m_fadeInStepMs = fadeInMs;
    m_fadeOutStepMs = fadeOutMs;
}

void SplashScreen::showEvent(QShowEvent *event)
{
    // Centres on the available area of the window's own screen; with no screen yet, the position
    // is left to Qt.
    if (const QScreen *target = screen()) {
        const QRect available = target->availableGeometry();
        move(available.center() - rect().center());
    }
    QWidget::showEvent(event);
}

void SplashScreen::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Source mode replaces each pixel, alpha included, instead of blending over the translucent
    // back buffer, so the picture's own transparency survives.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    if (!m_picture.isNull()) {
        painter.drawPixmap(0, 0, m_picture);
        return;
    }
    // Without its picture (a build fault, already reported) the splash still says what starts.
    painter.fillRect(rect(), QColor(0, 128, 255));
    painter.setPen(Qt::white);
    QFont title = font();
    title.setPointSize(20);
    title.setBold(true);
    painter.setFont(title);
    painter.drawText(rect(), Qt::AlignCenter, appTitle());
}

void SplashScreen::setAlpha(int alpha)
{
    m_alpha = alpha;
    // Maps 0–255 onto Qt's 0.0–1.0 window opacity, e.g. 128 → about 0.502.
    setWindowOpacity(alpha / 255.0);
}

void SplashScreen::fadeIn()
{
    setAlpha(0);
    runFade(fadeInAlphas(), m_fadeInStepMs);
}

void SplashScreen::fadeOut()
{
    runFade(fadeOutAlphas(), m_fadeOutStepMs);
}

void SplashScreen::runFade(const std::vector<int> &alphas, int stepMs)
{
    QElapsedTimer pace;
    pace.start();
    qint64 nextStep = 0;
    for (int alpha : alphas) {
        // Targets are cumulative (6, 12, 18 ms … with a 6 ms step). A late step gives a wait ≤ 0
        // and no sleep, so one slow frame does not push back every later step.
        nextStep += stepMs;
        // The start sequence is blocked meanwhile; only the splash's own drawing goes on.
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        const qint64 wait = nextStep - pace.elapsed();
        if (wait > 0)
            QThread::msleep(static_cast<unsigned long>(wait));
        setAlpha(alpha);
    }
    // Lets the last opacity change be drawn before the blocked start sequence resumes.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

} // namespace ordilux
