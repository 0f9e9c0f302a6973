#pragma once

#include <QStringList>
#include <QWidget>

namespace Velmora::Views {

// Texts as chips that wrap onto as many lines as they need, in order.
class FlowTagList final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FlowTagList)

public:
    explicit FlowTagList(const QStringList &items, QWidget *parent = nullptr);
    ~FlowTagList() override;
    QStringList items() const { return m_items; }
    void setItems(const QStringList &items);

private:
    QStringList m_items;
};

} // namespace Velmora::Views
