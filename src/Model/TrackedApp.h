#pragma once

#include "Model/AppStoreApp.h"
#include "Model/ModelObject.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

namespace Velmora::Model {

class Keyword;

// A tracked app of the workspace. Owns its keywords: deleting the app from its
// context deletes them (and their history) with it.
class TrackedApp final : public ModelObject
{
    Q_OBJECT

public:
    // Stored fields, as one value so they can be read, written and compared whole.
    struct Data
    {
        qint64 trackId = 0;
        QString name;
        QString sellerName;
        QString bundleId;
        QString genre;
        QString iconURL;
        int ratingCount = 0;
        double averageRating = 0.0;
        QString formattedPrice;
        QString appDescription;
        bool isTest = false;
        QString deviceLabel = QStringLiteral("iPhone");
        QString countryCode = QStringLiteral("us");
        std::optional<QString> countryOverride;
        QDateTime dateAdded;
        int sortIndex = 0;

        bool operator==(const Data &) const = default;
    };

    explicit TrackedApp(QObject *parent = nullptr);
    TrackedApp(qint64 trackId, const QString &name, QObject *parent = nullptr);
    explicit TrackedApp(const Data &data, QObject *parent = nullptr);
    ~TrackedApp() override;

    const Data &data() const { return m_data; }
    // Replaces every stored field; emits the signal of each field that differs.
    void setData(const Data &data);

    qint64 trackId() const { return m_data.trackId; }
    QString name() const { return m_data.name; }
    QString sellerName() const { return m_data.sellerName; }
    QString bundleId() const { return m_data.bundleId; }
    QString genre() const { return m_data.genre; }
    QString iconURL() const { return m_data.iconURL; }
    int ratingCount() const { return m_data.ratingCount; }
    double averageRating() const { return m_data.averageRating; }
    QString formattedPrice() const { return m_data.formattedPrice; }
    QString appDescription() const { return m_data.appDescription; }
    bool isTest() const { return m_data.isTest; }
    QString deviceLabel() const { return m_data.deviceLabel; }
    QString countryCode() const { return m_data.countryCode; }
    std::optional<QString> countryOverride() const { return m_data.countryOverride; }
    QDateTime dateAdded() const { return m_data.dateAdded; }
    int sortIndex() const { return m_data.sortIndex; }

    void setTrackId(qint64 value);
    void setName(const QString &value);
    void setSellerName(const QString &value);
    void setBundleId(const QString &value);
    void setGenre(const QString &value);
    void setIconURL(const QString &value);
    void setRatingCount(int value);
    void setAverageRating(double value);
    void setFormattedPrice(const QString &value);
    void setAppDescription(const QString &value);
    void setIsTest(bool value);
    void setDeviceLabel(const QString &value);
    void setCountryCode(const QString &value);
    void setCountryOverride(const std::optional<QString> &value);
    void setDateAdded(const QDateTime &value);
    void setSortIndex(int value);

    // The app's keywords of every storefront, in insertion order.
    QList<Keyword *> keywords() const { return m_keywords; }

    // The App Store record of the stored listing fields; fields the app does
    // not store stay empty. Never fails.
    AppStoreApp appRecord() const;
    AppStoreApp storeApp() const { return appRecord(); }

signals:
    void trackIdChanged();
    void nameChanged();
    void sellerNameChanged();
    void bundleIdChanged();
    void genreChanged();
    void iconURLChanged();
    void ratingCountChanged();
    void averageRatingChanged();
    void formattedPriceChanged();
    void appDescriptionChanged();
    void isTestChanged();
    void deviceLabelChanged();
    void countryCodeChanged();
    void countryOverrideChanged();
    void dateAddedChanged();
    void sortIndexChanged();
    void keywordsChanged();

private:
    friend class Keyword;
    friend class ModelContext;

    void attachKeyword(Keyword *keyword);
    void detachKeyword(Keyword *keyword);
    void sortKeywords();

    Data m_data;
    QList<Keyword *> m_keywords;
};

} // namespace Velmora::Model
