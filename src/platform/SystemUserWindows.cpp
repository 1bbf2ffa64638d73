#include "platform/SystemUser.h"

#include <QDir>

#include <memory>
#include <string>
#include <vector>

#include <windows.h>
#include <aclapi.h>
#include <lmcons.h>

namespace kv717 {

QString LoginName()
{
    static const QString name = [] {
        wchar_t buffer[UNLEN + 1];
        DWORD size = UNLEN + 1;
        return GetUserNameW(buffer, &size) && size > 0 ? QString::fromWCharArray(buffer, int(size) - 1)
                                                      : qEnvironmentVariable("USERNAME");
    }();
    return name;
}

namespace {

// Rights that change a folder or what is in it.
constexpr ACCESS_MASK WriteRights = FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_WRITE_EA | FILE_WRITE_ATTRIBUTES
                                    | FILE_DELETE_CHILD | DELETE | WRITE_DAC | WRITE_OWNER | GENERIC_WRITE | GENERIC_ALL;

/// The account this program runs as, by its SID: a name may be another account's
/// of the same name (a domain's and the machine's own).
std::vector<BYTE> ProcessUser()
{
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return {};
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<BYTE> buffer(size);
    const bool known = size > 0 && GetTokenInformation(token, TokenUser, buffer.data(), size, &size);
    CloseHandle(token);
    if (!known)
        return {};
    const PSID sid = reinterpret_cast<TOKEN_USER *>(buffer.data())->User.Sid;
    const DWORD length = GetLengthSid(sid);
    std::vector<BYTE> user(length);
    return CopySid(length, user.data(), sid) ? user : std::vector<BYTE>{};
}

/// True for an entry that takes rights away rather than giving them.
bool Denies(BYTE type)
{
    return type == ACCESS_DENIED_ACE_TYPE || type == ACCESS_DENIED_OBJECT_ACE_TYPE
           || type == ACCESS_DENIED_CALLBACK_ACE_TYPE || type == ACCESS_DENIED_CALLBACK_OBJECT_ACE_TYPE;
}

} // namespace

bool UsersOwnAlone(const QString &path)
{
    std::vector<BYTE> user = ProcessUser();
    if (user.empty())
        return false;
    PSID owner = nullptr;
    PACL access = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    const std::wstring name = QDir::toNativeSeparators(path).toStdWString();
    if (GetNamedSecurityInfoW(name.c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                              &owner, nullptr, &access, nullptr, &descriptor)
        != ERROR_SUCCESS)
        return false;
    const std::unique_ptr<void, decltype(&LocalFree)> held(descriptor, &LocalFree);
    // No access list at all lets everyone in.
    if (!owner || !EqualSid(owner, user.data()) || !access)
        return false;
    // Only the user, SYSTEM and the administrators may change it: a folder that the
    // Users group or anyone else may write into is not the user's alone.
    for (DWORD i = 0; i < access->AceCount; ++i) {
        void *entry = nullptr;
        if (!GetAce(access, i, &entry))
            return false;
        const auto *header = static_cast<const ACE_HEADER *>(entry);
        if ((header->AceFlags & INHERIT_ONLY_ACE) || Denies(header->AceType))
            continue;
        // Other kinds of grants cannot be read here: not taken as the user's alone.
        if (header->AceType != ACCESS_ALLOWED_ACE_TYPE)
            return false;
        auto *allowed = static_cast<ACCESS_ALLOWED_ACE *>(entry);
        if (!(allowed->Mask & WriteRights))
            continue;
        const PSID sid = &allowed->SidStart;
        if (!EqualSid(sid, user.data()) && !IsWellKnownSid(sid, WinLocalSystemSid)
            && !IsWellKnownSid(sid, WinBuiltinAdministratorsSid))
            return false;
    }
    return true;
}

QStringList ProgramFolders()
{
    QStringList folders;
    for (const char *variable : {"ProgramFiles", "ProgramFiles(x86)", "ProgramW6432", "SystemRoot"}) {
        const QString folder = qEnvironmentVariable(variable);
        if (!folder.isEmpty())
            folders << QDir::cleanPath(QDir::fromNativeSeparators(folder));
    }
    return folders;
}

Qt::CaseSensitivity PathCase() { return Qt::CaseInsensitive; }

} // namespace kv717
