#pragma once

#include "Assistant/AgentWidget.h"

#include <QWidget>

namespace Velmora::Views {

class AgentFoldingList;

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

// Candidate search terms with their demand bar and difficulty; eight rows until opened.
class TermWidget final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TermWidget)

public:
    explicit TermWidget(const Assistant::AgentTermTable &table, QWidget *parent = nullptr);
    AgentFoldingList *list() const { return m_list; }

private:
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
