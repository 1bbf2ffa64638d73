#pragma once

#include "app/desktop/UnsavedFiles.h"
#include "app/pages/InputsPage.h"
#include "app/pages/PartitionsPage.h"
#include "app/pages/RadioPage.h"

#include "documents/ConfigFile.h"
#include "journal/ConfigDocument.h"
#include "journal/Journal.h"
#include "link/DeviceSession.h"
#include "link/SerialPort.h"
#include "model/ModelCarry.h"
#include "model/ProgramState.h"
#include "series/SeriesReason.h"
#include "team/TeamRun.h"

#include <QColor>
#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QAction;
class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QMenu;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QThread;
class QTimer;

namespace kv717app {
class JournalWindow;
class LoopsPage;
class SitesWindow;
class ObjectPage;
class SeriesDialog;
class PortBox;
}

/// The program's one window: model choice, the configuration editor, the port box and
/// the exchange buttons. It owns the program state; every edit goes into ConfigImage at once.
/// The implementation is split by job: building the controls (Form1Build.cpp), start-up,
/// model selection and exit (FormLifecycle.cpp), device profiles (FormProfiles.cpp), the
/// loop page's forwards (FormLoopEditor.cpp; the page is pages/LoopsPage), the options with
/// the refresh (FormOptions.cpp), Read and
/// Write (FormExchange.cpp), the file commands with the loop list report (FormFileCommands.cpp)
/// the journal of every image read, written, overwritten or left unsaved (FormJournal.cpp),
/// and the file shown with its unsaved mark and the journal window (FormDocument.cpp).
class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    /// Builds the window and runs FormCreate: settings, model list, first model selection.
    explicit TForm1(QWidget *parent = nullptr);
    ~TForm1() override;

    /// The program state shown and edited by the window.
    kv717::ProgramState &State() { return m_state; }
    const kv717::ProgramState &State() const { return m_state; }

    /// The object card as "Файл" prints it today: with the device's version while the
    /// image is one a Read of this session brought.
    QString CardHtml() const;

    /// The port name last formed from the port box ("\\.\COMn" or a device path). While the
    /// box holds a text that forms no name, Read and Write refuse to start.
    QString PortName() const { return m_portName; }

    /// Makes Read and Write (and exit) use this port from now on, with the current port name
    /// applied to it; nullptr returns to the window's own serial port. The window does not take
    /// ownership and leaves the port alone when it is destroyed. Ignored while an exchange runs.
    /// The device session is replaced, keeping its exchange timings.
    void SetCommPort(kv717::SerialPort *port);

    /// The exchange under the session that carries Read, Write and the comparison (tests
    /// shorten its timings and watch it).
    /// SetCommPort replaces it.
    kv717::ExchangeController &Exchange() { return m_exchange->exchange(); }

    /// Closes the serial port if it is open; closing a closed port does nothing.
    void ClosePort();

    /// Closes the window when nobody is there to answer (the system ends the program):
    /// no box is shown; unsaved settings go to the journal and stay in the window's own
    /// file, which the next start offers back in the status bar.
    void CloseWithoutQuestions();

    /// The program's command-line arguments after its own name; the first names a
    /// configuration file that is opened when the window is first shown.
    void SetCommandLineArguments(const QStringList &arguments);

    /// Gives the window its specified size as its smallest where a screen's available area
    /// (in logical pixels) holds it with its frame; on a smaller area the window fits the area
    /// and its content scrolls; the user may make it larger. Done on the first show and
    /// whenever the window moves to another screen.
    void FitToScreen(const QRect &available);

    /// From now on every journal entry goes into the site library as well; the first
    /// time the library cannot take an entry or a saved file is said once, after the
    /// work that found it, which goes on.
    void KeepSiteIndex();

    /// Syncs the site library with the team server set in the settings, in the background:
    /// now, after every journal entry (a little later, once for a burst) and when asked.
    void KeepTeamSynced();
    /// The team library's state in words, as the status bar shows it.
    QString TeamStateText() const;

    /// Replaces the one text of the status bar.
    void SetStatusText(const QString &text);
    /// The text the status bar shows.
    QString StatusText() const;
    /// Gives the status bar a background colour; an invalid colour restores the normal one.
    void SetStatusColor(const QColor &color);
    /// The status bar's background colour; invalid while it has the normal one.
    QColor StatusColor() const { return m_statusColor; }

    /// The model selection step: SetDevice, the model's default image, RefreshControls,
    /// and the model id stored as a setting.
    void DeviceTypeListChange();

    /// Records the model and shapes the window for it; the image is left alone.
    /// An unknown id is reported in a box and changes nothing.
    /// The box's text keeps ":newDevice)": it is the message users of the program know.
    void SetDevice(const QString &id);

    /// Shows the whole image in the controls of the current model.
    void RefreshControls();

    /// Fills the loop rows from the image for view 0 (the panel) or 1 to 8 (a zone expander).
    void ExtSwitch(int view);

    /// Switches zone expander number (1 to 8) on or off in the expander mask and refreshes.
    void ExpToggle(int number, bool on);

    /// Fills a loop-type box with item list variant 1 to 4; other variants leave it as it is.
    static void TypeBoxItemsSet(QComboBox *box, int variant);

    /// Selects the item of loop type code in a type box (codes above 7 as "alarm");
    /// no selection when the box does not offer that type.
    static void SetShlfTypeBox(QComboBox *box, int code);

protected:
    /// Runs FormShow the first time the window is shown.
    void showEvent(QShowEvent *event) override;
    /// Closing the window by any way closes the serial port first.
    void closeEvent(QCloseEvent *event) override;

private:
    // The object card (FormObjectCard.cpp)
    /// The "Объект" page after the specified pages.
    void BuildObjectPage();
    /// Keeps the page's zone table up to the loop rows' edits.
    void WatchLoopEdits();
    /// Shows the card and the zones of the model, and the names as the loop rows' tool tips.
    void RefreshObjectPage();

    // Exchange (FormExchange.cpp)
    void BuildExchange();
    void ButtonReadClick();
    void ButtonWriteClick();
    void ExchangeBusyChanged(bool busy);
    void ExchangeBarColorChanged(kv717::BarColor color);
    void ExchangeModelSwitched(int catalogueIndex);
    void ExchangeWriteVerified(int count, const kv717::ImageComparison &comparison);
    /// True when the port box's text forms a port name; otherwise says so in a box.
    bool PortBoxFormsName();
    /// Read, Write and the comparison start only when the port box's text forms a port
    /// name; a Read only when the unsaved edits may be replaced. A comparison given
    /// other settings compares the device with them instead of the window's.
    void StartSession(kv717::SessionKind kind, std::optional<kv717::ProgramState> other = std::nullopt);
    /// Reads the device and lists how its settings differ from the window's; changes nothing.
    void CompareDeviceItemClick();
    /// The window's side of a session's end: the boxes, the status bar, the comparison.
    void SessionFinished(const kv717::SessionResult &result);
    void CompareWithDevice(const kv717::SessionResult &result);
    /// Puts the settings the last Write sent back into the window and writes them again.
    void WriteIntendedAgain();
    std::optional<kv717::ProgramState> m_intended;  // what the running Write sends
    bool m_writeAgain = false;                        // asked for in the echo-differs box
    QString m_switchedFrom;  // the model a Read replaced because the device is of another
    QPushButton *m_exchangeButton = nullptr;  // gets the focus back when the exchange ends

    // Building (Form1Build.cpp)
    /// Gives the window its design caption "Програматор KV-717ZC8", kept though FormCreate replaces it.
    void BuildWindow();
    void BuildMenu();
    /// Also holds the design's debugging field "Edit1", kept among the controls and never shown.
    void BuildSidePanel(QFrame *panel);
    void BuildLoopPage();
    void BuildRadioPage();
    void BuildInputsPage();
    void BuildPartitionsPage();
    void ConnectHandlers();

    // Lifecycle (FormLifecycle.cpp)
    void FormCreate();
    void FormShow();
    void BtnCloseClick();
    void N8Click();
    void N6Click();
    /// Keeps the unsaved edits of a window that ends: in the journal and in the window's
    /// own file, which is left for the next start to offer.
    void RescueUnsaved();
    /// On "Выход" with unsaved edits: save them, leave them (in the journal and for the
    /// next start) or cancel. False: cancelled.
    bool AskToSaveOnExit();
    /// Before a file replaces unsaved edits (the menu, recent files, the journal, «Объекты»).
    bool AskToSaveBeforeOpen();
    /// "Сохранить изменения?" under caption, dropped saying what «Не сохранять» leaves:
    /// 0 save, 1 do not, 2 cancel.
    int AskToSave(const QString &caption, const QString &dropped);
    /// Offers in the status bar the unsaved settings a window that ended left behind.
    void OfferLeftBehind();
    /// Takes the offered settings into the window as unsaved edits.
    void RestoreLeftBehind();
    /// Keeps the unsaved edits in this window's file while they last, for a crash.
    void KeepUnsavedFile();
    bool m_quietClose = false;
    kv717app::UnsavedFiles m_unsavedFile{kv717app::UnsavedFiles::DefaultFolders()};
    QTimer *m_keepTimer = nullptr;
    QString m_offeredFile;
    QPushButton *RestoreButton = nullptr;
    /// A choice in the model list; choosing the model already selected changes nothing.
    void DeviceTypeListActivated(int index);
    void PortNameBoxChange(const QString &text);
    void ApplyPortName(const QString &boxText);
    void FitToOwnScreen();

    // File commands (FormFileCommands.cpp)
    void N4Click();
    /// Save and Save as; true when the file was written.
    bool N2Click();
    bool N3Click();
    void N10Click();
    /// The loop list into a file the user names, the site's name offered.
    void SaveLoopListItemClick();
    /// The loop list's text for the window's model, nothing for a model without loops.
    std::optional<QString> LoopListText() const;
    /// Compares the window's settings with a file's; changes nothing.
    void CompareFileItemClick();
    /// Finds the device on the serial ports; the one chosen sets the port and the model.
    void FindDeviceItemClick();

    // Carrying to another model and templates (FormTemplates.cpp)
    void BuildCarryItems(QMenu *file, QMenu *service);
    void CarryItemClick();
    /// The carry dialog, target preferred (nullptr: the first other model).
    void CarryToModel(const kv717::DeviceModel *target);
    /// The «Другой тип прибора» box; with a file shown, it offers to carry the file to the device's model.
    void OfferCarryToDevice(const QString &deviceId);
    /// Opens a carry's result as a new unnamed configuration of its model, journalled with its source.
    /// False when the window's unsaved edits could not be kept and nothing was taken.
    bool TakeCarried(const kv717::CarriedConfiguration &carried, const QString &source);
    void SaveTemplateItemClick();
    void NewFromTemplateItemClick();
    void ApplyTemplateItemClick();

    // Series of devices (FormSeries.cpp)
    /// Opens a series dialog with the window's configuration; the window's image stays as it is.
    void SeriesItemClick();
    /// Why a series cannot take this port now: the window's read or write on it.
    std::optional<kv717::SeriesReason> SeriesPortRefusal(const QString &portName) const;
    bool SeriesRunning() const;
    /// True when no series runs; otherwise asks to stop them (stops them at once on a quiet
    /// close) and the window closes once they have ended.
    bool LetSeriesGo();
    QList<QPointer<kv717app::SeriesDialog>> m_seriesDialogs;
    bool m_closeAfterSeries = false;
    /// Its failure box keeps the typo "окрыть": it is the message users of the program know.
    void OpenCommandLineFile();
    /// Writes the configuration file; a failure is reported in a box and changes nothing.
    bool SaveConfigFile(const QString &fileName);
    /// How a load tells about a file it refused.
    using RefusalBoxes = void (TForm1::*)(const QString &fileName, const kv717::ConfigFileReadResult &read);
    /// The one load sequence of Open, the journal window and the command line: reads the
    /// file and replaces the window's image and card with it, unless an exchange runs or
    /// the unsaved edits cannot be let go. False: nothing changed.
    bool LoadFile(const QString &fileName, RefusalBoxes refused);
    /// The reader's box, or why the file could not be opened.
    void ShowRefusal(const QString &fileName, const kv717::ConfigFileReadResult &read);
    /// As ShowRefusal, then the box users of the program know; each box names the file.
    void ShowCommandLineRefusal(const QString &fileName, const kv717::ConfigFileReadResult &read);
    /// Shapes the window for the model the document has just taken (its image stays)
    /// and shows its settings.
    void ShowTakenModel();
    /// Open without its dialog; the journal window opens its entries this way.
    void OpenFile(const QString &fileName);
    /// Lists the settings that differ between the window and a file; changes nothing.
    void CompareWithFile(const QString &fileName);
    /// A file's settings to compare with; a file the reader refuses is said in a box.
    std::optional<kv717::ProgramState> LoadToCompare(const QString &fileName);
    QStringList m_commandLine;

    // The object card as a document (FormCardPrint.cpp)
    void PrintCardItemClick();
    void SaveCardPdfItemClick();

    // The file shown, the unsaved mark and the journal window (FormDocument.cpp)
    /// The caption for the file shown, or the journal entry shown as a copy, with "*"
    /// while the image differs from the settled one.
    void ShowTitle();
    /// Every control that edits the image updates the mark.
    void WatchEdits();
    void JournalWindowItemClick();
    /// After a Read: the window shows the device, which Save does not take for a file.
    void ShowReadDevice(const QString &modelId);
    QPointer<kv717app::JournalWindow> m_journalWindow;

    // The site library (FormSites.cpp)
    void SitesWindowItemClick();
    /// Says once, after the running command, that the site library could not be updated.
    void SiteIndexFailed(const QString &reason);
    /// Reads the device and lists how its settings differ from a file's; changes nothing.
    void CompareFileWithDevice(const QString &fileName);
    /// The file whose settings the running comparison with the device takes instead of the window's.
    QString m_comparedFile;
    QPointer<kv717app::SitesWindow> m_sitesWindow;

    // The team library (FormTeam.cpp)
    void TeamServerItemClick();
    /// Starts a sync unless one runs; one asked for meanwhile runs after it. asked: by the
    /// user, who is asked for a password the server wants.
    void SyncTeam(bool asked);
    void TeamSynced(const kv717::SyncRun &run, bool asked);
    void ShowTeamState();
    QLabel *TeamStateLabel = nullptr;
    QTimer *m_teamDelay = nullptr;
    QTimer *m_teamClock = nullptr;
    QString m_teamPassword;     // this session's, when the user gave one
    bool m_teamKeep = false;    // the password goes into the system's store once the server took it
    bool m_teamSyncing = false;
    bool m_teamAgain = false;
    bool m_teamAgainAsked = false;
    std::optional<kv717::SyncRun> m_teamLast;
    QPointer<QThread> m_teamThread;

    // Journal (FormJournal.cpp)
    /// Before edits that no file and no device holds are replaced: records them as
    /// "unsaved"; when the journal cannot, asks to save them, go on without them or
    /// cancel. False: cancelled (nothing may replace them).
    bool KeepUnsaved();
    /// A device's image with the window's card: the installer is at the site the card
    /// describes, so the journal keeps the device's settings under it.
    kv717::ProgramState DeviceState(const QString &modelId, const QByteArray &image) const;
    /// Where the device's images come from: the port and the device's version.
    QString DeviceSource(std::optional<int> version) const;
    /// Records as "unsaved" when it holds edits that the settled image does not have;
    /// a failure is reported as JournalFailed does.
    void JournalUnsaved(const kv717::ProgramState &as, bool deferred = true);
    /// Records a file's bytes before a save replaces them with different ones; when
    /// the journal cannot, asks whether to replace the file without a copy. False: cancelled.
    bool JournalOverwritten(const QString &fileName);
    /// Records what the device holds after an exchange; it is the settled image now.
    void JournalDeviceImage(bool written, const QString &modelId, const QByteArray &image);
    /// Reports a journal that cannot be written, once per run: at once or after the
    /// running command (deferred), so that the command never waits for the box.
    void JournalFailed(const QString &reason, bool deferred);
    kv717::Journal m_journal;
    bool m_journalWarned = false;

    // The radio, inputs and partitions pages' handlers, which the pages hold.
    void RadioCheckBoxChange() { PageRadio->RadioCheckBoxChange(); }
    void RadioCheckBoxExit() { PageRadio->RadioCheckBoxExit(); }
    void AlarmTxQuantChange() { PageRadio->AlarmTxQuantChange(); }
    void ChangeTxQuantChange() { PageRadio->ChangeTxQuantChange(); }
    void QuickRCheckClick() { PageRadio->QuickRCheckClick(); }
    void SlowRCheckClick() { PageRadio->SlowRCheckClick(); }
    void Active0ButtClick() { PageInput2->Active0ButtClick(); }
    void Active1ButtClick() { PageInput2->Active1ButtClick(); }
    void ExpZH8OnOff(QCheckBox *sender) { PageRazd->ExpZH8OnOff(sender); }

    /// The control of a series by prefix and number, e.g. ("FShlfType", 3).
    template <class T>
    T *Series(const char *prefix, int number) const
    {
        return findChild<T *>(QString::fromLatin1(prefix) + QString::number(number));
    }

    kv717::ProgramState m_state;
    /// The state as a document: its origin, the unsaved mark, and what the journal keeps of it.
    kv717::ConfigDocument m_document{m_state, m_journal};
    QString m_portName;
    std::unique_ptr<kv717::SerialPort> m_ownPort;  // the real port, used unless SetCommPort hands another
    kv717::SerialPort *m_commPort = nullptr;
    std::unique_ptr<kv717::DeviceSession> m_exchange;  // after the ports and the journal: it goes before them
    QColor m_statusColor;
    bool m_shown = false;
    QSize m_fullSize;  // the window's size when nothing needs to scroll

    // Controls used by name in the handlers; series are found with Series().
    QComboBox *DeviceTypeList = nullptr;
    QTabWidget *PageMain = nullptr;
    kv717app::LoopsPage *PageShlf = nullptr;
    kv717app::RadioPage *PageRadio = nullptr;
    kv717app::InputsPage *PageInput2 = nullptr;
    kv717app::PartitionsPage *PageRazd = nullptr;
    kv717app::ObjectPage *PageObject = nullptr;
    kv717app::PortBox *PortNameBox = nullptr;
    QPushButton *BtnClose = nullptr;
    QPushButton *ButtonRead = nullptr;
    QPushButton *ButtonWrite = nullptr;
    QLabel *StatusLabel = nullptr;
    QAction *N4 = nullptr;
    QAction *N8 = nullptr;
    QAction *N6 = nullptr;
    QAction *N10 = nullptr;
    QAction *CompareFileItem = nullptr;
    QAction *CompareDeviceItem = nullptr;
    QAction *FindDeviceItem = nullptr;
    QAction *SeriesItem = nullptr;
    QAction *SaveLoopListItem = nullptr;
};
