#pragma once
// The page control of the main window (NxPageControl61) and the table of its pages: one row per
// page says its tab (icon, caption without the icon, hint), where it is hosted and how it is
// made. The stack finds pages by their class, moves between them and keeps where the preview
// page goes back to. Adding a page is its class plus one row of pageRows().
#include "analytics/distribution_kind.h"
#include "analytics/refresh_run.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QTabWidget;
class QWheelEvent;
class QWidget;

namespace ordilux {

class Connection;
class DataModule;
class RunState;
struct Recap;
struct RecapKind;

// Page indices of the control, in the order of pageRows().
enum class MainPage
{
    Monthly = 0,
    AllFunds = 1,
    Cnas = 2,
    Casnos = 3,
    Preview = 4,
    Distribution = 5,
    InsuredLookup = 6,
    Traceability = 7,
    Renewals = 8,
    Adherence = 9,
    Sales = 10
};

class PageStack;

struct PageRow
{
    const char *icon = nullptr;     // tab icon; none: no tab, the page is entered by its own buttons
    const char *fallback = nullptr; // the tab's caption when its icon is missing
    const char *hint = nullptr;     // the tab's tooltip
    // A hosted page is made into the panel `host` of an empty sheet `sheet` (both given names),
    // and appears only from the window's first show.
    const char *sheet = nullptr;
    const char *host = nullptr;
    // Makes the page (its parent is set by the stack), or the hosted widget into `host`; may give
    // null where the page needs a database the window does not have.
    std::function<QWidget *(PageStack &stack, QWidget *host)> make;
};

// Every page of the main window, in the order of their tabs.
const std::vector<PageRow> &pageRows();

class PageStack : public QObject
{
    Q_OBJECT
public:
    // `module` is the data module (null without one); `databaseOpen` tells whether its working
    // connection was open when the window was made; `runs` is the refresh run's state.
    PageStack(DataModule *module, bool databaseOpen, RunState &runs, QWidget *parent);
    ~PageStack() override;

    QTabWidget *tabs() const { return m_tabs; }
    DataModule *dataModule() const { return m_module; }
    Connection *connection() const;
    bool databaseOpen() const { return m_databaseOpen; }
    RunState &runs() const { return m_runs; }

    // The first page (or hosted widget) of the class, null when there is none.
    template <class Page> Page *page() const
    {
        for (QWidget *made : m_made)
            if (auto *found = qobject_cast<Page *>(made))
                return found;
        return nullptr;
    }
    // Every page of the class, in the order of their tabs.
    template <class Page> std::vector<Page *> pages() const
    {
        std::vector<Page *> found;
        for (QWidget *made : m_made)
            if (auto *one = qobject_cast<Page *>(made))
                found.push_back(one);
        return found;
    }

    // Brings the page (or the sheet hosting it) to the front.
    void showPage(QWidget *page);
    void showPage(MainPage page);

    // Shows a report on the preview page; its "Fermer" (or Escape) then goes back to `from`.
    void showPreview(const Recap &report, QWidget *from);
    void closePreview();
    // A tile's click: its recap on the preview page, unless the tile's count is "0".
    void openDayRecap(int daysBack);
    void openBatchRecap(QChar fundDigit);
    // The month's activity report: its dialog over the window, from which the report goes to the
    // preview page (its "Fermer" back to the page shown now) or to its PDF on the desktop. Asked
    // during a refresh run, the dialog opens at the run's end.
    void openMonthReport();
    // Where the report takes the last refresh run's figures (none by default).
    void setRunFigures(std::function<std::shared_ptr<const RefreshFigures>()> lastRunFigures)
    {
        m_lastRunFigures = std::move(lastRunFigures);
    }
    // The distribution buttons of the all-funds page: the window filled for the kind, shown on
    // its page; a failing fill changes nothing on screen but the error box.
    void showDistribution(DistributionKind kind);
    // The distribution window closed: back to the all-funds sub-page it was filled from.
    void returnFromDistribution();

    // What a refresh run fills: the tiles and charts of the monthly page and the comparison pages
    // (none without a monthly page).
    std::optional<RefreshTargets> refreshTargets() const;

    // The window's first show: the pages whose heights are fixed then are laid out and fixed,
    // then the hosted pages appear.
    void firstShow();
    // The window closes: every page lets go of what it holds.
    void windowClosing();
    // A wheel turn that no control used reached the window: the page shown may take it.
    bool takeWheel(QWheelEvent *event);

private:
    QWidget *frontOf(QWidget *page) const;
    void openRecap(const RecapKind &kind, const QString &countCaption);

    DataModule *m_module;
    bool m_databaseOpen;
    RunState &m_runs;
    QTabWidget *m_tabs = nullptr;
    std::vector<QWidget *> m_made;   // what each row made (the hosted widget for hosted rows)
    std::vector<QWidget *> m_hosted; // hosted widgets, hidden until the first show
    QPointer<QWidget> m_previewLeftFor;
    bool m_monthReportWaits = false; // asked during a run: opens at its end
    std::function<std::shared_ptr<const RefreshFigures>()> m_lastRunFigures;
};

} // namespace ordilux
