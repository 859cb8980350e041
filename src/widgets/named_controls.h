#pragma once

#include <QPushButton>
#include <QString>

// The windows find their controls, and the tests drive them, by object name; these make a
// control and name it in one step.
namespace cxycg {

template <typename Widget> Widget *named(Widget *widget, const QString &name)
{
    widget->setObjectName(name);
    return widget;
}

// A push button that Enter in a box of the same window does not press: the windows' buttons act
// only when clicked or chosen by their own keys.
inline QPushButton *namedButton(const QString &name, const QString &text, QWidget *parent = nullptr)
{
    auto *button = named(new QPushButton(text, parent), name);
    button->setAutoDefault(false);
    return button;
}

} // namespace cxycg
