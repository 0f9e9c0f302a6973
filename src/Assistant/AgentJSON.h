#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <initializer_list>
#include <memory>
#include <optional>
#include <utility>
#include <variant>

namespace Velmora::Assistant {

// The assistant's JSON value: tool schemas, arguments and answers, the provider content replayed
// on the next request, and request bodies. Numbers are doubles; objects keep no member order.
// An immutable value: copies share their arrays and objects.
class AgentJSON final
{
public:
    enum class Kind { null, boolean, number, string, array, object };
    using Array = QList<AgentJSON>;
    using Object = QHash<QString, AgentJSON>;
    // A key-value literal; a key written twice keeps its first value.
    using Member = std::pair<QString, AgentJSON>;

    AgentJSON() = default; // null
    AgentJSON(std::nullptr_t) {}
    AgentJSON(bool value) : m_value(value) {}
    AgentJSON(int value) : m_value(double(value)) {}
    AgentJSON(long value) : m_value(double(value)) {}
    AgentJSON(qint64 value) : m_value(double(value)) {}
    AgentJSON(double value) : m_value(value) {}
    AgentJSON(const QString &text) : m_value(text) {}
    AgentJSON(const char *utf8) : m_value(QString::fromUtf8(utf8)) {}
    AgentJSON(Array items);
    AgentJSON(Object members);

    static AgentJSON array(std::initializer_list<AgentJSON> items);
    static AgentJSON object(std::initializer_list<Member> members);

    Kind kind() const { return Kind(m_value.index()); }
    bool isNull() const { return kind() == Kind::null; }
    bool isBool() const { return kind() == Kind::boolean; }
    bool isNumber() const { return kind() == Kind::number; }
    bool isString() const { return kind() == Kind::string; }
    bool isArray() const { return kind() == Kind::array; }
    bool isObject() const { return kind() == Kind::object; }

    // The payloads; a value of another kind gives false, 0, the empty text, list or map.
    bool toBool() const;
    double toDouble() const;
    QString toString() const;
    const Array &toArray() const;
    const Object &toObject() const;

    // A member of an object (null when absent or not an object).
    AgentJSON operator[](const QString &key) const;
    bool contains(const QString &key) const;
    // A copy of this object (an empty one when this is not an object) with `key` set.
    AgentJSON with(const QString &key, AgentJSON value) const;

    // Compact JSON text; "null" for the whole value when a number anywhere is not finite.
    QString jsonText() const;
    QByteArray jsonBytes() const;
    // One JSON value of any kind (a bare scalar included); none when the text is not JSON.
    static std::optional<AgentJSON> parse(const QString &text);
    static std::optional<AgentJSON> parse(const QByteArray &utf8);

    // The text of a scalar; none for arrays, objects and null.
    std::optional<QString> stringValue() const;
    // A number truncated toward zero, or a numeric text; none otherwise or out of 64-bit range.
    std::optional<qint64> intValue() const;
    // The scalar items of an array as they are, or one scalar split at commas and line feeds.
    QStringList stringList() const;

    // Tool argument readers: the trimmed, non-empty text; the number or a text read as one.
    static std::optional<QString> argumentString(const QString &key, const Object &arguments);
    static std::optional<double> argumentNumber(const QString &key, const Object &arguments);

    // Same kind and equal payloads; numbers as doubles (NaN equals nothing); objects regardless of order.
    friend bool operator==(const AgentJSON &a, const AgentJSON &b);

private:
    std::variant<std::monostate, bool, double, QString, std::shared_ptr<const Array>, std::shared_ptr<const Object>>
        m_value;
};

size_t qHash(const AgentJSON &value, size_t seed = 0);

} // namespace Velmora::Assistant
