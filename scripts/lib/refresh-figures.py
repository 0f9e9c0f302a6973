"""Reads one run of scripts/refresh-figures.sh: velmora's request log (VELMORA_REQUEST_LOG lines on its
standard error) and the workspace file after the run, and prints the refresh's figures.

usage: refresh-figures.py LOG WORKSPACE.sqlite N CLICK_EPOCH START_EPOCH

Times are seconds since the epoch (the log's are UTC with milliseconds); CLICK is when the toolbar's
refresh was pressed, START when velmora was started.
"""
import collections
import datetime
import re
import sqlite3
import sys
import urllib.parse

SEARCH_SPACING = 3.334  # the search pacer's interval (AppStoreClient::searchSpacing)
REFRESH_ORIGIN = "AppStore.refreshApp"

LINE = re.compile(r"^(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(?:\.\d+)?)Z (\S+) (user|background) (\S+) (sent|cache|joined) (\S+)$")


def epoch_of(text):
    moment = datetime.datetime.strptime(text, "%Y-%m-%dT%H:%M:%S.%f" if "." in text else "%Y-%m-%dT%H:%M:%S")
    return moment.replace(tzinfo=datetime.timezone.utc).timestamp()


def read_log(path):
    requests = []
    with open(path, encoding="utf-8", errors="replace") as log:
        for raw in log:
            match = LINE.match(raw.rstrip("\n"))
            if match:
                at, service, priority, origin, outcome, target = match.groups()
                requests.append(dict(at=epoch_of(at), service=service, priority=priority, origin=origin,
                                     outcome=outcome, target=target))
    return requests


def query_of(target):
    return urllib.parse.parse_qs(urllib.parse.urlsplit(target).query)


def short(target):
    """The path's last part and the query's term and limit: enough to tell requests apart in a list."""
    parts = urllib.parse.urlsplit(target)
    query = query_of(target)
    keep = [f"{key}={query[key][0]}" for key in ("term", "id", "limit", "genre") if key in query]
    if not keep:
        return parts.path  # a feed or a product page: the path says which
    return parts.path.rsplit("/", 1)[-1] + "?" + "&".join(keep)


def main():
    log_path, workspace, n, click, start = sys.argv[1], sys.argv[2], int(sys.argv[3]), float(sys.argv[4]), float(sys.argv[5])
    requests = read_log(log_path)
    db = sqlite3.connect(f"file:{workspace}?mode=ro", uri=True)
    keywords = dict(db.execute("SELECT id, text FROM keyword"))
    snapshots = [(kid, ms / 1000.0) for kid, ms in db.execute("SELECT keyword_id, date FROM rank_snapshot ORDER BY date")]
    db.close()

    after = [(kid, at) for kid, at in snapshots if at >= click]
    before = [(kid, at) for kid, at in snapshots if start <= at < click]
    first_after = {}
    for kid, at in after:
        first_after.setdefault(kid, at)
    floor = n * SEARCH_SPACING
    print(f"keywords {len(keywords)} (asked {n}); saved since the click: {len(first_after)}, "
          f"{len(after)} saves; saved between the start and the click: {len(before)}")
    if not after:
        print("no keyword was saved after the click")
        return 1
    last_save = after[-1][1]
    all_fresh = max(first_after.values())
    # A person waits until every keyword shows new figures; the program until its last save (a
    # second measurement of a keyword, by the automatic refresh, can come after that).
    wall = all_fresh - click
    print(f"click at {click - start:.1f} s after the start")
    print(f"wall {wall:.1f} s (click to every keyword saved since it); last save at {last_save - click:.1f} s")
    print(f"floor {floor:.1f} s ({n} searches x {SEARCH_SPACING} s); wall / floor {wall / floor:.2f}, "
          f"last save / floor {(last_save - click) / floor:.2f}")
    print(f"first saved {after[0][1] - click:.1f} s after the click")

    window = [r for r in requests if click <= r["at"] <= all_fresh]
    sent = [r for r in window if r["outcome"] == "sent"]
    searches_hints = [r for r in sent if r["service"] in ("search", "hints")]
    own = [r for r in searches_hints if r["origin"] == REFRESH_ORIGIN]
    print(f"search+hint requests sent from the click until every keyword was saved: {len(searches_hints)} = "
          f"{len(searches_hints) / n:.2f} per keyword "
          f"({sum(r['service'] == 'search' for r in searches_hints)} search, "
          f"{sum(r['service'] == 'hints' for r in searches_hints)} hints); the refresh's own {len(own)} = "
          f"{len(own) / n:.2f} per keyword")
    by_origin = collections.Counter((r["service"], r["priority"], r["origin"], r["outcome"]) for r in window)
    print("requests from the click until every keyword was saved, by service, priority, origin and outcome:")
    for (service, priority, origin, outcome), count in sorted(by_origin.items(), key=lambda item: (-item[1], item[0])):
        print(f"  {count:5d}  {service} {priority} {origin} {outcome}")
    whole = [r for r in requests if r["outcome"] == "sent" and r["service"] in ("search", "hints")]
    print(f"search+hint requests sent over the whole run: {len(whole)} = {len(whole) / n:.2f} per keyword")

    # Each keyword's own search (its term, at the measured page size) should go out once.
    terms = {text.lower() for text in keywords.values()}
    searches_per_term = collections.Counter()
    for r in requests:
        if r["outcome"] == "sent" and r["service"] == "search":
            term = query_of(r["target"]).get("term", [""])[0].lower()
            if term in terms:
                searches_per_term[term] += 1
    twice = {term: count for term, count in searches_per_term.items() if count > 1}
    print(f"keywords whose term was searched more than once over the whole run (any page size): {len(twice)}")

    # Every URL that went out more than once over the whole run, with who sent it each time.
    senders = collections.defaultdict(list)
    for r in requests:
        if r["outcome"] == "sent":
            senders[r["target"]].append(r)
    repeated = {target: rs for target, rs in senders.items() if len(rs) > 1}
    print(f"URLs sent more than once over the whole run: {len(repeated)}")
    groups = collections.defaultdict(list)
    for target, rs in repeated.items():
        key = " + ".join(f"{r['priority']} {r['origin']}{' (before the click)' if r['at'] < click else ''}" for r in rs)
        groups[(rs[0]["service"], key)].append(short(target))
    for (service, key), targets in sorted(groups.items(), key=lambda item: -len(item[1])):
        print(f"  {len(targets):4d}  {service}: {key}")
        for target in sorted(targets):
            print(f"          {target}")

    foreign = [r for r in sent if r["priority"] == "user" and r["origin"] != REFRESH_ORIGIN]
    print(f"user-priority requests sent from the click until every keyword was saved that are not the refresh's: {len(foreign)}")
    kinds = collections.Counter((r["service"], r["origin"], f"limit={query_of(r['target']).get('limit', ['-'])[0]}")
                                for r in foreign)
    for (service, origin, limit), count in sorted(kinds.items(), key=lambda item: -item[1]):
        print(f"  {count:5d}  {service} {origin} {limit}")

    auto = [r for r in requests if r["origin"] == "AppStore.autoRefresh"]
    auto_before = sum(r["at"] < click for r in auto)
    print(f"start-up automatic refresh: {len(auto)} requests logged ({auto_before} before the click)")
    print(f"SUMMARY n={n} wall={wall:.1f} last_save={last_save - click:.1f} floor={floor:.1f} ratio={wall / floor:.2f} "
          f"first={after[0][1] - click:.1f} per_keyword={len(searches_hints) / n:.2f} own_per_keyword={len(own) / n:.2f} "
          f"repeated_urls={len(repeated)} foreign_user={len(foreign)} search_twice={len(twice)} auto_refresh_requests={len(auto)}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
