#pragma once

#include <QWidget>

namespace Velmora::Views {

// The workspace's placeholder while no app is selected.
class NoAppSelectedState final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NoAppSelectedState)

public:
    explicit NoAppSelectedState(QWidget *parent = nullptr);
};

} // namespace Velmora::Views
