/*
 * Shows what a configuration becomes on another device model and lets the user accept it, save the
 * report or cancel. Choosing a target runs Carry, which computes m_result anew and calls Fill;
 * choosing a filter runs Fill alone, which redraws the summary and the list from the same result.
 * SaveReport writes that result as a document and leaves the dialog open. The caller reads Result
 * after the dialog is accepted.
 */
#include "app/dialogs/CarryDialog.h"

#include "app/dialogs/FileDialogs.h"
#include "app/dialogs/MessageBox.h"
#include "documents/CarryDocument.h"
#include "platform/SaveWhole.h"
#include "platform/SystemReason.h"
#include "model/DeviceCatalogue.h"
#include "print/DocumentFormat.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <array>

namespace kv717app {
namespace {

/// The filter's choices: everything, what changes the installer must look at, or one outcome.
enum class Shown { All, Noted, Carried, Changed, Dropped };

struct FilterChoice {
    Shown shown;
    const char *text;
};

// The order here is the order of the box, and Fill turns the box's row back into an entry by
// index. The first entry is the filter in force when the dialog opens.
constexpr std::array<FilterChoice, 5> Filters = {{
    {Shown::Noted, "Заданные и изменённые"},
    {Shown::All, "Все настройки"},
    {Shown::Carried, "Перенесённые"},
    {Shown::Changed, "Изменённые"},
    {Shown::Dropped, "Отброшенные"},
}};

bool Passes(Shown shown, const kv717::CarriedSetting &setting)
{
    switch (shown) {
    case Shown::All:
        return true;
    case Shown::Noted:
        // A changed setting passes even at its factory value, while a carried or dropped one
        // passes only if it was set. A dropped factory setting is therefore seen under
        // "Отброшенные" but not here.
        return setting.outcome == kv717::CarryOutcome::Changed || !setting.factory;
    case Shown::Carried:
        return setting.outcome == kv717::CarryOutcome::Carried;
    case Shown::Changed:
        return setting.outcome == kv717::CarryOutcome::Changed;
    case Shown::Dropped:
        return setting.outcome == kv717::CarryOutcome::Dropped;
    }
    return true;
}

} // namespace

// The image and the card are copied, but source is held by reference and has to outlive the
// dialog.
CarryDialog::CarryDialog(const kv717::DeviceModel &source, const QByteArray &image, const kv717::ObjectCard &card,
                         const kv717::DeviceModel *preferred, QWidget *parent)
    : QDialog(parent), m_source(source), m_image(image), m_card(card)
{
    setObjectName(QStringLiteral("CarryDialog"));
    setWindowTitle(QStringLiteral("Перенос на другой прибор"));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Из:"), new QLabel(source.Caption(), this));
    m_target = new QComboBox(this);
    m_target->setObjectName(QStringLiteral("CarryTargetBox"));
    for (const kv717::DeviceModel &model : kv717::DeviceCatalogue())
        m_target->addItem(model.Caption(), model.Id());
    const kv717::DeviceModel *first = preferred;
    // Models are compared by address, so source has to be the catalogue's own entry for the search
    // to pass over it.
    if (!first) {
        const auto other = std::find_if(kv717::DeviceCatalogue().begin(), kv717::DeviceCatalogue().end(),
                                        [&](const kv717::DeviceModel &m) { return &m != &source; });
        first = &*other;
    }
    // Rows were added in catalogue order, so a catalogue index is also a row; Carry relies on the
    // same match.
    m_target->setCurrentIndex(kv717::CatalogueIndexOf(first->Id()));
    form->addRow(QStringLiteral("На прибор:"), m_target);
    m_filter = new QComboBox(this);
    m_filter->setObjectName(QStringLiteral("CarryFilterBox"));
    for (const FilterChoice &choice : Filters)
        m_filter->addItem(QString::fromUtf8(choice.text));
    form->addRow(QStringLiteral("Показать:"), m_filter);
    layout->addLayout(form);

    m_summary = new QLabel(this);
    m_summary->setObjectName(QStringLiteral("CarrySummary"));
    m_summary->setWordWrap(true);
    layout->addWidget(m_summary);
    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("CarryReportList"));
    m_list->setRootIsDecorated(false);
    m_list->setHeaderLabels({QStringLiteral("Итог"), QStringLiteral("Где"), QStringLiteral("Настройка"),
                             QStringLiteral("Было"), QStringLiteral("Стало"), QStringLiteral("Почему")});
    m_list->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    layout->addWidget(m_list, 1);

    auto *buttons = new QDialogButtonBox(this);
    QPushButton *carry = buttons->addButton(QStringLiteral("Перенести"), QDialogButtonBox::AcceptRole);
    carry->setObjectName(QStringLiteral("CarryButton"));
    // ActionRole emits neither accepted nor rejected, so this button needs its own connection and
    // does not close the dialog.
    QPushButton *save = buttons->addButton(QStringLiteral("Сохранить отчёт..."), QDialogButtonBox::ActionRole);
    save->setObjectName(QStringLiteral("SaveCarryReportButton"));
    QPushButton *cancel = buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("CarryCancelButton"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(save, &QPushButton::clicked, this, &CarryDialog::SaveReport);
    layout->addWidget(buttons);

    // Connected only after both boxes are filled and the target is set, since those steps change
    // the index and would run Carry and Fill before the label and the list exist. The first result
    // comes from the direct call to Carry below.
    connect(m_target, &QComboBox::currentIndexChanged, this, &CarryDialog::Carry);
    connect(m_filter, &QComboBox::currentIndexChanged, this, &CarryDialog::Fill);
    Carry();
    resize(1150, 560);
}

void CarryDialog::Carry()
{
    // A box with nothing chosen reports -1, which is taken as the first model.
    const kv717::DeviceModel &target = kv717::DeviceCatalogue()[std::size_t(std::max(0, m_target->currentIndex()))];
    // Each carry starts from the untouched source image, so trying several targets in turn does
    // not add up their losses. No length is passed with the pointer: the image has to be complete
    // when the dialog is made.
    m_result = kv717::CarryConfiguration(m_source, reinterpret_cast<const quint8 *>(m_image.constData()), m_card, target);
    Fill();
}

void CarryDialog::Fill()
{
    const kv717::CarryReport &report = m_result.report;
    QString summary = report.SameModel() ? QStringLiteral("Модель та же: настройки будут скопированы, ничего не изменится.")
                                         : kv717::CarrySummaryText(report);
    // Counted apart from the settings: these bytes have no rows in the list, so the summary is
    // where the user learns of them.
    if (report.otherBytes > 0)
        summary += QStringLiteral("\nПрочие байты (%1) не переносятся между моделями: у них разный смысл.").arg(report.otherBytes);
    m_summary->setText(summary);

    const Shown shown = Filters[std::size_t(std::max(0, m_filter->currentIndex()))].shown;
    // The pointers lead into m_result and are good only during this call, since the next Carry
    // replaces the result. The list's items get texts, not pointers.
    QList<const kv717::CarriedSetting *> rows;
    for (const kv717::CarriedSetting &setting : report.settings) {
        if (Passes(shown, setting))
            rows << &setting;
    }
    // Dropped settings that had been set go on top, and the stable sort keeps the report's order
    // within both groups. Carried A, dropped B, dropped factory C and dropped D come out as B, D,
    // A, C.
    std::stable_sort(rows.begin(), rows.end(), [](const kv717::CarriedSetting *a, const kv717::CarriedSetting *b) {
        auto rank = [](const kv717::CarriedSetting *s) { return s->outcome == kv717::CarryOutcome::Dropped && !s->factory ? 0 : 1; };
        return rank(a) < rank(b);
    });
    m_list->clear();
    for (const kv717::CarriedSetting *setting : rows) {
        auto *item = new QTreeWidgetItem({kv717::CarryOutcomeText(setting->outcome), setting->from.place, setting->from.name,
                                          setting->from.value, setting->value, setting->reason});
        // The same condition as rank 0 above, so the bold rows are exactly the ones sorted to the
        // top; the two have to change together.
        if (setting->outcome == kv717::CarryOutcome::Dropped && !setting->factory) {
            QFont bold = item->font(0);
            bold.setBold(true);
            for (int column = 0; column < item->columnCount(); ++column)
                item->setFont(column, bold);
        }
        m_list->addTopLevelItem(item);
    }
}

// The document is made from the whole report, whatever filter the list shows.
void CarryDialog::SaveReport()
{
    FileDialogRequest request;
    request.purpose = FileDialogRequest::Purpose::Save;
    request.title = QStringLiteral("Сохранить отчёт о переносе");
    request.folder = QDir(RememberedFolder())
                         .filePath(QStringLiteral("Перенос %1 на %2.pdf").arg(m_result.report.source->Id(), m_result.report.target->Id()));
    request.filter = QStringLiteral("Документ PDF (*.pdf);;Страница HTML (*.html *.htm)");
    request.defaultSuffix = QStringLiteral("pdf");
    const QString fileName = AskFileName(this, request);
    // AskFileName turns off the file dialog's own question about overwriting, so replacing an
    // existing document is confirmed here. An empty name means the user cancelled.
    if (fileName.isEmpty() || !MayReplaceDocument(this, fileName, request.title))
        return;
    // A name whose ending gives no known format is written as PDF, under the name as chosen.
    const kv717::DocumentFormat format = kv717::DocumentFormatOf(fileName).value_or(kv717::DocumentFormat::Pdf);
    const QByteArray bytes =
        kv717::DocumentBytes(format, kv717::CarryDocumentHtml(m_result.report), kv717::CarryDocumentTitle(m_result.report));
    if (const std::optional<kv717::FileFailure> failed = kv717::SaveWhole(fileName, bytes)) {
        kv717::UserMessage error;
        error.caption = QStringLiteral("Ошибка");
        error.text = QStringLiteral("Невозможно сохранить отчёт\r\n%1\r\n%2")
                         .arg(QDir::toNativeSeparators(fileName), kv717::SystemReasonRussian(failed->code));
        ShowMessage(this, error);
        return;
    }
    // Reached only after a successful save, so a folder that refused the file is not offered next
    // time.
    RememberFolderOf(fileName);
}

} // namespace kv717app
