#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace Velmora::SearchAds {

// The three ids Apple's API page shows for a client, none of them empty.
struct ParsedCredentials
{
    QString clientId;
    QString teamId;
    QString keyId;

    bool operator==(const ParsedCredentials &) const = default;
};

// Finds the ids in a block pasted from Apple's API page: by their labels ("Client ID", "client_id",
// "clientId", …) first, field by field, else by shape (the first "SEARCHADS." id is the client's, the
// second the team's, the first bare UUID the key's). Dashes and no-break spaces that a copy may bring
// are read as plain ones. None unless all three were found.
std::optional<ParsedCredentials> parseCredentials(const QString &text);

// The first id after the first occurrence of `label` (followed by up to four separators and "id").
std::optional<QString> labelledId(const QString &label, const QString &text);

// Every match of `pattern` in `text`, in order; none when the pattern does not compile.
QStringList regexMatches(const QString &pattern, const QString &text);

} // namespace Velmora::SearchAds
