// Open, Save and Save as, the file named on the command line, the loop list report
// and the comparison with a file.

#include "app/desktop/DesktopOpen.h"
#include "app/desktop/ReportPlaces.h"
#include "app/dialogs/CompareDialog.h"
#include "app/dialogs/FileDialogs.h"
#include "app/dialogs/MessageBox.h"
#include "app/shell/Form1.h"

#include "documents/ConfigFile.h"
#include "documents/DocumentFileName.h"
#include "documents/ShlfList.h"
#include "library/IndexUpkeep.h"
#include "model/CardSettings.h"
#include "model/ObjectCard.h"
#include "model/DeviceCatalogue.h"
#include "model/ImageSettings.h"
#include "model/Settings.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>

namespace {

using Purpose = kv717app::FileDialogRequest::Purpose;

constexpr char OpenTitle[] = "Открыть файл конфигурации";
constexpr char SaveTitle[] = "Сохранить настройки панели как";
constexpr char Filter[] = "Файлы конфигурации панели (*.cf8)";
constexpr char Suffix[] = "cf8";
constexpr char DottedSuffix[] = ".cf8";
constexpr char OpenedText[] = "Файл открыт";
constexpr char SavedText[] = "Файл сохранен";
constexpr char LoopListCaption[] = "Список шлейфов";
constexpr char SaveLoopListTitle[] = "Сохранить список шлейфов как";

kv717::UserMessage ErrorMessage(const QString &text)
{
    return {text, QStringLiteral("Ошибка"), kv717::MessageIcon::Error};
}

kv717::UserMessage AboutFile(kv717::UserMessage message, const QString &detail)
{
    message.detail = detail;
    return message;
}

kv717app::FileDialogRequest DialogRequest(Purpose purpose)
{
    kv717app::FileDialogRequest request;
    request.purpose = purpose;
    request.title = QString::fromUtf8(purpose == Purpose::Open ? OpenTitle : SaveTitle);
    request.folder = kv717app::RememberedFolder();
    request.filter = QString::fromUtf8(Filter);
    request.defaultSuffix = QString::fromLatin1(Suffix);
    return request;
}

/// What to tell about a file the reader refused. A file that cannot be opened at all
/// (no read access) gets its reason; the reader itself only reports files it could look into.
kv717::UserMessage RefusalMessage(const QString &fileName, const kv717::ConfigFileReadResult &read)
{
    return read.message ? *read.message
                        : ErrorMessage(QStringLiteral("Невозможно открыть файл\r\n%1\r\n%2")
                                           .arg(QDir::toNativeSeparators(fileName), read.openError));
}

/// The name a configuration file is saved under: ".cf8" is added unless the file's own
/// name already ends in it, in any letter case; the folders on the way do not count.
QString WithConfigSuffix(const QString &fileName)
{
    const QString dotted = QString::fromLatin1(DottedSuffix);
    return QFileInfo(fileName).fileName().endsWith(dotted, Qt::CaseInsensitive) ? fileName : fileName + dotted;
}

} // namespace

void TForm1::SetCommandLineArguments(const QStringList &arguments) { m_commandLine = arguments; }

void TForm1::OpenCommandLineFile()
{
    // Further arguments are ignored.
    if (!m_commandLine.isEmpty())
        LoadFile(m_commandLine.front(), &TForm1::ShowCommandLineRefusal);
}

void TForm1::ShowCommandLineRefusal(const QString &fileName, const kv717::ConfigFileReadResult &read)
{
    // A file manager started the program: each box says which file it is about.
    const QString named = QDir::toNativeSeparators(fileName);
    if (read.message)
        kv717app::ShowMessage(this, AboutFile(*read.message, named));
    kv717app::ShowMessage(this, AboutFile(ErrorMessage(QStringLiteral("Невозможно окрыть файл.\r\n"
                                                                      "Возможно несоответствие версии или повреждение")),
                                          read.openError.isEmpty() ? named : named + QStringLiteral("\n") + read.openError));
}

void TForm1::N4Click()
{
    const QString fileName = kv717app::AskFileName(this, DialogRequest(Purpose::Open));
    // The dialog is modal, but an exchange that ran before it opened goes on underneath.
    if (!fileName.isEmpty())
        OpenFile(fileName);
}

void TForm1::OpenFile(const QString &fileName)
{
    if (m_exchange->isBusy() || !AskToSaveBeforeOpen())
        return;
    if (LoadFile(fileName, &TForm1::ShowRefusal))
        kv717app::RememberFolderOf(fileName);
}

void TForm1::ShowRefusal(const QString &fileName, const kv717::ConfigFileReadResult &read)
{
    kv717app::ShowMessage(this, RefusalMessage(fileName, read));
}

bool TForm1::LoadFile(const QString &fileName, RefusalBoxes refused)
{
    if (m_exchange->isBusy())
        return false;
    const kv717::ConfigDocument::Loaded loaded = m_document.Read(fileName);
    if (!loaded.read.ok) {
        (this->*refused)(fileName, loaded.read);
        return false;
    }
    if (!KeepUnsaved())
        return false;
    m_document.TakeFile(fileName, loaded);
    ShowTakenModel();
    SetStatusText(QString::fromUtf8(OpenedText));
    if (loaded.read.cardWarning)
        kv717app::ShowMessage(this, *loaded.read.cardWarning);
    return true;
}

void TForm1::ShowTakenModel()
{
    // The file's image stays: the window is shaped for its model without the model's
    // default image, and the choice is not stored, so the next start shows the model
    // last picked in the list.
    const int modelIndex = kv717::CatalogueIndexOf(m_state.CurrentDevice);
    if (DeviceTypeList->currentIndex() != modelIndex) {
        DeviceTypeList->setCurrentIndex(modelIndex);
        SetDevice(m_state.CurrentDevice);
    }
    RefreshControls();
    ShowTitle();
}

bool TForm1::N2Click()
{
    if (m_state.CurrentFileName.isEmpty())
        return N3Click();
    return SaveConfigFile(m_state.CurrentFileName);
}

bool TForm1::N3Click()
{
    kv717app::FileDialogRequest request = DialogRequest(Purpose::Save);
    if (const QString former = m_document.FormerFile(); !former.isEmpty()) {
        request.folder = QFileInfo(former).absolutePath();
        request.name = QFileInfo(former).fileName();
    }
    const QString chosen = kv717app::AskFileName(this, request);
    if (chosen.isEmpty())
        return false;
    const QString fileName = WithConfigSuffix(chosen);
    // A failed Save as leaves everything, the current file included, as it was.
    if (!SaveConfigFile(fileName))
        return false;
    kv717app::RememberFolderOf(chosen);
    return true;
}

bool TForm1::SaveConfigFile(const QString &fileName)
{
    // A file picked by mistake (a document, an archive) is not silently replaced.
    if (kv717::ConfigDocument::IsForeignFile(fileName)) {
        const kv717::UserMessage question{QStringLiteral("Файл\r\n%1\r\nне является файлом конфигурации. "
                                                         "Заменить его настройками?")
                                              .arg(QDir::toNativeSeparators(fileName)),
                                          QString::fromUtf8(SaveTitle), kv717::MessageIcon::Warning};
        if (kv717app::Ask(this, question, {QStringLiteral("Заменить"), QStringLiteral("Отмена")}) != 0)
            return false;
    }
    if (!JournalOverwritten(fileName))
        return false;
    if (const std::optional<kv717::FileFailure> failed = m_document.Save(fileName)) {
        kv717app::ShowMessage(this, ErrorMessage(QStringLiteral("Невозможно сохранить файл\r\n%1\r\n%2")
                                                     .arg(QDir::toNativeSeparators(fileName),
                                                          kv717::SystemReasonRussian(failed->code))));
        return false;
    }
    // A library that cannot take it is said once; the file is saved all the same.
    kv717::NoteSavedFile(fileName);
    ShowTitle();
    SetStatusText(QString::fromUtf8(SavedText));
    return true;
}

std::optional<QString> TForm1::LoopListText() const
{
    // The report is made from a copy, so nothing of the state can change under it.
    const kv717::FrameCopy frame = m_state.TxFrame;
    const kv717::DeviceModel *model = m_state.Model();
    return model ? kv717::LoopListText(frame, *model) : std::nullopt;
}

void TForm1::N10Click()
{
    const std::optional<QString> text = LoopListText();
    if (!text)
        return;
    const kv717app::ReportOutcome written = kv717app::WriteLoopListReport(*text);
    if (written.fileName.isEmpty()) {
        kv717app::ShowMessage(this, ErrorMessage(QStringLiteral("Невозможно записать список шлейфов\r\n%1")
                                                     .arg(written.failure)));
        return;
    }
    const QString fileName = written.fileName;
    kv717app::OpenWithDesktop(fileName, this, [this, fileName](const QString &reason) {
        // The file is there all the same: the user is told where to find it, and may go there.
        const kv717::UserMessage told{QStringLiteral("Список шлейфов записан в файл\r\n%1\r\n"
                                                     "но показать его не удалось: %2.")
                                          .arg(QDir::toNativeSeparators(fileName), reason),
                                      QString::fromUtf8(LoopListCaption), kv717::MessageIcon::None};
        if (kv717app::Ask(this, told, {QStringLiteral("Показать в папке"), QStringLiteral("OK")}) != 0)
            return;
        kv717app::ShowInFolder(fileName, this, [this, fileName](const QString &why) {
            kv717app::ShowMessage(this, {QStringLiteral("Папку\r\n%1\r\nпоказать не удалось: %2.")
                                             .arg(QDir::toNativeSeparators(QFileInfo(fileName).absolutePath()), why),
                                         QString::fromUtf8(LoopListCaption), kv717::MessageIcon::None});
        });
    });
}

void TForm1::SaveLoopListItemClick()
{
    const std::optional<QString> text = LoopListText();
    if (!text)
        return;
    kv717app::FileDialogRequest request;
    request.purpose = Purpose::Save;
    request.title = QString::fromUtf8(SaveLoopListTitle);
    request.folder = QDir(kv717app::RememberedFolder())
                         .filePath(kv717::DocumentFileName(m_state.Card.Field(kv717::CardField::Name),
                                                           QStringLiteral(".txt"), QStringLiteral("Shlf")));
    request.filter = QStringLiteral("Текстовые файлы (*.txt)");
    request.defaultSuffix = QStringLiteral("txt");
    const QString fileName = kv717app::AskFileName(this, request);
    if (fileName.isEmpty() || !kv717app::MayReplaceDocument(this, fileName, request.title))
        return;
    if (const std::optional<QString> failed = kv717::WriteReportFile(fileName, *text)) {
        kv717app::ShowMessage(this, ErrorMessage(QStringLiteral("Невозможно записать список шлейфов\r\n%1\r\n%2")
                                                     .arg(QDir::toNativeSeparators(fileName), *failed)));
        return;
    }
    kv717app::RememberFolderOf(fileName);
    SetStatusText(QStringLiteral("Список шлейфов сохранён: %1").arg(QDir::toNativeSeparators(fileName)));
}

void TForm1::CompareFileItemClick()
{
    // The file is asked for as Open asks, but read into a state of its own: the
    // window's image, title, current file and remembered folder stay as they are.
    const QString fileName = kv717app::AskFileName(this, DialogRequest(Purpose::Open));
    if (!fileName.isEmpty())
        CompareWithFile(fileName);
}

std::optional<kv717::ProgramState> TForm1::LoadToCompare(const QString &fileName)
{
    kv717::ProgramState file;
    const kv717::ConfigFileReadResult read = kv717::LoadConfigFile(fileName, file);
    if (!read.ok) {
        ShowRefusal(fileName, read);
        return std::nullopt;
    }
    return file;
}

void TForm1::CompareWithFile(const QString &fileName)
{
    if (!m_state.Model())
        return;
    // The card too, as the command line's diff compares.
    if (const std::optional<kv717::ProgramState> file = LoadToCompare(fileName))
        kv717app::ShowComparison(this, {fileName, kv717::CompareStates(m_state, *file)});
}
