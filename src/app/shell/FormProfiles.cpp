// Shaping the window for a model, and the item lists of the loop-type boxes.

#include "app/pages/DeviceProfiles.h"
#include "app/shell/Form1.h"
#include "app/widgets/LoopTypeIcons.h"
#include "app/dialogs/MessageBox.h"

#include "model/DeviceCatalogue.h"
#include "model/EventCatalogue.h"
#include "model/ImageLayout.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QTabWidget>

#include <array>
#include <span>

namespace {

using kv717app::DeviceProfile;
using kv717app::Visibility;

/// The item lists of a loop-type box by type code, in the order of TypeListVariant.
constexpr std::array<int, 8> AllTypes = {0, 1, 2, 3, 4, 5, 6, 7};
constexpr std::array<int, 7> TypesButDoor = {0, 1, 2, 3, 4, 5, 6};
constexpr std::array<int, 6> ExpanderTypes = {0, 1, 2, 3, 4, 5};
constexpr std::array<int, 4> PairTypes = {1, 2, 3, 4};
constexpr std::array<std::span<const int>, 4> TypeLists = {AllTypes, TypesButDoor, ExpanderTypes, PairTypes};

/// Type bytes beyond the type codes show as this type.
constexpr int AlarmLoopType = 1;

void Apply(QWidget *widget, Visibility visibility)
{
    if (visibility != Visibility::Untouched)
        widget->setVisible(visibility == Visibility::Show);
}

} // namespace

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
    const DeviceProfile profile = kv717app::ProfileOf(*model);

    PageMain->setTabVisible(PageMain->indexOf(PageShlf), profile.loopsPage);
    PageMain->setTabVisible(PageMain->indexOf(PageRadio), profile.radioPage);
    PageMain->setTabVisible(PageMain->indexOf(PageInput2), profile.inputsPage);
    PageMain->setTabVisible(PageMain->indexOf(PageRazd), profile.partitionsPage);
    const std::array<QWidget *, 4> pages = {PageShlf, PageRadio, PageInput2, PageRazd};
    PageMain->setCurrentWidget(pages[std::size_t(profile.frontPage)]);
    ZonesShlfSwitch->setVisible(profile.zoneSwitch);
    N10->setEnabled(profile.loopListEnabled);

    for (QWidget *control : findChildren<QWidget *>()) {
        const int tag = control->property("tag").toInt();
        if (tag & (kv717app::LoopRowsFlag | kv717app::DelayControlsFlag))
            Apply(control, profile.loopRows);
        if ((tag & kv717app::Row7Flag) && profile.row7Top > 0)
            control->move(control->x(), profile.row7Top + (control->inherits("QCheckBox") ? 1 : 0));
        if ((tag & kv717app::Row8Flag) && profile.row8Top > 0)
            control->move(control->x(), profile.row8Top + (control->inherits("QCheckBox") ? 1 : 0));
        if ((tag & kv717app::RadioFiguresFlag) && profile.hideRadioFigures)
            control->hide();
    }

    if (profile.hideFireBoxes1to6) {
        for (int r = 1; r < kv717::layout::FirstResetPanelLoop; ++r)
            Series<QCheckBox>("CheckBoxFire", r)->hide();
    }
    if (profile.pairTypeLists) {
        TypeBoxItemsSet(Series<QComboBox>("FShlfType", 7), kv717app::PairTypesList);
        TypeBoxItemsSet(Series<QComboBox>("FShlfType", 8), kv717app::PairTypesList);
    }
    if (profile.showRadioCheckGroup)
        PageRadio->ShowCheckGroup();
}

void TForm1::TypeBoxItemsSet(QComboBox *box, int variant)
{
    if (variant < 1 || variant > int(TypeLists.size()))
        return;
    box->clear();
    const QStringList names = kv717::LoopTypeNames();
    for (int code : TypeLists[std::size_t(variant - 1)])
        box->addItem(kv717app::LoopTypeIcon(code), names.at(code));
}

void TForm1::SetShlfTypeBox(QComboBox *box, int code)
{
    if (code < 0 || code >= kv717::LoopTypeCount)
        code = AlarmLoopType;
    box->setCurrentIndex(box->findText(kv717::LoopTypeNames().at(code), Qt::MatchExactly | Qt::MatchCaseSensitive));
}
