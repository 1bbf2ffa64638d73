/*
 * Maps template names to file names and back, and lists, adds, removes and loads the files behind
 * them. The folder is the only record: nothing is cached, so each call looks at the disk anew.
 * FileNameOf escapes a name and NameOfFile undoes it, accepting a file only when both directions
 * agree. Only Add checks a name with TemplateNameProblem; the other calls go straight to the path
 * it gives. Failures come back as TemplateError values, which TemplateErrorText turns into
 * sentences.
 */
#include "library/TemplateStore.h"

#include "journal/ConfigDocument.h"
#include "documents/ConfigFile.h"
#include "journal/Journal.h"
#include "platform/PrivateFiles.h"
#include "platform/SaveWhole.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>

namespace kv717 {
namespace {

constexpr char Suffix[] = ".cf8";

// Letters and digits are Unicode ones, so names outside ASCII stay readable. The percent sign is
// not kept, so a percent in a stem always begins an escape; the dot is not kept either.
bool KeptAsIs(QChar c) { return c.isLetterOrNumber() || c == u' ' || c == u'-' || c == u'_'; }

// Spells each character that is not kept as the uppercase hex of its UTF-8 bytes: "a/b" becomes
// "a%2Fb".
QString Escaped(QStringView text)
{
    QString out;
    const QString whole = text.toString();
    for (qsizetype i = 0; i < whole.size(); ++i) {
        const QChar c = whole[i];
        // A space is kept only inside the text; at either end it is escaped, so " a" becomes
        // "%20a".
        if (KeptAsIs(c) && !(c == u' ' && (i == 0 || i == whole.size() - 1))) {
            out += c;
            continue;
        }
        // Both halves of a surrogate pair are converted together, as one half alone has no UTF-8
        // form. U+1F600 gives "%F0%9F%98%80", and the step at the loop's end skips its second
        // half.
        const qsizetype length = c.isHighSurrogate() && i + 1 < whole.size() ? 2 : 1;
        for (const char byte : whole.mid(i, length).toUtf8())
            out += QStringLiteral("%%1").arg(quint8(byte), 2, 16, QLatin1Char('0')).toUpper();
        i += length - 1;
    }
    return out;
}

/// Names Windows keeps for devices, whatever follows a dot.
bool ReservedOnWindows(const QString &stem)
{
    // Matching the whole stem is enough, because Escaped has already spelt out the dots: "con.txt"
    // arrives as "con%2Etxt".
    static const QRegularExpression reserved(QStringLiteral("^(CON|PRN|AUX|NUL|COM[0-9¹²³]|LPT[0-9¹²³])$"),
                                             QRegularExpression::CaseInsensitiveOption);
    return reserved.match(stem).hasMatch();
}

} // namespace

TemplateStore::TemplateStore() : TemplateStore(DefaultFolder()) {}

TemplateStore::TemplateStore(const QString &folder) : m_folder(folder) {}

QString TemplateStore::DefaultFolder()
{
    return QFileInfo(Journal::DefaultFolder()).absolutePath() + QStringLiteral("/templates");
}

// The reserved match ignores case but the escape keeps it: "con" gives "%63on.cf8", which decodes
// to "con" again. A stem that matches is never empty, so its first letter exists.
QString TemplateStore::FileNameOf(const QString &name)
{
    QString stem = Escaped(name);
    // A reserved name gets its first letter spelt out: "CON" is kept as "%43ON".
    if (ReservedOnWindows(stem))
        stem = QStringLiteral("%%1").arg(stem[0].unicode(), 2, 16, QLatin1Char('0')).toUpper() + stem.mid(1);
    return stem + QLatin1String(Suffix);
}

std::optional<QString> TemplateStore::NameOfFile(const QString &fileName)
{
    if (!fileName.endsWith(QLatin1String(Suffix)))
        return std::nullopt;
    const QString stem = fileName.chopped(int(qstrlen(Suffix)));
    // Bytes are gathered first and decoded together, because one character may span several
    // escapes: "%E2%82%AC" is a single euro sign.
    QByteArray bytes;
    for (qsizetype i = 0; i < stem.size(); ++i) {
        if (stem[i] == u'%') {
            bool ok = false;
            const int byte = stem.mid(i + 1, 2).toInt(&ok, 16);
            // Near the end of the stem mid returns fewer than two characters, so "%4" is refused
            // here. Odd forms that toInt accepts, such as "+5", fail the comparison below.
            if (!ok || stem.mid(i + 1, 2).size() != 2)
                return std::nullopt;
            bytes += char(byte);
            i += 2;
        } else {
            bytes += stem.mid(i, 1).toUtf8();
        }
    }
    const QString name = QString::fromUtf8(bytes);
    // Only names this store writes: any other file in the folder is not a template.
    if (name.isEmpty() || FileNameOf(name) != fileName)
        return std::nullopt;
    return name;
}

QString TemplateStore::PathOf(const QString &name) const { return QDir(m_folder).filePath(FileNameOf(name)); }

QList<TemplateEntry> TemplateStore::List() const
{
    QList<TemplateEntry> entries;
    const QFileInfoList files = QDir(m_folder).entryInfoList(QDir::Files | QDir::Hidden, QDir::Name);
    for (const QFileInfo &file : files) {
        const std::optional<QString> name = NameOfFile(file.fileName());
        if (!name)
            continue;
        TemplateEntry entry{*name, file.filePath(), {}, {}};
        ProgramState state;
        // The whole file is loaded, by the same reader as Load uses. A file that fails keeps its
        // place in the list, with the reason in damage and model left empty.
        const ConfigFileReadResult read = LoadConfigFile(file.filePath(), state);
        if (read.ok)
            entry.model = state.CurrentDevice;
        else
            entry.damage = read.message ? read.message->text : QStringLiteral("cannot be read");
        entries << entry;
    }
    // The folder's order is that of the escaped file names, so the entries are sorted again by
    // their decoded names in the user's locale.
    std::sort(entries.begin(), entries.end(), [](const TemplateEntry &a, const TemplateEntry &b) {
        return QString::localeAwareCompare(a.name, b.name) < 0;
    });
    return entries;
}

// Existence alone counts: a damaged template still blocks an Add without replace, and can be
// removed.
bool TemplateStore::Contains(const QString &name) const { return QFileInfo::exists(PathOf(name)); }

// The name and the duplicate are checked before the folder is touched, so a call refused for
// either leaves the disk as it was.
std::optional<TemplateError> TemplateStore::Add(const QString &name, const ProgramState &state, bool replace) const
{
    if (const std::optional<QString> problem = TemplateNameProblem(name))
        return TemplateError{TemplateProblem::BadName, *problem};
    if (!replace && Contains(name))
        return TemplateError{TemplateProblem::Exists, {}};
    // Private as the journal is: a template keeps the card's zone names and notes.
    if (const std::optional<FileFailure> refused = MakePrivateFolder(NativePath(m_folder)))
        return TemplateError{TemplateProblem::Failed, refused->Text(), refused};
    if (const std::optional<FileFailure> failed = SaveWhole(PathOf(name), ConfigFileBytes(state)))
        return TemplateError{TemplateProblem::Failed, failed->Text(), failed};
    return std::nullopt;
}

std::optional<TemplateError> TemplateStore::Remove(const QString &name) const
{
    if (!Contains(name))
        return TemplateError{TemplateProblem::Missing, {}};
    QFile file(PathOf(name));
    // Cleared first, so that the code read after a failed remove is not left over from an earlier
    // call. When the system gives no code, EIO stands in, so the failure never carries zero.
    ClearFileError();
    if (!file.remove()) {
        const int code = LastFileError();
        return TemplateError{TemplateProblem::Failed, QStringLiteral("%1: %2").arg(file.fileName(), file.errorString()),
                             FileFailure{file.fileName(), code != 0 ? code : EIO}};
    }
    return std::nullopt;
}

std::optional<TemplateError> TemplateStore::Load(const QString &name, ProgramState &state) const
{
    if (!Contains(name))
        return TemplateError{TemplateProblem::Missing, {}};
    // Read into a local state, so a damaged template leaves the caller's state untouched.
    ProgramState read;
    const ConfigFileReadResult result = LoadConfigFile(PathOf(name), read);
    if (!result.ok)
        return TemplateError{TemplateProblem::Damaged, result.message ? result.message->text : QString()};
    state = read;
    return std::nullopt;
}

std::optional<QString> TemplateNameProblem(const QString &name)
{
    // Trimming serves this test only: " a" passes and keeps its space, while a name of nothing but
    // spaces is refused.
    if (name.trimmed().isEmpty())
        return QStringLiteral("a template's name cannot be empty");
    // The size counts UTF-16 units, so a character outside the basic plane takes two of the 100.
    if (name.size() > TemplateStore::MaxNameLength)
        return QStringLiteral("a template's name holds at most %1 characters").arg(TemplateStore::MaxNameLength);
    if (std::any_of(name.begin(), name.end(), [](QChar c) { return c.category() == QChar::Other_Control; }))
        return QStringLiteral("a template's name cannot hold control characters");
    return std::nullopt;
}

QString TemplateErrorText(const QString &name, const TemplateError &error)
{
    // There is no default case, so compilers can warn when a new problem has no text here.
    switch (error.problem) {
    case TemplateProblem::BadName:
        return QStringLiteral("\"%1\": %2.").arg(name, error.detail);
    case TemplateProblem::Exists:
        return QStringLiteral("A template named \"%1\" exists already; give --replace to replace it.").arg(name);
    case TemplateProblem::Missing:
        return QStringLiteral("No template named \"%1\" (its file may have been deleted); see templates.").arg(name);
    case TemplateProblem::Damaged:
        return QStringLiteral("The template \"%1\" is damaged: %2").arg(name, error.detail);
    case TemplateProblem::Failed:
        return QStringLiteral("The template \"%1\": %2").arg(name, error.detail);
    }
    return {};
}

ObjectCard CardForNewSite(const ObjectCard &templateCard)
{
    // Works on a copy by clearing the listed fields, so a field added to the card later is carried
    // over unless it is listed here too.
    ObjectCard card = templateCard;
    for (const CardField field : {CardField::Name, CardField::Address, CardField::Account, CardField::Phone})
        card.SetField(field, {});
    return card;
}

} // namespace kv717
