#pragma once

#include "Store/Workspace.h"
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class QLabel;

namespace Velmora::Model {
class TrackedApp;
}
namespace Velmora::Store {
class AppStore;
}

namespace Velmora::Views {

class AppIconView;
class SheetButton;

// The first page of an app that tracks no keyword yet: what the workspace is for in four steps,
// and the first actions (ranking sweep, adding keywords, suggestions, or another page).
class GettingStartedView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(GettingStartedView)

public:
    static constexpr int columnMaximumWidth = 520;
    static constexpr int pageMargin = 40;

    struct Step
    {
        int number = 0;
        QString symbol;
        QString title;
        QString description;
        bool operator==(const Step &) const = default;
    };
    static const QList<Step> &steps();

    // The ranking button's help for an app: test apps cannot be swept.
    static QString rankingHelp(qint64 trackId);

    GettingStartedView(Store::Workspace &workspace, Model::TrackedApp *app, std::function<void()> onAddKeywords,
                       std::function<void()> onShowSuggestions, QWidget *parent = nullptr);

    SheetButton *rankingButton() const { return m_ranking; }
    SheetButton *addKeywordsButton() const { return m_addKeywords; }
    SheetButton *suggestionsButton() const { return m_suggestions; }
    // "Competitors", "Categories", "Trending", in that order.
    QList<QWidget *> exploreChips() const { return m_chips; }
    QLabel *titleLabel() const { return m_title; }
    // The content column (at most 520 wide).
    QWidget *column() const { return m_column; }

private:
    void refresh();

    Store::AppStore &m_store;
    QPointer<Model::TrackedApp> m_app;
    std::function<void()> m_onAddKeywords;
    std::function<void()> m_onShowSuggestions;

    QWidget *m_column = nullptr;
    AppIconView *m_icon = nullptr;
    QLabel *m_title = nullptr;
    SheetButton *m_ranking = nullptr;
    SheetButton *m_addKeywords = nullptr;
    SheetButton *m_suggestions = nullptr;
    QList<QWidget *> m_chips;
};

} // namespace Velmora::Views
