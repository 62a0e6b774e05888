#pragma once

// Which site a book of the library belongs to. The library keys every book
// (BookKey::site) by a site identity that stays the same from run to run,
// while requests go to the site's address of the moment:
//  - the built-in sample site is one site whatever port it listens on: its
//    identity is kBuiltInSiteIdentity;
//  - any other site is its scheme, its host (both lower-cased) and its port,
//    the scheme's default port (80 for http, 443 for https) left out, with
//    the path of its base address if it has one: "http://example.com",
//    "https://example.com:8443". Such an identity is itself an address that
//    requests can use.
//
// Libraries written by earlier versions keyed books by the full address of
// the moment, port included; MergeStoredSiteIdentities (run once when such a
// library is opened) moves their rows onto the identities.

#include <string_view>
#include <utility>

#include "base/gbk_text.h"

class SqliteDb;

// The built-in sample site's identity. Never an address: it holds no "://".
inline constexpr std::string_view kBuiltInSiteIdentity = "sample-site";

// The identity of the site at `baseUrl`: kBuiltInSiteIdentity when
// `builtInSite`; for an http or https address its scheme, host and port as
// described above (a trailing "/" dropped); anything else as it is.
GbkText SiteIdentity(const GbkText& baseUrl, bool builtInSite);

// The identity of the site this run reads (the shared SiteBaseUrl, and
// whether it is the built-in sample site).
GbkText CurrentSiteIdentity();

// The ports the system hands out to a program that asks for any free port
// (the built-in site's ports): /proc/sys/net/ipv4/ip_local_port_range, or
// 32768-60999 when it cannot be read.
std::pair<int, int> EphemeralPortRange();

// The identity of a site as stored by an earlier version of the library, or
// as a shelf file written by one names it. Those versions keyed the
// built-in site by its address of the moment: "http://127.0.0.1:<port>" with
// a port of EphemeralPortRange() is taken as the built-in site (a site of
// one's own keeps a port of its own, outside that range). An identity is
// given back as it is; any other address gets SiteIdentity(address, false).
GbkText StoredSiteIdentity(const GbkText& stored);

// Where requests for the site of `identity` go now: the built-in site's
// current address when this run started it ("" when it did not); the shared
// SiteBaseUrl when the identity is the site this run reads; otherwise the
// identity itself.
GbkText SiteAddress(const GbkText& identity);

// `address`, stored with a book of the site `identity`, on the site's
// current address: an address of the built-in site from an earlier run
// ("http://127.0.0.1:<old port>/...") is re-based onto the address it has
// now. Any other address, and any address while the built-in site is not
// running, is given back as it is.
GbkText CurrentAddressOf(const GbkText& identity, const GbkText& address);

// Moves every row of the library that a stored site text keys onto that
// text's StoredSiteIdentity, merging rows that meet under one identity so
// that nothing is lost: the newest progress wins; kept chapters, download
// failures and the books' shelf flags are united (the later-kept copy of a
// chapter wins); the most recently stored chapter list wins, with its check
// state, and the highest chapter count the reader saw; the newest download
// record and claim win; a book's texts come from its most recently read
// copy (an empty one never wins). Settings whose key names a site (tab-
// separated fields) move with it; the most recently written one wins when
// two meet. Runs inside the caller's transaction; false on a store failure.
bool MergeStoredSiteIdentities(SqliteDb& db);
