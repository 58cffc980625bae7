#pragma once
// The splash screen: the splash_png picture with its own transparency, faded in while the start
// sequence connects and faded out once the main window exists.
#include <QPixmap>
#include <QWidget>
#include <vector>

namespace ordilux {

// The overall alpha after each fade step: in, from 0 up by (255 - alpha) div 32 + 1 until 255
// (85 steps: 8, 16, 24, 32, 39, 46 … 255); out, from 255 down by 2 while above 1 (127 steps, 253 … 1).
std::vector<int> fadeInAlphas();
std::vector<int> fadeOutAlphas();

class SplashScreen : public QWidget
{
    Q_OBJECT
public:
    explicit SplashScreen(QWidget *parent = nullptr);

    // Blocks while fading; every step waits for the next pace tick (default 6 ms in, 10 ms out).
    void fadeIn();
    void fadeOut();
    int alpha() const { return m_alpha; }
    void setStepIntervals(int fadeInMs, int fadeOutMs);

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void runFade(const std::vector<int> &alphas, int stepMs);
    void setAlpha(int alpha);

    QPixmap m_picture;
    int m_alpha = 0;
    int m_fadeInStepMs = 6;
    int m_fadeOutStepMs = 10;
};

} // namespace ordilux
