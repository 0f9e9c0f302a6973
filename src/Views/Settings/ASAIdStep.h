#pragma once

#include "SearchAds/ASACredentialParser.h"

#include <QWidget>

#include <optional>

namespace Velmora::Views {

class ASATrackEditor;
class SettingsLabel;

// The id step of the Apple Ads set-up: the block pasted from Apple's API page, then the three ids
// found in it, or a hint when three were not found.
class ASAIdStep final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ASAIdStep)

public:
    static constexpr int labelWidth = 66;
    static inline const QString hintText = QStringLiteral(
        "Could not find three ids in that. Paste the whole block from Apple's API page, labels included.");

    explicit ASAIdStep(QWidget *parent = nullptr);

    QString pastedText() const;
    // What the rows show (the wizard's parse of the latest edit).
    void setParsed(const std::optional<SearchAds::ParsedCredentials> &parsed);

    ASATrackEditor *editor() const { return m_editor; }
    QWidget *rows() const { return m_rows; }
    SettingsLabel *hint() const { return m_hint; }
    // The value shown beside "Client ID", "Team ID" or "Key ID".
    QString shownValue(int row) const;

signals:
    void pastedTextEdited(const QString &text);

private:
    ASATrackEditor *m_editor;
    QWidget *m_rows;
    QList<SettingsLabel *> m_values;
    QStringList m_fullValues;
    SettingsLabel *m_hint;
};

} // namespace Velmora::Views
