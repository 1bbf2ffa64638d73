// "Сервис" → "Найти прибор...": the device chosen in the find dialog sets the port
// box and, by the model step a choice in "Тип прибора" takes, the model.

#include "app/dialogs/FindDeviceDialog.h"
#include "app/shell/Form1.h"
#include "app/widgets/PortBox.h"

#include "link/DeviceSession.h"
#include "link/PortName.h"
#include "model/DeviceCatalogue.h"

#include <QComboBox>
#include <QString>

void TForm1::FindDeviceItemClick()
{
    // A running exchange holds the port the probe would ask.
    if (m_exchange->isBusy())
        return;
    kv717app::FindDeviceDialog dialog(kv717app::PortsToProbe(PortNameBox->currentText()), m_state.CurrentDevice, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const std::optional<kv717app::FoundDevice> found = dialog.chosen();
    if (!found)
        return;
    // The box takes COM5, not the \\.\COM5 the system lists on Windows.
    PortNameBox->setEditText(kv717::BoxTextOfPortName(found->port));
    const int index = kv717::CatalogueIndexOf(found->model);
    if (index < 0)
        return;
    DeviceTypeList->setCurrentIndex(index);
    DeviceTypeListActivated(index);
    // The window shows factory settings or the earlier ones, not the device's: a Read brings those.
    SetStatusText(QStringLiteral("Выбран %1 на %2. Нажмите «Прочитать», чтобы показать его настройки.")
                      .arg(found->model, kv717::BoxTextOfPortName(found->port)));
}
