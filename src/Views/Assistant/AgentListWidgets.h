#pragma once

#include "Assistant/AgentWidget.h"

#include <QPointer>
#include <QWidget>

#include <optional>

namespace Velmora::Model {
class TrackedApp;
}
namespace Velmora::Store {
class AppStore;
}

namespace Velmora::Views {

class AgentFoldingList;
class TrackTermButton;

// A keyword table: term, demand, difficulty and rank with its weekly arrow; six rows until opened.
class KeywordWidget final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(KeywordWidget)

public:
    explicit KeywordWidget(const QList<Assistant::AgentKeywordCell> &rows, QWidget *parent = nullptr);
    AgentFoldingList *list() const { return m_list; }

private:
    AgentFoldingList *m_list;
};

// Candidate search terms with their demand bar and difficulty; eight rows until opened. With a store,
// each row ends in a track button for the table's app (the selected one when the table names none or
// an app no longer tracked); the buttons follow the selection and vanish while there is no target.
class TermWidget final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TermWidget)

public:
    explicit TermWidget(const Assistant::AgentTermTable &table, Store::AppStore *store = nullptr,
                        QWidget *parent = nullptr);
    AgentFoldingList *list() const { return m_list; }
    // The track buttons of the rows built so far.
    QList<TrackTermButton *> trackButtons() const;

    // The app a table's terms are tracked for: without `appId` the selected app; else the selected app
    // when it is that app, else the tracked app of that id, else the selected app again.
    static Model::TrackedApp *targetApp(Store::AppStore &store, std::optional<qint64> appId);

private:
    QWidget *makeRow(const Assistant::AgentTermCell &cell);
    void retarget();

    Store::AppStore *m_store;
    std::optional<qint64> m_appId;
    QList<QPointer<TrackTermButton>> m_buttons;
    AgentFoldingList *m_list;
};

// App Store apps with icon, rating and estimated monthly revenue; six rows until opened.
class AppWidget final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AppWidget)

public:
    explicit AppWidget(const QList<Assistant::AgentAppCell> &rows, QWidget *parent = nullptr);
    AgentFoldingList *list() const { return m_list; }

private:
    AgentFoldingList *m_list;
};

} // namespace Velmora::Views
