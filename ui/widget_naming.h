#pragma once
// Small helpers for building windows in code: a control given its object name where it is made,
// and a column layout that adds no margin or spacing of its own.
#include <QLatin1String>
#include <QVBoxLayout>
#include <QWidget>

namespace ordilux {

// The widget, named `name` (left unnamed when `name` is null), so that a row of names can be
// applied as the widgets are made.
template <class W> W *named(W *widget, const char *name)
{
    if (name)
        widget->setObjectName(QLatin1String(name));
    return widget;
}

// A vertical layout on `widget` whose children touch its edges and one another.
inline QVBoxLayout *bareColumn(QWidget *widget)
{
    auto *layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return layout;
}

} // namespace ordilux
