// The object card in the window: the "Объект" page, the zones' names as the loop
// rows' tool tips, and the card that comes with an opened file.

#include "app/shell/Form1.h"
#include "app/pages/LoopsPage.h"
#include "app/pages/ObjectPage.h"

#include <QTabWidget>

void TForm1::BuildObjectPage()
{
    PageObject = new kv717app::ObjectPage(m_state);
    PageMain->addTab(PageObject, QStringLiteral("Объект"));
    PageObject->BuildWhenCurrentIn(PageMain);
    connect(PageObject, &kv717app::ObjectPage::cardEdited, this, [this] {
        PageShlf->ShowLoopRowToolTips();
        ShowTitle();
    });
}

void TForm1::WatchLoopEdits()
{
    // The page tells once its handlers have stored the choice, so the table shows it.
    connect(PageShlf, &kv717app::LoopsPage::loopEdited, PageObject, &kv717app::ObjectPage::RefreshZones);
}

void TForm1::RefreshObjectPage()
{
    PageObject->Refresh();
    PageShlf->ShowLoopRowToolTips();
}
