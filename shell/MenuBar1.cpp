#include "shell/MenuBar1.h"

#include <QAction>
#include <QMenu>

MenuBar1::MenuBar1(QWidget* parent) : QMenuBar(parent)
{
    Untitled0();
    Untitled1();
    Untitled2();
}

QAction* MenuBar1::Entry(const QString& name) const
{
    for (QAction* a : findChildren<QAction*>())
        if (a->objectName() == name)
            return a;
    return nullptr;
}

QMenu* MenuBar1::Menu(const QString& name) const { return findChild<QMenu*>(name); }

void MenuBar1::Untitled0() {}
void MenuBar1::Untitled1() {}
void MenuBar1::Untitled2() {}

class MenuBar1* MenuBar1()
{
    static QPointer<class MenuBar1> instance;
    if (!instance)
        instance = new class MenuBar1();
    return instance;
}
