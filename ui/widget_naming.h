#pragma once
// Small helpers for building windows: a widget with its given object name, a bare column layout.
#include <QVBoxLayout>
#include <QWidget>

namespace ordilux {

template <class W> W *named(W *widget, const char *name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// A column layout with no margins and no spacing.
inline QVBoxLayout *bareColumn(QWidget *widget)
{
    auto *layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return layout;
}

} // namespace ordilux
