#pragma once

#include <QObject>
#include <QString>

namespace Velmora::Views {

// Process-wide named notifications between menu commands and the views that answer them
// ("toggleAssistant", "velmora.showTutorial"). Main thread only.
class NotificationCenter final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NotificationCenter)

public:
    static inline const QString toggleAssistant = QStringLiteral("toggleAssistant");
    static inline const QString showTutorial = QStringLiteral("velmora.showTutorial");
    // An assistant or AI-provider setting changed: whoever offers the assistant asks again.
    static inline const QString assistantConfigurationChanged = QStringLiteral("assistantConfigurationChanged");

    static NotificationCenter &defaultCenter();
    void post(const QString &name);

signals:
    void posted(const QString &name);

private:
    NotificationCenter() = default;
};

} // namespace Velmora::Views
