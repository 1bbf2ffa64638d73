// Read and Write: the buttons, the status bar's texts and blink, the boxes and the
// window's side of a result. The session itself runs in DeviceSession.

#include "app/dialogs/CompareDialog.h"
#include "app/dialogs/JournalWindow.h"
#include "app/dialogs/MessageBox.h"
#include "app/dialogs/SitesWindow.h"
#include "app/pages/LoopsPage.h"
#include "app/pages/ObjectPage.h"
#include "app/shell/Form1.h"

#include "app/widgets/PortBox.h"

#include "link/ExchangeTexts.h"
#include "link/PortName.h"
#include "link/SerialPortList.h"
#include "link/SystemSerialPort.h"
#include "model/DeviceCatalogue.h"
#include "platform/SystemReason.h"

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
            kv717::exchange::PortVanishedText(kv717::ShownPortName(portName)) + QStringLiteral("\n\n")
                + UnfinishedText(write)};
}

} // namespace

void TForm1::BuildExchange()
{
    m_ownPort = std::make_unique<kv717::SystemSerialPort>();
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

    const kv717::ExchangeTimings timings = m_exchange ? m_exchange->exchange().timings() : kv717::ExchangeTimings{};
    m_exchange = std::make_unique<kv717::DeviceSession>(m_state, *m_commPort, m_journal);
    m_exchange->exchange().setTimings(timings);
    // A blink of the session just replaced must not leave its colour behind.
    SetStatusColor(QColor());

    // All direct, as the session's own: the image must be recorded before the session
    // replaces it, and the echo's box closed before the echo is taken.
    kv717::DeviceSession *session = m_exchange.get();
    connect(session, &kv717::DeviceSession::statusText, this, [this](const QString &text, kv717::SessionStage stage) {
        SetStatusText(kv717::DeviceSession::BarText(text, stage));
    });
    connect(session, &kv717::DeviceSession::barColorChanged, this, &TForm1::ExchangeBarColorChanged);
    connect(session, &kv717::DeviceSession::busyChanged, this, &TForm1::ExchangeBusyChanged);
    connect(session, &kv717::DeviceSession::modelSwitched, this, &TForm1::ExchangeModelSwitched);
    connect(session, &kv717::DeviceSession::aboutToReplaceImage, this, [this] { JournalUnsaved(m_state); },
            Qt::DirectConnection);
    connect(session, &kv717::DeviceSession::imageReplaced, this, &TForm1::RefreshControls);
    connect(session, &kv717::DeviceSession::echoDiffers, this, &TForm1::ExchangeWriteVerified, Qt::DirectConnection);
    connect(session, &kv717::DeviceSession::journalFailed, this, [this](const kv717::FileFailure &failure) {
        JournalFailed(kv717::SystemReasonRussian(failure.code), true);
    });
    connect(session, &kv717::DeviceSession::finished, this, &TForm1::SessionFinished);
    // What the device holds after a Read or Write is the window's settled image, kept with the window's notes.
    session->setKeeper([this](bool written, const QString &modelId, const QByteArray &image) {
        JournalDeviceImage(written, modelId, image);
    });
}

void TForm1::ButtonReadClick() { StartSession(kv717::SessionKind::Read); }

void TForm1::ButtonWriteClick() { StartSession(kv717::SessionKind::Write); }

void TForm1::CompareDeviceItemClick()
{
    m_comparedFile.clear();
    StartSession(kv717::SessionKind::Verify);
}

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

void TForm1::StartSession(kv717::SessionKind kind, std::optional<kv717::ProgramState> other)
{
    if (!PortBoxFormsName())
        return;
    switch (kind) {
    case kv717::SessionKind::Read:
        m_exchangeButton = ButtonRead;
        m_document.ReadStarts();
        if (!KeepUnsaved())
            return;
        break;
    case kv717::SessionKind::Write:
        m_exchangeButton = ButtonWrite;
        // Nothing edits the image while the session runs: this is what it sends.
        m_intended = m_state;
        break;
    case kv717::SessionKind::Verify:
        m_exchangeButton = nullptr;
        break;
    }
    m_exchange->start(kind, std::move(other));
}

void TForm1::SessionFinished(const kv717::SessionResult &result)
{
    const bool write = result.kind == kv717::SessionKind::Write;
    switch (result.outcome) {
    case kv717::SessionOutcome::PortFailed: {
        kv717::UserMessage message = kv717::exchange::PortOpenFailedMessage();
        message.detail = m_commPort->lastError();
        kv717app::ShowMessage(this, message);
        return;
    }
    case kv717::SessionOutcome::UnknownKind: {
        const QString device = QStringLiteral("прибор %1").arg(kv717::exchange::UnknownKindName(result.unknownKind));
        SetStatusText(write ? QStringLiteral("Ничего не записано: ") + device : device);
        kv717app::ShowMessage(this, kv717::exchange::UnknownKindMessage(result.unknownKind, m_state.CurrentDevice));
        break;
    }
    case kv717::SessionOutcome::OtherModel:
        // The bar must not say only that the device was read.
        SetStatusText(QStringLiteral("Ничего не записано: прибор - %1").arg(result.device.modelId));
        OfferCarryToDevice(result.device.modelId);
        break;
    case kv717::SessionOutcome::Compared:
        CompareWithDevice(result);
        break;
    case kv717::SessionOutcome::NotKept:
        SetStatusText(QStringLiteral("Ничего не записано: настройки прибора не сохранены"));
        kv717app::ShowMessage(this, kv717::exchange::NotKeptMessage(result.keepFailure.value_or(kv717::FileFailure{})));
        break;
    case kv717::SessionOutcome::NoAnswer:
    case kv717::SessionOutcome::CutWrite: {
        // The status keeps its text; what the unfinished session leaves goes under it.
        const bool sent = result.outcome == kv717::SessionOutcome::CutWrite;
        StatusLabel->setToolTip(UnfinishedText(sent));
        if (result.portVanished)
            kv717app::ShowMessage(this, PortVanishedMessage(m_commPort->portName(), sent));
        else if (sent)
            kv717app::ShowMessage(this, CutWriteMessage());
        break;
    }
    case kv717::SessionOutcome::Read:
    case kv717::SessionOutcome::Written:
    case kv717::SessionOutcome::EchoDiffers:
        break;
    }
    if (const QString from = std::exchange(m_switchedFrom, QString()); result.Ok() && !from.isEmpty()) {
        // Beside the specified text, which may or may not end its sentence.
        const QString done = StatusText();
        SetStatusText(done + (done.endsWith(QLatin1Char('.')) ? QStringLiteral(" ") : QStringLiteral(". "))
                      + QStringLiteral("Тип прибора сменён: %1 → %2.").arg(from, m_state.CurrentDevice));
    }
    if (std::exchange(m_writeAgain, false))
        WriteIntendedAgain();
}

void TForm1::CompareWithDevice(const kv717::SessionResult &result)
{
    // As the command line's verify: the read is kept, the window's image is not touched.
    kv717app::ComparisonView view;
    view.fileName = result.device.modelId + QStringLiteral(", ") + DeviceSource(result.device.version);
    view.source = kv717app::ComparisonView::Source::Device;
    view.comparison = result.differences;
    view.firstFile = std::exchange(m_comparedFile, QString());
    kv717app::ShowComparison(this, view);
}

void TForm1::WriteIntendedAgain()
{
    // The echo stays in the journal as written; the window shows again what is sent.
    m_state.TxFrame = m_intended->TxFrame;
    m_state.Card = m_intended->Card;
    RefreshControls();
    ShowTitle();
    m_exchangeButton = ButtonWrite;
    m_exchange->start(kv717::SessionKind::Write);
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
    if (m_sitesWindow)
        m_sitesWindow->SetExchangeIdle(!busy);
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
    m_document.Settle();
    RefreshObjectPage();
}

void TForm1::ExchangeWriteVerified(int count, const kv717::ImageComparison &comparison)
{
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
    if (m_document.Unsaved(*m_intended))
        message.detail += QStringLiteral(" Они есть и в журнале конфигураций (запись «unsaved»).");
    m_writeAgain = kv717app::Ask(this, message, {QStringLiteral("Записать снова"), QStringLiteral("Закрыть")}) == 0;
}
