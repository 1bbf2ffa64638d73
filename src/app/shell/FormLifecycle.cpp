// Start-up, the model selection step, the port box, the About box and the ways out.

#include "app/dialogs/MessageBox.h"
#include "app/shell/AppTitle.h"
#include "app/shell/Form1.h"
#include "app/widgets/PortBox.h"

#include "documents/ConfigFile.h"
#include "link/PortName.h"
#include "link/SerialPort.h"
#include "model/DeviceCatalogue.h"
#include "model/EventCatalogue.h"
#include "model/Settings.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QStyle>
#include <QThread>
#include <QTimer>
#include <QWindow>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QStringListModel>

#include <algorithm>
#include <functional>

namespace {

/// Runs an action once, from the event loop, after a window first appeared on the screen.
class AfterFirstExpose : public QObject {
public:
    AfterFirstExpose(QWindow *window, QObject *context, std::function<void()> action)
        : QObject(window), m_context(context), m_action(std::move(action))
    {
        window->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Expose && static_cast<QWindow *>(watched)->isExposed()) {
            watched->removeEventFilter(this);
            QTimer::singleShot(0, m_context, std::move(m_action));
            deleteLater();
        }
        return false;
    }

private:
    QObject *m_context;
    std::function<void()> m_action;
};

constexpr char WindowTitle[] = "Программатор KV-717 v. 1.1";
constexpr char MakerNotice[] = "© Merovata, 2026";
// Long enough to follow typing, short enough that a crash loses little.
constexpr int KeepDelayMs = 2000;

} // namespace

TForm1::TForm1(QWidget *parent) : QMainWindow(parent), m_portName(kv717::DefaultPortName())
{
    m_keepTimer = new QTimer(this);
    m_keepTimer->setSingleShot(true);
    m_keepTimer->setInterval(KeepDelayMs);
    connect(m_keepTimer, &QTimer::timeout, this, &TForm1::KeepUnsavedFile);
    BuildWindow();
    ConnectHandlers();
    WatchEdits();
    WatchLoopEdits();
    BuildExchange();
    FormCreate();
}

TForm1::~TForm1()
{
    // Hidden while whole: the focus leaving a field as the window goes runs the field's
    // handlers, which must not find it half destroyed.
    hide();
    // A sync still running ends first: it holds the site library open.
    if (m_teamThread)
        m_teamThread->wait();
}

void TForm1::FormCreate()
{
    kv717app::SetApplicationTitle(QString::fromUtf8(WindowTitle));
    setWindowTitle(kv717app::ApplicationTitle());
    m_state.CurrentFileName.clear();

    // The eight event boxes list the same texts: they share one list of them.
    auto *events = new QStringListModel(kv717::EventCatalogue(), this);
    for (int r = 1; r <= kv717::layout::PanelLoops; ++r)
        Series<QComboBox>("ShlfEvent", r)->setModel(events);

    const QString storedPort = kv717::ReadSetting(QString::fromLatin1(kv717::SettingPortName), QStringLiteral("COM1"));
    {
        // Filling the box and showing the stored text is no choice of the user's: nothing
        // is stored back here (the first item would otherwise overwrite the stored port).
        const QSignalBlocker silent(PortNameBox);
        PortNameBox->ListComPorts();
        PortNameBox->setEditText(storedPort);
    }
    ApplyPortName(storedPort);

    const QString storedDevice = kv717::ReadSetting(QString::fromLatin1(kv717::SettingDeviceType),
                                                    QString::fromLatin1(kv717::DeviceCatalogue().front().id));
    int selected = 0;
    for (int i = 0; i < int(kv717::DeviceCatalogue().size()); ++i) {
        const kv717::DeviceModel &model = kv717::DeviceCatalogue()[i];
        DeviceTypeList->addItem(model.Caption());
        if (model.Id() == storedDevice)
            selected = i;
    }
    DeviceTypeList->setCurrentIndex(selected);
    DeviceTypeListChange();

    RestoreButton = new QPushButton(QStringLiteral("Восстановить"), this);
    RestoreButton->setObjectName(QStringLiteral("RestoreButton"));
    RestoreButton->setToolTip(QStringLiteral("Показать в окне несохранённые настройки прошлого сеанса"));
    RestoreButton->hide();
    statusBar()->addPermanentWidget(RestoreButton);
    connect(RestoreButton, &QPushButton::clicked, this, &TForm1::RestoreLeftBehind);
    OfferLeftBehind();
}

void TForm1::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    FitToOwnScreen();
    QWindow *window = windowHandle();
    connect(window, &QWindow::screenChanged, this, &TForm1::FitToOwnScreen);
    // The boxes of the command-line open belong over a window the user can already see;
    // by then the frame the desktop put round the window is known as well.
    new AfterFirstExpose(window, this, [this] {
        FitToOwnScreen();
        FormShow();
    });
}

void TForm1::FitToOwnScreen()
{
    if (const QScreen *own = screen())
        FitToScreen(own->availableGeometry());
}

void TForm1::FitToScreen(const QRect &available)
{
    const QSize frame = frameGeometry().size() - geometry().size();
    const QSize room = available.size() - frame;
    const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    QSize size = m_fullSize.boundedTo(room);
    // A scroll bar along one side takes room from the other.
    if (size.height() < m_fullSize.height())
        size.setWidth(std::min(m_fullSize.width() + scrollBar, room.width()));
    if (size.width() < m_fullSize.width())
        size.setHeight(std::min(m_fullSize.height() + scrollBar, room.height()));
    setMinimumSize(size);
    resize(size);
    if (isVisible() && !available.contains(frameGeometry()))
        move(available.topLeft());
}

void TForm1::FormShow() { OpenCommandLineFile(); }

void TForm1::DeviceTypeListChange()
{
    const int index = DeviceTypeList->currentIndex();
    if (index < 0 || index >= int(kv717::DeviceCatalogue().size()))
        return;
    const QString id = kv717::DeviceCatalogue()[index].Id();
    SetDevice(id);
    m_document.ChooseModel(m_state.CurrentDevice);
    RefreshControls();
    ShowTitle();
    kv717::WriteSetting(QString::fromLatin1(kv717::SettingDeviceType), m_state.CurrentDevice);
}

void TForm1::DeviceTypeListActivated(int index)
{
    if (index < 0 || index >= int(kv717::DeviceCatalogue().size())
        || kv717::DeviceCatalogue()[index].Id() == m_state.CurrentDevice)
        return;
    if (!KeepUnsaved()) {
        DeviceTypeList->setCurrentIndex(kv717::CatalogueIndexOf(m_state.CurrentDevice));
        return;
    }
    DeviceTypeListChange();
}

void TForm1::ApplyPortName(const QString &boxText)
{
    if (const std::optional<QString> name = kv717::PortNameFromBoxText(boxText)) {
        m_portName = *name;
        if (m_commPort)
            m_commPort->setPortName(m_portName);
    }
}

void TForm1::PortNameBoxChange(const QString &text)
{
    ApplyPortName(text);
    kv717::WriteSetting(QString::fromLatin1(kv717::SettingPortName), text);
}

void TForm1::ClosePort()
{
    if (m_commPort)
        m_commPort->close();
}

void TForm1::BtnCloseClick()
{
    ClosePort();
    close();
}

void TForm1::N8Click() { BtnCloseClick(); }

void TForm1::closeEvent(QCloseEvent *event)
{
    if (!LetSeriesGo()) {
        event->ignore();
        return;
    }
    // Nobody answers a question when a signal ends the program: edits the journal
    // cannot keep go to a file of their own instead.
    if (m_quietClose) {
        ClosePort();
        RescueUnsaved();
        QMainWindow::closeEvent(event);
        return;
    }
    // The program ends here: the only copy of edits is not let go without a question.
    if (!AskToSaveOnExit()) {
        event->ignore();
        return;
    }
    ClosePort();
    QMainWindow::closeEvent(event);
}

void TForm1::CloseWithoutQuestions()
{
    m_quietClose = true;
    close();
}

bool TForm1::AskToSaveOnExit()
{
    if (!m_document.Unsaved())
        return true;
    switch (AskToSave(QStringLiteral("Выход"), QStringLiteral("«Не сохранять» оставит их в журнале конфигураций, и при "
                                                              "следующем запуске программа предложит их восстановить."))) {
    case 0:
        return N2Click();
    case 1:
        RescueUnsaved();
        return true;
    default:
        return false;
    }
}

bool TForm1::AskToSaveBeforeOpen()
{
    if (!m_document.Unsaved())
        return true;
    switch (AskToSave(QStringLiteral("Открыть"),
                      QStringLiteral("«Не сохранять» оставит их в журнале конфигураций, откуда их можно открыть."))) {
    case 0:
        return N2Click();
    case 1:
        return true;  // the file's loading keeps them in the journal
    default:
        return false;
    }
}

int TForm1::AskToSave(const QString &caption, const QString &dropped)
{
    kv717::UserMessage question{QStringLiteral("Сохранить изменения?"), caption, kv717::MessageIcon::Warning};
    question.detail = (m_state.CurrentFileName.isEmpty()
                           ? QStringLiteral("Настройки в окне не сохранены ни в один файл.")
                           : QStringLiteral("Изменения не сохранены в файл %1.")
                                 .arg(QDir::toNativeSeparators(m_state.CurrentFileName)))
                      + QLatin1Char('\n') + dropped;
    return kv717app::Ask(this, question, {QStringLiteral("Сохранить"), QStringLiteral("Не сохранять"),
                                          QStringLiteral("Отмена")});
}

void TForm1::RescueUnsaved()
{
    m_keepTimer->stop();
    if (!m_document.Unsaved()) {
        m_unsavedFile.Drop();
        return;
    }
    const std::optional<kv717::FileFailure> failed = m_document.RecordUnsaved(m_state);
    // Left for the next start to offer back, also when the journal has them.
    const std::optional<int> refused = m_unsavedFile.Keep(kv717::ConfigFileBytes(m_state));
    if (failed && refused)
        qWarning().noquote() << "Unsaved settings lost: the journal failed:" << failed->Text()
                             << "and no file took them:" << kv717::SystemReason(*refused);
    else if (failed)
        qWarning().noquote() << "Unsaved settings written to" << m_unsavedFile.fileName()
                             << "since the journal failed:" << failed->Text();
    m_unsavedFile.Leave();
}

void TForm1::OfferLeftBehind()
{
    m_offeredFile = m_unsavedFile.ClaimLeftBehind();
    if (m_offeredFile.isEmpty())
        return;
    const kv717::ConfigDocument::Loaded offered = m_document.Read(m_offeredFile);
    // The model and when they were left; the whole path is the tool tip until the next text.
    SetStatusText(QStringLiteral("Прошлый сеанс закончился с несохранёнными настройками%1 (%2)")
                      .arg(offered.read.ok ? QStringLiteral(" для ") + offered.state.CurrentDevice : QString(),
                           QFileInfo(m_offeredFile).lastModified().toString(QStringLiteral("dd.MM.yyyy HH:mm"))));
    StatusLabel->setToolTip(QDir::toNativeSeparators(m_offeredFile));
    RestoreButton->show();
}

void TForm1::RestoreLeftBehind()
{
    if (m_exchange->isBusy() || !KeepUnsaved())
        return;
    const kv717::ConfigDocument::Loaded loaded = m_document.Read(m_offeredFile);
    if (!loaded.read.ok) {
        ShowRefusal(m_offeredFile, loaded.read);
        return;
    }
    // Unsaved again, as they were when their window ended: no file holds them but this
    // window's own, which takes them before the offered one goes.
    m_document.TakeLeftBehind(loaded);
    ShowTakenModel();
    if (!m_unsavedFile.Keep(kv717::ConfigFileBytes(m_state)))
        QFile::remove(m_offeredFile);
    m_offeredFile.clear();
    RestoreButton->hide();
    SetStatusText(QStringLiteral("Восстановлены несохранённые настройки прошлого сеанса"));
}

void TForm1::N6Click()
{
    kv717::UserMessage about;
    about.caption = QStringLiteral("О программе...");
    about.text = QString::fromUtf8(WindowTitle) + QStringLiteral("\r\n") + QString::fromUtf8(MakerNotice)
                 + QStringLiteral("\r\n\r\n");
    about.icon = kv717::MessageIcon::Program;
    kv717app::ShowMessage(this, about);
}

void TForm1::SetStatusText(const QString &text)
{
    StatusLabel->setText(text);
    StatusLabel->setToolTip(QString());
    // The offer to restore lasts as long as the text that makes it.
    if (RestoreButton)
        RestoreButton->hide();
}

QString TForm1::StatusText() const { return StatusLabel->text(); }

void TForm1::SetStatusColor(const QColor &color)
{
    m_statusColor = color;
    QStatusBar *bar = statusBar();
    QPalette palette = bar->parentWidget()->palette();
    if (color.isValid())
        palette.setColor(QPalette::Window, color);
    bar->setPalette(palette);
    bar->setAutoFillBackground(color.isValid());
}
