// Read and Write: the buttons, the status bar's texts and blink, the boxes and the
// window's side of a result. The exchange itself runs in ExchangeController.

#include "app/shell/Form1.h"
#include "app/dialogs/CompareDialog.h"
#include "app/dialogs/JournalWindow.h"
#include "app/dialogs/MessageBox.h"
#include "app/pages/LoopsPage.h"
#include "app/pages/ObjectPage.h"

#include "app/widgets/PortBox.h"

#include "link/ExchangeTexts.h"
#include "model/DeviceCatalogue.h"
#include "link/PortDiagnosis.h"
#include "link/PortName.h"
#include "link/QtSerialPortAdapter.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include <algorithm>
#include <utility>

namespace {

QColor ShownColor(kv717::BarColor color)
{
    switch (color) {
    case kv717::BarColor::Red:
        return QColor(255, 0, 0);
    case kv717::BarColor::Green:
        return QColor(0, 128, 0);
    case kv717::BarColor::Normal:
        break;
    }
    return QColor();  // the bar's own colour
}

/// How to tell which configuration a device holds after a Write that may have been cut.
QString HowToTellText()
{
    return QStringLiteral("Какую, покажет «Прочитать» или «Сервис» → «Сравнить с прибором...».");
}

/// What an exchange that ended unfinished leaves behind.
QString UnfinishedText(bool write)
{
    if (!write)
        return kv717::exchange::UnfinishedReadText();
    return kv717::exchange::UnfinishedWriteText() + QLatin1Char(' ') + HowToTellText();
}

/// After a write request went out and no valid echo came back: the device has just
/// answered the read before it, so the connection is not what to check.
kv717::UserMessage CutWriteMessage()
{
    return {kv717::exchange::UnfinishedWriteText(), QStringLiteral("Запись не завершена"), kv717::MessageIcon::Warning,
            QStringLiteral("Настройки отправлены, но прибор не подтвердил запись: он мог принять их, а мог и нет. ")
                + HowToTellText()};
}

kv717::UserMessage PortVanishedMessage(const QString &portName, bool write)
{
    return {QStringLiteral("Связь с портом потеряна."), QStringLiteral("Ошибка связи"), kv717::MessageIcon::Warning,
            kv717::exchange::PortVanishedText(kv717::SystemDeviceOf(portName)) + QStringLiteral("\n\n")
                + UnfinishedText(write)};
}

} // namespace

void TForm1::BuildExchange()
{
    m_ownPort = std::make_unique<kv717::QtSerialPortAdapter>();
    connect(ButtonRead, &QPushButton::clicked, this, &TForm1::ButtonReadClick);
    connect(ButtonWrite, &QPushButton::clicked, this, &TForm1::ButtonWriteClick);
    SetCommPort(nullptr);
}

void TForm1::SetCommPort(kv717::SerialPort *port)
{
    if (m_exchange && m_exchange->isBusy())
        return;
    m_commPort = port ? port : m_ownPort.get();
    m_commPort->setPortName(m_portName);

    const kv717::ExchangeTimings timings = m_exchange ? m_exchange->timings() : kv717::ExchangeTimings{};
    m_exchange = std::make_unique<kv717::ExchangeController>(m_state, *m_commPort);
    m_exchange->setTimings(timings);
    // A blink of the controller just replaced must not leave its colour behind.
    SetStatusColor(QColor());

    kv717::ExchangeController *exchange = m_exchange.get();
    connect(exchange, &kv717::ExchangeController::statusText, this, &TForm1::ExchangeStatusText);
    connect(exchange, &kv717::ExchangeController::barColorChanged, this, &TForm1::ExchangeBarColorChanged);
    connect(exchange, &kv717::ExchangeController::busyChanged, this, &TForm1::ExchangeBusyChanged);
    connect(exchange, &kv717::ExchangeController::portOpenFailed, this, &TForm1::ExchangePortOpenFailed);
    connect(exchange, &kv717::ExchangeController::modelSwitched, this, &TForm1::ExchangeModelSwitched);
    // The status keeps its text; what the unfinished exchange leaves goes under it.
    connect(exchange, &kv717::ExchangeController::unfinished, this, [this](bool write, bool portVanished) {
        StatusLabel->setToolTip(UnfinishedText(write));
        if (portVanished)
            kv717app::ShowMessage(this, PortVanishedMessage(m_commPort->portName(), write));
        else if (write)
            kv717app::ShowMessage(this, CutWriteMessage());
    });
    // Direct, as the rest: the image must be recorded before the controller replaces it.
    connect(exchange, &kv717::ExchangeController::aboutToReplaceImage, this, [this] { JournalUnsaved(m_state); },
            Qt::DirectConnection);
    connect(exchange, &kv717::ExchangeController::imageReplaced, this, &TForm1::RefreshControls);
    connect(exchange, &kv717::ExchangeController::deviceImage, this, &TForm1::JournalDeviceImage);
    connect(exchange, &kv717::ExchangeController::inspected, this, &TForm1::ExchangeInspected);
    connect(exchange, &kv717::ExchangeController::readDone, this,
            [this](std::optional<int> version) { m_readVersion = version; });
    connect(exchange, &kv717::ExchangeController::finished, this, &TForm1::ExchangeFinished);
    // Direct: the box must be closed before the controller adopts a differing echo.
    connect(exchange, &kv717::ExchangeController::writeVerified, this, &TForm1::ExchangeWriteVerified,
            Qt::DirectConnection);
}

void TForm1::ButtonReadClick() { StartExchange(false); }

void TForm1::ButtonWriteClick() { StartExchange(true); }

bool TForm1::PortBoxFormsName()
{
    // A text that forms no name must not leave the exchange talking to the port
    // formed earlier, which the box no longer shows.
    const QString text = PortNameBox->currentText();
    if (kv717::PortNameFromBoxText(text))
        return true;
    kv717::UserMessage message = kv717::exchange::PortOpenFailedMessage();
    message.detail = kv717::NoSuchPortText(text);
    kv717app::ShowMessage(this, message);
    return false;
}

void TForm1::StartExchange(bool write)
{
    if (!PortBoxFormsName())
        return;
    m_exchangeButton = write ? ButtonWrite : ButtonRead;
    if (!write) {
        m_fileBeforeRead = m_state.CurrentFileName.isEmpty() ? m_formerFile : m_state.CurrentFileName;
        if (KeepUnsaved())
            m_exchange->SendData(false);
        return;
    }
    // What the device holds is read first: it is kept, and a device of another
    // model is not written.
    StartInspection(Inspection::BeforeWrite);
}

void TForm1::CompareDeviceItemClick()
{
    if (!PortBoxFormsName())
        return;
    m_exchangeButton = nullptr;
    StartInspection(Inspection::Compare);
}

void TForm1::StartInspection(Inspection purpose)
{
    m_inspection = purpose;
    if (!m_exchange->Inspect())
        m_inspection = Inspection::None;
}

void TForm1::ExchangeStatusText(const QString &text)
{
    // The read before a Write has a text of its own; its give-up ends it as a Read's does.
    if (m_inspection == Inspection::BeforeWrite && text != kv717::exchange::NoAnswerText())
        SetStatusText(kv717::exchange::ReadBeforeWriteText() + QStringLiteral(": ") + text);
    else
        SetStatusText(text);
}

void TForm1::ExchangeInspected(const QString &modelId, const QByteArray &image, std::optional<int> version, int kind)
{
    if (m_inspection != Inspection::None && modelId.isEmpty()) {
        // No model to write for, compare with or keep its image under.
        const QString device = QStringLiteral("прибор %1").arg(kv717::exchange::UnknownKindName(kind));
        SetStatusText(m_inspection == Inspection::BeforeWrite ? QStringLiteral("Ничего не записано: ") + device
                                                              : device);
        m_inspection = Inspection::None;
        kv717app::ShowMessage(this, kv717::exchange::UnknownKindMessage(kind, m_state.CurrentDevice));
        return;
    }
    switch (m_inspection) {
    case Inspection::None:
        return;
    case Inspection::Compare:
        CompareWithDevice(modelId, image, version);
        return;
    case Inspection::BeforeWrite:
        break;
    }
    JournalInspection(kv717::JournalEvent::Replaced, modelId, image, version);
    if (modelId == m_state.CurrentDevice) {
        m_writeNext = true;
        return;
    }
    m_inspection = Inspection::None;
    // The bar must not say only that the device was read.
    SetStatusText(QStringLiteral("Ничего не записано: прибор - %1").arg(modelId));
    kv717app::ShowMessage(this, kv717::exchange::OtherModelMessage(modelId, m_state.CurrentDevice));
}

void TForm1::CompareWithDevice(const QString &modelId, const QByteArray &image, std::optional<int> version)
{
    // As the command line's verify: the read is kept, the window's image is not touched.
    JournalInspection(kv717::JournalEvent::Read, modelId, image, version);
    const kv717::DeviceModel *model = m_state.Model();
    const kv717::DeviceModel *device = kv717::FindModel(modelId);
    if (!model || !device || image.size() != device->imageSize)
        return;
    kv717app::ComparisonView view;
    view.fileName = modelId + QStringLiteral(", ") + DeviceSource(version);
    view.source = kv717app::ComparisonView::Source::Device;
    view.comparison = kv717::CompareImages(*model, m_state.ConfigImage(), *device,
                                           reinterpret_cast<const quint8 *>(image.constData()));
    kv717app::ShowComparison(this, view);
}

void TForm1::ExchangeFinished(bool ok)
{
    m_inspection = Inspection::None;
    if (const QString from = std::exchange(m_switchedFrom, QString()); ok && !from.isEmpty()) {
        // Beside the specified text, which may or may not end its sentence.
        const QString done = StatusText();
        SetStatusText(done + (done.endsWith(QLatin1Char('.')) ? QStringLiteral(" ") : QStringLiteral(". "))
                      + QStringLiteral("Тип прибора сменён: %1 → %2.").arg(from, m_state.CurrentDevice));
    }
    if (std::exchange(m_writeAgain, false)) {
        WriteIntendedAgain();
        return;
    }
    if (!std::exchange(m_writeNext, false) || !ok)
        return;
    // The read's green step would otherwise be taken as the bar's own colour by the Write's blink.
    m_exchange->StopBlink();
    m_intended = m_state;
    m_exchange->SendData(true);
}

void TForm1::WriteIntendedAgain()
{
    // The echo stays in the journal as written; the window shows again what is sent.
    m_state.TxFrame = m_intended->TxFrame;
    m_state.Card = m_intended->Card;
    RefreshControls();
    ShowTitle();
    m_exchangeButton = ButtonWrite;
    StartInspection(Inspection::BeforeWrite);
}

void TForm1::ExchangePortOpenFailed()
{
    kv717::UserMessage message = kv717::exchange::PortOpenFailedMessage();
    message.detail = m_commPort->lastError();
    kv717app::ShowMessage(this, message);
}

void TForm1::ExchangeBusyChanged(bool busy)
{
    // Everything that edits or replaces the image waits for the device too, so what
    // the window shows is what was sent; saving, the loop list, About and Exit stay.
    const std::initializer_list<QWidget *> waiting{ButtonRead,     ButtonWrite, PortNameBox, DeviceTypeList,
                                                  PageShlf,       PageRadio,   PageInput2,  PageRazd,
                                                  PageObject};
    // A disabled control hands the focus on, from the exchange buttons to "Выход", where
    // the next key press would end the program: the side panel keeps it meanwhile.
    auto *holder = findChild<QWidget *>(QStringLiteral("Panel1"));
    const QWidget *focused = focusWidget();
    if (busy && std::any_of(waiting.begin(), waiting.end(), [focused](const QWidget *control) {
            return control == focused || control->isAncestorOf(focused);
        }))
        holder->setFocus(Qt::OtherFocusReason);
    for (QWidget *control : waiting)
        control->setEnabled(!busy);
    if (busy)
        StatusLabel->setToolTip({});
    N4->setEnabled(!busy);
    // Both talk to the ports themselves.
    CompareDeviceItem->setEnabled(!busy);
    FindDeviceItem->setEnabled(!busy);
    if (m_journalWindow)
        m_journalWindow->SetOpenEnabled(!busy);
    if (!busy && m_exchangeButton && (!focusWidget() || focusWidget() == holder))
        m_exchangeButton->setFocus(Qt::OtherFocusReason);
}

void TForm1::ExchangeBarColorChanged(kv717::BarColor color) { SetStatusColor(ShownColor(color)); }

void TForm1::ExchangeModelSwitched(int catalogueIndex)
{
    // The full model selection step, as a choice in the list; its default image is the
    // one the controller has just loaded, so loading it again changes nothing.
    // The list still shows the model the window had: the controller switched only the state.
    if (const int shown = DeviceTypeList->currentIndex(); shown >= 0 && shown != catalogueIndex)
        m_switchedFrom = kv717::DeviceCatalogue()[shown].Id();
    DeviceTypeList->setCurrentIndex(catalogueIndex);
    // The card stays: it describes the site the installer is at, whatever its device.
    const kv717::ObjectCard card = m_state.Card;
    DeviceTypeListChange();
    m_state.Card = card;
    m_settled.Settle(m_state);
    RefreshObjectPage();
}

void TForm1::ExchangeWriteVerified(int count, const kv717::ImageComparison &comparison)
{
    m_echoDiffered = count > 0;
    if (count == 0)
        return;
    kv717::UserMessage message = kv717::exchange::WriteErrorsMessage(count);
    message.icon = kv717::MessageIcon::Warning;
    message.detail = QStringLiteral("Не совпало байтов: %1 (настроек: %2): прибор вернул не то, что было отправлено. "
                                    "Окно теперь показывает то, что вернул прибор; каждая настройка — в подробностях.")
                         .arg(count)
                         .arg(comparison.differences.size());
    message.detailedText = kv717::exchange::WriteErrorsDetails(comparison);
    // A device of another model is not written again; a second attempt at the same one may take.
    if (!m_intended || m_intended->CurrentDevice != m_state.CurrentDevice) {
        kv717app::ShowMessage(this, message);
        return;
    }
    message.detail += QStringLiteral("\n\n«Записать снова» вернёт в окно отправленные настройки и запишет их ещё раз.");
    // Recorded as the echo replaces them, unless a file or the device held them already.
    if (m_settled.Differs(*m_intended))
        message.detail += QStringLiteral(" Они есть и в журнале конфигураций (запись «unsaved»).");
    m_writeAgain = kv717app::Ask(this, message, {QStringLiteral("Записать снова"), QStringLiteral("Закрыть")}) == 0;
}
