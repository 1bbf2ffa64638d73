#pragma once

// Who may see and add which group's sites, kept in the database: the office
// allows and denies existing login roles.

#include "team/TeamConnection.h"

#include <QList>
#include <QStringList>

#include <optional>
#include <variant>

namespace kv717 {

struct TeamGroup {
    QString name;
    QStringList members;
};

/// Lets role see and add the group's sites; the group is made when new.
std::optional<ServerProblem> AllowRole(TeamConnection &connection, const QString &role, const QString &group);
/// Takes the group from role; false when role was not in it.
std::variant<bool, ServerProblem> DenyRole(TeamConnection &connection, const QString &role, const QString &group);
/// The groups the connected role may see, with their members.
std::variant<QList<TeamGroup>, ServerProblem> Groups(TeamConnection &connection);

} // namespace kv717
