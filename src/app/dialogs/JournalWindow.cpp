/*
 * Shows journal entries in a filtered table and turns the user's choice into signals or a file
 * manager call. Reload reads the folder into JournalTableModel; JournalFilter sits between that
 * model and the view, and the two combo boxes feed it. Each action starts from SelectedPath, which
 * reads the file path from the selected row through PathRole. The window opens and compares
 * nothing itself: it emits openRequested or compareRequested with the path. The constructor leaves
 * the table empty, so Reload has to be called before there is anything to list.
 */
#include "app/dialogs/JournalWindow.h"

#include "app/desktop/DesktopOpen.h"
#include "app/dialogs/DialogButtons.h"
#include "app/dialogs/MessageBox.h"

#include "model/DeviceCatalogue.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include <array>
#include <utility>

namespace kv717app {
namespace {

// Pairs an event with its Russian wording. The text is a UTF-8 literal, so it has to go through
// QString::fromUtf8 before it is shown.
struct EventWords {
    kv717::JournalEvent event;
    const char *text;
};

// The events in the order the filter offers them.
constexpr std::array<EventWords, 6> Events{{
    {kv717::JournalEvent::Read, "прочитано"},
    {kv717::JournalEvent::Written, "записано"},
    {kv717::JournalEvent::Replaced, "заменено в приборе"},
    {kv717::JournalEvent::Overwritten, "перезаписан файл"},
    {kv717::JournalEvent::Unsaved, "не сохранено"},
    {kv717::JournalEvent::Carried, "перенесено с другого прибора"},
}};

// The time column's width is measured from the sample "00.00.0000 00:00:00" in the JournalWindow
// constructor, so a longer format needs a longer sample there.
constexpr char TimeFormat[] = "dd.MM.yyyy HH:mm:ss";

} // namespace

// Looks the name up by comparing it with JournalEventName of each listed event. A name without a
// match comes back unchanged, so such an entry still shows something in its event column.
QString JournalEventText(const QString &eventName)
{
    for (const EventWords &event : Events) {
        if (eventName == kv717::JournalEventName(event.event))
            return QString::fromUtf8(event.text);
    }
    return eventName;
}

void JournalTableModel::SetEntries(QList<kv717::JournalEntry> entries)
{
    // The reset travels through the filter to the view: it drops the selection and, by the
    // filter's modelReset signal, makes JournalWindow refresh its buttons.
    beginResetModel();
    m_entries = std::move(entries);
    endResetModel();
}

int JournalTableModel::rowCount(const QModelIndex &parent) const
{
    // The table is flat: a valid parent is a cell, and cells have no children.
    return parent.isValid() ? 0 : int(m_entries.size());
}

int JournalTableModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant JournalTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_entries.size())
        return {};
    const kv717::JournalEntry &entry = m_entries.at(index.row());
    switch (role) {
    // These roles are answered before the column is looked at, so an index in any column of a row
    // gives the same path, event name or tooltip. SelectedPath and JournalFilter rely on this.
    case PathRole:
        return entry.path;
    case EventNameRole:
        return entry.event;
    case Qt::ToolTipRole:
        return QDir::toNativeSeparators(entry.path);
    case Qt::DisplayRole:
        switch (index.column()) {
        case TimeColumn:
            return entry.time.toString(QString::fromLatin1(TimeFormat));
        case ModelColumn:
            return entry.model;
        case EventColumn:
            return JournalEventText(entry.event);
        case ObjectColumn:
            return entry.objectName;
        case SourceColumn:
            return entry.source;
        }
        break;
    }
    return {};
}

QVariant JournalTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Row headers and the other roles, such as alignment and font, keep the toolkit's defaults.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case TimeColumn:
        return QStringLiteral("Время");
    case ModelColumn:
        return QStringLiteral("Прибор");
    case EventColumn:
        return QStringLiteral("Событие");
    case ObjectColumn:
        return QStringLiteral("Объект");
    case SourceColumn:
        return QStringLiteral("Источник");
    }
    return {};
}

void JournalFilter::SetModel(const QString &modelId)
{
    m_model = modelId;
    // The filter must run again over the rows already loaded; storing the new model alone would
    // leave the table as it was. Rows that drop out raise rowsRemoved, which JournalWindow listens
    // to.
    invalidateRowsFilter();
}

void JournalFilter::SetEvent(const QString &eventName)
{
    m_event = eventName;
    invalidateRowsFilter();
}

bool JournalFilter::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    // One index serves both tests: its display text is the model, and EventNameRole gives the
    // event for any column. The event is compared by its name, not by its wording, so changing the
    // Russian texts does not affect filtering. Both conditions must hold.
    const QModelIndex model = sourceModel()->index(sourceRow, JournalTableModel::ModelColumn, sourceParent);
    return (m_model.isEmpty() || model.data().toString() == m_model)
           && (m_event.isEmpty() || model.data(JournalTableModel::EventNameRole).toString() == m_event);
}

JournalWindow::JournalWindow(QString folder, QWidget *parent)
    : QDialog(parent), m_folder(std::move(folder)), m_entries(new JournalTableModel(this)),
      m_filter(new JournalFilter(this)), m_table(new QTableView), m_note(new QLabel),
      m_modelChoice(new QComboBox), m_eventChoice(new QComboBox),
      m_open(new QPushButton(QStringLiteral("&Открыть"))),
      m_compare(new QPushButton(QStringLiteral("&Сравнить с окном"))),
      m_show(new QPushButton(QStringLiteral("По&казать в папке")))
{
    setObjectName(QStringLiteral("JournalWindow"));
    setWindowTitle(QStringLiteral("Журнал"));
    m_table->setObjectName(QStringLiteral("JournalTable"));
    m_modelChoice->setObjectName(QStringLiteral("JournalModelChoice"));
    m_eventChoice->setObjectName(QStringLiteral("JournalEventChoice"));
    m_note->setObjectName(QStringLiteral("JournalNote"));
    m_open->setObjectName(QStringLiteral("JournalOpen"));
    m_compare->setObjectName(QStringLiteral("JournalCompare"));
    m_show->setObjectName(QStringLiteral("JournalShow"));

    // The first item of each list carries no data, so currentData().toString() is empty for it and
    // the filter accepts every row.
    m_modelChoice->addItem(QStringLiteral("Все приборы"));
    for (const kv717::DeviceModel &model : kv717::DeviceCatalogue())
        m_modelChoice->addItem(model.Id(), model.Id());
    m_eventChoice->addItem(QStringLiteral("Все события"));
    for (const EventWords &event : Events)
        m_eventChoice->addItem(QString::fromUtf8(event.text), kv717::JournalEventName(event.event));
    // Connected after the lists are filled: the first addItem moves the current index from -1 to
    // 0, and that change need not reach the filter.
    connect(m_modelChoice, &QComboBox::currentIndexChanged, this,
            [this] { m_filter->SetModel(m_modelChoice->currentData().toString()); });
    connect(m_eventChoice, &QComboBox::currentIndexChanged, this,
            [this] { m_filter->SetEvent(m_eventChoice->currentData().toString()); });

    m_filter->setSourceModel(m_entries);
    // The view gets its selection model here, so the connection to selectionModel() below has to
    // come after this call.
    m_table->setModel(m_filter);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setWordWrap(false);
    m_table->verticalHeader()->hide();
    // Rows of one height and columns sized by their texts' form, not by every row:
    // the table stays quick with the journal full.
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_table->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    QHeaderView *columns = m_table->horizontalHeader();
    const auto textWidth = [this](const QString &text) { return fontMetrics().horizontalAdvance(text) + 16; };
    columns->resizeSection(JournalTableModel::TimeColumn, textWidth(QStringLiteral("00.00.0000 00:00:00")));
    columns->resizeSection(JournalTableModel::ModelColumn, textWidth(QStringLiteral("KV717ZC8")));
    // Measured from the third text of Events, so reordering that array changes this width.
    columns->resizeSection(JournalTableModel::EventColumn, textWidth(QString::fromUtf8(Events[2].text)));
    columns->resizeSection(JournalTableModel::ObjectColumn, textWidth(QStringLiteral("Магазин «Ромашка»")));
    columns->setStretchLastSection(true);
    connect(m_table, &QTableView::activated, this, &JournalWindow::OpenSelected);
    connect(m_table->selectionModel(), &QItemSelectionModel::selectionChanged, this, &JournalWindow::UpdateActions);
    // A reset clears the selection without selectionChanged, so the buttons would keep their old
    // state without this connection.
    connect(m_filter, &QAbstractItemModel::modelReset, this, &JournalWindow::UpdateActions);
    connect(m_filter, &QAbstractItemModel::rowsRemoved, this, &JournalWindow::UpdateActions);

    connect(m_open, &QPushButton::clicked, this, &JournalWindow::OpenSelected);
    connect(m_compare, &QPushButton::clicked, this, [this] {
        if (const QString path = SelectedPath(); !path.isEmpty())
            emit compareRequested(path);
    });
    connect(m_show, &QPushButton::clicked, this, &JournalWindow::ShowInFileManager);

    auto *filters = new QHBoxLayout;
    auto *modelLabel = new QLabel(QStringLiteral("&Прибор"));
    modelLabel->setBuddy(m_modelChoice);
    auto *eventLabel = new QLabel(QStringLiteral("Со&бытие"));
    eventLabel->setBuddy(m_eventChoice);
    filters->addWidget(modelLabel);
    filters->addWidget(m_modelChoice);
    filters->addSpacing(12);
    filters->addWidget(eventLabel);
    filters->addWidget(m_eventChoice);
    filters->addStretch();

    // Return in the table opens the entry.
    QDialogButtonBox *buttons = ActionButtons({m_open, m_compare, m_show}, this);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(filters);
    layout->addWidget(m_note);
    layout->addWidget(m_table, 1);
    layout->addWidget(buttons);
    m_note->setWordWrap(true);
    m_note->hide();
    // Room for a port with its version or a short path as the source.
    const int fixedColumns = columns->sectionSize(JournalTableModel::TimeColumn)
                             + columns->sectionSize(JournalTableModel::ModelColumn)
                             + columns->sectionSize(JournalTableModel::EventColumn)
                             + columns->sectionSize(JournalTableModel::ObjectColumn);
    // The stretched last column gets what the four measured ones leave, about 40 average
    // characters; the height is 30 text lines.
    resize(fixedColumns + fontMetrics().averageCharWidth() * 40, fontMetrics().height() * 30);
    // Nothing is selected yet, so this starts all three buttons disabled.
    UpdateActions();
}

void JournalWindow::Reload()
{
    // Checks the folder from the general to the particular: missing, then not a readable
    // directory. The execute permission counts because on Unix a directory cannot be entered
    // without it. The chosen filters stay in force across a reload.
    const QFileInfo folder(m_folder);
    const QString shown = QDir::toNativeSeparators(m_folder);
    QString note;
    if (!folder.exists())
        note = QStringLiteral("Журнал пуст: папки %1 ещё нет.").arg(shown);
    else if (!folder.isDir() || !folder.isReadable() || !folder.isExecutable())
        note = QStringLiteral("Папку журнала %1 прочитать нельзя.").arg(shown);
    m_note->setText(note);
    m_note->setVisible(!note.isEmpty());
    // With a note to show, the list is emptied, so that entries from an earlier load do not stay
    // under it.
    m_entries->SetEntries(note.isEmpty() ? kv717::Journal(m_folder).Entries() : QList<kv717::JournalEntry>());
    // Row 0 is the first row that passes the filter, not necessarily the first entry read.
    if (m_filter->rowCount() > 0)
        m_table->selectRow(0);
    // The keys go to the list first: arrows choose, Return opens.
    m_table->setFocus();
}

void JournalWindow::SetOpenEnabled(bool enabled)
{
    // Affects opening only; comparing and showing in the folder stay available for a selected
    // entry.
    m_openEnabled = enabled;
    UpdateActions();
}

QString JournalWindow::SelectedPath() const
{
    // Selection is single and by whole rows, so there is at most one index here. It belongs to the
    // filter, which passes PathRole on to the entry behind it.
    const QModelIndexList rows = m_table->selectionModel()->selectedRows();
    return rows.isEmpty() ? QString() : rows.front().data(JournalTableModel::PathRole).toString();
}

void JournalWindow::UpdateActions()
{
    const bool selected = !SelectedPath().isEmpty();
    m_open->setEnabled(selected && m_openEnabled);
    m_compare->setEnabled(selected);
    m_show->setEnabled(selected);
}

void JournalWindow::OpenSelected()
{
    const QString path = SelectedPath();
    // Activating a table row arrives here without going through the button, so its disabled state
    // is not enough and m_openEnabled is tested again.
    if (!path.isEmpty() && m_openEnabled)
        emit openRequested(path);
}

void JournalWindow::ShowInFileManager()
{
    // The entries' names sort by time in the file manager too.
    const QString folder = QFileInfo(SelectedPath()).absolutePath();
    // The folder is captured by value, so the message names the folder of the entry that was asked
    // for, whatever is selected when the callback runs.
    ShowInFolder(SelectedPath(), this, [this, folder](const QString &reason) {
        ShowMessage(this, {QStringLiteral("Папку журнала\r\n%1\r\nпоказать не удалось: %2.")
                               .arg(QDir::toNativeSeparators(folder), reason),
                           QStringLiteral("Журнал"), kv717::MessageIcon::None});
    });
}

} // namespace kv717app
