// Shaping the window for a model.

#include "app/pages/DeviceProfiles.h"
#include "app/pages/LoopsPage.h"
#include "app/shell/Form1.h"
#include "app/dialogs/MessageBox.h"

#include "model/DeviceCatalogue.h"

#include <QAction>
#include <QGroupBox>
#include <QTabWidget>

#include <array>

using kv717app::DeviceProfile;

// Looks the model up before anything is written, so an unknown id shows the error and leaves the
// state, tabs and menu items as they were.
void TForm1::SetDevice(const QString &id)
{
    const kv717::DeviceModel *model = kv717::FindModel(id);
    if (!model) {
        kv717::UserMessage error;
        error.caption = QStringLiteral("Внутренняя ошибка 2");
        error.text = QStringLiteral("Ошибка. Прибор в списке не найден:newDevice)\r\nОбратитесь к разработчику");
        error.icon = kv717::MessageIcon::Error;
        kv717app::ShowMessage(this, error);
        return;
    }
    m_state.CurrentDevice = model->Id();
    m_state.ImageSize = model->imageSize;
    // Everything below takes its switches from this one profile, apart from the loop page, which
    // shapes itself from the model.
    const DeviceProfile profile = kv717app::ProfileOf(*model);

    PageMain->setTabVisible(PageMain->indexOf(PageShlf), profile.loopsPage);
    PageMain->setTabVisible(PageMain->indexOf(PageRadio), profile.radioPage);
    PageMain->setTabVisible(PageMain->indexOf(PageInput2), profile.inputsPage);
    PageMain->setTabVisible(PageMain->indexOf(PageRazd), profile.partitionsPage);
    // The order must match the numeric values of frontPage, which is used as the index: 0 opens
    // PageShlf, 3 opens PageRazd.
    const std::array<QWidget *, 4> pages = {PageShlf, PageRadio, PageInput2, PageRazd};
    PageMain->setCurrentWidget(pages[std::size_t(profile.frontPage)]);
    N10->setEnabled(profile.loopListEnabled);
    SaveLoopListItem->setEnabled(profile.loopListEnabled);
    PageShlf->Shape(*model);

    // The search is recursive, and a widget without a "tag" property reads as 0 and is passed
    // over. ShowCheckGroup comes after the loop so that this hiding cannot undo it.
    for (QWidget *control : findChildren<QWidget *>()) {
        const int tag = control->property("tag").toInt();
        if ((tag & kv717app::RadioFiguresFlag) && profile.hideRadioFigures)
            control->hide();
    }
    if (profile.showRadioCheckGroup)
        PageRadio->ShowCheckGroup();
}
