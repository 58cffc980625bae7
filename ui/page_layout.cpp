#include "ui/page_layout.h"

#include "ui/frame_widgets.h"

#include <QLayout>
#include <QPixmap>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTransform>

namespace ordilux {

void visitEveryPage(QTabWidget *tabs, const std::function<void(QWidget *)> &visit,
                    const std::function<bool(QWidget *)> &which)
{
    const QSignalBlocker quiet(tabs);
    const int original = tabs->currentIndex();
    for (int i = 0; i < tabs->count(); ++i) {
        QWidget *page = tabs->widget(i);
        if (which && !which(page))
            continue;
        tabs->setCurrentIndex(i);
        if (QLayout *layout = page->layout())
            layout->activate();
        visit(page);
    }
    tabs->setCurrentIndex(original);
}

void setIconTab(QTabWidget *tabs, int index, const QString &iconName, const QString &fallback)
{
    QIcon icon = shellIcon(iconName);
    if (!icon.isNull() && tabs->tabPosition() == QTabWidget::West) {
        // Tabs on the left are drawn turned a quarter to the left; turn the picture the other way
        // so that it stands upright.
        const QPixmap upright = icon.pixmap(tabs->iconSize());
        icon = QIcon(upright.transformed(QTransform().rotate(90)));
    }
    tabs->setTabIcon(index, icon);
    tabs->setTabText(index, icon.isNull() ? fallback : QString());
}

} // namespace ordilux
