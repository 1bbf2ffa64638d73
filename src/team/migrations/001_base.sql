-- The team library: groups of sites, who may see them, and every version sent.
CREATE SCHEMA team;

CREATE TABLE team.schema_version(version integer NOT NULL);
INSERT INTO team.schema_version VALUES (0);

CREATE TABLE team.groups(name text PRIMARY KEY);
CREATE TABLE team.members(role text NOT NULL, grp text NOT NULL REFERENCES team.groups ON DELETE CASCADE,
                          PRIMARY KEY(role, grp));

CREATE EXTENSION IF NOT EXISTS pg_trgm;

-- A site's card is its newest version's, kept here by the versions' trigger for the search.
CREATE TABLE team.sites(
    id uuid PRIMARY KEY,
    grp text NOT NULL REFERENCES team.groups,
    name text NOT NULL DEFAULT '',
    address text NOT NULL DEFAULT '',
    account text NOT NULL DEFAULT '',
    words text NOT NULL DEFAULT '',
    card_time timestamptz,
    added_by text NOT NULL DEFAULT current_user,
    card text GENERATED ALWAYS AS (name || ' ' || address || ' ' || account || ' ' || words) STORED,
    stems tsvector GENERATED ALWAYS AS (to_tsvector('russian', name || ' ' || address || ' ' || account || ' ' || words)) STORED,
    tokens tsvector GENERATED ALWAYS AS (to_tsvector('simple', name || ' ' || address || ' ' || account || ' ' || words)) STORED);
CREATE INDEX sites_stems ON team.sites USING gin(stems);
CREATE INDEX sites_tokens ON team.sites USING gin(tokens);
CREATE INDEX sites_card_parts ON team.sites USING gin(card gin_trgm_ops);
CREATE INDEX sites_by_name ON team.sites(name, id);

-- Versions are never changed: a sync is a union of sets.
CREATE TABLE team.versions(
    id uuid PRIMARY KEY,
    site_id uuid NOT NULL REFERENCES team.sites,
    parents uuid[] NOT NULL,
    content_hash text NOT NULL,
    model text NOT NULL,
    made_at timestamptz NOT NULL,
    event text NOT NULL,
    source text NOT NULL,
    who text NOT NULL,
    bytes bytea NOT NULL,
    name text NOT NULL,
    address text NOT NULL,
    account text NOT NULL,
    words text NOT NULL,
    sender text NOT NULL,
    sent_at timestamptz NOT NULL,
    xid xid8 NOT NULL);
CREATE INDEX versions_by_xid ON team.versions(xid);
CREATE INDEX versions_of_site ON team.versions(site_id);

-- Who sent a version and in which transaction is the server's to say, never the client's.
CREATE FUNCTION team.stamp_version() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
    NEW.sender := current_user;
    NEW.sent_at := now();
    NEW.xid := pg_current_xact_id();
    RETURN NEW;
END $$;
CREATE TRIGGER versions_stamped BEFORE INSERT ON team.versions FOR EACH ROW EXECUTE FUNCTION team.stamp_version();

-- Runs as the owner: installers add versions, never change a site row themselves.
CREATE FUNCTION team.keep_site_card() RETURNS trigger LANGUAGE plpgsql SECURITY DEFINER
SET search_path = pg_catalog, pg_temp AS $$
BEGIN
    UPDATE team.sites SET name = NEW.name, address = NEW.address, account = NEW.account, words = NEW.words,
                          card_time = NEW.made_at
     WHERE id = NEW.site_id AND (card_time IS NULL OR card_time <= NEW.made_at);
    RETURN NULL;
END $$;
CREATE TRIGGER versions_keep_card AFTER INSERT ON team.versions FOR EACH ROW EXECUTE FUNCTION team.keep_site_card();

-- A role sees its own memberships, and only its groups' sites and their versions.
ALTER TABLE team.members ENABLE ROW LEVEL SECURITY;
CREATE POLICY members_own ON team.members FOR SELECT USING (role = current_user);
ALTER TABLE team.sites ENABLE ROW LEVEL SECURITY;
CREATE POLICY sites_seen ON team.sites FOR SELECT
    USING (grp IN (SELECT m.grp FROM team.members m WHERE m.role = current_user));
CREATE POLICY sites_added ON team.sites FOR INSERT
    WITH CHECK (grp IN (SELECT m.grp FROM team.members m WHERE m.role = current_user) AND added_by = current_user);
ALTER TABLE team.versions ENABLE ROW LEVEL SECURITY;
CREATE POLICY versions_seen ON team.versions FOR SELECT USING (site_id IN (SELECT s.id FROM team.sites s));
CREATE POLICY versions_added ON team.versions FOR INSERT WITH CHECK (site_id IN (SELECT s.id FROM team.sites s));

-- Rights given by name: the role is quoted as an identifier, never joined as text.
CREATE FUNCTION team.allow(member text, grp_name text) RETURNS void LANGUAGE plpgsql AS $$
BEGIN
    IF NOT EXISTS (SELECT FROM pg_catalog.pg_roles WHERE rolname = member) THEN
        RAISE EXCEPTION 'no role %', member USING ERRCODE = 'undefined_object';
    END IF;
    INSERT INTO team.groups VALUES (grp_name) ON CONFLICT DO NOTHING;
    INSERT INTO team.members VALUES (member, grp_name) ON CONFLICT DO NOTHING;
    EXECUTE format('GRANT USAGE ON SCHEMA team TO %I', member);
    EXECUTE format('GRANT SELECT ON team.schema_version, team.groups, team.members TO %I', member);
    EXECUTE format('GRANT SELECT, INSERT ON team.sites, team.versions TO %I', member);
END $$;

CREATE FUNCTION team.deny(member text, grp_name text) RETURNS boolean LANGUAGE plpgsql AS $$
DECLARE
    was_member boolean;
BEGIN
    DELETE FROM team.members WHERE role = member AND grp = grp_name;
    was_member := FOUND;
    IF was_member AND NOT EXISTS (SELECT FROM team.members WHERE role = member) THEN
        EXECUTE format('REVOKE ALL ON team.schema_version, team.groups, team.members, team.sites, team.versions FROM %I',
                       member);
        EXECUTE format('REVOKE USAGE ON SCHEMA team FROM %I', member);
    END IF;
    RETURN was_member;
END $$;
REVOKE ALL ON FUNCTION team.allow(text, text), team.deny(text, text) FROM PUBLIC;
