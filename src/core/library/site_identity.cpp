#include "library/site_identity.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <map>
#include <optional>
#include <vector>

#include "base/shared_state.h"
#include "library/sqlite_db.h"

namespace {

struct AddressParts {
  GbkText scheme;  // "http" or "https", lower-cased
  GbkText host;    // lower-cased
  int port = 0;    // the port the address names, or the scheme's default
  bool portGiven = false;
  GbkText rest;  // from the first "/", "?" or "#" after the host, as written
};

// Only the ASCII letters A-Z change; every other byte is copied as it is.
GbkText Lower(std::string_view text) {
  GbkText lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  });
  return lower;
}

// The parts of an http or https address, or nothing for any other text.
std::optional<AddressParts> SplitAddress(std::string_view address) {
  const std::size_t schemeEnd = address.find("://");
  if (schemeEnd == std::string_view::npos) return std::nullopt;
  AddressParts parts;
  parts.scheme = Lower(address.substr(0, schemeEnd));
  if (parts.scheme != "http" && parts.scheme != "https") return std::nullopt;
  std::string_view rest = address.substr(schemeEnd + 3);
  const std::size_t authorityEnd = rest.find_first_of("/?#");
  std::string_view authority = rest.substr(0, authorityEnd);
  parts.rest =
      authorityEnd == std::string_view::npos ? GbkText() : GbkText(rest.substr(authorityEnd));
  // A bracketed IPv6 host holds colons of its own.
  const std::size_t hostEnd = authority.starts_with('[') ? authority.find(']') : 0;
  const std::size_t colon =
      authority.find(':', hostEnd == std::string_view::npos ? authority.size() : hostEnd);
  // The host keeps its brackets, so "[::1]" comes back out of Origin unchanged.
  parts.host = Lower(authority.substr(0, colon));
  if (parts.host.empty()) return std::nullopt;
  // The default port is set first, so an address with no port gets 443 or 80 and Origin can leave
  // it out.
  parts.port = parts.scheme == "https" ? 443 : 80;
  if (colon != std::string_view::npos) {
    const std::string_view digits = authority.substr(colon + 1);
    int port = 0;
    // The whole remainder must be digits. "a.com:" (empty) and "a.com:80x" both give nothing, and
    // SiteIdentity then returns such text unchanged.
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
    if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    parts.port = port;
    parts.portGiven = true;
  }
  return parts;
}

int DefaultPort(const GbkText& scheme) {
  return scheme == "https" ? 443 : 80;
}

// "scheme://host[:port]" with the default port left out.
GbkText Origin(const AddressParts& parts) {
  GbkText origin = parts.scheme + "://" + parts.host;
  if (parts.port != DefaultPort(parts.scheme)) origin += ":" + std::to_string(parts.port);
  return origin;
}

// An address the built-in site had in some run: on the loopback address,
// over http, at a port the system handed out.
bool IsBuiltInSiteAddress(const AddressParts& parts) {
  // The range is read from the system on each call.
  const auto [low, high] = EphemeralPortRange();
  return parts.scheme == "http" && parts.host == "127.0.0.1" && parts.portGiven &&
         parts.port >= low && parts.port <= high;
}

GbkText BuiltInSiteAddressNow() {
  // Empty when this run does not use the sample site, so callers get "" rather than a stale
  // address.
  return Shared().UsingSampleSite ? Shared().SiteBaseUrl.Get() : GbkText();
}

}  // namespace

GbkText SiteIdentity(const GbkText& baseUrl, bool builtInSite) {
  if (builtInSite) return GbkText(kBuiltInSiteIdentity);
  const std::optional<AddressParts> parts = SplitAddress(baseUrl);
  if (!parts) return baseUrl;
  GbkText path = parts->rest;
  while (!path.empty() && path.back() == '/') path.pop_back();
  return Origin(*parts) + path;
}

GbkText CurrentSiteIdentity() {
  return SiteIdentity(Shared().SiteBaseUrl.Get(), Shared().UsingSampleSite);
}

std::pair<int, int> EphemeralPortRange() {
  // The fallback is used when the file is missing or its contents fail the checks below.
  std::pair<int, int> range{32768, 60999};
  if (FILE* file = std::fopen("/proc/sys/net/ipv4/ip_local_port_range", "r")) {
    int low = 0;
    int high = 0;
    // Both numbers must be read, with 0 < low <= high <= 65535. "1024 65535" is accepted; "5000
    // 4000" keeps the fallback.
    if (std::fscanf(file, "%d %d", &low, &high) == 2 && low > 0 && low <= high && high <= 65535)
      range = {low, high};
    std::fclose(file);
  }
  return range;
}

GbkText StoredSiteIdentity(const GbkText& stored) {
  // Text that is already the sample-site identity is kept. Without this check it would go through
  // SiteIdentity and be returned as it is anyway.
  if (stored == kBuiltInSiteIdentity) return stored;
  const std::optional<AddressParts> parts = SplitAddress(stored);
  if (parts && IsBuiltInSiteAddress(*parts)) return GbkText(kBuiltInSiteIdentity);
  return SiteIdentity(stored, false);
}

GbkText SiteAddress(const GbkText& identity) {
  if (identity == kBuiltInSiteIdentity) return BuiltInSiteAddressNow();
  const GbkText current = Shared().SiteBaseUrl.Get();
  // The current base address is returned only when this run reads a site other than the sample
  // site and that address normalises to the identity. This keeps its original spelling, such as a
  // trailing slash. Any other identity is itself a usable address.
  if (!Shared().UsingSampleSite && SiteIdentity(current, false) == identity) return current;
  return identity;
}

GbkText CurrentAddressOf(const GbkText& identity, const GbkText& address) {
  if (identity != kBuiltInSiteIdentity) return address;
  const GbkText now = BuiltInSiteAddressNow();
  const std::optional<AddressParts> nowParts = SplitAddress(now);
  const std::optional<AddressParts> parts = SplitAddress(address);
  if (!nowParts || !parts || parts->scheme != "http" || parts->host != "127.0.0.1" ||
      Origin(*parts) == Origin(*nowParts))
    return address;
  return now + parts->rest;
}

namespace {

// The tables keyed by (site, book_id, ...), with the statements that merge
// the rows of mapped sites (TEMP site_map: old -> new) into the new site.
// Each INSERT reads the old rows and upserts them; the old rows go after.
constexpr const char* kMergeStatements[] = {
    // Books: on the shelf when any copy is; the earliest added time and the
    // latest read time; texts from the most recently read copy that has them.
    R"sql(
INSERT INTO books (site, book_id, title, author, cover_url, on_shelf, added_at, last_read_at)
SELECT m.new, b.book_id, b.title, b.author, b.cover_url, b.on_shelf, b.added_at, b.last_read_at
FROM books b JOIN site_map m ON m.old = b.site WHERE true
ORDER BY b.last_read_at, b.added_at
ON CONFLICT (site, book_id) DO UPDATE SET
  title = CASE WHEN length(excluded.title) > 0 AND
               (length(title) = 0 OR excluded.last_read_at >= last_read_at)
          THEN excluded.title ELSE title END,
  author = CASE WHEN length(excluded.author) > 0 AND
                (length(author) = 0 OR excluded.last_read_at >= last_read_at)
           THEN excluded.author ELSE author END,
  cover_url = CASE WHEN length(excluded.cover_url) > 0 AND
                   (length(cover_url) = 0 OR excluded.last_read_at >= last_read_at)
              THEN excluded.cover_url ELSE cover_url END,
  on_shelf = max(on_shelf, excluded.on_shelf),
  added_at = CASE WHEN added_at = 0 OR (excluded.added_at > 0 AND excluded.added_at < added_at)
             THEN excluded.added_at ELSE added_at END,
  last_read_at = max(last_read_at, excluded.last_read_at))sql",
    // Progress: the newest wins.
    R"sql(
INSERT INTO progress (site, book_id, chapter_id, chapter_title, chapter_index, fraction, updated_at)
SELECT m.new, p.book_id, p.chapter_id, p.chapter_title, p.chapter_index, p.fraction, p.updated_at
FROM progress p JOIN site_map m ON m.old = p.site WHERE true
ON CONFLICT (site, book_id) DO UPDATE SET
  chapter_id = excluded.chapter_id, chapter_title = excluded.chapter_title,
  chapter_index = excluded.chapter_index, fraction = excluded.fraction,
  updated_at = excluded.updated_at
WHERE excluded.updated_at > progress.updated_at)sql",
    // Kept chapters: united; of two copies the later kept wins.
    R"sql(
INSERT INTO kept_chapters (site, book_id, chapter_id, title, text, kept_at)
SELECT m.new, k.book_id, k.chapter_id, k.title, k.text, k.kept_at
FROM kept_chapters k JOIN site_map m ON m.old = k.site WHERE true
ON CONFLICT (site, book_id, chapter_id) DO UPDATE SET
  title = excluded.title, text = excluded.text, kept_at = excluded.kept_at
WHERE excluded.kept_at > kept_chapters.kept_at)sql",
    // Downloads: the newest record wins; failures united, the one tried
    // most often kept.
    R"sql(
INSERT INTO downloads (site, book_id, state, total, done, updated_at)
SELECT m.new, d.book_id, d.state, d.total, d.done, d.updated_at
FROM downloads d JOIN site_map m ON m.old = d.site WHERE true
ON CONFLICT (site, book_id) DO UPDATE SET
  state = excluded.state, total = excluded.total, done = excluded.done,
  updated_at = excluded.updated_at
WHERE excluded.updated_at > downloads.updated_at)sql",
    R"sql(
INSERT INTO download_failures (site, book_id, chapter_id, attempts, last_error)
SELECT m.new, f.book_id, f.chapter_id, f.attempts, f.last_error
FROM download_failures f JOIN site_map m ON m.old = f.site WHERE true
ON CONFLICT (site, book_id, chapter_id) DO UPDATE SET
  attempts = excluded.attempts, last_error = excluded.last_error
WHERE excluded.attempts > download_failures.attempts)sql",
    R"sql(
INSERT INTO download_claims (site, book_id, pid, run, since, heartbeat)
SELECT m.new, c.book_id, c.pid, c.run, c.since, c.heartbeat
FROM download_claims c JOIN site_map m ON m.old = c.site WHERE true
ON CONFLICT (site, book_id) DO UPDATE SET
  pid = excluded.pid, run = excluded.run, since = excluded.since, heartbeat = excluded.heartbeat
WHERE excluded.heartbeat > download_claims.heartbeat)sql",
    // Chapter lists: per book under its new site, the list stored last
    // (the highest row id: a list is stored by deleting and inserting) and
    // its check state; the reader's count is the highest any copy saw.
    R"sql(
CREATE TEMP TABLE list_pick AS
SELECT new, book_id, site AS source, max(newest) AS newest FROM (
  SELECT coalesce(m.new, r.site) AS new, r.book_id, r.site, max(r.rowid) AS newest
  FROM chapter_rows r LEFT JOIN site_map m ON m.old = r.site
  GROUP BY r.site, r.book_id)
GROUP BY new, book_id)sql",
    R"sql(
DELETE FROM chapter_rows WHERE EXISTS (
  SELECT 1 FROM list_pick p
  WHERE p.new = chapter_rows.site AND p.book_id = chapter_rows.book_id AND p.source != p.new))sql",
    R"sql(
UPDATE chapter_rows SET site = (
  SELECT p.new FROM list_pick p
  WHERE p.source = chapter_rows.site AND p.book_id = chapter_rows.book_id)
WHERE EXISTS (
  SELECT 1 FROM list_pick p
  WHERE p.source = chapter_rows.site AND p.book_id = chapter_rows.book_id AND p.source != p.new))sql",
    // A check row goes with the list chosen; without one, the latest check.
    R"sql(
CREATE TEMP TABLE check_pick AS
SELECT new, book_id, site AS source, max(rank) AS rank, seen FROM (
  SELECT coalesce(m.new, c.site) AS new, c.book_id, c.site,
         (EXISTS (SELECT 1 FROM list_pick p WHERE p.source = c.site AND p.book_id = c.book_id))
           * 4611686018427387904 + c.checked_at AS rank,
         (SELECT max(c2.count_at_read) FROM chapter_checks c2 LEFT JOIN site_map m2
            ON m2.old = c2.site
          WHERE coalesce(m2.new, c2.site) = coalesce(m.new, c.site) AND c2.book_id = c.book_id)
           AS seen
  FROM chapter_checks c LEFT JOIN site_map m ON m.old = c.site)
GROUP BY new, book_id)sql",
    R"sql(
DELETE FROM chapter_checks WHERE EXISTS (
  SELECT 1 FROM check_pick p
  WHERE p.new = chapter_checks.site AND p.book_id = chapter_checks.book_id AND p.source != p.new))sql",
    R"sql(
UPDATE chapter_checks SET
  site = (SELECT p.new FROM check_pick p
          WHERE p.source = chapter_checks.site AND p.book_id = chapter_checks.book_id),
  count_at_read = (SELECT p.seen FROM check_pick p
                   WHERE p.source = chapter_checks.site AND p.book_id = chapter_checks.book_id)
WHERE EXISTS (
  SELECT 1 FROM check_pick p
  WHERE p.source = chapter_checks.site AND p.book_id = chapter_checks.book_id))sql",
};

// Every table whose rows carry a site column. It is used both to collect the stored site texts and
// to delete the mapped old rows after merging.
constexpr const char* kKeyedTables[] = {
    "books",         "progress",  "chapter_rows",      "chapter_checks",
    "kept_chapters", "downloads", "download_failures", "download_claims"};

// "a\tb" splits into {"a", "b"}, "a\t" into {"a", ""}, and "" into {""}. Joining the fields with
// tabs gives back the original key.
std::vector<GbkText> SplitTabs(const GbkText& key) {
  std::vector<GbkText> fields;
  std::size_t start = 0;
  for (;;) {
    const std::size_t tab = key.find('\t', start);
    fields.push_back(key.substr(start, tab - start));
    if (tab == GbkText::npos) return fields;
    start = tab + 1;
  }
}

// Settings whose tab-separated key names a mapped site move to the key that
// names its new site; when two meet, the one written last (the highest row
// id: a setting is written by replacing its row) wins.
bool MoveSiteSettings(SqliteDb& db, const std::map<GbkText, GbkText>& siteMap) {
  // A rowid of -1 lets the first row seen for a key win, since real row ids are never below 0
  // here.
  struct Winner {
    std::int64_t rowid = -1;
    GbkText value;
  };
  std::map<GbkText, Winner> winners;
  std::vector<GbkText> moved;
  {
    // Only keys holding a tab byte can name a site as one of their fields.
    Statement rows(db, "SELECT rowid, key, value FROM settings WHERE instr(key, x'09') > 0");
    while (rows.Step()) {
      const GbkText key = rows.Bytes(1);
      std::vector<GbkText> fields = SplitTabs(key);
      bool changed = false;
      for (GbkText& field : fields) {
        if (const auto found = siteMap.find(field); found != siteMap.end()) {
          field = found->second;
          changed = true;
        }
      }
      GbkText newKey;
      for (std::size_t i = 0; i < fields.size(); ++i) newKey += (i > 0 ? "\t" : "") + fields[i];
      if (changed) moved.push_back(key);
      // Every tab key competes under its rewritten key, moved or not. A setting already at the new
      // key therefore contests a moved one by row id.
      Winner& winner = winners[newKey];
      if (rows.Integer(0) > winner.rowid) winner = {rows.Integer(0), rows.Bytes(2)};
    }
    if (rows.Failed()) return false;
  }
  // When no key names a mapped site, nothing is deleted or rewritten.
  if (moved.empty()) return true;
  // Only the moved keys are deleted. Every winner, including those whose key did not change, is
  // then written back with INSERT OR REPLACE.
  for (const GbkText& key : moved) {
    Statement drop(db, "DELETE FROM settings WHERE key = ?1");
    if (!drop.Bind(1, key).Run()) return false;
  }
  for (const auto& [key, winner] : winners) {
    Statement write(db, "INSERT OR REPLACE INTO settings (key, value) VALUES (?1, ?2)");
    if (!write.Bind(1, key).Bind(2, winner.value).Run()) return false;
  }
  return true;
}

}  // namespace

bool MergeStoredSiteIdentities(SqliteDb& db) {
  std::map<GbkText, GbkText> siteMap;
  {
    std::string sql;
    for (const char* table : kKeyedTables)
      sql += (sql.empty() ? "SELECT site FROM " : " UNION SELECT site FROM ") + std::string(table);
    Statement sites(db, sql);
    while (sites.Step()) {
      const GbkText site = sites.Bytes(0);
      const GbkText identity = StoredSiteIdentity(site);
      // Sites that are already identities map to themselves and are left out, so an up-to-date
      // library gives an empty map.
      if (identity != site) siteMap[site] = identity;
    }
    if (sites.Failed()) return false;
  }
  // Returning here means site_map, list_pick and check_pick are never created, and the DROP at the
  // end is not reached.
  if (siteMap.empty()) return true;
  // TEMP keeps the map private to this connection. The primary key on old serves the JOINs and IN
  // lookups the merge statements make.
  if (!db.Execute("CREATE TEMP TABLE site_map (old BLOB PRIMARY KEY, new BLOB NOT NULL)"))
    return false;
  for (const auto& [old, identity] : siteMap) {
    Statement insert(db, "INSERT INTO site_map (old, new) VALUES (?1, ?2)");
    if (!insert.Bind(1, old).Bind(2, identity).Run()) return false;
  }
  // The order is fixed. The upserts read the old rows before they are deleted below, and list_pick
  // must exist before the chapter_rows statements and check_pick that read it.
  for (const char* statement : kMergeStatements)
    if (!db.Execute(statement)) return false;
  // This removes every row still under an old site text. That covers the upserted originals and
  // the chapter lists and check rows that lost their pick; the chosen ones already carry their new
  // site.
  for (const char* table : kKeyedTables) {
    if (!db.Execute(std::string("DELETE FROM ") + table +
                    " WHERE site IN (SELECT old FROM site_map)"))
      return false;
  }
  // Settings move after the tables. The DROP removes the three TEMP tables created above, so a
  // later run in the same connection can create them again.
  return MoveSiteSettings(db, siteMap) &&
         db.Execute("DROP TABLE site_map; DROP TABLE list_pick; DROP TABLE check_pick");
}
