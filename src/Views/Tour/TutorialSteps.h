#pragma once

#include "Views/Kit/ThemeColor.h"
#include "Views/Tour/MockScreens.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace Velmora::Views {

// One page of the guided tour. The illustration is built anew for each page shown, since a
// widget lives in one window only.
struct TutorialStep
{
    QString symbol;
    ThemeColor tint = PaletteRole::accent;
    QString title;
    QString summary;
    // Inline Markdown: **bold** and *italic*.
    QStringList tips;
    std::function<QWidget *(QWidget *parent)> visual;
};

// The tour's sample data and its nine steps, built once and shared by every showing of the tour.
class TutorialSteps final
{
public:
    TutorialSteps() = delete;

    static const QList<TutorialStep> &steps();

    static QList<MockApp> sampleApps();
    static QList<MockKeyword> sampleKeywords();
    static QList<MockMode> sampleModes();
    static QList<MockCompetitor> sampleCompetitors();
    static QList<MockTrend> sampleTrends();
    static QList<MockCategory> sampleCategories();
    static QList<MockTab> sampleTabs();
};

} // namespace Velmora::Views
