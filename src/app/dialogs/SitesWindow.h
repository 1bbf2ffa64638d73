#pragma once

#include "library/SiteIndex.h"
#include "team/TeamMarks.h"

#include <QDialog>
#include <QList>

#include <memory>

class QLabel;
class QSplitter;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTimer;
class QTreeWidget;

namespace kv717app {

/// A version's event in words ("прочитано", "сохранено в файл"); an unknown one by its name.
QString SiteEventText(const QString &eventName);

/// "Объекты": the site library. The sites matching the words typed (searched as the
/// user types), the chosen site's versions newest first and what changed in the one
/// chosen since the version before it, or between two chosen. A version can be opened
/// in the main window, compared with it, or compared with the device. The list sorts by
/// any column, numbers in names as numbers; a site goes into an archive for a colleague,
/// and a colleague's archive comes into the library. With a team server, each site
/// shows its group, each version who sent it, and a diverged site its heads side by side.
class SitesWindow : public QDialog {
    Q_OBJECT
public:
    /// The index in file; the user's own by default.
    explicit SitesWindow(QString file = kv717::SiteIndex::DefaultFile(), QWidget *parent = nullptr);
    ~SitesWindow() override;

    /// Opens the index afresh (made again from the journal when it was missing or damaged,
    /// which is said above the list) and lists the sites matching the words typed.
    void Reload();
    /// While an exchange runs, opening a version and comparing one with the device wait.
    void SetExchangeIdle(bool idle);
    /// The team library's state in words beside «Синхронизировать»; empty: no server is set.
    void SetTeamState(const QString &text);

protected:
    /// Coming back to the window lists what was recorded and saved meanwhile.
    bool event(QEvent *event) override;
    /// The size the window is left at is the size it opens at next time.
    void hideEvent(QHideEvent *event) override;

signals:
    /// The version's file is to be opened in the main window.
    void openRequested(const QString &fileName);
    /// The version's file is to be compared with the main window's settings.
    void compareRequested(const QString &fileName);
    /// The version's file is to be compared with what the device holds.
    void compareWithDeviceRequested(const QString &fileName);
    /// A sync with the team server is asked for («Синхронизировать», F5).
    void syncRequested();

private:
    void Search();
    /// Lists the sites found in the order of the header's column, the one chosen kept;
    /// true when another is chosen now.
    bool Relist();
    /// Lists the next screenfuls of the sites found, up to the row at (at least).
    void ShowMore(qsizetype upTo = 0);
    void ShowCount();
    void ExportSite();
    void ImportSite();
    void RestoreSize();
    void KeepSize() const;
    void ShowSite();
    void ShowChanges();
    void UpdateActions();
    /// The chosen versions, newest first, as indices into m_versions.
    QList<int> ChosenVersions() const;
    /// Where the bytes of the one version chosen are now; empty when none is, or they are gone.
    QString ChosenPlace() const;
    void OpenChosen();
    void Note(const QString &text, const QString &reason = {});
    /// The team library's marks, read afresh; none without a team library beside the index.
    void ReadTeamMarks();
    /// A diverged site's heads side by side, each with what it has unlike the other.
    void ShowDiverged(const QString &siteKey);
    void TakeHead(const QString &versionId);

    QString m_file;
    std::unique_ptr<kv717::SiteIndex> m_index;
    QList<kv717::SiteSummary> m_found;  ///< every site matching the words, in the list's order
    QList<kv717::SiteVersion> m_versions;
    kv717::TeamMarks m_marks;
    QStringList m_places;  ///< where each version's bytes are now; empty when gone
    bool m_exchangeIdle = true;
    QTimer *m_searchDelay;
    QLineEdit *m_search;
    QLabel *m_note;
    QLabel *m_count;
    QSplitter *m_panes;
    QTreeWidget *m_sites;
    QTreeWidget *m_history;
    QPlainTextEdit *m_changes;
    QPushButton *m_open;
    QPushButton *m_compare;
    QPushButton *m_compareDevice;
    QPushButton *m_export;
    QPushButton *m_import;
    QPushButton *m_sync;
    QLabel *m_teamState;
    QWidget *m_diverged;
};

} // namespace kv717app
