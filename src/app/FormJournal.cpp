// The journal's side of the window: what it records and when, and the one warning
// when it cannot be written. Nothing here stops, delays or changes a command.

#include "app/Form1.h"
#include "app/MessageBox.h"

#include "files/ConfigFile.h"

#include <QDir>
#include <QTimer>

void TForm1::JournalUnsaved(const kv717::ProgramState &as, bool deferred)
{
    if (!m_settled.Differs(as))
        return;
    if (const auto failed = m_journal.RecordState(as, kv717::JournalEvent::Unsaved))
        JournalFailed(*failed, deferred);
}

void TForm1::JournalOverwritten(const QString &fileName)
{
    if (const auto failed = m_journal.RecordOverwritten(fileName, kv717::ConfigFileBytes(m_state)))
        JournalFailed(*failed, true);
}

void TForm1::JournalDeviceImage(bool written, const QString &modelId, const QByteArray &image)
{
    const auto failed = m_journal.RecordImage(modelId, reinterpret_cast<const quint8 *>(image.constData()),
                                             int(image.size()),
                                             written ? kv717::JournalEvent::Written : kv717::JournalEvent::Read);
    if (failed)
        JournalFailed(*failed, true);
    // An echo that differs from what was sent is in the window now, but in no file.
    if (!written || !m_echoDiffered)
        m_settled.Settle(m_state);
    m_echoDiffered = false;
    ShowTitle();
}

void TForm1::JournalFailed(const QString &reason, bool deferred)
{
    if (m_journalWarned)
        return;
    m_journalWarned = true;
    kv717::UserMessage message;
    message.caption = QStringLiteral("Журнал");
    message.text = QStringLiteral("Журнал конфигураций не записан; работа идёт дальше без него.\r\n%1\r\n%2")
                       .arg(QDir::toNativeSeparators(m_journal.folder()), reason);
    message.icon = kv717::MessageIcon::Warning;
    if (!deferred) {
        kv717app::ShowMessage(this, message);
        return;
    }
    QTimer::singleShot(0, this, [this, message] { kv717app::ShowMessage(this, message); });
}
