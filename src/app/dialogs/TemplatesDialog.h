#pragma once

// The templates kept in the user's data folder: a list with each one's model and a
// preview of its settings, to pick one to start from or apply; and the tick list of
// what applying one would change.

#include "library/TemplateStore.h"
#include "model/ImageSettings.h"

#include <QDialog>

class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;

namespace kv717app {

class TemplatesDialog : public QDialog {
public:
    /// actionText names the button that takes the chosen template («Создать», «Далее»).
    TemplatesDialog(const kv717::TemplateStore &store, const QString &title, const QString &actionText, QWidget *parent);

    /// The chosen template's name.
    QString Chosen() const;

private:
    void Fill();
    void Preview();
    void Remove();

    const kv717::TemplateStore &m_store;
    QList<kv717::TemplateEntry> m_entries;
    QListWidget *m_list = nullptr;
    QPlainTextEdit *m_preview = nullptr;
    QPushButton *m_take = nullptr;
};

/// One change applying a template makes, as the describer names it.
struct TemplateChange {
    QString place;
    QString name;
    QString now;
    QString then;
};

class ApplyTemplateDialog : public QDialog {
public:
    ApplyTemplateDialog(const QString &templateName, const QList<TemplateChange> &changes, const QString &carried,
                        QWidget *parent);
    /// The changes left ticked.
    QList<TemplateChange> Ticked() const;

private:
    QList<TemplateChange> m_changes;
    QTreeWidget *m_list = nullptr;
};

} // namespace kv717app
