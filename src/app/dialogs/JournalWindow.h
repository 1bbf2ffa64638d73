#pragma once

#include "journal/Journal.h"

#include <QAbstractTableModel>
#include <QDialog>
#include <QList>
#include <QSortFilterProxyModel>

class QComboBox;
class QLabel;
class QPushButton;
class QTableView;

namespace kv717app {

/// The journal's entries as a table: time, model, event in words, source.
class JournalTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { TimeColumn, ModelColumn, EventColumn, ObjectColumn, SourceColumn, ColumnCount };
    /// The entry's file, for every column.
    static constexpr int PathRole = Qt::UserRole;
    /// The event's name as entry names carry it ("read", "unsaved"...).
    static constexpr int EventNameRole = Qt::UserRole + 1;

    using QAbstractTableModel::QAbstractTableModel;

    void SetEntries(QList<kv717::JournalEntry> entries);
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QList<kv717::JournalEntry> m_entries;
};

/// Keeps the rows of one model and one event; an empty choice keeps all.
class JournalFilter : public QSortFilterProxyModel {
    Q_OBJECT
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;
    void SetModel(const QString &modelId);
    void SetEvent(const QString &eventName);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    QString m_model;
    QString m_event;
};

/// The event of an entry in words ("прочитано"); an event the program does not know is
/// shown by its name.
QString JournalEventText(const QString &eventName);

/// "Журнал": the journal's entries newest first, filtered by model and event, each of which
/// can be opened in the main window, compared with it, or shown in the file manager.
class JournalWindow : public QDialog {
    Q_OBJECT
public:
    explicit JournalWindow(QString folder, QWidget *parent = nullptr);

    /// Lists the folder afresh; a folder that cannot be read is said so above the table.
    void Reload();
    /// While the window's image must not be replaced (an exchange runs), opening waits.
    void SetOpenEnabled(bool enabled);

signals:
    /// The entry's file is to be opened in the main window.
    void openRequested(const QString &fileName);
    /// The entry's file is to be compared with the main window's settings.
    void compareRequested(const QString &fileName);

private:
    QString SelectedPath() const;
    void UpdateActions();
    void OpenSelected();
    void ShowInFileManager();

    QString m_folder;
    bool m_openEnabled = true;
    JournalTableModel *m_entries;
    JournalFilter *m_filter;
    QTableView *m_table;
    QLabel *m_note;
    QComboBox *m_modelChoice;
    QComboBox *m_eventChoice;
    QPushButton *m_open;
    QPushButton *m_compare;
    QPushButton *m_show;
};

} // namespace kv717app
