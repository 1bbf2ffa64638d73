// The object card as a document: printed through the print dialog or saved as
// PDF, laid out on the same pages as the command line's card.

#include "app/dialogs/FileDialogs.h"
#include "app/dialogs/MessageBox.h"
#include "app/shell/Form1.h"

#include "documents/CardDocument.h"
#include "documents/DocumentFileName.h"
#include "platform/SaveWhole.h"
#include "print/PagedDocument.h"

#include <QDate>
#include <QDir>
#include <QPrintDialog>
#include <QPrinter>

namespace {

// Both commands take the card from CardHtml, so paper and PDF show the same content. Each asks the
// user first, returns quietly on a refusal, and composes the card only after that. A failure is
// shown in a box and a success in the status bar.
constexpr char PrintTitle[] = "Печать карточки объекта";
constexpr char PdfTitle[] = "Сохранить карточку в PDF";
constexpr char PdfFilter[] = "Документы PDF (*.pdf)";

kv717::UserMessage CardError(const QString &text)
{
    return {text, QStringLiteral("Карточка объекта"), kv717::MessageIcon::Error};
}

/// A file name from the object's name that Windows takes too, and the file dialog
/// as one name (it splits quoted text into several).
QString SuggestedName(const kv717::ObjectCard &card)
{
    // The object's name comes first; a card without one is named by the document title.
    QString name = card.Field(kv717::CardField::Name);
    if (name.isEmpty())
        name = kv717::CardDocumentTitle(card);
    return kv717::DocumentFileName(name, QStringLiteral(".pdf"), QStringLiteral("Карточка объекта"));
}

} // namespace

QString TForm1::CardHtml() const
{
    // Composed anew at each call from the state in the window, so edits not yet saved to a file
    // are included, with today's date.
    return kv717::CardDocumentHtml(
        {m_state.Model(), m_state.ConfigImage(), m_state.Card, QDate::currentDate(), m_document.DeviceVersion()});
}

void TForm1::PrintCardItemClick()
{
    QPrinter printer(QPrinter::HighResolution);
    // The page is set before the dialog is made, because the dialog works on this same printer and
    // the user's choices there come last.
    kv717::SetDocumentPage(printer);
    printer.setDocName(kv717::CardDocumentTitle(m_state.Card));
    QPrintDialog dialog(&printer, this);
    dialog.setWindowTitle(QString::fromUtf8(PrintTitle));
    if (dialog.exec() != QDialog::Accepted)
        return;
    const int pages = kv717::PaintDocument(printer, CardHtml());
    // No pages means that the printer did not take the job, so the status text about success must
    // not be reached.
    if (pages == 0) {
        kv717app::ShowMessage(this, CardError(QStringLiteral("Карточка объекта не напечатана: принтер %1 не принял "
                                                             "задание.")
                                                  .arg(printer.printerName())));
        return;
    }
    SetStatusText(QStringLiteral("Карточка объекта отправлена на печать, страниц: %1").arg(pages));
}

void TForm1::SaveCardPdfItemClick()
{
    kv717app::FileDialogRequest request;
    request.purpose = kv717app::FileDialogRequest::Purpose::Save;
    request.title = QString::fromUtf8(PdfTitle);
    // The request's folder carries a whole path here: the remembered folder joined with the
    // suggested file name.
    request.folder = QDir(kv717app::RememberedFolder()).filePath(SuggestedName(m_state.Card));
    request.filter = QString::fromUtf8(PdfFilter);
    request.defaultSuffix = QStringLiteral("pdf");
    const QString fileName = kv717app::AskFileName(this, request);
    // The question about replacing is asked only when a name was chosen; an empty one ends the
    // command first.
    if (fileName.isEmpty() || !kv717app::MayReplaceDocument(this, fileName, request.title))
        return;
    const QByteArray pdf = kv717::DocumentPdf(CardHtml(), kv717::CardDocumentTitle(m_state.Card));
    // A returned value is the failure, and an empty optional means the file was saved.
    if (const std::optional<kv717::FileFailure> failed = kv717::SaveWhole(fileName, pdf)) {
        // Both texts go in with one arg call, so a file name that itself contains %2 is not filled
        // in by mistake.
        kv717app::ShowMessage(this, CardError(QStringLiteral("Невозможно сохранить карточку объекта\r\n%1\r\n%2")
                                                  .arg(QDir::toNativeSeparators(fileName),
                                                       kv717::SystemReasonRussian(failed->code))));
        return;
    }
    // Reached only after a successful save, so a folder that could not be written to is not
    // remembered.
    kv717app::RememberFolderOf(fileName);
    SetStatusText(QStringLiteral("Карточка объекта сохранена: %1").arg(QDir::toNativeSeparators(fileName)));
}
