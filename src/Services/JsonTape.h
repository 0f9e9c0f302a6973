#pragma once

#include <QByteArray>
#include <QLatin1StringView>
#include <QString>

#include <cstring>
#include <vector>

namespace Velmora::Services {

// JSON text read in one pass into a flat list of its values, without building a document: each value
// keeps where it lies in the text, and a string becomes a QString only when it is asked for. Large
// replies of which a reader keeps a few fields are read this way. Refuses, by throwing iTunesError
// (decoding), what QJsonDocument refuses: broken syntax, invalid UTF-8, a number beyond the range of a
// double, nesting deeper than 1024. The text must outlive the tape.
class JsonTape final
{
public:
    enum class Kind : quint8 { null, boolean, number, string, array, object };

    struct Value {
        Kind kind = Kind::null;
        bool escaped = false; // a string holding a backslash escape
        qint32 after = 0;     // index of the value that follows this one and everything inside it
        qint32 size = 0;      // elements of an array, members of an object
        const char *begin = nullptr; // a string's first byte inside its quotes
        const char *end = nullptr;   // a string's closing quote
        double number = 0;           // a number's value; a boolean's as 0 or 1
    };

    static constexpr int maxDepth = 1024;

    explicit JsonTape(const QByteArray &text);

    // The top-level value is at index 0. An array's elements follow its own index, each next one at
    // the previous one's `after`; an object's members likewise, each as its key then its value.
    const Value &at(qsizetype index) const { return m_values[size_t(index)]; }
    qsizetype size() const { return qsizetype(m_values.size()); }

    // The text of a string value, escapes resolved.
    QString string(const Value &value) const;
    // Whether a string value reads as `text`.
    bool equals(const Value &value, QLatin1StringView text) const
    {
        if (value.kind != Kind::string)
            return false;
        if (value.escaped)
            return string(value) == text;
        return value.end - value.begin == text.size() && std::memcmp(value.begin, text.data(), size_t(text.size())) == 0;
    }
    // Index of the value of the object's last member named `key` (the one a JSON object keeps), -1
    // when there is none.
    qsizetype member(qsizetype object, QLatin1StringView key) const;

private:
    std::vector<Value> m_values;
};

} // namespace Velmora::Services
