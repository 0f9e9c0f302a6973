#pragma once

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace Velmora::Services {

// The value type of one generated property.
enum class GenerationType { string, stringList, integerList, boolList };

struct GenerationProperty
{
    QString name;
    QString description;
    GenerationType type = GenerationType::string;

    bool operator==(const GenerationProperty &) const = default;
};

// What a structured answer must look like: its properties in order, each with its guide.
struct GenerationSchema
{
    QString typeName;
    QList<GenerationProperty> properties;

    bool operator==(const GenerationSchema &) const = default;
};

// The platform's on-device language model. Each `respond` is one fresh session with no tools,
// the given instructions, the schema included in the prompt and default generation options.
class OnDeviceModel
{
public:
    virtual ~OnDeviceModel() = default;

    // True only when the platform has the framework and its default model reports itself ready.
    virtual bool isAvailable() const = 0;
    // The generated content keyed by property name, or none when generation fails.
    virtual QCoro::Task<std::optional<QJsonObject>> respond(QString instructions, QString prompt,
                                                           GenerationSchema schema) = 0;

    // The model every operation uses. Passing null restores the platform's own.
    static std::shared_ptr<OnDeviceModel> shared();
    static void setShared(std::shared_ptr<OnDeviceModel> model);
};

// Linux has no on-device language model: every operation falls through to its next engine.
class UnavailableOnDeviceModel final : public OnDeviceModel
{
public:
    bool isAvailable() const override { return false; }
    QCoro::Task<std::optional<QJsonObject>> respond(QString, QString, GenerationSchema) override
    {
        co_return std::nullopt;
    }
};

} // namespace Velmora::Services
