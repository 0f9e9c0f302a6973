#pragma once

#include <QWidget>
#include <functional>

class QLabel;

namespace Velmora::Views {

class GrowthMark;
class PillButton;

// The keyword page while the app has keywords in the storefront but none is visible: either the
// search matches nothing, or nothing has been planted under the current filter.
class KeywordEmptyState final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(KeywordEmptyState)

public:
    KeywordEmptyState(bool hasSearch, std::function<void()> onAddKeywords, QWidget *parent = nullptr);
    void setHasSearch(bool hasSearch);
    bool hasSearch() const { return m_hasSearch; }

    static QString titleText(bool hasSearch);
    static QString bodyText(bool hasSearch);

    PillButton *addButton() const { return m_add; }
    QLabel *title() const { return m_title; }

private:
    bool m_hasSearch;
    QLabel *m_searchSymbol;
    GrowthMark *m_mark;
    QLabel *m_title;
    QLabel *m_body;
    QWidget *m_gap;
    PillButton *m_add;
};

} // namespace Velmora::Views
