// The splash screen's fades: the alpha sequences themselves, and the window that follows them.
#include "shell/splash_screen.h"

#include <QApplication>
#include <QScreen>
#include <gtest/gtest.h>
#include <numeric>

namespace ordilux {
namespace {

// Each step is (255 - previous) / 32 + 1 in integer division: 0→8, 8→16 (247/32 = 7), 24→32, 32→39
// (223/32 = 6), 39→46, and once fewer than 32 remain the step is 1, so 254→255.
TEST(SplashFades, FadeInClimbsByAThirtySecondOfTheRestPlusOneToExactly255)
{
    const std::vector<int> alphas = fadeInAlphas();
    ASSERT_EQ(alphas.size(), 85u);
    EXPECT_EQ(std::vector<int>(alphas.begin(), alphas.begin() + 6),
              (std::vector<int>{8, 16, 24, 32, 39, 46}));
    EXPECT_EQ(alphas.back(), 255);
    int previous = 0;
    for (const int alpha : alphas) {
        EXPECT_EQ(alpha - previous, (255 - previous) / 32 + 1) << "after " << previous;
        previous = alpha;
    }
    // The step into 255 comes from 254, a step of one.
    EXPECT_EQ(alphas[alphas.size() - 2], 254) << "the last steps are of one";
}

TEST(SplashFades, FadeOutDescendsByTwoAndEndsAtOneNotZero)
{
    const std::vector<int> alphas = fadeOutAlphas();
    // 127 values going down by two from 253 end at 253 - 2 × 126 = 1.
    ASSERT_EQ(alphas.size(), 127u);
    EXPECT_EQ(alphas.front(), 253);
    EXPECT_EQ(alphas.back(), 1);
    std::vector<int> expected(127);
    for (int i = 0; i < 127; ++i)
        expected[static_cast<size_t>(i)] = 253 - 2 * i;
    EXPECT_EQ(alphas, expected);
}

TEST(SplashScreen, BorderlessTranslucentCentredPictureFadedInAndOut)
{
    SplashScreen splash;
    // With both intervals zero, the fades below finish before they return, so alpha can be checked
    // right after each call.
    splash.setStepIntervals(0, 0);
    EXPECT_EQ(splash.size(), QSize(400, 240)) << "the size of splash_png";
    EXPECT_TRUE(splash.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(splash.testAttribute(Qt::WA_TranslucentBackground));

    splash.show();
    EXPECT_EQ(splash.alpha(), 0) << "invisible when first shown";
    const QRect screen = splash.screen()->availableGeometry();
    EXPECT_LE(std::abs(splash.geometry().center().x() - screen.center().x()), 1);
    EXPECT_LE(std::abs(splash.geometry().center().y() - screen.center().y()), 1);

    splash.fadeIn();
    EXPECT_EQ(splash.alpha(), 255);
    EXPECT_DOUBLE_EQ(splash.windowOpacity(), 1.0);
    splash.fadeOut();
    EXPECT_EQ(splash.alpha(), 1);
    // The opacity follows alpha / 255, so an alpha of 1 gives about 0.0039.
    EXPECT_NEAR(splash.windowOpacity(), 1 / 255.0, 1e-3);
}

TEST(SplashScreen, DrawsThePicturesOwnTransparency)
{
    SplashScreen splash;
    const QImage drawn = splash.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(drawn.size(), QSize(400, 240));
    bool transparent = false;
    bool opaque = false;
    // Every fourth pixel in each direction is enough to find both fully transparent and fully
    // opaque areas.
    for (int y = 0; y < drawn.height(); y += 4)
        for (int x = 0; x < drawn.width(); x += 4) {
            const int alpha = qAlpha(drawn.pixel(x, y));
            transparent |= alpha == 0;
            opaque |= alpha == 255;
        }
    EXPECT_TRUE(transparent) << "the corners around the picture show what lies behind";
    EXPECT_TRUE(opaque);
}

} // namespace
} // namespace ordilux
