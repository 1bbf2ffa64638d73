/*
 * Shows a check box for each partition expander and keeps it in step with the image. Show ticks a
 * box when its setting reads as the word for on, and a toggle writes the matching word back. Both
 * directions name the setting through PartitionExpander.
 */
#include "app/pages/PartitionsPage.h"

#include "app/pages/DescribedSetting.h"
#include "app/widgets/DesignPlace.h"

#include "model/ImageLayout.h"
#include "model/ImageSettings.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QSignalBlocker>

namespace words = kv717::settingwords;

namespace kv717app {
namespace {

DescribedSetting PartitionExpander(int number)
{
    return {words::PartitionExpanders, QString::fromUtf8(words::Expander).arg(number)};
}

} // namespace

PartitionsPage::PartitionsPage(kv717::ProgramState &state, QWidget *parent) : QWidget(parent), m_state(state)
{
    setObjectName(QStringLiteral("PageRazd"));

    QGroupBox *group = MakeGroup(this, "GroupBox1", "Расширители разделов", 72, 48, 401, 65);
    MakeLabel(group, "Label6", "Вкл/Выкл", 329, 27);
    for (int n = 1; n <= kv717::layout::Expanders; ++n) {
        // Boxes stand 40 apart: number 3 is at 16 + 40 * 2 = 96. The last argument becomes the tag
        // the handler reads.
        auto *box = Place(new QCheckBox(QString::number(n), group), Numbered("ExpBox", n), 16 + 40 * (n - 1), 25, 33, 17, n);
        connect(box, &QCheckBox::toggled, this, [this, box] { ExpZH8OnOff(box); });
    }
}

void PartitionsPage::Show()
{
    const QString on = QString::fromUtf8(words::On);
    for (int n = 1; n <= kv717::layout::Expanders; ++n) {
        auto *box = findChild<QCheckBox *>(Numbered("ExpBox", n));
        // Otherwise ticking a box here would write to the image while it is being shown.
        const QSignalBlocker silent(box);
        box->setChecked(PartitionExpander(n).Value(m_state) == on);
    }
}

void PartitionsPage::ExpZH8OnOff(QCheckBox *sender)
{
    const int number = sender->property("tag").toInt();
    if (number < 1 || number > kv717::layout::Expanders)
        return;
    PartitionExpander(number).Set(m_state, QString::fromUtf8(sender->isChecked() ? words::On : words::Off));
}

} // namespace kv717app
