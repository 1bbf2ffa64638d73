// The site library's side of the window: its window, the comparison of a version with
// the device, and the one warning when the library cannot be kept up to date.

#include "app/dialogs/MessageBox.h"
#include "app/dialogs/SitesWindow.h"
#include "app/shell/Form1.h"

#include "library/IndexUpkeep.h"
#include "library/SiteIndex.h"

#include <QDir>
#include <QPointer>
#include <QTimer>

void TForm1::KeepSiteIndex()
{
    const QPointer<TForm1> window(this);
    kv717::KeepSiteIndexUpdated(
        [window](const QString &reason) {
            if (window)
                window->SiteIndexFailed(reason);
        },
        // A new version goes to the team a little later, once for a burst of them.
        [window] {
            if (window)
                QMetaObject::invokeMethod(window, [window] {
                    if (window && window->m_teamDelay)
                        window->m_teamDelay->start();
                }, Qt::QueuedConnection);
        });
}

void TForm1::SiteIndexFailed(const QString &reason)
{
    kv717::UserMessage message{QStringLiteral("Библиотека объектов не обновлена; работа идёт дальше без неё.\r\n%1\r\n"
                                              "Журнал и файлы целы: библиотеку можно составить заново "
                                              "(progkv717-cli sites --rebuild).")
                                   .arg(QDir::toNativeSeparators(kv717::SiteIndex::DefaultFile())),
                               QStringLiteral("Объекты"), kv717::MessageIcon::Warning};
    // The database's own words, for whoever looks into it.
    message.detail = reason;
    // The save or exchange that found it finishes first.
    QTimer::singleShot(0, this, [this, message] { kv717app::ShowMessage(this, message); });
}

void TForm1::SitesWindowItemClick()
{
    if (!m_sitesWindow) {
        m_sitesWindow = new kv717app::SitesWindow(kv717::SiteIndex::DefaultFile(), this);
        connect(m_sitesWindow, &kv717app::SitesWindow::openRequested, this, [this](const QString &fileName) {
            OpenFile(fileName);
            activateWindow();
        });
        connect(m_sitesWindow, &kv717app::SitesWindow::compareRequested, this, &TForm1::CompareWithFile);
        connect(m_sitesWindow, &kv717app::SitesWindow::compareWithDeviceRequested, this,
                &TForm1::CompareFileWithDevice);
        connect(m_sitesWindow, &kv717app::SitesWindow::syncRequested, this, [this] { SyncTeam(true); });
        m_sitesWindow->SetExchangeIdle(!m_exchange->isBusy());
    }
    m_sitesWindow->Reload();
    m_sitesWindow->SetTeamState(TeamStateText());
    m_sitesWindow->show();
    m_sitesWindow->raise();
    m_sitesWindow->activateWindow();
}

void TForm1::CompareFileWithDevice(const QString &fileName)
{
    if (m_exchange->isBusy())
        return;
    if (std::optional<kv717::ProgramState> file = LoadToCompare(fileName)) {
        m_comparedFile = fileName;
        StartSession(kv717::SessionKind::Verify, std::move(file));
    }
}
