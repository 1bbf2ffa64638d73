// «Сервис» → «Перенести на другой прибор...», «Применить шаблон...»; «Файл» →
// «Сохранить как шаблон...», «Создать по шаблону...»: the core's carry and
// template store, each result opened as a new unnamed configuration.

#include "app/shell/Form1.h"

#include "app/dialogs/CarryDialog.h"
#include "app/dialogs/MessageBox.h"
#include "app/dialogs/TemplatesDialog.h"
#include "documents/CarryDocument.h"
#include "library/TemplateStore.h"
#include "link/ExchangeTexts.h"
#include "model/CardSettings.h"
#include "model/DeviceCatalogue.h"
#include "model/Settings.h"

#include <QComboBox>
#include <QDir>
#include <QInputDialog>
#include <QMenu>

namespace {

constexpr char TemplatesCaption[] = "Шаблоны";

// Copies ImageSize bytes, so the result does not follow later edits of the state.
QByteArray ImageOf(const kv717::ProgramState &state)
{
    return QByteArray(reinterpret_cast<const char *>(state.ConfigImage()), state.ImageSize);
}

kv717::UserMessage TemplateMessage(const QString &text, kv717::MessageIcon icon = kv717::MessageIcon::Error)
{
    return {text, QString::fromUtf8(TemplatesCaption), icon};
}

// Turns each store problem into a full sentence for the message box. The empty string at the end
// is reached only by a value outside the listed ones.
QString TemplateErrorRussian(const QString &name, const kv717::TemplateError &error)
{
    switch (error.problem) {
    case kv717::TemplateProblem::BadName:
        return QStringLiteral("Имя шаблона «%1» не подходит: оно пустое, длиннее %2 знаков или с управляющими знаками.")
            .arg(name)
            .arg(kv717::TemplateStore::MaxNameLength);
    case kv717::TemplateProblem::Exists:
        return QStringLiteral("Шаблон «%1» уже есть.").arg(name);
    case kv717::TemplateProblem::Missing:
        return QStringLiteral("Шаблона «%1» нет: его файл удалён.").arg(name);
    case kv717::TemplateProblem::Damaged:
        return QStringLiteral("Шаблон «%1» повреждён и не открывается.").arg(name);
    case kv717::TemplateProblem::Failed:
        // A file failure is told by its path and the system's reason; without one, the store's own
        // detail stands in.
        return QStringLiteral("Шаблон «%1» не сохранён: %2")
            .arg(name, error.failure ? QStringLiteral("%1: %2.").arg(QDir::toNativeSeparators(error.failure->path),
                                                                    kv717::SystemReasonRussian(error.failure->code))
                                     : error.detail);
    }
    return {};
}

} // namespace

// Adds four actions to menus that already exist. Their object names are plain Latin-1, while the
// captions are Russian literals and have to be read as UTF-8.
void TForm1::BuildCarryItems(QMenu *file, QMenu *service)
{
    const auto item = [this](QMenu *menu, QAction *before, const char *name, const char *caption, void (TForm1::*click)()) {
        auto *action = new QAction(QString::fromUtf8(caption), menu);
        action->setObjectName(QString::fromLatin1(name));
        menu->insertAction(before, action);
        connect(action, &QAction::triggered, this, click);
    };
    // The file menu's new items go after its others, before the exit.
    QAction *exitSeparator = file->findChild<QAction *>(QStringLiteral("N7"));
    // Both are inserted before the same separator, so they keep the order of these calls. A null
    // "before", as for the service menu, appends to the end.
    item(file, exitSeparator, "SaveTemplateItem", "Сохранить как шаблон...", &TForm1::SaveTemplateItemClick);
    item(file, exitSeparator, "NewFromTemplateItem", "Создать по шаблону...", &TForm1::NewFromTemplateItemClick);
    item(service, nullptr, "CarryItem", "Перенести на другой прибор...", &TForm1::CarryItemClick);
    item(service, nullptr, "ApplyTemplateItem", "Применить шаблон...", &TForm1::ApplyTemplateItemClick);
}

void TForm1::CarryItemClick() { CarryToModel(nullptr); }

// The dialog works on a copy of the image, and the window changes only in TakeCarried, after the
// dialog is accepted.
void TForm1::CarryToModel(const kv717::DeviceModel *target)
{
    kv717app::CarryDialog dialog(*m_state.Model(), ImageOf(m_state), m_state.Card, target, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Put into a string of its own before TakeCarried, which changes the current device while it
    // still needs the old name for the journal.
    const QString source = m_state.CurrentFileName.isEmpty() ? m_state.CurrentDevice : m_state.CurrentFileName;
    TakeCarried(dialog.Result(), source);
}

void TForm1::OfferCarryToDevice(const QString &deviceId)
{
    const kv717::UserMessage box = kv717::exchange::OtherModelMessage(deviceId, m_state.CurrentDevice);
    const kv717::DeviceModel *device = kv717::FindModel(deviceId);
    // A carry needs a device found in the catalogue and an opened file to carry from. Otherwise
    // the message is only shown, with nothing to choose.
    if (!device || m_state.CurrentFileName.isEmpty()) {
        kv717app::ShowMessage(this, box);
        return;
    }
    // Ask returns the index of the button, so 0 is the carry and any other answer leaves the
    // configuration alone.
    if (kv717app::Ask(this, box, {QStringLiteral("Перенести настройки файла на этот прибор..."), QStringLiteral("OK")}) == 0)
        CarryToModel(device);
}

// Makes a carried configuration the window's current one. It returns false only if KeepUnsaved
// says no, before anything has changed, so a caller can tell whether to report its own success.
bool TForm1::TakeCarried(const kv717::CarriedConfiguration &carried, const QString &source)
{
    if (!KeepUnsaved())
        return false;
    const QString id = carried.report.target->Id();
    DeviceTypeList->setCurrentIndex(kv717::CatalogueIndexOf(id));
    // The model comes before the bytes: SetDevice sets the image size and shapes the pages that
    // RefreshControls fills afterwards.
    SetDevice(id);
    m_document.ChooseModel(id);
    // Copies as many bytes as carried.image holds, with no check of the length, so the image must
    // be one built for the model just chosen.
    std::copy(carried.image.begin(), carried.image.end(), m_state.ConfigImage());
    m_state.Card = carried.card;
    RefreshControls();
    RefreshObjectPage();
    ShowTitle();
    kv717::WriteSetting(QString::fromLatin1(kv717::SettingDeviceType), id);
    // Only a change of model is entered in the journal; a configuration made from a template keeps
    // its model and skips this. A failed entry is reported, but the carry stands.
    if (!carried.report.SameModel()) {
        if (const std::optional<kv717::FileFailure> failed =
                m_journal.RecordImage(id, m_state.ConfigImage(), m_state.ImageSize, kv717::JournalEvent::Carried, source, m_state.Card))
            JournalFailed(kv717::SystemReasonRussian(failed->code), true);
    }
    SetStatusText(QStringLiteral("Настройки перенесены на %1: перенесено %2, изменено %3, отброшено %4")
                      .arg(id)
                      .arg(carried.report.Count(kv717::CarryOutcome::Carried))
                      .arg(carried.report.Count(kv717::CarryOutcome::Changed))
                      .arg(carried.report.Count(kv717::CarryOutcome::Dropped)));
    return true;
}

void TForm1::SaveTemplateItemClick()
{
    QInputDialog ask(this);
    ask.setObjectName(QStringLiteral("TemplateNameDialog"));
    ask.setWindowTitle(QStringLiteral("Сохранить как шаблон"));
    ask.setLabelText(QStringLiteral("Имя шаблона:"));
    ask.setOkButtonText(QStringLiteral("Сохранить"));
    ask.setCancelButtonText(QStringLiteral("Отмена"));
    // Offers the site's name from the card as a starting point; the user can change it.
    ask.setTextValue(m_state.Card.Field(kv717::CardField::Name));
    if (ask.exec() != QDialog::Accepted)
        return;
    const QString name = ask.textValue();
    const kv717::TemplateStore store;
    // The first try does not replace, so the store itself finds a name already taken. Only after
    // the user agrees is the same call repeated with true.
    std::optional<kv717::TemplateError> error = store.Add(name, m_state, false);
    if (error && error->problem == kv717::TemplateProblem::Exists) {
        const kv717::UserMessage question = TemplateMessage(
            QStringLiteral("Шаблон «%1» уже есть.\r\nЗаменить его?").arg(name), kv717::MessageIcon::Warning);
        if (kv717app::Ask(this, question, {QStringLiteral("Заменить"), QStringLiteral("Отмена")}) != 0)
            return;
        error = store.Add(name, m_state, true);
    }
    // Holds the outcome of the last try, so a failed replacement is reported the same way as a
    // failed first save.
    if (error) {
        kv717app::ShowMessage(this, TemplateMessage(TemplateErrorRussian(name, *error)));
        return;
    }
    SetStatusText(QStringLiteral("Шаблон «%1» сохранён").arg(name));
}

void TForm1::NewFromTemplateItemClick()
{
    const kv717::TemplateStore store;
    kv717app::TemplatesDialog dialog(store, QStringLiteral("Создать по шаблону"), QStringLiteral("Создать"), this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Loaded into a state of its own, so a missing or damaged template leaves the window's
    // configuration untouched.
    kv717::ProgramState loaded;
    if (const std::optional<kv717::TemplateError> error = store.Load(dialog.Chosen(), loaded)) {
        kv717app::ShowMessage(this, TemplateMessage(TemplateErrorRussian(dialog.Chosen(), *error)));
        return;
    }
    loaded.Card = kv717::CardForNewSite(loaded.Card);
    // Carrying from a model to itself reuses the path of TakeCarried, with its question about
    // unsaved work. Its status text with the counts is then replaced by the one naming the
    // template.
    if (TakeCarried(kv717::CarryConfiguration(*loaded.Model(), loaded.ConfigImage(), loaded.Card, *loaded.Model()),
                    QStringLiteral("шаблон: %1").arg(dialog.Chosen())))
        SetStatusText(QStringLiteral("Новая конфигурация по шаблону «%1»").arg(dialog.Chosen()));
}

// Works in steps on copies: load the template, bring it to the window's model, compare it with the
// window, let the user tick changes, then write only those. Cancelling at any step changes nothing
// in the window.
void TForm1::ApplyTemplateItemClick()
{
    const kv717::TemplateStore store;
    kv717app::TemplatesDialog chooser(store, QStringLiteral("Применить шаблон"), QStringLiteral("Далее"), this);
    if (chooser.exec() != QDialog::Accepted)
        return;
    const QString name = chooser.Chosen();
    kv717::ProgramState loaded;
    if (const std::optional<kv717::TemplateError> error = store.Load(name, loaded)) {
        kv717app::ShowMessage(this, TemplateMessage(TemplateErrorRussian(name, *error)));
        return;
    }
    // A template of another model comes over as a carry would bring it.
    const kv717::CarriedConfiguration carried =
        kv717::CarryConfiguration(*loaded.Model(), loaded.ConfigImage(), kv717::CardForNewSite(loaded.Card), *m_state.Model());
    const QString carriedText = carried.report.SameModel()
                                    ? QString()
                                    : QStringLiteral("Шаблон модели %1 перенесён на %2. %3")
                                          .arg(loaded.CurrentDevice, m_state.CurrentDevice, kv717::CarrySummaryText(carried.report));
    // A trial state showing how the window would look with the whole template applied. It starts
    // from the window's state, so the model and image size already agree with the carried image.
    kv717::ProgramState then = m_state;
    std::copy(carried.image.begin(), carried.image.end(), then.ConfigImage());
    // The site's own fields stay the window's: a template names no site.
    then.Card = carried.card;
    // With these four copied back, the comparison finds no difference in them, so they are not
    // offered as changes.
    for (const kv717::CardField field : {kv717::CardField::Name, kv717::CardField::Address, kv717::CardField::Account,
                                         kv717::CardField::Phone})
        then.Card.SetField(field, m_state.Card.Field(field));
    QList<kv717app::TemplateChange> changes;
    for (const kv717::SettingDifference &difference : kv717::CompareStates(m_state, then).differences) {
        // Differences in bytes that have no setting of their own are not listed. They cannot be
        // ticked, so the window's bytes stay as they are.
        if (difference.first.place != QString::fromUtf8(kv717::settingwords::OtherBytes))
            changes << kv717app::TemplateChange{difference.first.place, difference.first.name, difference.first.value,
                                                difference.second.value};
    }
    kv717app::ApplyTemplateDialog dialog(name, changes, carriedText, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    QList<kv717::SettingInput> image;
    QList<kv717::SettingInput> card;
    // Image and card settings have separate writers, so each ticked change is sorted into one of
    // two lists. Its new value is the template's side of the comparison.
    for (const kv717app::TemplateChange &change : dialog.Ticked())
        (kv717::IsCardSetting(change.place, change.name) ? card : image)
            << kv717::SettingInput{change.place, change.name, change.then, {}, {}};
    kv717::ObjectCard newCard = m_state.Card;
    // Both writers fill copies, so a failure in either leaves the window's image and card as they
    // were, with no half-applied template.
    std::vector<quint8> newImage(m_state.ConfigImage(), m_state.ConfigImage() + m_state.ImageSize);
    // A true result means failure here. The card writer runs only when the image writer has
    // succeeded.
    if (kv717::WriteSettings(*m_state.Model(), newImage.data(), image) ||
        kv717::WriteCardSettings(*m_state.Model(), newCard, card)) {
        kv717app::ShowMessage(this, TemplateMessage(QStringLiteral("Шаблон «%1» не применён.").arg(name)));
        return;
    }
    std::copy(newImage.begin(), newImage.end(), m_state.ConfigImage());
    m_state.Card = newCard;
    RefreshControls();
    RefreshObjectPage();
    ShowTitle();
    // Counts the ticked settings, not the changed bytes: five image settings and two card settings
    // give 7.
    SetStatusText(QStringLiteral("Шаблон «%1» применён: настроек %2").arg(name).arg(image.size() + card.size()));
}
