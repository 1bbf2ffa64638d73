#pragma once

// Every statement the program sends the team server, once each. Values always go
// as parameters; a batch goes as one JSON parameter, unpacked by the server.

namespace kv717::team_sql {

/// Held for the length of one upgrade, so two offices upgrading at once take turns.
inline constexpr char LockSchema[] = "SELECT pg_advisory_xact_lock(7170042)";
inline constexpr char SchemaTable[] =
    "SELECT to_regclass('team.schema_version') IS NOT NULL,"
    " EXISTS(SELECT FROM pg_catalog.pg_namespace WHERE nspname = 'team'), current_user";
inline constexpr char SchemaVersion[] = "SELECT max(version) FROM team.schema_version";
inline constexpr char SetSchemaVersion[] = "UPDATE team.schema_version SET version = ?";

inline constexpr char Allow[] = "SELECT team.allow(?, ?)";
inline constexpr char Deny[] = "SELECT team.deny(?, ?)";
inline constexpr char Members[] =
    "SELECT g.name, coalesce(string_agg(m.role, ' ' ORDER BY m.role), '') FROM team.groups g"
    " LEFT JOIN team.members m ON m.grp = g.name GROUP BY g.name ORDER BY g.name";

inline constexpr char Login[] = "SELECT current_user";
/// The login role's groups, as the server lets it see them.
inline constexpr char OwnGroups[] = "SELECT grp FROM team.members WHERE role = current_user ORDER BY grp";

/// Sites new to the server: [{id, grp}].
inline constexpr char InsertSites[] =
    "INSERT INTO team.sites(id, grp) SELECT r.id, r.grp FROM json_to_recordset(?::json) AS r(id uuid, grp text)"
    " ON CONFLICT (id) DO NOTHING";
/// Versions: one statement a batch; one already sent is left as it is.
inline constexpr char InsertVersions[] =
    "INSERT INTO team.versions(id, site_id, parents, content_hash, model, made_at, event, source, who, bytes,"
    " name, address, account, words)"
    " SELECT r.id, r.site, r.parents, r.hash, r.model, r.made, r.event, r.source, r.who, decode(r.bytes, 'base64'),"
    " r.name, r.address, r.account, r.words"
    " FROM json_to_recordset(?::json) AS r(id uuid, site uuid, parents uuid[], hash text, model text, made timestamptz,"
    " event text, source text, who text, bytes text, name text, address text, account text, words text)"
    " ON CONFLICT (id) DO NOTHING";

/// Everything below it has committed or never will: the cursor a pull ends at.
inline constexpr char PullLimit[] = "SELECT pg_snapshot_xmin(pg_current_snapshot())::text";
/// Versions committed from the cursor up to the limit, but those just sent.
inline constexpr char Pull[] =
    "SELECT v.id::text, v.site_id::text, s.grp, array_to_string(v.parents, ' '), v.content_hash, v.model,"
    " v.made_at, v.event, v.source, v.who, v.sender, v.bytes"
    " FROM team.versions v JOIN team.sites s ON s.id = v.site_id"
    " WHERE v.xid >= ?::xid8 AND v.xid < ?::xid8"
    " AND v.id NOT IN (SELECT value::uuid FROM json_array_elements_text(?::json))"
    " ORDER BY v.xid, v.made_at";

/// Sites by words: each word's stem or a word's start, or a part of any word.
inline constexpr char Search[] =
    "SELECT s.id::text, s.grp, s.name, s.address, s.account, s.card_time FROM team.sites s"
    " WHERE s.tokens @@ to_tsquery('simple', ?) OR s.stems @@ plainto_tsquery('russian', ?)"
    " OR s.card ILIKE ('%' || replace(replace(replace(?, '\\', '\\\\'), '%', '\\%'), '_', '\\_') || '%')"
    " ORDER BY s.name, s.id LIMIT ?";

} // namespace kv717::team_sql
