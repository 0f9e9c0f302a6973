#pragma once

#include "Listing/AppRatingReport.h"
#include "Services/LLMTypes.h"
#include "Views/Kit/ThemeColor.h"

#include <QAbstractButton>
#include <QHash>
#include <QList>
#include <QWidget>

#include <functional>

class QLabel;
class QVBoxLayout;

namespace Velmora::Views {

class SheetButton;
class SymbolGlyph;
class ThemedLabel;

// One listing check: its verdict's symbol and headline on a line that unfolds to show the detail.
class FindingRow final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FindingRow)

public:
    FindingRow(const Listing::ListingCheck &check, bool expanded, QWidget *parent = nullptr);

    const Listing::ListingCheck &check() const { return m_check; }
    bool isExpanded() const { return m_expanded; }
    QString chevronSymbol() const;
    // The folded line, which takes the click.
    QAbstractButton *lineButton() const { return m_line; }
    QLabel *detailLabel() const { return m_detail; }

    // The symbol and colour a verdict is drawn with.
    static QString verdictSymbol(Listing::CheckVerdict verdict);
    static PaletteRole verdictColour(Listing::CheckVerdict verdict);

signals:
    void expandedChanged(bool expanded);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void toggle();

    Listing::ListingCheck m_check;
    bool m_expanded;
    QAbstractButton *m_line;
    SymbolGlyph *m_chevronDown;
    SymbolGlyph *m_chevronUp;
    QLabel *m_detail;
};

// The checks of a report: failures, warnings, passes, then apart those not measurable yet. A row
// keeps its fold state for its check while the check stays in the same list, also across a
// rebuilt report.
class AppRatingFindings final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AppRatingFindings)

public:
    explicit AppRatingFindings(QWidget *parent = nullptr);

    void setReport(const Listing::AppRatingReport &report);

    // "3 of 7 checks passing".
    QString countText() const;
    // The rows in display order; the main list, then the "Not measurable yet" list.
    QList<FindingRow *> mainRows() const { return m_mainRows; }
    QList<FindingRow *> unknownRows() const { return m_unknownRows; }
    bool showsUnknownTitle() const;

private:
    QList<FindingRow *> fillList(QVBoxLayout *layout, const QList<Listing::ListingCheck> &checks,
                                 QHash<QString, bool> &folds);

    ThemedLabel *m_count;
    QVBoxLayout *m_mainList;
    QWidget *m_unknownBlock;
    QVBoxLayout *m_unknownList;
    QList<FindingRow *> m_mainRows;
    QList<FindingRow *> m_unknownRows;
    // Fold state by check id, per list.
    QHash<QString, bool> m_mainFolds;
    QHash<QString, bool> m_unknownFolds;
};

// The card that offers the language-model reading of the findings.
class AppRatingAnalysisPrompt final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AppRatingAnalysisPrompt)

public:
    explicit AppRatingAnalysisPrompt(std::function<void()> onRun, QWidget *parent = nullptr);

    SheetButton *analyseButton() const { return m_button; }

private:
    SheetButton *m_button;
};

// The card that shows that reading: its summary, what to fix first, what works, what costs.
class AppRatingVerdictView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AppRatingVerdictView)

public:
    AppRatingVerdictView(const Services::ListingVerdict &verdict, std::function<void()> onRerun,
                         QWidget *parent = nullptr);

    // "Run again", only with a re-run action.
    QAbstractButton *rerunButton() const { return m_rerun; }
    // Every text shown, top to bottom.
    QStringList shownTexts() const;

private:
    QAbstractButton *m_rerun = nullptr;
};

} // namespace Velmora::Views
