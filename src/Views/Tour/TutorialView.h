#pragma once

#include "Model/Analytics.h"

#include <QDialog>
#include <QPointer>
#include <QScrollArea>

#include <functional>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace Velmora::Views {

class StepCapsules;

// The guided tour: nine pages, each a symbol, a title, a short explanation, a drawing of the part
// of the window it explains and a few tips. Finishing or skipping reports the page the user left
// on, once, and closes the sheet; Escape closes it without a report.
class TutorialView final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TutorialView)

public:
    static constexpr int sheetWidth = 720;
    static constexpr int sheetHeight = 560;
    static constexpr int visualMaximumWidth = 560;
    static inline const QString finishedEvent = QStringLiteral("tutorial_finished");

    using Capture = std::function<void(const QString &event, const Model::AnalyticsProperties &properties)>;

    explicit TutorialView(Capture capture, QWidget *parent = nullptr);

    int index() const { return m_index; }
    int stepCount() const;
    QString stepLine() const;
    QPushButton *skipButton() const { return m_skip; }
    QPushButton *backButton() const { return m_back; }
    QPushButton *nextButton() const { return m_next; }
    StepCapsules *marks() const { return m_marks; }
    // The page on screen: a fresh scroll area per step.
    QScrollArea *page() const { return m_page.data(); }
    QWidget *visual() const { return m_visual.data(); }
    // The tips as shown, in order.
    QList<QLabel *> tipLabels() const;

    void back();
    void next();
    void skip();

private:
    void showStep();
    void finish();

    Capture m_capture;
    int m_index = 0;
    bool m_finished = false;
    QLabel *m_stepLine;
    StepCapsules *m_marks;
    QVBoxLayout *m_pageSlot;
    QPointer<QScrollArea> m_page;
    QPointer<QWidget> m_visual;
    QPushButton *m_skip;
    QPushButton *m_back;
    QPushButton *m_next;
};

} // namespace Velmora::Views
