#pragma once

#include <QDateTime>
#include <QWidget>

namespace Velmora::Views {

// What the row reads of one request or complaint drawn from a customer review.
struct FeatureRequestItem
{
    QString text;
    QString appName;
    int rating = 0;
    QDateTime date;

    bool operator==(const FeatureRequestItem &) const = default;
};

// One quoted review sentence with its app, stars and age.
class FeatureRequestRow final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FeatureRequestRow)

public:
    // now is the moment the age is measured from; empty means the current time.
    explicit FeatureRequestRow(FeatureRequestItem request, QWidget *parent = nullptr, QDateTime now = {});

    // Stars filled for i < rating, at most five in all.
    static int filledStars(int rating) { return std::clamp(rating, 0, 5); }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qreal textHeight(qreal width) const;
    QString ageText() const;

    FeatureRequestItem m_request;
    QDateTime m_now;
};

} // namespace Velmora::Views
