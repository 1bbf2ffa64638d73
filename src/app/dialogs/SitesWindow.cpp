/*
 * Shows a searchable library of sites, the stored versions of the chosen site, and what changed
 * between versions. Nothing is listed until Reload opens the index; after that control runs one
 * way, from Search to ShowSite to ShowChanges to UpdateActions, each step rebuilding what the next
 * one reads. Rows of the version list, m_versions and m_places share one numbering, so they are
 * cleared and filled together. A null m_index means there is no usable library and leaves both
 * lists empty. Opening and comparing are only requested by signals that carry a file's place.
 */
#include "app/dialogs/SitesWindow.h"

#include "app/dialogs/DialogButtons.h"
#include "app/dialogs/JournalWindow.h"

#include "library/IndexUpkeep.h"
#include "library/SiteHistory.h"
#include "model/ImageSettings.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace kv717app {
namespace {

constexpr char TimeFormat[] = "dd.MM.yyyy HH:mm:ss";
// Typing goes on before the list follows it.
constexpr int SearchDelayMs = 250;
// A screenful and more: a search narrows a longer list.
constexpr int ListedSites = 500;

// These numbers must match the order of the headers and of the strings given to each row. The last
// name of each enum also ends the loops that add up column widths, so it has to stay the last
// column.
enum SiteColumn { SiteName, SiteAddress, SiteAccount, SiteModels, SiteVisit, SiteMark };
enum VersionColumn { VersionTime, VersionEvent, VersionModel, VersionPlace, VersionWho, VersionState };

// The site's id is kept under this role in the first column, so a row can be tied to its site
// without relying on its text.
constexpr int IdRole = Qt::UserRole;

QString Capitalized(QString text)
{
    // An empty string has no first character to index, so it is returned as it came.
    if (!text.isEmpty())
        text[0] = text[0].toUpper();
    return text;
}

// Words for the last column of the versions. A file in place gets no words, so only trouble stands
// out; the mark for a surviving copy is chosen in ShowSite, which knows both places.
QString StateText(kv717::VersionState state)
{
    switch (state) {
    case kv717::VersionState::Present:
        return {};
    case kv717::VersionState::Missing:
        return QStringLiteral("нет файла");
    case kv717::VersionState::Changed:
        return QStringLiteral("файл изменён");
    }
    return {};
}

QTreeWidget *Table(const QString &name, const QStringList &headers, QWidget *parent)
{
    auto *table = new QTreeWidget(parent);
    table->setObjectName(name);
    table->setRootIsDecorated(false);
    // Each row is one line high, and saying so spares the view from measuring every row of a long
    // list.
    table->setUniformRowHeights(true);
    table->setAllColumnsShowFocus(true);
    table->setHeaderLabels(headers);
    table->header()->setStretchLastSection(true);
    return table;
}

/// A label whose letter moves the focus to buddy.
QLabel *Caption(const QString &text, QWidget *buddy)
{
    auto *label = new QLabel(text);
    label->setBuddy(buddy);
    return label;
}

} // namespace

// A save to a file gets its own words here; every other event is worded as in the journal window.
QString SiteEventText(const QString &eventName)
{
    return eventName == kv717::SavedEvent() ? QStringLiteral("сохранено в файл") : JournalEventText(eventName);
}

// Builds the widgets and their connections but does not open the library. The two lists get this
// window as parent at once; the widgets made without one are adopted when their layout is
// installed.
SitesWindow::SitesWindow(QString file, QWidget *parent)
    : QDialog(parent), m_file(std::move(file)), m_searchDelay(new QTimer(this)), m_search(new QLineEdit),
      m_note(new QLabel),
      m_sites(Table(QStringLiteral("SitesList"),
                    {QStringLiteral("Объект"), Capitalized(kv717::CardFieldLabel(kv717::CardField::Address)),
                     Capitalized(kv717::CardFieldLabel(kv717::CardField::Account)), QStringLiteral("Приборы"),
                     QStringLiteral("Последнее посещение"), QStringLiteral("Состояние")},
                    this)),
      m_history(Table(QStringLiteral("SitesHistory"),
                      {QStringLiteral("Время"), QStringLiteral("Событие"), QStringLiteral("Прибор"),
                       QStringLiteral("Где"), QStringLiteral("Кто"), QStringLiteral("Файл")},
                      this)),
      m_changes(new QPlainTextEdit), m_open(new QPushButton(QStringLiteral("&Открыть"))),
      m_compare(new QPushButton(QStringLiteral("Сравнить с о&кном"))),
      m_compareDevice(new QPushButton(QStringLiteral("Сравнить с &прибором")))
{
    setObjectName(QStringLiteral("SitesWindow"));
    setWindowTitle(QStringLiteral("Объекты"));
    m_search->setObjectName(QStringLiteral("SitesSearch"));
    m_search->setClearButtonEnabled(true);
    m_search->setPlaceholderText(QStringLiteral("слова названия, адреса, договора, зон..."));
    m_note->setObjectName(QStringLiteral("SitesNote"));
    m_note->setWordWrap(true);
    m_note->hide();
    m_changes->setObjectName(QStringLiteral("SitesChanges"));
    m_changes->setReadOnly(true);
    m_changes->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Tab leaves the text for the buttons.
    m_changes->setTabChangesFocus(true);
    m_open->setObjectName(QStringLiteral("SitesOpen"));
    m_compare->setObjectName(QStringLiteral("SitesCompare"));
    m_compareDevice->setObjectName(QStringLiteral("SitesCompareDevice"));
    // Two versions have to be selectable together, since ShowChanges compares a pair.
    m_history->setSelectionMode(QAbstractItemView::ExtendedSelection);

    m_searchDelay->setSingleShot(true);
    m_searchDelay->setInterval(SearchDelayMs);
    connect(m_searchDelay, &QTimer::timeout, this, &SitesWindow::Search);
    // Each change of the text restarts the single-shot timer, so a word typed quickly causes one
    // search, 250 ms after its last letter, and not one per letter.
    connect(m_search, &QLineEdit::textChanged, m_searchDelay, qOverload<>(&QTimer::start));
    // Down from the words goes to the sites found, as in any search field.
    connect(m_search, &QLineEdit::returnPressed, this, [this] {
        Search();
        m_sites->setFocus();
    });
    connect(m_sites, &QTreeWidget::currentItemChanged, this, &SitesWindow::ShowSite);
    connect(m_sites, &QTreeWidget::itemActivated, this, [this] { m_history->setFocus(); });
    // The selection is followed, not the current row: adding a second version to the selection
    // must refresh the comparison as well.
    connect(m_history, &QTreeWidget::itemSelectionChanged, this, &SitesWindow::ShowChanges);
    connect(m_history, &QTreeWidget::itemActivated, this, &SitesWindow::OpenChosen);
    connect(m_open, &QPushButton::clicked, this, &SitesWindow::OpenChosen);
    connect(m_compare, &QPushButton::clicked, this, [this] {
        if (const QString place = ChosenPlace(); !place.isEmpty())
            emit compareRequested(place);
    });
    connect(m_compareDevice, &QPushButton::clicked, this, [this] {
        if (const QString place = ChosenPlace(); !place.isEmpty())
            emit compareWithDeviceRequested(place);
    });

    auto *searchRow = new QHBoxLayout;
    searchRow->addWidget(Caption(QStringLiteral("&Найти:"), m_search));
    searchRow->addWidget(m_search, 1);

    // Return in the versions opens the one chosen.
    QDialogButtonBox *buttons = ActionButtons({m_open, m_compare, m_compareDevice}, this);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(searchRow);
    layout->addWidget(m_note);
    layout->addWidget(Caption(QStringLiteral("О&бъекты"), m_sites));
    layout->addWidget(m_sites, 3);
    layout->addWidget(Caption(QStringLiteral("&Версии"), m_history));
    layout->addWidget(m_history, 3);
    layout->addWidget(Caption(QStringLiteral("&Изменения"), m_changes));
    layout->addWidget(m_changes, 2);
    layout->addWidget(buttons);
    setTabOrder(m_search, m_sites);
    setTabOrder(m_sites, m_history);
    setTabOrder(m_history, m_changes);
    setTabOrder(m_changes, m_open);

    // The 24 extra pixels leave room for the cell's margins around the sample text.
    const auto textWidth = [this](const QString &text) { return fontMetrics().horizontalAdvance(text) + 24; };
    const QString time = QDateTime(QDate(2026, 12, 31), QTime(23, 59)).toString(QString::fromLatin1(TimeFormat));
    QHeaderView *sites = m_sites->header();
    sites->resizeSection(SiteName, textWidth(QStringLiteral("Магазин «Ромашка»")));
    sites->resizeSection(SiteAddress, textWidth(QStringLiteral("ул. Ленина, д. 10, кв. 100")));
    sites->resizeSection(SiteAccount, textWidth(QStringLiteral("Договор ")));
    sites->resizeSection(SiteModels, textWidth(QStringLiteral("KV717ZC8 KV717Q8")));
    sites->resizeSection(SiteVisit, textWidth(QStringLiteral("Последнее посещение")));
    QHeaderView *history = m_history->header();
    history->resizeSection(VersionTime, textWidth(time));
    history->resizeSection(VersionEvent, textWidth(QStringLiteral("заменено в приборе")));
    history->resizeSection(VersionModel, textWidth(QStringLiteral("KV717ZC8")));
    history->resizeSection(VersionPlace,
                           textWidth(QStringLiteral("журнал: 2026-12-31 23-59-59.999 KV717ZC8 overwritten.cf8")));
    history->resizeSection(VersionWho, textWidth(QStringLiteral("Монтажник")));
    // Room for the widest of the two lists, the last column's words included.
    int siteWidth = textWidth(kv717::NotWrittenMark());
    // The last column stretches, so its section size says nothing about the room its words need;
    // the text width taken above stands in for it.
    for (int column = 0; column < SiteMark; ++column)
        siteWidth += sites->sectionSize(column);
    int versionWidth = textWidth(QStringLiteral("есть копия"));
    for (int column = 0; column < VersionState; ++column)
        versionWidth += history->sectionSize(column);
    // Within the screen, whatever the scale: the lists scroll when they have less room.
    const QSize room = screen()->availableGeometry().size() * 9 / 10;
    resize(std::min(std::max(siteWidth, versionWidth) + 2 * style()->pixelMetric(QStyle::PM_ScrollBarExtent),
                    room.width()),
           std::min(fontMetrics().height() * 40, room.height()));
    // No version is listed yet, so this starts all three buttons disabled.
    UpdateActions();
}

SitesWindow::~SitesWindow() = default;

// An empty text hides the line altogether, so it takes no room in the layout; the detailed reason
// is shown only as a tooltip.
void SitesWindow::Note(const QString &text, const QString &reason)
{
    m_note->setText(text);
    m_note->setToolTip(reason);
    m_note->setVisible(!text.isEmpty());
}

// Opens the library afresh and lists it. It may be called again, for instance once another program
// has let go of the file; a later success clears the note left by an earlier failure.
void SitesWindow::Reload()
{
    m_index = std::make_unique<kv717::SiteIndex>(m_file);
    const QString shown = QDir::toNativeSeparators(m_file);
    if (const std::optional<QString> failed = kv717::OpenFilled(*m_index)) {
        Note(m_index->InUse() ? QStringLiteral("Библиотека объектов %1 занята другой программой; "
                                               "откройте это окно ещё раз, когда она освободится.")
                                    .arg(shown)
                              : QStringLiteral("Библиотеку объектов %1 открыть нельзя.").arg(shown),
             *failed);
        // Dropped only after InUse has been asked for the note. Search, ShowSite and event all
        // take the null pointer as "no library".
        m_index.reset();
    } else if (!m_index->MovedAside().isEmpty()) {
        Note(QStringLiteral("Библиотека объектов была повреждена или записана другой программой: она сохранена "
                            "как %1 и составлена заново из журнала.")
                 .arg(QDir::toNativeSeparators(m_index->MovedAside())));
    } else {
        Note({});
    }
    // Needed after a failure too: with no index it empties the lists, so no row of the previous
    // library remains to be chosen.
    Search();
    // The keys go to the words first.
    m_search->setFocus();
}

void SitesWindow::SetExchangeIdle(bool idle)
{
    m_exchangeIdle = idle;
    UpdateActions();
}

// Lists the sites that match the words and keeps the current one if it is still among them.
void SitesWindow::Search()
{
    // A direct call, by Return or on activation, makes a pending delayed search needless.
    m_searchDelay->stop();
    // Read before clear() deletes the items. Zero stands for no site chosen.
    const qint64 chosen = m_sites->currentItem() ? m_sites->currentItem()->data(SiteName, IdRole).toLongLong() : 0;
    // Clearing and refilling would otherwise run ShowSite for passing current rows; it is called
    // once at the end instead.
    const QSignalBlocker quiet(m_sites);
    m_sites->clear();
    const QList<kv717::SiteSummary> sites = m_index ? m_index->Search(m_search->text(), ListedSites) : QList<kv717::SiteSummary>();
    QTreeWidgetItem *current = nullptr;
    for (const kv717::SiteSummary &site : sites) {
        auto *item = new QTreeWidgetItem(
            m_sites, {site.Title(), site.card.Field(kv717::CardField::Address), site.card.Field(kv717::CardField::Account),
                      site.models.join(QLatin1Char(' ')),
                      site.lastVisit.toLocalTime().toString(QString::fromLatin1(TimeFormat)),
                      site.notWritten ? kv717::NotWrittenMark() : QString()});
        item->setData(SiteName, IdRole, site.id);
        // The first row is the fallback and the former site replaces it. With 4 chosen and 7, 4, 9
        // found, current becomes 7, then 4, and 9 leaves it alone; if 4 is gone, 7 stays.
        if (site.id == chosen || !current)
            current = item;
    }
    if (current)
        m_sites->setCurrentItem(current);
    ShowSite();
}

bool SitesWindow::event(QEvent *event)
{
    // The library and the files may have changed while another window was in use, so coming back
    // lists them again. Before Reload succeeds there is nothing to search.
    if (event->type() == QEvent::WindowActivate && m_index)
        Search();
    return QDialog::event(event);
}

void SitesWindow::ShowSite()
{
    const qint64 site = m_sites->currentItem() ? m_sites->currentItem()->data(SiteName, IdRole).toLongLong() : 0;
    // The same site listed again keeps the versions chosen.
    QList<qint64> chosen;
    // This has to come before the clearing below, while the selected rows still point into the old
    // m_versions. Versions of another site are dropped by the id check, so a newly chosen site
    // starts without a carried-over selection.
    for (const int row : ChosenVersions()) {
        if (m_versions.at(row).siteId == site)
            chosen << m_versions.at(row).id;
    }
    const QSignalBlocker quiet(m_history);
    m_history->clear();
    m_versions.clear();
    m_places.clear();
    if (m_index && site != 0)
        m_versions = m_index->History(site);
    // The index can be dereferenced in this loop because m_versions is filled only when there is
    // one.
    for (const kv717::SiteVersion &version : std::as_const(m_versions)) {
        const kv717::VersionContent content = kv717::ReadVersion(*m_index, version);
        // One place is added for every version, even an empty one, or later rows would point to
        // the wrong file.
        m_places << content.place;
        // A file saved over or removed since may live on as another place's same bytes.
        const bool copy = content.state == kv717::VersionState::Present && content.place != version.place;
        auto *item = new QTreeWidgetItem(
            m_history, {version.time.toLocalTime().toString(QString::fromLatin1(TimeFormat)),
                        SiteEventText(version.event), version.model,
                        version.inJournal ? QStringLiteral("журнал: %1").arg(QFileInfo(version.place).fileName())
                                          : QDir::toNativeSeparators(version.place),
                        version.who, copy ? QStringLiteral("есть копия") : StateText(content.state)});
        item->setToolTip(VersionPlace, QDir::toNativeSeparators(version.place));
        // The place column keeps the recorded path, while this tooltip tells where the content was
        // actually found, which is also what the buttons use.
        item->setToolTip(VersionState, QDir::toNativeSeparators(content.place));
        if (!version.source.isEmpty())
            item->setToolTip(VersionEvent, version.source);
        if (chosen.contains(version.id))
            item->setSelected(true);
    }
    // Nothing carried over: the newest version, listed first, is chosen, so its changes show at
    // once.
    if (m_history->selectedItems().isEmpty() && m_history->topLevelItemCount() > 0)
        m_history->setCurrentItem(m_history->topLevelItem(0));
    // The list's signals are still blocked, so the text and the buttons are brought up to date by
    // hand.
    ShowChanges();
}

QList<int> SitesWindow::ChosenVersions() const
{
    QList<int> rows;
    for (QTreeWidgetItem *item : m_history->selectedItems())
        rows << m_history->indexOfTopLevelItem(item);
    // selectedItems() promises no order, and ShowChanges relies on the smaller row, the newer
    // version, coming first.
    std::sort(rows.begin(), rows.end());
    return rows;
}

void SitesWindow::ShowChanges()
{
    const QList<int> chosen = ChosenVersions();
    QString text;
    if (chosen.size() == 1) {
        const int at = chosen.front();
        const QString model = m_versions.at(at).model;
        // Older versions are the rows below. With models A, B, A from the top, row 0 has an
        // earlier A in row 2, while row 1 is the first B although an older version follows it.
        const bool first = std::none_of(m_versions.cbegin() + at + 1, m_versions.cend(),
                                        [&model](const kv717::SiteVersion &other) { return other.model == model; });
        const std::optional<QStringList> changes = kv717::ChangesSincePrevious(*m_index, m_versions, at);
        // Tested before the missing-file case, since a first version has nothing to be compared
        // with, whatever became of its file.
        if (first)
            text = QStringLiteral("Первая версия прибора %1 этого объекта.").arg(model);
        else if (!changes)
            text = QStringLiteral("Файла этой или предыдущей версии нет: что изменилось, не показать.");
        else if (changes->isEmpty())
            text = QStringLiteral("С предыдущей версии ничего не изменилось.");
        else
            text = QStringLiteral("Изменилось с предыдущей версии:\n") + changes->join(QLatin1Char('\n'));
    } else if (chosen.size() == 2) {
        // Listed newest first: the later row is the earlier version.
        const std::optional<QStringList> changes =
            kv717::VersionChanges(*m_index, m_versions.at(chosen.back()), m_versions.at(chosen.front()));
        if (!changes)
            text = QStringLiteral("Файла одной из версий нет: что изменилось, не показать.");
        else if (changes->isEmpty())
            text = kv717::SettingsEqualText();
        else
            text = QStringLiteral("Изменилось от %1 к %2:\n")
                       .arg(m_history->topLevelItem(chosen.back())->text(VersionTime),
                            m_history->topLevelItem(chosen.front())->text(VersionTime))
                   + changes->join(QLatin1Char('\n'));
    } else if (chosen.size() > 2) {
        text = QStringLiteral("Выберите одну версию или две, чтобы сравнить их.");
    }
    // With no version selected the text is empty, which wipes what the previous selection left.
    m_changes->setPlainText(text);
    UpdateActions();
}

QString SitesWindow::ChosenPlace() const
{
    const QList<int> chosen = ChosenVersions();
    // Empty unless exactly one version is selected; the callers take an empty place as nothing to
    // act on.
    return chosen.size() == 1 ? m_places.value(chosen.front()) : QString();
}

void SitesWindow::UpdateActions()
{
    const bool present = !ChosenPlace().isEmpty();
    // Opening and comparing with the device wait for the exchange to end; comparing with the
    // window needs only the file.
    m_open->setEnabled(present && m_exchangeIdle);
    m_compare->setEnabled(present);
    m_compareDevice->setEnabled(present && m_exchangeIdle);
}

void SitesWindow::OpenChosen()
{
    // Checked again here because activating a row, by Return or a double click, also leads here
    // and does not depend on the button being enabled.
    if (const QString place = ChosenPlace(); !place.isEmpty() && m_exchangeIdle)
        emit openRequested(place);
}

} // namespace kv717app
