#pragma once

#include "Model/ModelObject.h"

#include <QDateTime>
#include <QString>

namespace Velmora::Model {

// What a listing report hands over to be saved; components are scores 0-100.
struct AppRatingReading
{
    qint64 appId = 0;
    QString countryCode;
    QDateTime date;
    int score = 0;
    int audience = 0;
    int standing = 0;
    int momentum = 0;
    int quality = 0;
    QString band;
    int ratingCount = 0;
    int bestChartRank = 0;
    double ratingsPerDay = 0.0;
    int checksPassing = 0;
    int checksAssessed = 0;

    bool operator==(const AppRatingReading &) const = default;
};

// One saved listing score of an app in a storefront. Stands alone: no
// relationship to TrackedApp, it refers to the app by appId.
class AppRatingSnapshot final : public ModelObject
{
    Q_OBJECT

public:
    // Stored fields, as one value so they can be read, written and compared whole.
    struct Data
    {
        qint64 appId = 0;
        QString countryCode = QStringLiteral("us");
        QDateTime date;
        int score = 0;
        int modelVersion = 1;
        int audience = 0;
        int standing = 0;
        int momentum = 0;
        int quality = 0;
        int reach = 0;
        int listing = 0;
        int ratingCount = 0;
        int bestChartRank = 0;
        QString band = QStringLiteral("invisible");
        double ratingsPerDay = 0.0;
        int checksPassing = 0;
        int checksAssessed = 0;

        bool operator==(const Data &) const = default;
    };

    // Every field at its initial value, dated now.
    explicit AppRatingSnapshot(QObject *parent = nullptr);
    // A reading of the current scoring model (modelVersion 2); reach and
    // listing stay 0.
    explicit AppRatingSnapshot(const AppRatingReading &reading, QObject *parent = nullptr);
    explicit AppRatingSnapshot(const Data &data, QObject *parent = nullptr);
    ~AppRatingSnapshot() override;

    const Data &data() const { return m_data; }
    // Replaces every stored field; emits the signal of each field that differs.
    void setData(const Data &data);

    qint64 appId() const { return m_data.appId; }
    QString countryCode() const { return m_data.countryCode; }
    QDateTime date() const { return m_data.date; }
    int score() const { return m_data.score; }
    int modelVersion() const { return m_data.modelVersion; }
    int audience() const { return m_data.audience; }
    int standing() const { return m_data.standing; }
    int momentum() const { return m_data.momentum; }
    int quality() const { return m_data.quality; }
    int reach() const { return m_data.reach; }
    int listing() const { return m_data.listing; }
    int ratingCount() const { return m_data.ratingCount; }
    int bestChartRank() const { return m_data.bestChartRank; }
    QString band() const { return m_data.band; }
    double ratingsPerDay() const { return m_data.ratingsPerDay; }
    int checksPassing() const { return m_data.checksPassing; }
    int checksAssessed() const { return m_data.checksAssessed; }
    // The stored score of the component named by its raw value ("audience", "standing",
    // "momentum", "quality"); 0 for any other name.
    int componentScore(const QString &component) const;

    void setAppId(qint64 value);
    void setCountryCode(const QString &value);
    void setDate(const QDateTime &value);
    void setScore(int value);
    void setModelVersion(int value);
    void setAudience(int value);
    void setStanding(int value);
    void setMomentum(int value);
    void setQuality(int value);
    void setReach(int value);
    void setListing(int value);
    void setRatingCount(int value);
    void setBestChartRank(int value);
    void setBand(const QString &value);
    void setRatingsPerDay(double value);
    void setChecksPassing(int value);
    void setChecksAssessed(int value);

signals:
    void appIdChanged();
    void countryCodeChanged();
    void dateChanged();
    void scoreChanged();
    void modelVersionChanged();
    void audienceChanged();
    void standingChanged();
    void momentumChanged();
    void qualityChanged();
    void reachChanged();
    void listingChanged();
    void ratingCountChanged();
    void bestChartRankChanged();
    void bandChanged();
    void ratingsPerDayChanged();
    void checksPassingChanged();
    void checksAssessedChanged();

private:
    Data m_data;
};

} // namespace Velmora::Model
