// The journal's side of the window: what it records and when, the one warning when
// it cannot be written, and the questions when it cannot keep the only copy.

#include "app/dialogs/MessageBox.h"
#include "app/shell/Form1.h"

#include "documents/ConfigFile.h"
#include "link/PortName.h"

#include <QDir>
#include <QTimer>

#include <algorithm>

namespace {

constexpr char JournalCaption[] = "Журнал";

/// The folder and the reason, under a box's text.
QString FolderAndReason(const QString &folder, const kv717::FileFailure &failure)
{
    return QDir::toNativeSeparators(folder) + QLatin1Char('\n') + kv717::SystemReasonRussian(failure.code);
}

} // namespace

// Builds a whole state around a bare device image so the journal can record it like a window
// state. The card comes from the window, since the caller passes only a model and bytes.
kv717::ProgramState TForm1::DeviceState(const QString &modelId, const QByteArray &image) const
{
    kv717::ProgramState device;
    device.CurrentDevice = modelId;
    // The copy below is bounded by this size: an image longer than MaxImageSize is cut to it, and
    // a shorter one leaves the rest of the buffer as ProgramState set it up.
    device.ImageSize = int(std::min<qsizetype>(image.size(), kv717::layout::MaxImageSize));
    std::copy_n(image.constData(), device.ImageSize, reinterpret_cast<char *>(device.ConfigImage()));
    device.Card = m_state.Card;
    return device;
}

// Callers ask this before they replace the window's settings, and must change nothing when it
// returns false. The question appears only when the journal fails; otherwise the result is true at
// once.
bool TForm1::KeepUnsaved()
{
    if (const auto failed = m_document.KeepUnsaved()) {
        kv717::UserMessage question{QStringLiteral("Журнал конфигураций не может сохранить изменённые настройки, "
                                                   "а больше они нигде не записаны.\r\nСохранить их в файл?"),
                                    QString::fromUtf8(JournalCaption), kv717::MessageIcon::Warning};
        question.detail = FolderAndReason(m_journal.folder(), *failed);
        switch (kv717app::Ask(this, question, {QStringLiteral("Сохранить"), QStringLiteral("Не сохранять"),
                                               QStringLiteral("Отмена")})) {
        case 0:
            // A cancelled Save as or a failed write returns false here, so the replacement is
            // called off as well.
            return N2Click();
        case 1:
            break;
        default:
            return false;
        }
        // Let go on purpose: the replacement that follows records nothing more.
        m_document.Settle();
    }
    return true;
}

void TForm1::JournalUnsaved(const kv717::ProgramState &as, bool deferred)
{
    if (const auto failed = m_document.RecordUnsaved(as))
        JournalFailed(kv717::SystemReasonRussian(failed->code), deferred);
}

// Has to run before the document is saved, while the old contents are still on disk to be copied.
// False stops the save; without a copy, only the first button lets it go on.
bool TForm1::JournalOverwritten(const QString &fileName)
{
    const auto failed = m_document.KeepOverwritten(fileName);
    if (!failed)
        return true;
    kv717::UserMessage question{QStringLiteral("Журнал конфигураций не может сохранить копию файла\r\n%1\r\n"
                                               "Заменить файл без копии?")
                                    .arg(QDir::toNativeSeparators(fileName)),
                                QString::fromUtf8(JournalCaption), kv717::MessageIcon::Warning};
    question.detail = FolderAndReason(m_journal.folder(), *failed);
    return kv717app::Ask(this, question, {QStringLiteral("Заменить без копии"), QStringLiteral("Отмена")}) == 0;
}

QString TForm1::DeviceSource(std::optional<int> version) const
{
    return kv717::DeviceSource(kv717::ShownPortName(m_commPort->portName()), version);
}

// Journals the image under its device source, then updates the document. A read always settles it,
// a write only when the echo matched: with 3 differing bytes the settings stay unsaved.
void TForm1::JournalDeviceImage(bool written, const QString &modelId, const QByteArray &image)
{
    QString source = DeviceSource(m_exchange->exchange().deviceVersion());
    if (!m_switchedFrom.isEmpty())
        source += QStringLiteral(", тип прибора сменён с %1").arg(m_switchedFrom);
    const auto failed = m_journal.RecordState(DeviceState(modelId, image),
                                             written ? kv717::JournalEvent::Written : kv717::JournalEvent::Read, source);
    // Deferred, so the box opens only after the steps below have run.
    if (failed)
        JournalFailed(kv717::SystemReasonRussian(failed->code), true);
    // An echo that differs from what was sent is in the window now, but in no file.
    if (!written || m_exchange->result().differingBytes == 0)
        m_document.Settle();
    if (written)
        ShowTitle();
    else
        ShowReadDevice(modelId);
}

void TForm1::JournalFailed(const QString &reason, bool deferred)
{
    if (m_journalWarned)
        return;
    // Set before the box is shown, because its event loop could bring another failure here and
    // open a second box.
    m_journalWarned = true;
    kv717::UserMessage message;
    message.caption = QString::fromUtf8(JournalCaption);
    message.text = QStringLiteral("Журнал конфигураций не записан; работа идёт дальше без него.\r\n%1\r\n%2")
                       .arg(QDir::toNativeSeparators(m_journal.folder()), reason);
    message.icon = kv717::MessageIcon::Warning;
    if (!deferred) {
        kv717app::ShowMessage(this, message);
        return;
    }
    // The message is captured by value, as the local is gone when the timer fires. With the window
    // as context, the call is dropped if the window is destroyed first.
    QTimer::singleShot(0, this, [this, message] { kv717app::ShowMessage(this, message); });
}
