#pragma once

#include <QDialog>
#include <QList>
#include <QString>

namespace Velmora::Views {

class LazyRowList;
class SymbolButton;

// One app of a roster, composed by the caller.
struct RosterEntry
{
    qint64 id = 0;
    QString name;
    // A second line under the name; empty: none.
    QString detail;
    QString iconURL;
    // A short figure at the row's end; empty: none.
    QString trailing;

    bool operator==(const RosterEntry &) const = default;
};

size_t qHash(const RosterEntry &entry, size_t seed = 0);

// A plain sheet that lists apps the caller chose and described, numbered by place, under a title
// and an explanation. It loads nothing and offers nothing on the rows; it only shows and closes.
class AppRosterSheet final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AppRosterSheet)

public:
    static constexpr int sheetWidth = 560;
    static constexpr int sheetHeight = 620;
    static constexpr int rowHeight = 44;

    AppRosterSheet(const QString &title, const QString &subtitle, QList<RosterEntry> apps, QWidget *parent = nullptr);

    const QList<RosterEntry> &apps() const { return m_apps; }
    LazyRowList *list() const { return m_list; }
    SymbolButton *closeButton() const { return m_close; }

private:
    QList<RosterEntry> m_apps;
    LazyRowList *m_list = nullptr;
    SymbolButton *m_close = nullptr;
};

} // namespace Velmora::Views
