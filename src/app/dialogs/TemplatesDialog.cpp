/*
 * Two dialogs for working with templates: one picks a template from the store, the other lets the
 * user untick changes before a template is applied. In the first, Fill() reads the store into
 * m_entries and the list, and each change of row leads to Preview(), which loads the template and
 * decides whether it can be taken. In both, a row number is also the index into the list of data
 * kept beside the widget, so rows and data must stay in the same order.
 */
#include "app/dialogs/TemplatesDialog.h"

#include "app/dialogs/MessageBox.h"
#include "journal/ConfigDocument.h"
#include "model/CardSettings.h"
#include "model/DeviceCatalogue.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace kv717app {

// Only a reference to the store is kept, so the store has to outlive the dialog.
TemplatesDialog::TemplatesDialog(const kv717::TemplateStore &store, const QString &title, const QString &actionText,
                                 QWidget *parent)
    : QDialog(parent), m_store(store)
{
    setObjectName(QStringLiteral("TemplatesDialog"));
    setWindowTitle(title);
    auto *layout = new QVBoxLayout(this);
    auto *row = new QHBoxLayout;
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("TemplateList"));
    row->addWidget(m_list, 2);
    m_preview = new QPlainTextEdit(this);
    m_preview->setObjectName(QStringLiteral("TemplatePreview"));
    m_preview->setReadOnly(true);
    m_preview->setLineWrapMode(QPlainTextEdit::NoWrap);
    row->addWidget(m_preview, 3);
    layout->addLayout(row, 1);

    auto *buttons = new QDialogButtonBox(this);
    m_take = buttons->addButton(actionText, QDialogButtonBox::AcceptRole);
    m_take->setObjectName(QStringLiteral("TakeTemplateButton"));
    // The action role leaves the dialog open after a removal, so another template can be chosen.
    QPushButton *remove = buttons->addButton(QStringLiteral("Удалить шаблон"), QDialogButtonBox::ActionRole);
    remove->setObjectName(QStringLiteral("RemoveTemplateButton"));
    QPushButton *cancel = buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("TemplatesCancelButton"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(remove, &QPushButton::clicked, this, &TemplatesDialog::Remove);
    connect(m_list, &QListWidget::currentRowChanged, this, &TemplatesDialog::Preview);
    // A double click calls accept() past the button, so the button's state is checked here;
    // otherwise a damaged template could be taken.
    connect(m_list, &QListWidget::itemDoubleClicked, this, [this] {
        if (m_take->isEnabled())
            accept();
    });
    layout->addWidget(buttons);
    // Comes after the widgets and connections are made, because it leads to Preview(), which uses
    // m_preview and m_take.
    Fill();
    resize(820, 480);
}

// Empty when no row is current, which Remove() takes as nothing to do.
QString TemplatesDialog::Chosen() const
{
    const int row = m_list->currentRow();
    return row >= 0 && row < m_entries.size() ? m_entries[row].name : QString();
}

// Reads the store again and selects the first template. The row signal can call Preview() while
// the list is being rebuilt, which is why Preview() checks the row against m_entries.
void TemplatesDialog::Fill()
{
    m_entries = m_store.List();
    m_list->clear();
    for (const kv717::TemplateEntry &entry : m_entries) {
        // A damaged template stays in the list, marked instead of showing its model, so that it
        // can still be removed.
        const QString model = entry.damage.isEmpty() ? entry.model : QStringLiteral("повреждён");
        m_list->addItem(QStringLiteral("%1 — %2").arg(entry.name, model));
    }
    if (m_entries.isEmpty())
        m_preview->setPlainText(QStringLiteral("Шаблонов нет. Сохраните конфигурацию: «Файл» → «Сохранить как шаблон...»."));
    m_list->setCurrentRow(m_entries.isEmpty() ? -1 : 0);
    // Needed for an empty list: the row stays at -1, no signal comes, and this call is what
    // disables the take button. Preview() returns before touching the text, so the hint set above
    // stays.
    Preview();
}

void TemplatesDialog::Preview()
{
    const int row = m_list->currentRow();
    // Off until the template has loaded, so each early return below leaves it off.
    m_take->setEnabled(false);
    if (row < 0 || row >= m_entries.size())
        return;
    const kv717::TemplateEntry &entry = m_entries[row];
    kv717::ProgramState state;
    // The file is read anew at each preview, so one deleted or spoiled since the list was made is
    // noticed here. An empty result means that state is filled.
    if (const std::optional<kv717::TemplateError> error = m_store.Load(entry.name, state)) {
        m_preview->setPlainText(error->problem == kv717::TemplateProblem::Missing
                                    ? QStringLiteral("Файл шаблона удалён.")
                                    : QStringLiteral("Шаблон повреждён: %1").arg(error->detail));
        return;
    }
    QStringList lines{state.CurrentDevice};
    for (const kv717::Setting &setting : kv717::WindowSettings(*state.Model(), state.ConfigImage()))
        lines << kv717::SettingLine(setting);
    // Card settings without a value are left out, while the window's settings above are all
    // listed. Both loops dereference Model(), relying on a load without error to have set it.
    for (const kv717::Setting &setting : kv717::DescribeCard(*state.Model(), state.Card)) {
        if (!setting.value.isEmpty())
            lines << kv717::SettingLine(setting);
    }
    m_preview->setPlainText(lines.join(QLatin1Char('\n')));
    m_take->setEnabled(true);
}

void TemplatesDialog::Remove()
{
    const QString name = Chosen();
    if (name.isEmpty())
        return;
    const kv717::UserMessage question{QStringLiteral("Удалить шаблон «%1»?").arg(name), QStringLiteral("Шаблоны"),
                                      kv717::MessageIcon::Warning};
    // The answer is compared with the button's place in the list: 0 is «Удалить», and any other
    // result keeps the template.
    if (Ask(this, question, {QStringLiteral("Удалить"), QStringLiteral("Отмена")}) != 0)
        return;
    m_store.Remove(name);
    Fill();
}

// Keeps its own copy of the changes, so the caller's list need not outlive the dialog.
ApplyTemplateDialog::ApplyTemplateDialog(const QString &templateName, const QList<TemplateChange> &changes,
                                         const QString &carried, QWidget *parent)
    : QDialog(parent), m_changes(changes)
{
    setObjectName(QStringLiteral("ApplyTemplateDialog"));
    setWindowTitle(QStringLiteral("Применить шаблон «%1»").arg(templateName));
    auto *layout = new QVBoxLayout(this);
    if (!carried.isEmpty()) {
        auto *label = new QLabel(carried, this);
        label->setObjectName(QStringLiteral("ApplyTemplateCarried"));
        label->setWordWrap(true);
        layout->addWidget(label);
    }
    auto *label = new QLabel(changes.isEmpty() ? QStringLiteral("Шаблон ничего не меняет.")
                                               : QStringLiteral("Изменится настроек: %1. Снимите галочки с тех, что "
                                                                "применять не нужно.").arg(changes.size()),
                             this);
    label->setWordWrap(true);
    layout->addWidget(label);
    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("TemplateChangeList"));
    m_list->setRootIsDecorated(false);
    m_list->setHeaderLabels({QStringLiteral("Где"), QStringLiteral("Настройка"), QStringLiteral("Сейчас"),
                             QStringLiteral("По шаблону")});
    // Rows are added in the order of m_changes and the tree isn't sorted; turning sorting on would
    // make Ticked() return the wrong changes.
    for (const TemplateChange &change : changes) {
        auto *item = new QTreeWidgetItem({change.place, change.name, change.now, change.then});
        // An item shows a box only once it has a check state; all start ticked, so accepting at
        // once applies everything.
        item->setCheckState(0, Qt::Checked);
        m_list->addTopLevelItem(item);
    }
    m_list->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    layout->addWidget(m_list, 1);
    auto *buttons = new QDialogButtonBox(this);
    QPushButton *apply = buttons->addButton(QStringLiteral("Применить"), QDialogButtonBox::AcceptRole);
    apply->setObjectName(QStringLiteral("ApplyTemplateButton"));
    // With nothing to change, only cancelling is left.
    apply->setEnabled(!changes.isEmpty());
    buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("ApplyTemplateCancelButton"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(820, 480);
}

// Matches rows to m_changes by index: of three changes with the second unticked, it returns
// m_changes[0] and m_changes[2]. It doesn't tell whether the dialog was accepted, so the caller
// checks that first.
QList<TemplateChange> ApplyTemplateDialog::Ticked() const
{
    QList<TemplateChange> ticked;
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        if (m_list->topLevelItem(i)->checkState(0) == Qt::Checked)
            ticked << m_changes[i];
    }
    return ticked;
}

} // namespace kv717app
