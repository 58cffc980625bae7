#pragma once
// Pieces every page of the main window uses to lay itself out: icon tabs, and the heights a page
// fixes once from the sizes at the window's first show.
#include <QString>
#include <functional>

class QTabWidget;
class QWidget;

namespace ordilux {

// A page (or part of one) with heights computed once from the sizes at the window's first show;
// later resizing does not recompute them. The page stack lays every such page out and calls it.
class FirstShowSizing
{
public:
    virtual ~FirstShowSizing() = default;
    virtual void fixFirstShowHeights() = 0;
};

// Pages never shown have no geometry yet: each page of `tabs` (each one `which` accepts, when
// given) is made current once, with the control's signals held back, so that it is laid out;
// `visit` reads sizes meanwhile.
void visitEveryPage(QTabWidget *tabs, const std::function<void(QWidget *)> &visit,
                    const std::function<bool(QWidget *)> &which = {});

// An icon-only tab; without its icon (a build fault, already reported) the tab keeps a short
// caption so that it stays usable.
void setIconTab(QTabWidget *tabs, int index, const QString &iconName, const QString &fallback);

} // namespace ordilux

class QWheelEvent;

namespace ordilux {

// A page that takes the wheel turns no control used, when they reach the window while it shows.
class WheelTaker
{
public:
    virtual ~WheelTaker() = default;
    virtual void takeWheel(QWheelEvent *event) = 0;
};

// A page with something to let go of when the main window closes (a window it made, a report
// it shows).
class ClosingPage
{
public:
    virtual ~ClosingPage() = default;
    virtual void windowClosing() = 0;
};

} // namespace ordilux
