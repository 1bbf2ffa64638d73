// Which file the window shows and whether its image is saved: the caption with its mark,
// the window's own file of unsaved edits, and the journal window.

#include "app/dialogs/JournalWindow.h"
#include "app/shell/AppTitle.h"
#include "app/shell/Form1.h"

#include "documents/ConfigFile.h"
#include "link/PortName.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QTabWidget>
#include <QTimer>

void TForm1::ShowTitle()
{
    const bool unsaved = m_document.Unsaved();
    const QString caption = kv717app::WindowCaption(
        {m_document.FileName(), m_document.JournalCopy(), m_document.DeviceRead()}, unsaved);
    if (caption != windowTitle())
        setWindowTitle(caption);
    // The title is shown after every change of the image: its file follows from here.
    if (unsaved) {
        m_keepTimer->start();
    } else {
        m_keepTimer->stop();
        m_unsavedFile.Drop();
    }
}

void TForm1::KeepUnsavedFile()
{
    if (m_document.Unsaved())
        m_unsavedFile.Keep(kv717::ConfigFileBytes(m_state));
}

void TForm1::ShowReadDevice(const QString &modelId)
{
    m_document.TakeRead(QStringLiteral("%1 на %2").arg(modelId, kv717::ShownPortName(m_commPort->portName())),
                        m_exchange->exchange().deviceVersion());
    ShowTitle();
}

void TForm1::WatchEdits()
{
    // Connected after the handlers, so the mark is shown for the image they have just stored.
    for (QComboBox *box : PageMain->findChildren<QComboBox *>())
        connect(box, &QComboBox::activated, this, &TForm1::ShowTitle);
    for (QAbstractButton *button : PageMain->findChildren<QAbstractButton *>())
        connect(button, &QAbstractButton::toggled, this, &TForm1::ShowTitle);
    for (QLineEdit *field : PageMain->findChildren<QLineEdit *>()) {
        connect(field, &QLineEdit::textChanged, this, &TForm1::ShowTitle);
        // A field may settle its value only when it is left.
        connect(field, &QLineEdit::editingFinished, this, &TForm1::ShowTitle);
    }
}

void TForm1::JournalWindowItemClick()
{
    if (!m_journalWindow) {
        m_journalWindow = new kv717app::JournalWindow(m_journal.folder(), this);
        connect(m_journalWindow, &kv717app::JournalWindow::openRequested, this, [this](const QString &fileName) {
            OpenFile(fileName);
            activateWindow();
        });
        connect(m_journalWindow, &kv717app::JournalWindow::compareRequested, this, &TForm1::CompareWithFile);
    }
    m_journalWindow->Reload();
    m_journalWindow->show();
    m_journalWindow->raise();
    m_journalWindow->activateWindow();
}
