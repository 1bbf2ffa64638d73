/*
 * Writes one configuration into a series of devices: the checked ports, a device count and an
 * optional file of values become a plan, and a SeriesRun carries it out. Control goes from Start()
 * through SettleSource() and Plan() to the run, and comes back through the run's signals, which
 * fill the port states, the device table and the summary. The devices that passed are also
 * collected for the report, which is offered between runs. The ended run object is kept, because
 * the report still takes its value names and record file from it.
 */
#include "app/dialogs/SeriesDialog.h"

#include "app/dialogs/FileDialogs.h"
#include "app/dialogs/FindDeviceDialog.h"
#include "app/dialogs/MessageBox.h"

#include "documents/CardDocument.h"
#include "documents/ConfigFile.h"
#include "journal/Journal.h"
#include "link/PortName.h"
#include "model/DeviceCatalogue.h"
#include "model/Settings.h"
#include "platform/SaveWhole.h"
#include "print/DocumentFormat.h"
#include "series/SeriesRecord.h"
#include "series/SeriesReport.h"
#include "series/SeriesValues.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

namespace kv717app {
namespace {

// Held as UTF-8 bytes, so it has to be decoded through CaptionText(); taken as Latin-1 the
// Cyrillic would come out garbled.
constexpr char Caption[] = "Серия приборов";
// Upper end of the count box. Zero is the lower end and stands for no limit, so the box takes 0 to
// 9999.
constexpr int MostDevices = 9999;

// The order is shared by the header labels in the constructor and the cells in ShowDevice(), so
// all three change together. Columns is the number of fixed columns (8) and also the index of the
// first column taken from a values file.
enum Column { Number, Time, Port, Model, Version, Result, Details, Entries, Columns };

QString CaptionText() { return QString::fromUtf8(Caption); }

/// The journal's entries of a device: what it held, then what it holds now.
/// The journal column: what was kept, in a few words; the entries go in its tool tip.
QString KeptText(const kv717::SeriesDevice &device)
{
    // An entry that is empty adds no line, so a device that was read but not written shows one
    // line, and one with neither entry shows an empty cell.
    QStringList kept;
    if (!device.replacedEntry.isEmpty())
        kept << QStringLiteral("прочитан и сохранён");
    if (!device.writtenEntry.isEmpty())
        kept << QStringLiteral("ответ сохранён");
    return kept.join(QLatin1Char('\n'));
}

// The full journal entries for the tool tip of the cell that KeptText() fills. What the device
// held before comes above what was written, and a missing entry leaves out its line.
QString EntriesText(const kv717::SeriesDevice &device)
{
    QStringList entries;
    if (!device.replacedEntry.isEmpty())
        entries << QStringLiteral("было: ") + device.replacedEntry;
    if (!device.writtenEntry.isEmpty())
        entries << QStringLiteral("записано: ") + device.writtenEntry;
    return entries.join(QLatin1Char('\n'));
}

/// The ports a name in the list stands for, compared as the system names them.
QString DeviceOfText(const QString &text)
{
    // An empty result means that the text is no port name, which callers test with isEmpty(). Two
    // spellings of one port give the same device name and so compare equal.
    const std::optional<QString> name = kv717::PortNameFromBoxText(text);
    return name ? kv717::SystemDeviceOf(*name) : QString();
}

} // namespace

// Builds the widgets, fills the port list and wires the buttons; no device is touched before
// Start(). The source is the dialog's own copy, while the journal is held by reference and has to
// outlive the dialog.
SeriesDialog::SeriesDialog(SeriesSource source, kv717::Journal &journal, PortRefusal portRefusal, QWidget *parent)
    : QDialog(parent), m_source(std::move(source)), m_journal(journal), m_portRefusal(std::move(portRefusal))
{
    setObjectName(QStringLiteral("SeriesDialog"));
    setWindowTitle(CaptionText());
    // Everything above the buttons scrolls when the screen (or its scale) leaves too
    // little room; the buttons stay in sight.
    auto *outer = new QVBoxLayout(this);
    // The choices, port states, table and summary go into this widget, which becomes the scroll
    // area's content further down. Only the button row is added to the outer layout directly.
    auto *body = new QWidget(this);
    auto *layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("SeriesScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    // Lets the body follow the width and height of the dialog; otherwise it would keep its own
    // size and the table would not grow with the window.
    scroll->setWidgetResizable(true);

    // A card without a name gets the shorter sentence, so that no empty quotation marks are shown.
    const QString object = m_source.card.Field(kv717::CardField::Name);
    auto *what = new QLabel(
        (object.isEmpty() ? QStringLiteral("Записывается конфигурация окна: %1.").arg(m_source.modelId)
                          : QStringLiteral("Записывается конфигурация окна: %1, объект «%2».").arg(m_source.modelId, object))
            + QLatin1Char('\n')
            + QStringLiteral("Каждый прибор сначала читается (его настройки остаются в журнале), затем записывается "
                             "и проверяется. Прибор другого типа пропускается без записи."),
        this);
    what->setObjectName(QStringLiteral("SeriesWhat"));
    what->setWordWrap(true);
    layout->addWidget(what);

    auto *choices = new QFormLayout;
    choices->setRowWrapPolicy(QFormLayout::WrapLongRows);
    m_ports = new QListWidget(this);
    m_ports->setObjectName(QStringLiteral("SeriesPorts"));
    // About five lines of ports; a longer list scrolls within itself instead of pushing the table
    // down.
    m_ports->setMaximumHeight(m_ports->fontMetrics().height() * 5);
    auto *portsLabel = new QLabel(QStringLiteral("&Порты:"), this);
    portsLabel->setBuddy(m_ports);
    choices->addRow(portsLabel, m_ports);

    auto *typed = new QHBoxLayout;
    m_typedPort = new QLineEdit(this);
    m_typedPort->setObjectName(QStringLiteral("SeriesTypedPort"));
    m_typedPort->setPlaceholderText(QStringLiteral("COM3 или /dev/ttyUSB0"));
    m_add = new QPushButton(QStringLiteral("&Добавить"), this);
    m_add->setObjectName(QStringLiteral("SeriesAddPort"));
    typed->addWidget(m_typedPort, 1);
    typed->addWidget(m_add);
    // The field of this row is a layout, for which the form makes no buddy by itself. The label is
    // made by hand so that its letter still moves the focus to the line edit.
    auto *typedLabel = new QLabel(QStringLiteral("Дру&гой порт:"), this);
    typedLabel->setBuddy(m_typedPort);
    choices->addRow(typedLabel, typed);

    m_count = new QSpinBox(this);
    m_count->setObjectName(QStringLiteral("SeriesCount"));
    m_count->setRange(0, MostDevices);
    // A spin box shows this text in place of its minimum, here 0. The plan then gets the plain
    // number 0.
    m_count->setSpecialValueText(QStringLiteral("без ограничения"));
    m_count->setValue(0);
    auto *countLabel = new QLabel(QStringLiteral("&Количество приборов:"), this);
    countLabel->setBuddy(m_count);
    choices->addRow(countLabel, m_count);

    auto *values = new QHBoxLayout;
    m_values = new QLineEdit(this);
    m_values->setObjectName(QStringLiteral("SeriesValues"));
    m_values->setPlaceholderText(QStringLiteral("не нужен"));
    m_values->setToolTip(QStringLiteral("Таблица CSV в UTF-8: в заголовке — настройки, как их показывает программа "
                                        "(«Объект: название»), в каждой строке — значения для очередного прибора."));
    m_browse = new QPushButton(QStringLiteral("О&бзор..."), this);
    m_browse->setObjectName(QStringLiteral("SeriesBrowse"));
    values->addWidget(m_values, 1);
    values->addWidget(m_browse);
    auto *valuesLabel = new QLabel(QStringLiteral("&Файл значений:"), this);
    valuesLabel->setBuddy(m_values);
    choices->addRow(valuesLabel, values);
    layout->addLayout(choices);

    auto *lines = new QGroupBox(QStringLiteral("Состояние портов"), this);
    m_lines = new QFormLayout(lines);
    layout->addWidget(lines);

    // Starts with the fixed columns only. Start() adds one column for each value name of the run
    // and drops those of the run before.
    m_table = new QTableWidget(0, Columns, this);
    m_table->setObjectName(QStringLiteral("SeriesDevices"));
    m_table->setHorizontalHeaderLabels({QStringLiteral("№"), QStringLiteral("Время"), QStringLiteral("Порт"),
                                        QStringLiteral("Модель"), QStringLiteral("Версия"), QStringLiteral("Результат"),
                                        QStringLiteral("Подробности"), QStringLiteral("Записи журнала")});
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->verticalHeader()->hide();
    // The short columns as wide as their texts; the details and the entries share the rest.
    for (int column = 0; column < Columns; ++column)
        m_table->horizontalHeader()->setSectionResizeMode(
            column, column == Details || column == Entries ? QHeaderView::Stretch : QHeaderView::ResizeToContents);
    m_table->setWordWrap(true);
    // Narrow columns wrap their words rather than cut them.
    m_table->setTextElideMode(Qt::ElideNone);
    m_table->setMinimumHeight(m_table->fontMetrics().height() * 6);
    layout->addWidget(m_table, 1);

    m_summary = new QLabel(this);
    m_summary->setObjectName(QStringLiteral("SeriesSummary"));
    m_summary->setWordWrap(true);
    // Lets the installer copy the path of the record or the report out of the line.
    m_summary->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_summary);
    // Set after the body has its layout and children; the scroll area takes ownership of the body
    // here.
    scroll->setWidget(body);
    outer->addWidget(scroll, 1);

    auto *buttons = new QHBoxLayout;
    m_start = new QPushButton(QStringLiteral("&Начать"), this);
    m_start->setObjectName(QStringLiteral("SeriesStart"));
    m_stop = new QPushButton(QStringLiteral("&Остановить"), this);
    m_stop->setObjectName(QStringLiteral("SeriesStop"));
    m_report = new QPushButton(QStringLiteral("&Сохранить отчёт..."), this);
    m_report->setObjectName(QStringLiteral("SeriesReport"));
    m_close = new QPushButton(QStringLiteral("&Закрыть"), this);
    m_close->setObjectName(QStringLiteral("SeriesClose"));
    buttons->addWidget(m_start);
    buttons->addWidget(m_stop);
    buttons->addStretch(1);
    buttons->addWidget(m_report);
    buttons->addWidget(m_close);
    outer->addLayout(buttons);
    m_start->setDefault(true);
    // There is nothing to stop or to report yet. From the first run on, SetRunning() switches both
    // buttons.
    m_stop->setEnabled(false);
    m_report->setEnabled(false);

    // The window's port first and checked, then the ports of the last series, checked
    // again, then every port the system reports.
    if (!DeviceOfText(m_source.portBoxText).isEmpty())
        AddPort(m_source.portBoxText, true);
    // The setting holds the texts one to a line, as RememberChoices() joins them. A line that no
    // longer reads as a port is dropped: AddPort() compares device names, and all unreadable texts
    // would share the empty one.
    for (const QString &port : kv717::ReadSetting(QString::fromLatin1(kv717::SettingSeriesPorts), QString())
                                   .split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (!DeviceOfText(port).isEmpty())
            AddPort(port, true);
    }
    // Passing false does not uncheck a port that is already listed, so the ports checked above
    // keep their checks and only new ones come in unchecked.
    for (const QString &port : PortsToProbe(m_source.portBoxText))
        AddPort(port, false);
    // The remembered file is only shown here. Whether it can still be opened is found out in
    // Plan(), when a series is started.
    m_values->setText(kv717::ReadSetting(QString::fromLatin1(kv717::SettingSeriesValues), QString()));

    // The focus goes from the choices to the start and stop buttons before it reaches the table,
    // although the table stands above them on the screen.
    const QList<QWidget *> order{m_ports, m_typedPort, m_add, m_count, m_values, m_browse, m_start, m_stop, m_table, m_report, m_close};
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
    connect(m_add, &QPushButton::clicked, this, &SeriesDialog::AddTypedPort);
    connect(m_typedPort, &QLineEdit::returnPressed, this, &SeriesDialog::AddTypedPort);
    connect(m_browse, &QPushButton::clicked, this, &SeriesDialog::BrowseValues);
    connect(m_start, &QPushButton::clicked, this, &SeriesDialog::Start);
    connect(m_stop, &QPushButton::clicked, this, &SeriesDialog::stop);
    connect(m_report, &QPushButton::clicked, this, &SeriesDialog::SaveReport);
    connect(m_close, &QPushButton::clicked, this, &SeriesDialog::close);
    // Within the screen whatever its scale.
    const QSize room = screen() ? screen()->availableGeometry().size() * 9 / 10 : QSize(900, 600);
    // At most nine tenths of the free screen: with 800 by 600 available the bound is 720 by 540
    // and wins, with 1920 by 1040 the dialog gets its 900 by 600.
    resize(QSize(900, 600).boundedTo(room));
}

SeriesDialog::~SeriesDialog()
{
    // Gone while a series runs only when the program is being ended (a log-off, a
    // shut-down, SIGTERM): the device on the line still gets its row in the record.
    if (isRunning()) {
        // Silenced before abandon(), so that nothing the run still emits reaches the slots of a
        // dialog that is being destroyed.
        m_run->blockSignals(true);
        m_run->abandon();
    }
}

// Only asks the run to end and returns at once. The buttons and the final summary change later,
// when the run reports its end to Finished().
void SeriesDialog::stop()
{
    if (!isRunning())
        return;
    // Disabled at once, so the request is made once while the exchange under way goes on.
    m_stop->setEnabled(false);
    m_summary->setText(QStringLiteral("Серия остановится, когда закончится текущий обмен..."));
    m_run->stop();
}

void SeriesDialog::closeEvent(QCloseEvent *event)
{
    if (!isRunning()) {
        QDialog::closeEvent(event);
        return;
    }
    // An ignored close event leaves the dialog open; the question decides what happens next.
    event->ignore();
    AskToStop();
}

// Overridden beside closeEvent() because Escape reaches a dialog as reject(), without a close
// event.
void SeriesDialog::reject()
{
    // Escape and the title bar's button close as "Закрыть" does: with the question while a series runs.
    if (isRunning())
        AskToStop();
    else
        QDialog::reject();
}

void SeriesDialog::AskToStop()
{
    // A write is never cut: the dialog closes once the running exchange has ended.
    if (m_closeWhenDone)
        return;
    const kv717::UserMessage question{QStringLiteral("Серия ещё идёт. Остановить её?"), CaptionText(),
                                      kv717::MessageIcon::Warning,
                                      QStringLiteral("Прибор, который сейчас записывается, будет записан до конца.")};
    // Only index 0 stops the series. Escape and closing the box choose the last button, index 1,
    // and the series goes on as before.
    if (Ask(this, question, {QStringLiteral("Остановить"), QStringLiteral("Отмена")}) != 0)
        return;
    m_closeWhenDone = true;
    stop();
}

// Adds a port once for each system device. For a port already in the list, the row and its
// spelling stay, and a true argument checks it; a check is not taken away here. The text has to be
// a readable port name, which the callers test first.
void SeriesDialog::AddPort(const QString &text, bool checked)
{
    const QString device = DeviceOfText(text);
    for (int row = 0; row < m_ports->count(); ++row) {
        QListWidgetItem *item = m_ports->item(row);
        // Compared by device rather than by text, so a port typed in another spelling finds its
        // existing row.
        if (DeviceOfText(item->text()) == device) {
            if (checked)
                item->setCheckState(Qt::Checked);
            return;
        }
    }
    // Giving the list as parent both appends the item and hands over its ownership.
    auto *item = new QListWidgetItem(text, m_ports);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

// Takes a port the system did not report. A text that is no port name is refused and left in the
// field to be corrected; the field is emptied only after the port was added.
void SeriesDialog::AddTypedPort()
{
    const QString text = m_typedPort->text().trimmed();
    if (text.isEmpty())
        return;
    if (DeviceOfText(text).isEmpty()) {
        Refuse(QStringLiteral("«%1» — не имя порта.").arg(text),
               QStringLiteral("Введите COM1…COM16 или путь к устройству, например /dev/ttyUSB0."));
        return;
    }
    AddPort(text, true);
    m_typedPort->clear();
}

void SeriesDialog::BrowseValues()
{
    FileDialogRequest request;
    request.title = QStringLiteral("Файл значений серии");
    // Starts beside the file already named, or in the folder used last when the field is empty.
    request.folder = m_values->text().isEmpty() ? RememberedFolder() : QFileInfo(m_values->text()).absolutePath();
    request.filter = QStringLiteral("Таблицы CSV (*.csv);;Все файлы (*)");
    const QString fileName = AskFileName(this, request);
    if (fileName.isEmpty())
        return;
    RememberFolderOf(fileName);
    m_values->setText(QDir::toNativeSeparators(fileName));
}

// The one form of refusal in this dialog. It only tells the reason; the caller still has to
// return.
void SeriesDialog::Refuse(const QString &text, const QString &detail)
{
    ShowMessage(this, {text, CaptionText(), kv717::MessageIcon::Error, detail});
}

// Collects the plan in the order ports, then values, and ends at the first obstacle. Each failing
// path has shown its box before it returns nothing, so Start() adds no message of its own.
std::optional<kv717::SeriesPlan> SeriesDialog::Plan()
{
    // The two empty members, the ports and the values, are filled below. The image and the card
    // are copies taken from m_source, so SettleSource() has to come first.
    kv717::SeriesPlan plan{m_source.modelId, m_source.image, m_source.card, {}, m_count->value(), {}};
    for (int row = 0; row < m_ports->count(); ++row) {
        const QListWidgetItem *item = m_ports->item(row);
        if (item->checkState() != Qt::Checked)
            continue;
        const std::optional<QString> name = kv717::PortNameFromBoxText(item->text());
        if (!name) {
            Refuse(QStringLiteral("«%1» — не имя порта.").arg(item->text()));
            return std::nullopt;
        }
        // The callback may be empty, and calling an empty std::function throws, so it is tested
        // first. One refused port refuses the whole series rather than being left out quietly.
        if (const std::optional<kv717::SeriesReason> refused = m_portRefusal ? m_portRefusal(*name) : std::nullopt) {
            Refuse(QStringLiteral("Серия не начата."), refused->Text());
            return std::nullopt;
        }
        plan.ports << *name;
    }
    // An empty or blank field means a series without values, which is a complete plan already. The
    // separators are turned round because the field shows them in the system's form.
    const QString valuesFile = QDir::fromNativeSeparators(m_values->text().trimmed());
    if (valuesFile.isEmpty())
        return plan;
    QFile file(valuesFile);
    if (!file.open(QIODevice::ReadOnly)) {
        Refuse(QStringLiteral("Серия не начата: файл значений не открывается."),
               QDir::toNativeSeparators(valuesFile) + QLatin1Char('\n') + kv717::UnreadableFileReason(valuesFile));
        return std::nullopt;
    }
    // One byte over the bound, so that the reader names the size.
    const auto read = kv717::ReadSeriesValues(file.read(kv717::MaxSeriesValuesSize + 1));
    // The reader returns either rows or an error. An error with a line number above 0 is shown
    // with that line, for example "строка 3: ...", while 0 leaves only the reason, as for a fault
    // of the file as a whole.
    if (const auto *error = std::get_if<kv717::SeriesValuesError>(&read)) {
        Refuse(QStringLiteral("Серия не начата: файл значений не принят."),
               QDir::toNativeSeparators(valuesFile) + QLatin1Char('\n')
                   + (error->line > 0 ? QStringLiteral("строка %1: %2").arg(error->line).arg(error->reason.Text())
                                      : error->reason.Text()));
        return std::nullopt;
    }
    plan.values = std::get<QList<kv717::SeriesValueRow>>(read);
    return plan;
}

// Called by Start() before Plan(), because the plan copies whatever m_source holds by then.
// Without a callback for the window's settings there is nothing to compare, and the settings from
// the opening are used.
bool SeriesDialog::SettleSource()
{
    if (!m_windowNow)
        return true;
    const SeriesSource now = m_windowNow();
    // The port text is not compared: a change of the window's port alone raises no question, as
    // the ports come from the list.
    if (now.modelId == m_source.modelId && now.image == m_source.image && now.card == m_source.card)
        return true;
    const kv717::UserMessage question{
        QStringLiteral("Настройки в окне изменились после того, как открылся этот диалог."),
        QStringLiteral("Серия"), kv717::MessageIcon::Warning,
        QStringLiteral("Записать в приборы настройки, которые в окне сейчас, или те, что были при открытии диалога?")};
    switch (Ask(this, question, {QStringLiteral("Как в окне сейчас"), QStringLiteral("Как при открытии"),
                                 QStringLiteral("Отмена")})) {
    case 0:
        // The three parts that are written are replaced together, so that model, image and card
        // always describe the same configuration. The port text stays as it was.
        m_source.modelId = now.modelId;
        m_source.image = now.image;
        m_source.card = now.card;
        return true;
    case 1:
        return true;
    // The cancel button, index 2, which Escape and closing the box also choose.
    default:
        return false;
    }
}

// Everything that can be cancelled or refused by the dialog comes before the old results are
// cleared, so a refusal in SettleSource() or Plan() leaves the last table on the screen.
void SeriesDialog::Start()
{
    if (isRunning() || !SettleSource())
        return;
    std::optional<kv717::SeriesPlan> plan = Plan();
    if (!plan)
        return;
    // Held in a local until start() has accepted the plan. A run that is refused goes away on
    // return together with its connections.
    auto run = std::make_unique<kv717::SeriesRun>(*plan, m_journal);
    run->setTimings(m_timings);
    connect(run.get(), &kv717::SeriesRun::lineChanged, this,
            [this](const QString &port, kv717::SeriesLineState state, const QString &detail) { ShowLine(port, state, detail); });
    connect(run.get(), &kv717::SeriesRun::devicePassed, this, &SeriesDialog::ShowDevice);
    connect(run.get(), &kv717::SeriesRun::keepingFailed, this, [this](const QString &reason) {
        m_summary->setText(QStringLiteral("Не сохранено: %1").arg(reason));
    });
    connect(run.get(), &kv717::SeriesRun::finished, this, &SeriesDialog::Finished);

    // A new series: its own ports, its own table.
    while (m_lines->rowCount() > 0)
        m_lines->removeRow(0);
    for (const QString &port : plan->ports) {
        auto *state = new QLabel(this);
        state->setObjectName(QStringLiteral("PortState"));
        // ShowLine() finds the label by this property. It holds the port name as the plan has it,
        // not the device name shown in the row's caption.
        state->setProperty("port", port);
        state->setWordWrap(true);
        m_lines->addRow(kv717::SystemDeviceOf(port) + QLatin1Char(':'), state);
    }
    m_table->setRowCount(0);
    m_devices.clear();
    // Each device's own values, a column per column of the values file.
    const QStringList valueNames = run->valueNames();
    // With a values file of two columns the table gets 8 + 2 = 10 columns, and the values stand at
    // 8 and 9. Without one it shrinks back to 8.
    m_table->setColumnCount(Columns + int(valueNames.size()));
    for (int column = 0; column < int(valueNames.size()); ++column) {
        m_table->setHorizontalHeaderItem(Columns + column, new QTableWidgetItem(valueNames[column]));
        m_table->horizontalHeader()->setSectionResizeMode(Columns + column, QHeaderView::ResizeToContents);
    }

    // A value returned here is a refusal. The port rows made above are taken away again, since no
    // run will report on them.
    if (const std::optional<kv717::SeriesReason> refused = run->start()) {
        while (m_lines->rowCount() > 0)
            m_lines->removeRow(0);
        Refuse(QStringLiteral("Серия не начата."), refused->Text());
        return;
    }
    // Replaces the run before, which is destroyed here. From now on isRunning() answers for the
    // new one.
    m_run = std::move(run);
    m_summary->setText(QStringLiteral("Запись серии: %1").arg(QDir::toNativeSeparators(m_run->recordFile())));
    // Only a series that has started is remembered, so refused choices do not come back at the
    // next opening.
    RememberChoices();
    SetRunning(true);
}

// Puts the new state into the row of its port. Rows are matched by the port property set in
// Start(); a port without a row changes nothing.
void SeriesDialog::ShowLine(const QString &port, kv717::SeriesLineState state, const QString &detail)
{
    for (int row = 0; row < m_lines->rowCount(); ++row) {
        auto *label = qobject_cast<QLabel *>(m_lines->itemAt(row, QFormLayout::FieldRole)->widget());
        if (label && label->property("port").toString() == port)
            label->setText(kv717::SeriesLineText(state, detail));
    }
}

// Adds one row for a device that has passed, whatever its outcome, and keeps the device for the
// report and for the count in Finished().
void SeriesDialog::ShowDevice(const kv717::SeriesDevice &device)
{
    m_devices << device;
    const int row = m_table->rowCount();
    m_table->insertRow(row);
    // One cell for each fixed column, in the order of the Column enum; a version that is not known
    // leaves its cell empty.
    QStringList cells{QString::number(device.number),
                            device.time.toString(QStringLiteral("HH:mm:ss")),
                            kv717::SystemDeviceOf(device.port),
                            device.model,
                            device.version ? QString::number(*device.version) : QString(),
                            kv717::SeriesOutcomeText(device.outcome),
                            device.details.join(QLatin1Char('\n')),
                            KeptText(device)};
    // Fields() gives the record's fixed fields first and the values after them. The fixed ones are
    // cut off here, so that the values land from the index Columns on.
    cells << device.Fields(m_run->valueNames()).mid(kv717::SeriesRecordColumns().size());
    for (int column = 0; column < cells.size(); ++column)
        m_table->setItem(row, column, new QTableWidgetItem(cells[column]));
    // Needs the item set by the loop above, as item() gives null for a cell that has none.
    m_table->item(row, Entries)->setToolTip(EntriesText(device));
    m_table->resizeRowToContents(row);
    m_table->scrollToBottom();
    // The installer at the bench hears each device pass, written or not.
    QApplication::beep();
}

void SeriesDialog::Finished()
{
    // The count is of devices written; those skipped are named beside it.
    const int written = m_run->written();
    // Every device in the list that was not written counts as skipped. With 12 passed and 10
    // written that is 2; the text says "10 из 20" under a limit of 20, and "10 из 12" without a
    // limit.
    const int skipped = int(m_devices.size()) - written;
    m_summary->setText(QStringLiteral("Серия окончена: записано и проверено приборов — %1 из %2, пропущено — %3.\nЗапись серии: %4")
                           .arg(written)
                           .arg(m_run->count() > 0 ? m_run->count() : int(m_devices.size()))
                           .arg(skipped)
                           .arg(QDir::toNativeSeparators(m_run->recordFile())));
    // Done before the dialog may close, so that listeners of runningChanged() hear of the end
    // first.
    SetRunning(false);
    if (m_closeWhenDone)
        close();
}

void SeriesDialog::RememberChoices() const
{
    QStringList ports;
    for (int row = 0; row < m_ports->count(); ++row) {
        if (m_ports->item(row)->checkState() == Qt::Checked)
            ports << m_ports->item(row)->text();
    }
    // Joined with line breaks, which is how the constructor splits them. The texts are kept as
    // listed, unchecked ports are left out.
    kv717::WriteSetting(QString::fromLatin1(kv717::SettingSeriesPorts), ports.join(QLatin1Char('\n')));
    kv717::WriteSetting(QString::fromLatin1(kv717::SettingSeriesValues), m_values->text().trimmed());
}

void SeriesDialog::SetRunning(bool running)
{
    // The choices are frozen while a series runs. The close button is left out of this list on
    // purpose, as closing then leads to the question.
    for (QWidget *choice : QList<QWidget *>{m_ports, m_typedPort, m_add, m_count, m_values, m_browse, m_start})
        choice->setEnabled(!running);
    // The buttons are switched before the focus is set below, because a disabled widget cannot
    // take it. The focus goes to stop during a run, afterwards to the report, or to start when no
    // device passed.
    m_stop->setEnabled(running);
    m_report->setEnabled(!running && !m_devices.isEmpty());
    (running ? m_stop : m_devices.isEmpty() ? m_start : m_report)->setFocus();
    emit runningChanged(running);
}

// Writes the report of the last series in the format named by the file's extension, then puts a
// copy of the record beside it. A failure before the report is written ends in a box, one of the
// copy only in the summary.
void SeriesDialog::SaveReport()
{
    FileDialogRequest request;
    request.purpose = FileDialogRequest::Purpose::Save;
    request.title = QStringLiteral("Сохранить отчёт о серии");
    // The folder and the suggested name go in together, for example "Отчёт о серии 2026-03-05.pdf"
    // in the folder used last.
    request.folder = QDir(RememberedFolder()).filePath(QStringLiteral("Отчёт о серии %1.pdf")
                                                           .arg(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"))));
    request.filter = QStringLiteral("Отчёты PDF или HTML (*.pdf *.html *.htm)");
    request.defaultSuffix = QStringLiteral("pdf");
    const QString fileName = AskFileName(this, request);
    if (fileName.isEmpty() || !MayReplaceDocument(this, fileName, request.title))
        return;
    // The filter does not bind the user, who may type any extension; one that is neither PDF nor
    // HTML gives no format and is refused here.
    const std::optional<kv717::DocumentFormat> format = kv717::DocumentFormatOf(fileName);
    if (!format) {
        Refuse(QStringLiteral("Отчёт сохраняется в PDF или HTML."),
               QStringLiteral("Имя файла должно оканчиваться на .pdf или .html:\n%1").arg(QDir::toNativeSeparators(fileName)));
        return;
    }
    const kv717::DeviceModel *model = kv717::FindModel(m_source.modelId);
    const QString html = kv717::SeriesReportHtml(
        {{model, reinterpret_cast<const quint8 *>(m_source.image.constData()), m_source.card, QDate::currentDate(), {}},
         m_devices, m_run->valueNames()});
    const QByteArray bytes = kv717::DocumentBytes(*format, html, kv717::SeriesReportTitle(m_source.card));
    // A value means failure, nothing means that the file was written. The folder is remembered
    // only after success.
    if (const std::optional<kv717::FileFailure> failed = kv717::SaveWhole(fileName, bytes)) {
        Refuse(QStringLiteral("Невозможно сохранить отчёт о серии\r\n%1\r\n%2")
                   .arg(QDir::toNativeSeparators(fileName), kv717::SystemReasonRussian(failed->code)));
        return;
    }
    RememberFolderOf(fileName);
    // The record goes beside it: the journal's folder is hidden from the installer.
    const kv717::RecordCopy copy = kv717::CopyRecordBeside(m_run->recordFile(), fileName);
    // The report stays saved even when the record could not be copied. An empty copy name marks
    // that case, and the line then gives the reason and the place of the original.
    m_summary->setText(QStringLiteral("Отчёт сохранён: %1\n%2")
                           .arg(QDir::toNativeSeparators(fileName),
                                copy.fileName.isEmpty()
                                    ? QStringLiteral("Запись серии не скопирована рядом (%1); она в папке журнала: %2")
                                          .arg(copy.failure, QDir::toNativeSeparators(m_run->recordFile()))
                                    : QStringLiteral("Запись серии рядом с ним: %1").arg(QDir::toNativeSeparators(copy.fileName))));
}

} // namespace kv717app
