// The object card in the window: the "Объект" page, the zones' names as the loop
// rows' tool tips, and the card that comes with an opened file.

#include "app/shell/Form1.h"
#include "app/pages/ObjectPage.h"

#include "model/DeviceCatalogue.h"
#include "model/ImageLayout.h"

#include <QComboBox>
#include <QTabWidget>

namespace L = kv717::layout;

void TForm1::BuildObjectPage()
{
    PageObject = new kv717app::ObjectPage(m_state);
    PageMain->addTab(PageObject, QStringLiteral("Объект"));
    PageObject->BuildWhenCurrentIn(PageMain);
    connect(PageObject, &kv717app::ObjectPage::cardEdited, this, [this] {
        ShowLoopRowToolTips();
        ShowTitle();
    });
}

void TForm1::WatchLoopEdits()
{
    // Connected after the loop handlers, so the table shows what they have just stored.
    for (int r = 1; r <= L::PanelLoops; ++r) {
        for (auto *box : {Series<QComboBox>("FShlfType", r), Series<QComboBox>("ShlfEvent", r)})
            connect(box, &QComboBox::activated, PageObject, &kv717app::ObjectPage::RefreshZones);
    }
}

void TForm1::RefreshObjectPage()
{
    PageObject->Refresh();
    ShowLoopRowToolTips();
}

int TForm1::ZoneOfLoopRow(int r) const
{
    if (m_state.ActiveExpander > 0)
        return L::ZoneNumber(m_state.ActiveExpander, r);
    // The device's own loops fill the last rows (KV717Q2 shows its two in rows 7 and 8).
    const kv717::DeviceModel *model = m_state.Model();
    const int zone = model ? r - (L::PanelLoops - model->ownLoops) : 0;
    return zone >= 1 ? zone : 0;
}

void TForm1::ShowLoopRowToolTip(int r)
{
    const int zone = ZoneOfLoopRow(r);
    const QString name = zone > 0 ? m_state.Card.ZoneName(zone) : QString();
    // The box's own text stays in the tip: the longest type names fill their box.
    for (auto *box : {Series<QComboBox>("FShlfType", r), Series<QComboBox>("ShlfEvent", r)})
        box->setToolTip(name.isEmpty() ? box->currentText() : name + QLatin1Char('\n') + box->currentText());
}

void TForm1::ShowLoopRowToolTips()
{
    for (int r = 1; r <= L::PanelLoops; ++r)
        ShowLoopRowToolTip(r);
}
