/*
 * Shows which settings differ between two images, or passes the view to an installed hook before
 * any widget is made. The titles, labels and column headers follow from the view's source and from
 * whether it names a first file. The dialog lives on the stack, and exec() holds the caller until
 * it is closed. The hook is shared by the whole program and is both read and replaced through
 * Hook().
 */
#include "app/dialogs/CompareDialog.h"

#include "model/DeviceCatalogue.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace kv717app {
namespace {

// Made at the first call, so it does not depend on the order in which static objects are
// initialised.
ComparisonHook &Hook()
{
    static ComparisonHook hook;
    return hook;
}

QTreeWidget *DifferenceTable(const kv717::ImageComparison &comparison, const QString &firstHeader,
                             const QString &otherHeader, QWidget *parent)
{
    auto *table = new QTreeWidget(parent);
    table->setObjectName(QStringLiteral("CompareTable"));
    table->setRootIsDecorated(false);
    table->setHeaderLabels({QStringLiteral("Где"), QStringLiteral("Настройка"), firstHeader, otherHeader});
    for (const kv717::SettingDifference &difference : comparison.differences) {
        // Place and name come from the first side alone; the second side adds only its value. The
        // table owns the items.
        table->addTopLevelItem(new QTreeWidgetItem(
            {difference.first.place, difference.first.name, difference.first.value, difference.second.value}));
    }
    table->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    return table;
}

} // namespace

void ShowComparison(QWidget *parent, const ComparisonView &view)
{
    if (Hook()) {
        Hook()(view);
        return;
    }
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("CompareDialog"));
    const bool device = view.source == ComparisonView::Source::Device;
    dialog.setWindowTitle(device ? QStringLiteral("Сравнение с прибором") : QStringLiteral("Сравнение с файлом"));
    auto *layout = new QVBoxLayout(&dialog);
    // With a first file the left side is that file and not the window, so it gets a label and its
    // column header changes.
    const bool ofFile = !view.firstFile.isEmpty();
    if (ofFile)
        layout->addWidget(new QLabel(QStringLiteral("Файл: ") + QDir::toNativeSeparators(view.firstFile), &dialog));
    // For a device this text is a port and version, not a path, so its separators are left as they
    // are.
    layout->addWidget(new QLabel(device ? QStringLiteral("Прибор: ") + view.fileName
                                        : QStringLiteral("Файл: ") + QDir::toNativeSeparators(view.fileName),
                                 &dialog));
    const kv717::ImageComparison &comparison = view.comparison;
    if (comparison.differences.isEmpty()) {
        layout->addWidget(new QLabel(kv717::ComparisonLines(comparison).join(QLatin1Char('\n')), &dialog));
    } else {
        layout->addWidget(new QLabel(QStringLiteral("Различаются настройки: %1").arg(comparison.differences.size()), &dialog));
        // Stretch 1 gives the table the spare height when the dialog grows.
        layout->addWidget(DifferenceTable(comparison, ofFile ? QStringLiteral("В файле") : QStringLiteral("В окне"),
                                          device ? QStringLiteral("В приборе") : QStringLiteral("В файле"), &dialog),
                          1);
        dialog.resize(900, 500);
    }
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    dialog.exec();
}

void SetComparisonHook(ComparisonHook hook) { Hook() = std::move(hook); }

} // namespace kv717app
